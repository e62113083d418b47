// The renderer in a real GL context: pixels read back where the scene puts them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "glx_window.h"
#include "scene/gl_renderer.h"
#include "scene/inertia.h"

namespace gd {
namespace {

using test::GlxWindow;
using test::Rgb;

constexpr int kWidth = 320, kHeight = 240;
constexpr int kCx = kWidth / 2, kCy = kHeight / 2;

std::shared_ptr<TGLPicture> SolidPicture(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < 8 * 8; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
  return std::make_shared<TGLPicture>(8, 8, std::move(rgba));
}

void ExpectRgb(const Rgb& got, const Rgb& want, int tolerance, const char* where) {
  EXPECT_NEAR(got.r, want.r, tolerance) << where;
  EXPECT_NEAR(got.g, want.g, tolerance) << where;
  EXPECT_NEAR(got.b, want.b, tolerance) << where;
}

// The saver's set-up in small: camera at (10, 0, 0) aimed at a group at the origin, the
// focal length one tenth of the width.
class SceneRenderTest : public testing::Test {
 protected:
  // One window for the whole run: when its last client leaves, an X server resets and
  // refuses connections for a moment.
  static GlxWindow& Window() {
    static GlxWindow* window = new GlxWindow(kWidth, kHeight);
    return *window;
  }

  SceneRenderTest() : viewer_([] { return 0.0; }) {
    model_ = scene_.Objects().AddNewChild<TGLDummyCube>();
    camera_ = scene_.Objects().AddNewChild<TGLCamera>();
    camera_->Position = {10, 0, 0};
    camera_->TargetObject = model_;
    camera_->SetFocalLength(kWidth / 10.0f);
    viewer_.Camera = camera_;
    viewer_.SetSize(kWidth, kHeight);
  }
  ~SceneRenderTest() override { renderer_.ReleaseResources(); }

  void Render() {
    Window().MakeCurrent();  // its context must be current before the first GL call
    renderer_.Render(viewer_);
    Window().ReadBack();
  }
  Rgb At(int x, int y) const { return Window().At(x, y); }
  int LitPixels() const {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += !At(x, y).IsBlack();
    return n;
  }
  TGLSphere* AddSphere(Color4 emission, float radius = 1) {
    auto* s = model_->AddNewChild<TGLSphere>();
    s->Radius = radius;
    s->Material.FrontProperties.Emission = emission;
    return s;
  }
  std::unique_ptr<TGLBitmapFont> LoadFont(const char* picture, int cw, int ch) {
    auto font = std::make_unique<TGLBitmapFont>();
    font->SetGlyphs(LoadBuiltInPicture(picture));
    font->CharWidth = cw;
    font->CharHeight = ch;
    font->GlyphsIntervalX = font->GlyphsIntervalY = 0;
    font->AddRange(' ', 'Z', 0);
    return font;
  }
  // The cell of `glyph` drawn at (x, y) exactly, each of its pixels as a `scale` x `scale`
  // block: opaque glyph pixels in their colour times `alpha`, the background black.
  void ExpectGlyphAt(const TGLBitmapFont& font, int glyph, int x, int y, float alpha = 1,
                     int scale = 1) {
    const TGLPicture& pic = *font.Glyphs();
    int mismatches = 0, opaque = 0;
    for (int dy = 0; dy < font.CharHeight; ++dy) {
      for (int dx = 0; dx < font.CharWidth; ++dx) {
        const std::uint8_t* p = pic.Pixel(font.CellLeft(glyph) + dx, font.CellTop(glyph) + dy);
        const float a = p[3] == 255 ? alpha : 0;
        opaque += p[3] == 255;
        for (int sy = 0; sy < scale; ++sy) {
          for (int sx = 0; sx < scale; ++sx) {
            const Rgb got = At(x + dx * scale + sx, y + dy * scale + sy);
            mismatches += std::abs(got.r - p[0] * a) > 3 || std::abs(got.g - p[1] * a) > 3 ||
                          std::abs(got.b - p[2] * a) > 3;
          }
        }
      }
    }
    EXPECT_GT(opaque, 0) << "glyph " << glyph << " is empty";
    EXPECT_EQ(mismatches, 0) << "glyph " << glyph << " at " << x << "," << y;
  }

