// The kinds of scene objects the saver uses, as plain data with their defaults, and the
// scene that owns the tree:
//   TGLDummyCube     group node, draws nothing
//   TGLLightSource   point light at its world position
//   TGLSphere        full sphere, Radius 0.5, 16 x 16
//   TGLPipe          straight tube through its nodes, Radius 1, 16 slices, no end discs
//   TGLSprite        picture rectangle facing the camera
//   TGLHUDText       text over the picture in window pixels, with a bitmap font
//   TGLCamera        perspective from the focal length, aimed at a target object
//   TGLScene         the root of the tree and the scene step
// The particle renderer node is in scene/particles.h.
//
// Not here: drawing (scene/gl_renderer), torus, extruded text, height fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "scene/material.h"
#include "scene/scene_object.h"

namespace gd {

class TGLBitmapFont;

class TGLDummyCube : public TGLBaseSceneObject {
 public:
  static constexpr SceneKind kKind = SceneKind::kDummyCube;
  TGLDummyCube() : TGLBaseSceneObject(kKind) {}
  float CubeSize = 1;  // no effect: a group node draws nothing
};

class TGLLightSource : public TGLBaseSceneObject {
 public:
  static constexpr SceneKind kKind = SceneKind::kLightSource;
  TGLLightSource() : TGLBaseSceneObject(kKind) {}
  Color4 Diffuse{1, 1, 1, 1};
  Color4 Ambient{0, 0, 0, 1};
  Color4 Specular{0, 0, 0, 1};
  float SpotCutOff = 180;  // 180: shines in every direction
  float ConstAttenuation = 1;
  float LinearAttenuation = 0;
  float QuadraticAttenuation = 0;
  bool Shining = true;
};

// An object drawn with a material.
class TGLCustomSceneObject : public TGLBaseSceneObject {
 public:
  TGLMaterial Material;

 protected:
  using TGLBaseSceneObject::TGLBaseSceneObject;
};

class TGLSphere : public TGLCustomSceneObject {
 public:
  static constexpr SceneKind kKind = SceneKind::kSphere;
  TGLSphere() : TGLCustomSceneObject(kKind) {}
  float Radius = 0.5f;
  int Slices = 16;  // around the axis
  int Stacks = 16;  // from pole to pole
};

class TGLPipe : public TGLCustomSceneObject {
 public:
  static constexpr SceneKind kKind = SceneKind::kPipe;
  TGLPipe() : TGLCustomSceneObject(kKind) {}
  void AddNode(const Vec3& point) { Nodes.push_back(point); }
  std::vector<Vec3> Nodes;  // in the pipe's own frame
  float Radius = 1;
  int Slices = 16;
};

// A rectangle of Width x Height units, centred on its position and facing the camera.
// Each side is multiplied by the object's scale as it shows on screen (the length of the
// screen axis through the object's absolute matrix), so a zero scale along the line of
// sight changes nothing.
class TGLSprite : public TGLCustomSceneObject {
 public:
  static constexpr SceneKind kKind = SceneKind::kSprite;
  TGLSprite() : TGLCustomSceneObject(kKind) {}
  float Width = 1;
  float Height = 1;
  float AlphaChannel = 1;  // below 1 the picture is blended at that opacity
  bool NoZWrite = false;
  bool MirrorU = false;
  bool MirrorV = false;
};

enum class TAlignment { taLeftJustify, taRightJustify };
enum class TTextLayout { tlTop, tlBottom };

// Draws Text (Windows-1251 bytes, lines split at CR) with BitmapFont at Position.x,
// Position.y window pixels from the top-left corner; colour and opacity are multiplied by
// ModulateColor (its alpha clamped to 0..1 when drawn). Layout: scene/bitmap_font.h.
class TGLHUDText : public TGLBaseSceneObject {
 public:
  static constexpr SceneKind kKind = SceneKind::kHUDText;
  TGLHUDText() : TGLBaseSceneObject(kKind) {}
  std::string Text;
  TGLBitmapFont* BitmapFont = nullptr;
  TAlignment Alignment = TAlignment::taLeftJustify;
  TTextLayout Layout = TTextLayout::tlTop;
  Color4 ModulateColor{1, 1, 1, 1};
  // Each glyph pixel is drawn as PixelScale x PixelScale window pixels (nearest neighbour),
  // the layout spread from Position by the same factor.
  int PixelScale = 1;
};

class TGLCamera : public TGLBaseSceneObject {
 public:
  static constexpr SceneKind kKind = SceneKind::kCamera;
  TGLCamera() : TGLBaseSceneObject(kKind) {}

  // Looked at when set; otherwise the camera looks along its direction.
  TGLBaseSceneObject* TargetObject = nullptr;
  float DepthOfView = 100;

  float FocalLength() const { return focal_length_; }
  // A value of 0 or less becomes 1.
  void SetFocalLength(float value) { focal_length_ = value > 0 ? value : 1; }

  // World position the camera looks at.
  Vec3 AbsoluteTargetPosition() const;
  // The view matrix: world to eye coordinates.
  Mat4 ViewMatrix() const;

  // Turns the target object about the camera's own axes, about the target's centre, in
  // degrees, in the order roll (line of sight), turn (screen vertical), pitch (screen
  // horizontal), each counter-clockwise seen from the axis' tip. The axes: D from the
  // camera to the target, U' the camera's up straightened against D, R = D x U. The
  // target's position and scale stay. Does nothing without a target.
  void RotateTarget(double pitch, double turn, double roll);

 private:
  float focal_length_ = 50;
};

class TGLScene {
 public:
  TGLScene() : root_(std::make_unique<TGLDummyCube>()) {}
  // The root: the objects of the scene are its children.
  TGLBaseSceneObject& Objects() { return *root_; }
  const TGLBaseSceneObject& Objects() const { return *root_; }
  void Progress(double dt, double t) { root_->Progress(dt, t); }

 private:
  std::unique_ptr<TGLDummyCube> root_;
};

// The root of the tree the object belongs to.
const TGLBaseSceneObject& RootOf(const TGLBaseSceneObject& object);

}  // namespace gd
