// Draws a group of many spheres or many pipes (the atoms or bonds of a large molecule) in
// one call instead of object by object, with a level of detail chosen by the size the
// largest of them has on screen:
//   spheres  points below kPointRadiusPx pixels of radius (round up to kMaxRoundPoints of
//            them, square beyond), else lat-long meshes of 6 x 4 up to 16 x 16 facets,
//            the finest that keeps within kVertexBudget
//   pipes    lines below kLineRadiusPx, else prisms of 4 to 16 sides, likewise
// Points or lines that would together cover the screen many times over are thinned to a
// share that covers it as well (kPixelBudget). Points and lines are gathered from the
// children into vertex arrays every frame and drawn from them, so a burst or a pulse,
// which moves or scales every child each frame, costs no more than a still model. Meshes
// (few children, large on screen) are compiled into a display list (each child's
// transform, radius and emission colour baked in) and drawn from it frame after frame;
// it is compiled again only when a child changes or the level of detail does. The arrays
// grow to the largest group drawn and stay: a frame allocates nothing once a model has
// been drawn.
//
// What the caller sets: the material of the first child (BeginMaterial), the group's
// model-view matrix. Emission colours come per vertex (colour material), unless the
// material is a library one (the eye), which then holds for every child.
//
// Not here: per-child materials other than the emission colour and drawing mode, which
// the looks always set alike for a whole group; spheres scaled unevenly.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/objects.h"

namespace gd {

class ModelBatch {
 public:
  static constexpr int kMinChildren = 1000;  // smaller groups draw object by object
  static constexpr float kPointRadiusPx = 3.5f;
  // A tube up to 6 pixels wide shows no roundness: a line facing the viewer draws it at a
  // twelfth of a prism's vertices.
  static constexpr float kLineRadiusPx = 3.0f;
  static constexpr std::size_t kVertexBudget = 400'000;
  // A round point costs Mesa's software rasterizer six times a square one.
  static constexpr std::size_t kMaxRoundPoints = 5'000;
  // Points or lines that would cover more pixels than this together are thinned to every
  // k-th of them (they hide one another): about a 1920x1080 screen.
  static constexpr double kPixelBudget = 2.0e6;

  ModelBatch() = default;
  ModelBatch(const ModelBatch&) = delete;
  ModelBatch& operator=(const ModelBatch&) = delete;

  // The material to draw the group with: its first child's, when the group holds only
  // spheres or only pipes and enough of them; else nothing (draw object by object).
  static const TGLMaterial* BatchMaterial(const TGLBaseSceneObject& group);

  // Draws the group's children. `pixels_per_unit` is the size in pixels of one unit at
  // eye distance 1.
  void Draw(const TGLBaseSceneObject& group, const Mat4& model_view, float pixels_per_unit);
  // Deletes the display lists; the context must be current.
  void Release();

 private:
  struct Entry {
    const TGLBaseSceneObject* group = nullptr;
    std::uint64_t signature = 0;
    int detail = -1;
    unsigned list = 0;
  };
  // A point or a line's end: position and emission colour, as the vertex arrays take them.
  struct Vertex {
    float x, y, z;
    std::uint8_t rgba[4];
  };
  Entry& EntryFor(const TGLBaseSceneObject& group);
  void Compile(const TGLBaseSceneObject& group, Entry& entry, int detail);
  void DrawPoints(const TGLBaseSceneObject& group, float largest, float radius_px);
  void DrawLines(const TGLBaseSceneObject& group, float largest, float radius_px);

  std::vector<Entry> entries_;
  std::vector<Vertex> vertices_;      // points or line ends of the group being drawn
  std::vector<std::size_t> buckets_;  // where each point size's points start in vertices_
};

}  // namespace gd
