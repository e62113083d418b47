// Draws a viewer's scene with OpenGL 1.x fixed-function calls, into the GL context that is
// current. One renderer per context: it keeps that context's display lists and textures.
//
// A frame: clear to the background colour; projection from the camera's focal length
// (scene/projection.h) and view from the camera to its target; up to 8 shining lights as
// point lights at their world positions; global ambient light; then the tree in child
// order, an invisible object hiding its subtree:
//   many spheres or pipes in one group (a large molecule): drawn together, with a level
//                 of detail by their size on screen (scene/model_batch.h)
//   sphere, pipe  lit material (emission + diffuse of the lights + ambient, clamped by GL),
//                 front polygon mode, texture in decal or modulate mode, sphere mapping;
//                 the unit sphere or cylinder (scene/unit_solid.h) scaled into place, as
//                 indexed triangles from vertex arrays, outlines and points as quad strips
//   sprite        camera-facing textured quad, depth-tested, writes depth unless NoZWrite
//   HUD text      window-pixel quads of the font's glyph texture, times ModulateColor,
//                 alpha-blended, no lighting, no depth test or writes
//   torus, extruded text  lit material as for spheres; the mesh from a display list
//   particles     camera-facing glow quads in world coordinates, far to near, added to the
//                 picture (source alpha, one), depth-tested without depth writes
// Opaque spheres and pipes that follow one another in the tree are drawn as one run, spheres
// nearest first and then the pipes (mostly hidden inside the spheres), so hidden pixels fail
// the depth test early: only pixels of exactly equal depth can come out differently. Of each
// filled solid, the triangles that face away from the eye, and those that a nearer sphere of
// the run hides whole (scene/occlusion.h), are left out before GL sees them: GL would cull
// the first and the depth test reject the second, so the picture is the same, for about half
// the work on a large molecule (SetSolidTriangles draws them all, to compare). Within a
// run, GL state carries over and only what differs from the previous solid is set. Every
// other draw pushes and pops the state it changes, and Render restores what it found, so it
// composes with other GL code. An overlay whose opacity is 0 is not drawn at all.
//
// Pictures become textures once and stay cached, at their own size where the context takes
// any size (OpenGL 2.0 or GL_ARB_texture_non_power_of_two); elsewhere material and sprite
// pictures are resized to powers of two and glyph pictures padded, so glyphs keep their
// pixels. A built-in picture's decoded pixels are given up once its texture exists.
//
// Not here: picking (scene/picking.h), fog, back-face materials, specular highlights.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "scene/bitmap_font.h"
#include "scene/mesh.h"
#include "scene/model_batch.h"
#include "scene/occlusion.h"
#include "scene/particles.h"
#include "scene/projection.h"
#include "scene/unit_solid.h"
#include "scene/viewer.h"

namespace gd {

class GLRenderer {
 public:
  GLRenderer();
  // Leaves the GL objects alone (the context may be gone): call ReleaseResources first
  // while it is current.
  ~GLRenderer();
  GLRenderer(const GLRenderer&) = delete;
  GLRenderer& operator=(const GLRenderer&) = delete;

  // One frame into the current context's back buffer; then viewer.FrameRendered().
  void Render(TGLSceneViewer& viewer);
  // Draws `objects` (as children of the scene's root, whether visible or not) where no
  // pixel is touched: the driver makes the code for their state now rather than when they first
  // show, mid-show, on a frame's time (a software driver also grows by it then); their
  // textures are made too.
  void WarmUp(TGLSceneViewer& viewer, std::span<const TGLBaseSceneObject* const> objects);
  // Deletes the display lists and textures made so far; the context must be current.
  void ReleaseResources();

  // How solids are handed to GL; every way gives the same pixels.
  enum class SolidTriangles {
    kSeen,          // leaving out those facing away or hidden whole by a nearer sphere
    kAll,           // every triangle
    kQuadStrips,    // as the quad strips the triangles are split from
  };
  void SetSolidTriangles(SolidTriangles way) { solid_triangles_ = way; }
  // Of the last frame's filled solids: the triangles given to GL and those left out.
  std::size_t TrianglesDrawn() const { return triangles_drawn_; }
  std::size_t TrianglesLeftOut() const { return triangles_left_out_; }

 private:
  struct SolidEntry {
    std::unique_ptr<UnitSolid> solid;
    unsigned strip_list = 0;  // its quad strips, made when first drawn as outlines or points
  };
  // An opaque solid waiting in the current run.
  struct SolidDraw {
    const TGLCustomSceneObject* object;
    Mat4 model_view;
    float near_depth;  // eye-space distance of its nearest point (spheres)
    bool pipe;
  };
  // The material state the last solid of this frame left set.
  struct SolidState {
    bool valid = false;
    TGLFaceProperties front;
    unsigned texture = 0;  // 0: texturing off
    bool decal = false;
    bool sphere_map = false;
  };
  struct TextureEntry {
    std::uint64_t serial;
    bool padded;
    unsigned texture;
    float s_max, t_max;  // the picture's share of a padded texture
  };