  TGLScene scene_;
  TGLDummyCube* model_;
  TGLCamera* camera_;
  TGLSceneViewer viewer_;
  GLRenderer renderer_;
};

TEST_F(SceneRenderTest, ClearsToTheBlackBackgroundAndCountsTheFrame) {
  Render();
  for (const auto& [x, y] : {std::pair{0, 0}, {kCx, kCy}, {kWidth - 1, kHeight - 1}})
    EXPECT_TRUE(At(x, y).IsBlack()) << x << "," << y;
  EXPECT_EQ(viewer_.FramesSinceReset(), 1);
}

TEST_F(SceneRenderTest, SphereShowsItsEmissionClampedAtItsCentre) {
  // Plus the global ambient light: 0.2 x the material's 0.2 gives 10 of 255.
  const struct {
    Color4 emission;
    Rgb expected;
  } cases[] = {
      {{0, 0, 255, 1}, {10, 10, 255}},
      {{1, 0, 0, 1}, {255, 10, 10}},
      {{0.5f, 0, 0, 1}, {138, 10, 10}},
  };
  TGLSphere* sphere = AddSphere({});
  for (const auto& c : cases) {
    sphere->Material.FrontProperties.Emission = c.emission;
    Render();
    ExpectRgb(At(kCx, kCy), c.expected, 2, "centre");
    EXPECT_TRUE(At(kCx, 10).IsBlack());  // above the sphere
  }
}

// A large molecule's atoms and bonds, drawn together as points and lines: each keeps its
// emission colour, they follow their objects from frame to frame (a burst moves them all),
// and a crowd of large points on one spot, thinned, still shows.
TEST_F(SceneRenderTest, ManySpheresAndPipesDrawAsPointsAndLinesOfTheirColours) {
  auto* atoms = model_->AddNewChild<TGLDummyCube>();
  auto* bonds = model_->AddNewChild<TGLDummyCube>();
  constexpr int kSide = 50;  // 2,500 atoms on a square facing the camera
  for (int i = 0; i < kSide * kSide; ++i) {
    auto* s = atoms->AddNewChild<TGLSphere>();
    s->Radius = 0.01f;
    s->Position = {0, (i / kSide - kSide / 2) * 0.02f, (i % kSide - kSide / 2) * 0.02f};
    s->Material.FrontProperties.Emission = {1, 0, 0, 1};
  }
  for (int i = 0; i < 2 * ModelBatch::kMinChildren; ++i) {  // short bars below the square
    auto* p = bonds->AddNewChild<TGLPipe>();
    p->Radius = 0.001f;
    const float z = (i % 100 - 50) * 0.02f, y = -1.2f - (i / 100) * 0.01f;
    p->AddNode({0, y, z});
    p->AddNode({0, y, z + 0.015f});
    p->Material.FrontProperties.Emission = {0, 1, 0, 1};
  }
  const auto count = [&](auto is) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) n += is(At(x, y));
    return n;
  };
  const auto red = [](const Rgb& c) { return c.r > 200 && c.g < 60; };
  const auto green = [](const Rgb& c) { return c.g > 200 && c.r < 60; };
  Render();
  const int red_before = count(red);
  EXPECT_GT(red_before, 200);
  EXPECT_GT(count(green), 50);
  EXPECT_TRUE(red(At(kCx, kCy)) || red(At(kCx + 1, kCy)) || red(At(kCx, kCy + 1)));
  EXPECT_TRUE(At(2, 2).IsBlack());
  // Spread out twice as far: the square covers more of the picture.
  for (int i = 0; i < atoms->Count(); ++i) atoms->Children(i)->Position *= 2.0f;
  Render();
  EXPECT_GT(count(red), red_before * 2);
  // All on one spot, each as wide as the window: thinned to a few, one dot in the middle.
  for (int i = 0; i < atoms->Count(); ++i) {
    auto& s = static_cast<TGLSphere&>(*atoms->Children(i));
    s.Position = {0, 0, 0};
    s.Radius = 0.2f;
  }
  bonds->Visible = false;
  Render();
  EXPECT_TRUE(red(At(kCx, kCy)));
  EXPECT_TRUE(At(2, 2).IsBlack());
  EXPECT_EQ(count(green), 0);
}

