// The settings dialog drawn for real (scene renderer and the drawn controls) under GLX:
// the title's face in the upper part, each item drawn where picking finds it, the title
// and the background never items, the border and the check boxes where they belong.
#include <gtest/gtest.h>

#include "../unit/dialog_fixture.h"
#include "glx_window.h"

namespace gd {
namespace {

using test::Rgb;

class DialogRenderTest : public test::DialogTest {
 protected:
  static test::GlxWindow& Glx() {
    static auto* window = new test::GlxWindow(492, 317);
    return *window;
  }

  void Draw() {
    Open();
    form().NativeWindow()->Show();  // sizes the view
    Glx().MakeCurrent();
    form().RenderIfNeeded();
    Glx().ReadBack();
  }
  // A pixel of the view (client coordinates).
  Rgb At(test::Pixel p) const { return Glx().At(p.x + 2, p.y + 2); }
  static bool TitleFace(const Rgb& c) { return c.r > 230 && c.g > 150 && c.b < 200; }
};

TEST_F(DialogRenderTest, TheTitleFaceLiesAcrossTheTopAboveTheBoxes) {
  Draw();
  int top = 0, below = 0;
  int left = 488, right = 0;
  for (int y = 0; y < 313; ++y)
    for (int x = 0; x < 488; ++x)
      if (TitleFace(At({x, y}))) {
        (y < 50 ? top : below) += 1;
        if (y < 50) left = std::min(left, x), right = std::max(right, x);
      }
  EXPECT_GT(top, 1000);
  EXPECT_LT(below, 50);  // the rings' highlights at most
  EXPECT_LT(left, 160);  // across the top, about centred
  EXPECT_GT(right, 330);
}

TEST_F(DialogRenderTest, EachItemIsDrawnWherePickingFindsItAndTheTitleIsNoItem) {
  Draw();
  for (int k = 0; k < 5; ++k) {
    const test::Pixel p = ItemPixel(k);
    EXPECT_FALSE(At(p).IsBlack()) << form().Item(k)->Name << " at " << p.x << "," << p.y;
    MoveTo(p);
    EXPECT_EQ(form().HoverItem, k);
  }
  const test::Pixel title = TitlePixel();
  EXPECT_FALSE(At(title).IsBlack());
  MoveTo(title);
  EXPECT_EQ(form().HoverItem, -1);
  EXPECT_TRUE(At({3, 300}).IsBlack());
  EXPECT_EQ(PickObject(form().GLSceneViewer1, 3, 300), nullptr);
}

TEST_F(DialogRenderTest, TheBorderAndTheDrawnBoxesShow) {
  Draw();
  const Rgb border = Glx().At(0, 150);
  EXPECT_EQ(border.r, 128);
  EXPECT_EQ(border.g, 128);
  const TCheckBox& box = *form().MoleculeBoxes[27];
  const test::Pixel face{box.Left + 10, box.Top + 2 + 10};
  const Rgb f = At(face);
  EXPECT_EQ(f.r + f.g + f.b, 3 * 255) << "the box's white face";
  int text = 0;
  for (int y = box.Top; y < box.Top + box.Height; ++y)
    for (int x = box.Left + 17; x < box.Left + 120; ++x) text += At({x, y}).r > 200;
  EXPECT_GT(text, 20) << "the caption";
}

TEST_F(DialogRenderTest, TheBorderStaysWholeAndEveryCaptionShowsWhole) {
  Draw();
  // Two pixels of button-shadow grey all round, whatever lies over the view.
  int grey = 0, border = 0;
  for (int y = 0; y < 317; ++y)
    for (int x = 0; x < 492; ++x) {
      if (x >= 2 && y >= 2 && x < 490 && y < 315) continue;
      ++border;
      const Rgb c = Glx().At(x, y);
      grey += c.r == 128 && c.g == 128 && c.b == 128;
    }
  EXPECT_EQ(grey, border);
  // A caption cut by its box runs up to the box's visible edge; a whole one ends short of it.
  for (const TCheckBox* box : form().MoleculeBoxes) {
    const int right = std::min(box->Left + box->Width, 488);
    int last = -1;
    for (int y = box->Top; y < box->Top + box->Height; ++y)
      for (int x = box->Left + 17; x < right; ++x) {
        const Rgb c = At({x, y});
        if (c.r > 60 && c.r == c.g && c.g == c.b) last = std::max(last, x);
      }
    EXPECT_GT(last, box->Left + 17) << box->Caption;
    EXPECT_LT(last, right - 2) << box->Caption << " reaches its box's edge";
  }
}

}  // namespace
}  // namespace gd
