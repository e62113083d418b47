// The saver's own scene drawn by the real renderer into a full-screen-sized window: the
// black background, the model's colours, the name from (8, 8), the frame counter 8 pixels
// in from the bottom-right corner, and the particles.
#include <gtest/gtest.h>

#include "app/form1.h"
#include "glx_window.h"
#include "platform/headless/headless_platform.h"

namespace gd {
namespace {

using test::GlxWindow;

constexpr int kWidth = 1024, kHeight = 768;

class SaverRenderTest : public testing::Test {
 protected:
  static GlxWindow& Window() {
    static GlxWindow* window = new GlxWindow(kWidth, kHeight);
    return *window;
  }

  SaverRenderTest() : form_(platform_, random_) {
    platform_.screen_width = kWidth;
    platform_.screen_height = kHeight;
    form_.FormCreate();
    form_.FormShow();
    form_.OnResize(kWidth, kHeight, kWidth);
    form_.HUDTextHelp->Visible = false;  // keeps the regions below to the name and counter
  }
  ~SaverRenderTest() override {
    Window().MakeCurrent();
    renderer_.ReleaseResources();
  }

  // The model as built, grown to full size and turned to face the camera.
  void BuildModel() {
    form_.Timer1Timer();
    form_.MolCube->Scale = {1, 1, 1};
  }

  void Render() {
    Window().MakeCurrent();
    renderer_.Render(form_.GLSceneViewer1);
    Window().ReadBack();
  }

  // Bounding box of the non-black pixels inside [x0, x1) x [y0, y1); empty when none.
  struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool Empty() const { return right < 0; }
  };
  Box Lit(int x0, int y0, int x1, int y1) const {
    Box box;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (!Window().At(x, y).IsBlack()) {
          box.left = std::min(box.left, x), box.right = std::max(box.right, x);
          box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    return box;
  }

  HeadlessPlatform platform_;
  SeededRandom random_{7};
  TForm1 form_;
  GLRenderer renderer_;
};

TEST_F(SaverRenderTest, NameStartsAtEightPixelsAndTheRestIsBlack) {
  form_.HUDTextMolName->Text = "LSD";
  form_.HUDTextMolName->ModulateColor.a = 1;
  form_.HUDTextFPS->Visible = false;
  Render();
  const Box name = Lit(0, 0, 200, 60);
  ASSERT_FALSE(name.Empty());
  EXPECT_GE(name.left, 8);
  EXPECT_GE(name.top, 8);
  EXPECT_LT(name.left, 8 + 32);
  EXPECT_LT(name.bottom, 8 + 32);
  EXPECT_TRUE(Window().At(4, 4).IsBlack());
  EXPECT_TRUE(Lit(0, 100, kWidth, kHeight).Empty()) << "no model, no counter: all black";
}

TEST_F(SaverRenderTest, FrameCounterSitsEightPixelsInFromTheCorner) {
  form_.HUDTextMolName->Text = "";
  form_.HUDTextFPS->Visible = true;
  form_.HUDTextFPS->Text = "59.8 FPS";
  Render();
  const Box counter = Lit(kWidth - 300, kHeight - 60, kWidth, kHeight);
  ASSERT_FALSE(counter.Empty());
  EXPECT_LE(counter.right, kWidth - 9);  // the last glyph ends 9 pixels from the edge
  EXPECT_GE(counter.right, kWidth - 9 - 16);
  EXPECT_LE(counter.bottom, kHeight - 9);
  EXPECT_GE(counter.bottom, kHeight - 9 - 18);
}

TEST_F(SaverRenderTest, ModelShowsItsEmissionColoursAroundTheCentre) {
  BuildModel();
  form_.HUDTextMolName->Visible = false;
  for (int i = 0; i < form_.SphereCount(); ++i) {
    TGLSphere& sphere = form_.Sphere(i);
    sphere.Material.FrontProperties.Emission = {0, 0, 255, 1};
    sphere.Material.FrontProperties.PolygonMode = TPolygonMode::pmFill;
    sphere.Material.LibMaterialName.clear();  // whatever look the build put on
    sphere.Radius = 1.5f;
    sphere.Scale = {1, 1, 1};
  }
  Render();
  const Box model = Lit(0, 0, kWidth, kHeight);
  ASSERT_FALSE(model.Empty());
  EXPECT_LT(model.left, kWidth / 2);
  EXPECT_GT(model.right, kWidth / 2);
  int blue = 0;
  for (int y = 0; y < kHeight; y += 4)
    for (int x = 0; x < kWidth; x += 4) {
      const auto p = Window().At(x, y);
      if (p.b == 255 && p.b > p.r + 100) ++blue;
    }
  EXPECT_GT(blue, 500) << "full-strength blue where the atoms are";
}

TEST_F(SaverRenderTest, ParticlesAddLightWithoutAModel) {
  form_.HUDTextMolName->Visible = false;
  Render();
  EXPECT_TRUE(Lit(0, 0, kWidth, kHeight).Empty());
  form_.GLCadencer1.SetEnabled(true);
  for (int i = 0; i < 40; ++i) {
    platform_.now += 0.02;
    form_.GLCadencer1.Advance();
  }
  Render();
  EXPECT_FALSE(Lit(0, 0, kWidth, kHeight).Empty());
}

}  // namespace
}  // namespace gd
