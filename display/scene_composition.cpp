// The main window's scene as its form defines it: the tree and every setting with a
// visible effect, the two bitmap fonts, the particle system, and drawing a frame. Objects
// that are never shown or touched (a height field, a group of hidden spheres, two hidden
// overlays, an unused font and library material) are left out.
#include "app/form1.h"
#include "platform/log.h"
#include "platform/stopwatch.h"
#include "resources/resources.h"
#include "scene/picture.h"

namespace gd {
namespace {

TGLLightSource* AddLight(TGLBaseSceneObject& rig, const char* name, Vec3 position, Color4 diffuse) {
  auto* light = rig.AddNewChild<TGLLightSource>(name);
  light->Position = position;
  light->Diffuse = diffuse;
  light->SpotCutOff = 180;
  return light;
}

TGLHUDText* AddOverlay(TGLBaseSceneObject& root, const char* name, TGLBitmapFont* font,
                       const char* text, Vec3 position, Color4 modulate) {
  auto* hud = root.AddNewChild<TGLHUDText>(name);
  hud->BitmapFont = font;
  hud->Text = text;
  hud->Position = position;
  hud->ModulateColor = modulate;
  return hud;
}

// Both fonts hold capitals only: small letters take the capitals' glyphs, both Cyrillic
// cases the cells from 60, and "Ё"/"ё" cell 92.
void AddSaverRanges(TGLBitmapFont& font) {
  font.AddRange(192, 223, 60);
  font.AddRange(224, 255, 60);
  font.AddRange('a', 'z', 33);
  font.AddRange('A', 'Z', 33);
  font.AddRange(' ', 'Z', 0);
  font.AddRange(184, 184, 92);
  font.AddRange(168, 168, 92);
}

void LoadFont(TGLBitmapFont& font, const char* picture, int cell_width, int cell_height) {
  font.CharWidth = cell_width;
  font.CharHeight = cell_height;
  font.GlyphsIntervalX = 0;
  font.GlyphsIntervalY = 0;
  const auto bytes = resources::Find("picture", picture);
  if (!bytes || !font.LoadGlyphs(*bytes))
    log::Warning(std::string("glyph picture missing: ") + picture);
  AddSaverRanges(font);
}

}  // namespace

void TForm1::SetUpBitmapFonts() {
  LoadFont(BitmapFont2, "font2", 16, 18);
  LoadFont(BitmapFont3, "font3", 32, 32);
}

void TForm1::CreateSceneObjects() {
  SetUpBitmapFonts();
  TGLBaseSceneObject& root = GLScene1.Objects();

  SnowCube = root.AddNewChild<TGLDummyCube>("SnowCube");

  DummyCube4 = root.AddNewChild<TGLDummyCube>("DummyCube4");
  GLLightSource1 = AddLight(*DummyCube4, "GLLightSource1", {15, 0, 0}, {1, 0, 0, 1});
  GLLightSource2 =
      AddLight(*DummyCube4, "GLLightSource2", {-7, 0, 7}, {74 / 255.0f, 74 / 255.0f, 1, 1});
  GLLightSource3 = AddLight(*DummyCube4, "GLLightSource3", {-7, 0, -7}, {1, 1, 0, 1});
  TGLBInertia* rig_spin = DummyCube4->AddBehaviour<TGLBInertia>();
  rig_spin->TurnSpeed = 5;
  rig_spin->PitchSpeed = 3;
  rig_spin->DampingEnabled = false;

  MolCube = root.AddNewChild<TGLDummyCube>("MolCube");
  JoinCube1 = MolCube->AddNewChild<TGLDummyCube>("JoinCube1");
  BallsCube1 = MolCube->AddNewChild<TGLDummyCube>("BallsCube1");
  GLParticleFXRenderer1 = MolCube->AddNewChild<TGLParticleFXRenderer>("GLParticleFXRenderer1");
  TGLBInertia* model_spin = MolCube->AddBehaviour<TGLBInertia>();
  model_spin->TurnSpeed = 30;
  model_spin->DampingEnabled = false;

  HUDTextMolName = AddOverlay(root, "HUDTextMolName", &BitmapFont3, "",
                              {kNameMargin, kNameMargin, 0}, {1, 1, 1, 0.1f});
  HUDTextHelp = AddOverlay(root, "HUDTextHelp", &BitmapFont2, "Glimmerdrift",
                           {kHelpLeft, kHelpTop, 0}, {1, 1, 1, 1});
  HUDTextFPS = AddOverlay(root, "HUDTextFPS", &BitmapFont2, "FPS : 0", {0, 0, 0}, {1, 1, 1, 1});
  HUDTextFPS->Alignment = TAlignment::taRightJustify;
  HUDTextFPS->Layout = TTextLayout::tlBottom;

  DummyCube6 = root.AddNewChild<TGLDummyCube>("DummyCube6");
  Sprite1 = DummyCube6->AddNewChild<TGLSprite>("Sprite1");
  Sprite1->Visible = false;
  Sprite1->Position = {9, -1, 0.35f};
  Sprite1->Scale = {0, 0.02f, 0.02f};
  Sprite1->Width = 1130;
  Sprite1->Height = 709;
  Sprite1->Material.Texture.Image = LoadBuiltInPicture("eye");
  Sprite1->Material.Texture.Enabled = Sprite1->Material.Texture.Image != nullptr;
  Sprite1->Material.Texture.TextureMode = TGLTextureMode::tmDecal;
  Sprite1->Material.MaterialLibrary = &GLMaterialLibrary1;
  Sprite1->OnProgress = [this](double dt, double t) { Guard([&] { Sprite1Progress(dt, t); }); };

  GLCamera1 = root.AddNewChild<TGLCamera>("GLCamera1");
  GLCamera1->Position = {10, 0, 0};
  GLCamera1->TargetObject = MolCube;
  GLCamera1->DepthOfView = 100;
  GLCamera1->SetFocalLength(50);

  TGLMaterial& eye = GLMaterialLibrary1.Add(kEyeMaterialName).Material;
  eye.Texture.Image = LoadBuiltInPicture("eye_small");
  eye.Texture.Enabled = eye.Texture.Image != nullptr;
  eye.Texture.TextureMode = TGLTextureMode::tmDecal;
  eye.Texture.MappingMode = TGLTextureMappingMode::tmmSphere;

  GLPointLightPFXManager1.Acceleration = {0, 1, 0};
  GLPointLightPFXManager1.Friction = 1;
  GLPointLightPFXManager1.ParticleSize = 0.25f;
  GLPointLightPFXManager1.ColorInner = {1, 1, 0, 1};
  GLPointLightPFXManager1.ColorOuter = {0, 0, 1, 0};
  GLPointLightPFXManager1.LifeColors = {
      {0.5f, {0, 0, 1, 1}, {1, 1, 0, 0}, 1},
      {1.0f, {0, 0, 0, 0}, {0, 0, 0, 0}, 1},
  };
  GLPointLightPFXManager1.SetRenderer(GLParticleFXRenderer1);

  GLSceneViewer1.Camera = GLCamera1;
  GLSceneViewer1.BackgroundColor = {0, 0, 0, 1};
  GLCadencer1.OnSceneProgress = [this](double dt, double t) { GLScene1.Progress(dt, t); };
  GLCadencer1.OnManagerProgress = [this](double dt, double t) {
    GLPointLightPFXManager1.Progress(dt, t);
  };
}

void TForm1::AttachParticleSource() {
  TGLSourcePFXEffect* source = nullptr;
  for (int i = 0; i < SnowCube->EffectCount() && source == nullptr; ++i)
    source = dynamic_cast<TGLSourcePFXEffect*>(SnowCube->Effects(i));
  if (source == nullptr) source = SnowCube->AddEffect<TGLSourcePFXEffect>(random);
  source->Manager = &GLPointLightPFXManager1;
  source->ParticleInterval = 0.02f;
  source->PositionDispersion = 25;
  source->VelocityDispersion = 0.1f;
}

void TForm1::RenderIfNeeded() {
  if (!repaint_requested_ || window_ == nullptr || window_->IsClosed()) return;
  repaint_requested_ = false;
  window_->MakeCurrent();
  renderer_.Render(GLSceneViewer1);
  window_->SwapBuffers();
  if (!first_frame_drawn_) {
    first_frame_drawn_ = true;
    log::Line("first-frame: " + window_->RendererName());
    PrepareLaterDrawing();
  }
  if (ModelShownPending && ModelReady) {
    ModelShownPending = false;
    log::Line("model-shown: " + HUDTextMolName->Text);
  }
}

// The eye pictures and the looks' ways of drawing are first needed minutes into the show.
// Made ready now, after the first frame, they cost no frame in the middle of it, and the
// memory they take is taken at the start rather than growing long after it.
void TForm1::PrepareLaterDrawing() {
  const Stopwatch watch;
  const TGLLibMaterial* eye = GLMaterialLibrary1.Find(kEyeMaterialName);
  // The travelling eye opaque and fading; balls wearing the eye, as lines and as points;
  // tubes as lines. Drawing them makes the eye pictures' textures too.
  std::vector<std::unique_ptr<TGLBaseSceneObject>> owned;
  std::vector<const TGLBaseSceneObject*> objects;
  const auto add = [&](auto object) {
    objects.push_back(owned.emplace_back(std::move(object)).get());
  };
  if (Sprite1 != nullptr) {
    for (const float alpha : {1.0f, 0.5f}) {
      auto sprite = std::make_unique<TGLSprite>();
      sprite->Material = Sprite1->Material;
      sprite->NoZWrite = Sprite1->NoZWrite;
      sprite->AlphaChannel = alpha;
      add(std::move(sprite));
    }
  }
  for (const TPolygonMode mode :
       {TPolygonMode::pmFill, TPolygonMode::pmLines, TPolygonMode::pmPoints}) {
    auto sphere = std::make_unique<TGLSphere>();
    sphere->Material.FrontProperties.PolygonMode = mode;
    if (mode == TPolygonMode::pmFill && eye != nullptr) {
      sphere->Material.MaterialLibrary = &GLMaterialLibrary1;
      sphere->Material.LibMaterialName = kEyeMaterialName;
    }
    add(std::move(sphere));
  }
  auto tube = std::make_unique<TGLPipe>();
  tube->Material.FrontProperties.PolygonMode = TPolygonMode::pmLines;
  tube->AddNode({0, 0, 0});
  tube->AddNode({0, 0, 1});
  add(std::move(tube));
  renderer_.WarmUp(GLSceneViewer1, objects);
  log::Line("prepared: eye pictures and " + std::to_string(objects.size()) +
            " ways of drawing in " + watch.Text());
}

}  // namespace gd