  // [Frame]
  void PushFrameState(TGLSceneViewer& viewer);
  void PopFrameState();
  // The camera, lights and solid state every frame starts with; returns the scene's root.
  const TGLBaseSceneObject& SetUpScene(const TGLSceneViewer& viewer, const TGLCamera& camera);
  void SetUpProjection(const TGLSceneViewer& viewer, const TGLCamera& camera);
  void SetUpLights(const TGLBaseSceneObject& root);
  void CollectLights(const TGLBaseSceneObject& object, const Mat4& parent_world);
  void DrawSubtree(const TGLBaseSceneObject& object, const Mat4& parent_model_view);
  void DrawObject(const TGLBaseSceneObject& object, const Mat4& model_view);
  bool QueueSolid(const TGLBaseSceneObject& object, const Mat4& model_view);
  void FlushSolids();

  // [Kinds]
  void DrawSphere(const TGLSphere& sphere, const Mat4& model_view);
  void DrawPipe(const TGLPipe& pipe, const Mat4& model_view);
  void DrawSolid(SolidEntry& entry, const Mat4& model_view, const void* owner);
  // The balls of the run's spheres that hide what lies behind them (scene/occlusion.h).
  void GatherOccluders();
  // Leaves out of front_indices_ the triangles a ball of another object hides whole.
  std::size_t DropHidden(const UnitSolid& solid, const Mat4& model_view, const void* owner,
                         std::size_t count);
  // FrontTriangles' margin for GL's rounding (SnapMargin in scene/unit_solid.h).
  float SnapMargin(const UnitSolid& solid, const Mat4& model_view);
  bool ScissorTube(const Vec3& a, const Vec3& b, float radius);
  // The scissor rectangle of the frame, and the one set now (the frame's or a tube's).
  void SetScissor(const PixelRect& rect);
  void ApplyScissor(const PixelRect& rect);
  static float MaxScale(const Mat4& m);
  static int Divisions(int wanted, int least);
  void DrawSprite(const TGLSprite& sprite, const Mat4& model_view);
  void DrawHUDText(const TGLHUDText& text);
  void DrawParticles(const TGLParticleFXRenderer& node);
  // Tori and extruded text (scene/gl_mesh_draw.cpp): a display list per mesh, made once.
  void DrawMesh(const TGLCustomSceneObject& object, const TriangleMesh* mesh);
  unsigned MeshList(const TriangleMesh& mesh);
  void ReleaseMeshLists();

  // [Materials and resources]
  void BeginMaterial(const TGLMaterial& material);
  void EndMaterial();
  void ApplySolidMaterial(const TGLMaterial& material);
  // The unit sphere (stacks > 0) or cylinder (stacks 0), made on first use.
  SolidEntry& Solid(int slices, int stacks);
  unsigned StripList(SolidEntry& entry);
  TextureEntry Texture(const TGLPicture& picture, bool padded);
  unsigned GlowTexture();
  bool NonPowerOfTwoTextures();

  ModelBatch batch_;  // groups of many spheres or pipes: large molecules
  std::vector<SolidEntry> unit_solids_;
  std::vector<std::uint16_t> front_indices_;  // a solid's triangles that can face the eye
  const UnitSolid* bound_solid_ = nullptr;    // whose vertex arrays are set
  SolidTriangles solid_triangles_ = SolidTriangles::kSeen;
  PixelRect base_scissor_{0, 0, 0, 0}, scissor_{0, 0, 0, 0};
  std::size_t triangles_drawn_ = 0, triangles_left_out_ = 0;
  std::vector<OccluderBall> occluders_;       // of the run being drawn
  std::vector<const void*> occluder_owners_;  // the sphere each of them is
  std::vector<OccluderBall> candidates_;      // those that may hide the solid being drawn
  std::vector<std::uint32_t> hidden_masks_;   // per vertex, the candidates that hide it
  std::vector<Vec3> hidden_eyes_;             // and where it lies in eye space
  std::vector<TextureEntry> textures_;
  struct MeshListEntry {
    std::uint64_t serial;
    unsigned list;
  };
  std::vector<MeshListEntry> mesh_lists_;
  unsigned glow_texture_ = 0;
  int npot_ = -1;  // unknown until a texture is made
  int subpixel_bits_ = -1;  // GL_SUBPIXEL_BITS, asked once
  Vec3 focal_pixels_{1, 1, 0};  // pixels a unit spans at depth 1, along x and y; per frame

  // Per frame; reused so a frame allocates nothing.
  const TGLSceneViewer* viewer_ = nullptr;
  Mat4 view_;
  Frustum frustum_;
  int light_count_ = 0;
  const TGLLightSource* lights_[8] = {};
  Vec3 light_positions_[8];
  std::vector<TGlyphQuad> quads_;
  std::vector<SolidDraw> solids_;
  SolidState solid_state_;
  TParticleDepthSorter sorter_;
};

}  // namespace gd