TEST_F(SceneRenderTest, WarmingUpDrawsNoPixelAndLeavesTheNextFrameAsItWas) {
  AddSphere({1, 0, 0, 1});
  Render();
  std::vector<Rgb> before;
  for (int y = 0; y < kHeight; y += 4)
    for (int x = 0; x < kWidth; x += 4) before.push_back(At(x, y));
  const auto same_as_before = [&] {
    int changed = 0, i = 0;
    for (int y = 0; y < kHeight; y += 4)
      for (int x = 0; x < kWidth; x += 4, ++i)
        changed +=
            At(x, y).r != before[i].r || At(x, y).g != before[i].g || At(x, y).b != before[i].b;
    return changed;
  };

  TGLSphere lines, eye;
  lines.Material.FrontProperties.PolygonMode = TPolygonMode::pmLines;
  eye.Material.Texture.Image = SolidPicture(0, 255, 0);
  eye.Material.Texture.Enabled = true;
  eye.Material.Texture.TextureMode = TGLTextureMode::tmDecal;
  eye.Material.Texture.MappingMode = TGLTextureMappingMode::tmmSphere;
  TGLSprite sprite;
  sprite.Material.Texture = eye.Material.Texture;
  sprite.AlphaChannel = 0.5f;
  sprite.Position = {5, 0, 0};  // right before the camera: it would cover the view
  const TGLBaseSceneObject* objects[] = {&lines, &eye, &sprite};
  renderer_.WarmUp(viewer_, objects);
  Window().ReadBack();
  EXPECT_EQ(same_as_before(), 0);
  Render();  // nothing of the warm-up's state stays behind
  EXPECT_EQ(same_as_before(), 0);
}

TEST_F(SceneRenderTest, LightsShineFromTheirWorldPosition) {
  AddSphere({0, 0, 0, 1});
  auto* rig = scene_.Objects().AddNewChild<TGLDummyCube>();
  auto* light = rig->AddNewChild<TGLLightSource>();
  light->Diffuse = {1, 0, 0, 1};
  light->Position = {0, 0, 15};  // behind the sphere as seen from the camera...
  Render();
  const Rgb unlit = At(kCx, kCy);
  rig->Turn(90);  // ...until the rig turns it round to (15, 0, 0)
  Render();
  ExpectRgb(unlit, {10, 10, 10}, 2, "unlit");
  ExpectRgb(At(kCx, kCy), {214, 10, 10}, 3, "lit");  // 0.8 diffuse x red light + ambient
}

TEST_F(SceneRenderTest, PolygonModesDrawFilledThenLinesThenPoints) {
  TGLSphere* sphere = AddSphere({1, 1, 1, 1}, 2);
  int lit[3];
  const TPolygonMode modes[] = {TPolygonMode::pmFill, TPolygonMode::pmLines,
                                TPolygonMode::pmPoints};
  for (int i = 0; i < 3; ++i) {
    sphere->Material.FrontProperties.PolygonMode = modes[i];
    Render();
    lit[i] = LitPixels();
  }
  EXPECT_GT(lit[0], lit[1]);
  EXPECT_GT(lit[1], lit[2]);
  EXPECT_GT(lit[2], 0);
}

TEST_F(SceneRenderTest, NamedLibraryMaterialPutsItsDecalPictureOnTheSphere) {
  TGLMaterialLibrary library;
  TGLMaterial& eye = library.Add("EyeOnBall").Material;
  eye.Texture.Image = SolidPicture(0, 255, 0);
  eye.Texture.Enabled = true;
  eye.Texture.TextureMode = TGLTextureMode::tmDecal;
  eye.Texture.MappingMode = TGLTextureMappingMode::tmmSphere;
  TGLSphere* sphere = AddSphere({1, 0, 0, 1});
  sphere->Material.MaterialLibrary = &library;
  sphere->Material.LibMaterialName = "EyeOnBall";
  Render();
  ExpectRgb(At(kCx, kCy), {0, 255, 0}, 3, "decal");
  sphere->Material.LibMaterialName.clear();
  Render();
  ExpectRgb(At(kCx, kCy), {255, 10, 10}, 2, "own material");
}

