// The dialog's 3D scene as its form defines it, the extruded title built once from the
// system's glyph outlines, and drawing a frame: the border, the view, the drawn controls.
#include "platform/log.h"
#include "platform/outline_font.h"
#include "settings/form2.h"

namespace gd {
namespace {

// Both rings share this up vector, and each direction passed below is perpendicular to it: for
// Torus1, 0.612372 * 0.707107 - 0.612372 * 0.707107 = 0. A changed direction has to keep that.
TGLTorus* AddTorus(TGLBaseSceneObject& parent, const char* name, Vec3 position, Vec3 direction,
                   int rings, int sides, int tag) {
  auto* torus = parent.AddNewChild<TGLTorus>(name);
  torus->Position = position;
  torus->SetDirection(direction);
  torus->SetUp({0, 0.707107f, -0.707107f});
  torus->Scale = {2, 2, 2};
  torus->MajorRadius = 1;
  torus->MinorRadius = 0.3f;
  torus->Rings = rings;
  torus->Sides = sides;
  torus->Tag = tag;
  return torus;
}

TGLSphere* AddBall(TGLBaseSceneObject& parent, const char* name, Vec3 position, float radius,
                   int tag) {
  auto* sphere = parent.AddNewChild<TGLSphere>(name);
  sphere->Position = position;
  sphere->Radius = radius;
  sphere->Slices = 16;
  sphere->Stacks = 16;
  sphere->Tag = tag;
  return sphere;
}

const Color4 kBtnShadow{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};

}  // namespace

// The order counts: DummyCube1 must exist before the camera takes it as its target, and BuildTitle
// comes last because it reads the font name set on SpaceText4.
void TForm2::CreateSceneObjects() {
  TGLBaseSceneObject& root = GLScene1.Objects();
  GLLightSource1 = root.AddNewChild<TGLLightSource>("GLLightSource1");
  GLLightSource1->Position = {-50, 50, 50};
  GLLightSource1->Diffuse = {1, 1, 1, 1};
  GLLightSource1->ConstAttenuation = 1;
  GLLightSource1->SpotCutOff = 180;

  DummyCube1 = root.AddNewChild<TGLDummyCube>("DummyCube1");
  SpaceText4 = DummyCube1->AddNewChild<TGLSpaceText>("SpaceText4");
  SpaceText4->Text = "Glimmerdrift";
  SpaceText4->FontName = "Arial";
  SpaceText4->Extrusion = 1;
  SpaceText4->CharacterRange = TSpaceTextCharRange::stcrAlphaNum;
  SpaceText4->Position = {-5, 6.3f, 0};
  SpaceText4->SetDirection({-0.0596103f, 0, 0.998222f});
  SpaceText4->Scale = {2, 2, 1};
  SpaceText4->Material.FrontProperties.Diffuse = {1, 1, 0.101961f, 1};
  SpaceText4->Material.FrontProperties.Emission = {0.53f, 0.12f, 0.47f, 1};
  Torus1 = AddTorus(*DummyCube1, "Torus1", {-6, 0, 0}, {0.5f, 0.612372f, 0.612372f}, 8, 6, 1);
  Torus2 = AddTorus(*DummyCube1, "Torus2", {6, 0, 0}, {0, 0.707107f, 0.707107f}, 25, 15, 2);

  DummyCube2 = root.AddNewChild<TGLDummyCube>("DummyCube2");
  // Tags carry on from the rings' 1 and 2, and an item's index is its Tag - 1: Sphere1, though
  // made last, is item 2, while Sphere3 and Sphere2 are items 3 and 4.
  Sphere3 = AddBall(*DummyCube2, "Sphere3", {-2, 0.5f, 0}, 0.8f, 4);
  Sphere2 = AddBall(*DummyCube2, "Sphere2", {2, 0.5f, 0}, 0.8f, 5);
  Sphere1 = AddBall(*DummyCube2, "Sphere1", {0, -1, 0}, 1.8f, 3);

  GLCamera1 = root.AddNewChild<TGLCamera>("GLCamera1");
  GLCamera1->Position = {0, 1, 20};
  GLCamera1->TargetObject = DummyCube1;
  // The value for scale 1. SetPixelScale multiplies it by the new scale over the old, so at scale
  // 2 it becomes 100.
  GLCamera1->SetFocalLength(50);
  GLCamera1->DepthOfView = 100;

  GLSceneViewer1.Camera = GLCamera1;
  GLSceneViewer1.BackgroundColor = {0, 0, 0, 1};
  GLSceneViewer1.SetSize(kClientWidth, kClientHeight);
  BuildTitle();
}

// The title's letters come from the system's outline font once, as the form loads.
void TForm2::BuildTitle() {
  std::string error;
  // A missing font costs only the title: a warning is logged, no mesh is built and the rest of the
  // scene stands. The font is released on return.
  std::unique_ptr<OutlineFont> font = OpenOutlineFont(SpaceText4->FontName, error);
  if (!font) {
    log::Warning("dialog: no outline font for the title: " + error);
    return;
  }
  const float advance = SpaceText4->BuildMesh(*font);
  log::Line("dialog: title font " + font->FamilyName() + ", " +
            std::to_string(SpaceText4->Mesh()->TriangleCount()) + " triangles, advance " +
            std::to_string(advance));
}

void TForm2::RenderIfNeeded() {
  if (!repaint_requested_ || !window_ || window_->IsClosed()) return;
  // Cleared before drawing, so a repaint asked for while this frame is drawn is kept for the next
  // call.
  repaint_requested_ = false;
  window_->MakeCurrent();
  // Begun without the scale that DrawControls passes, since this rectangle is already in window
  // pixels. It fills the whole window, and the view drawn next leaves only the border showing.
  overlay_.Begin(window_->ClientWidth(), window_->ClientHeight());
  overlay_.FillRect(0, 0, window_->ClientWidth(), window_->ClientHeight(), kBtnShadow);
  overlay_.End();
  renderer_.Render(GLSceneViewer1);
  // After the scene, so that the controls lie on top of it.
  if (!native_controls_) DrawControls();
  window_->SwapBuffers();
  if (!first_frame_drawn_) {
    first_frame_drawn_ = true;
    log::Line("dialog: first-frame " + window_->RendererName());
  }
}

}  // namespace gd