TEST_F(SceneRenderTest, PipeIsATubeBetweenItsNodes) {
  auto* pipe = model_->AddNewChild<TGLPipe>();
  pipe->AddNode({0, -1, 0});
  pipe->AddNode({0, 1, 0});
  pipe->Radius = 0.3f;
  pipe->Material.FrontProperties.Emission = {0, 1, 0, 1};
  Render();
  // One unit at the origin spans about 24 pixels here.
  for (const auto& [x, y] : {std::pair{kCx, kCy}, {kCx, kCy - 20}, {kCx + 4, kCy}})
    ExpectRgb(At(x, y), {10, 255, 10}, 2, "on the tube");
  for (const auto& [x, y] : {std::pair{kCx, kCy - 30}, {kCx + 12, kCy}, {kCx - 12, kCy}})
    EXPECT_TRUE(At(x, y).IsBlack()) << x << "," << y;
}

TEST_F(SceneRenderTest, SpriteFacesTheCameraWithItsSizeTimesTheScreenScale) {
  auto* holder = scene_.Objects().AddNewChild<TGLDummyCube>();
  auto* sprite = holder->AddNewChild<TGLSprite>();
  sprite->Width = 100;
  sprite->Height = 50;
  sprite->Scale = {0, 0.02f, 0.02f};  // 2 x 1 units: the zero x lies along the line of sight
  sprite->Material.Texture.Image = SolidPicture(255, 0, 255);
  sprite->Material.Texture.Enabled = true;
  sprite->Material.FrontProperties.Emission = {0, 1, 0, 1};  // a decal hides it
  Render();
  // Half-width 1 unit = 24.2 pixels, half-height 0.5 unit = 12.1 pixels.
  for (const auto& [x, y] :
       {std::pair{kCx, kCy}, {kCx - 23, kCy}, {kCx + 23, kCy}, {kCx, kCy - 11}, {kCx, kCy + 11}})
    ExpectRgb(At(x, y), {255, 0, 255}, 2, "on the sprite");
  for (const auto& [x, y] :
       {std::pair{kCx - 26, kCy}, {kCx + 26, kCy}, {kCx, kCy - 14}, {kCx, kCy + 14}})
    EXPECT_TRUE(At(x, y).IsBlack()) << x << "," << y;
}

TEST_F(SceneRenderTest, SpriteShowsAPictureOfAnySize) {
  auto* sprite = scene_.Objects().AddNewChild<TGLSprite>();
  sprite->Position = {9, -1, 0.35f};  // the saver's travelling picture, 1 unit from the eye
  sprite->Width = 1130;
  sprite->Height = 709;
  sprite->Scale = {0, 0.02f, 0.02f};
  sprite->Material.Texture.Image = LoadBuiltInPicture("eye");
  ASSERT_TRUE(sprite->Material.Texture.Image);
  sprite->Material.Texture.Enabled = true;
  Render();
  EXPECT_EQ(LitPixels(), kWidth * kHeight);  // it covers the whole view
}

TEST_F(SceneRenderTest, TextGlyphsStartAtTheirPixelPosition) {
  const auto font = LoadFont("font3", 32, 32);
  auto* text = scene_.Objects().AddNewChild<TGLHUDText>();
  text->BitmapFont = font.get();
  text->Position = {8, 8, 0};
  text->Text = "AB";
  Render();
  ExpectGlyphAt(*font, 'A' - 32, 8, 8);
  ExpectGlyphAt(*font, 'B' - 32, 8 + 33, 8);
  for (int i = 0; i < 80; ++i) {
    EXPECT_TRUE(At(i, 7).IsBlack()) << i;
    EXPECT_TRUE(At(7, i).IsBlack()) << i;
  }
}

// At a pixel scale of 2 (a 144 to 239 dpi monitor) the name's margin doubles with its
// glyphs: the first starts at (16, 16), every glyph pixel a sharp 2 x 2 block.
TEST_F(SceneRenderTest, TextAtPixelScaleTwoDoublesGlyphsAndTheirSpacing) {
  const auto font = LoadFont("font3", 32, 32);
  auto* text = scene_.Objects().AddNewChild<TGLHUDText>();
  text->BitmapFont = font.get();
  text->Position = {16, 16, 0};
  text->PixelScale = 2;
  text->Text = "AB";
  Render();
  ExpectGlyphAt(*font, 'A' - 32, 16, 16, 1, 2);
  ExpectGlyphAt(*font, 'B' - 32, 16 + 2 * 33, 16, 1, 2);
  for (int i = 0; i < 160; ++i) {
    EXPECT_TRUE(At(i, 15).IsBlack()) << i;
    EXPECT_TRUE(At(15, i).IsBlack()) << i;
  }
}

TEST_F(SceneRenderTest, TextOpacityIsTheClampedModulateAlpha) {
  const auto font = LoadFont("font3", 32, 32);
  auto* text = scene_.Objects().AddNewChild<TGLHUDText>();
  text->BitmapFont = font.get();
  text->Position = {8, 8, 0};
  text->Text = "A";
  const struct { float set, shown; } cases[] = {{0.5f, 0.5f}, {-0.3f, 0}, {2.5f, 1}};
  for (const auto& c : cases) {
    text->ModulateColor.a = c.set;
    Render();
    if (c.shown == 0) {
      EXPECT_EQ(LitPixels(), 0);
    } else {
      ExpectGlyphAt(*font, 'A' - 32, 8, 8, c.shown);
    }
  }
}

TEST_F(SceneRenderTest, TextLiesOverTheModel) {
  AddSphere({0, 0, 1, 1}, 4);  // covers the whole view
  const auto font = LoadFont("font3", 32, 32);
  auto* text = scene_.Objects().AddNewChild<TGLHUDText>();
  text->BitmapFont = font.get();
  text->Position = {8, 8, 0};
  text->Text = "A";
  Render();
  // An opaque glyph pixel shows the glyph, not the sphere behind it.
  const TGLPicture& pic = *font->Glyphs();
  const int cx = font->CellLeft('A' - 32), cy = font->CellTop('A' - 32);
  int shown = 0;
  for (int dy = 0; dy < 32; ++dy) {
    for (int dx = 0; dx < 32; ++dx) {
      const std::uint8_t* p = pic.Pixel(cx + dx, cy + dy);
      if (p[3] == 255 && p[2] < 100) shown += At(8 + dx, 8 + dy).b < 150;
    }
  }
  EXPECT_GT(shown, 20);
}

TEST_F(SceneRenderTest, FrameCounterSitsEightPixelsInFromTheBottomRight) {
  const auto font = LoadFont("font2", 16, 18);
  auto* fps = scene_.Objects().AddNewChild<TGLHUDText>();
  fps->BitmapFont = font.get();
  fps->Alignment = TAlignment::taRightJustify;
  fps->Layout = TTextLayout::tlBottom;
  fps->Position = {kWidth - 8.0f, kHeight - 8.0f, 0};
  fps->Text = "59.8 FPS";
  Render();
  int lit = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (At(x, y).IsBlack()) continue;
      ++lit;
      EXPECT_GE(x, kWidth - 8 - 135);
      EXPECT_LT(x, kWidth - 9);
      EXPECT_GE(y, kHeight - 8 - 18);
      EXPECT_LT(y, kHeight - 8);
    }
  }
  EXPECT_GT(lit, 50);
  ExpectGlyphAt(*font, 'S' - 32, kWidth - 9 - 16, kHeight - 8 - 18);
}

class ParticleRenderTest : public SceneRenderTest {
 protected:
  // As in the saver, the particles come after the model in the tree.
  ParticleRenderTest() {
    AddSphere({0, 0, 0.5f, 1}, 0.5f);
    node_ = model_->AddNewChild<TGLParticleFXRenderer>();
    manager_.SetRenderer(node_);
    manager_.ParticleSize = 0.25f;
  }
  void AddParticle(const Vec3& at) { manager_.CreateParticle(0).Position = at; }

  TGLParticleFXRenderer* node_;
  TGLPointLightPFXManager manager_;
};

TEST_F(ParticleRenderTest, ParticlesAddTheirGlowToThePicture) {
  Render();
  const Rgb without = At(kCx, kCy);
  AddParticle({2, 0, 0});  // between the sphere and the camera
  Render();
  const Rgb with = At(kCx, kCy);
  EXPECT_GT(with.r, without.r + 100);  // yellow at birth, added
  EXPECT_GT(with.g, without.g + 100);
  EXPECT_GE(with.b, without.b);
  EXPECT_TRUE(At(kCx + 20, kCy + 20).IsBlack());  // a small glow
}

TEST_F(ParticleRenderTest, ParticlesHiddenBehindTheModelDoNotShow) {
  Render();
  const Rgb without = At(kCx, kCy);
  AddParticle({-2, 0, 0});
  AddParticle({11, 0, 0});  // behind the camera
  Render();
  ExpectRgb(At(kCx, kCy), without, 1, "behind");
}

}  // namespace
}  // namespace gd
