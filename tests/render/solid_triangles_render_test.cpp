// Leaving out the triangles nobody sees changes no pixel. The saver's frames at moments
// that show much overlap, a texture, outlines, points, a burst and pulses are drawn three
// ways: only the triangles that can be seen, every triangle, and the quad strips the
// triangles are split from (as the solids were drawn before). All three must be equal
// pixel for pixel, and the first must leave out a good share.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "glx_window.h"
#include "saver_moment.h"

namespace gd {
namespace {

using test::GlxWindow;
using test::SaverAtMoment;
using test::SaverMoment;
using Way = GLRenderer::SolidTriangles;

constexpr int kWidth = 960, kHeight = 540;

GlxWindow& Window() {
  static GlxWindow* window = new GlxWindow(kWidth, kHeight);
  return *window;
}

struct Frame {
  std::vector<test::Rgb> pixels;
  std::size_t drawn = 0, left_out = 0;
};

Frame Draw(SaverAtMoment& saver, Way way) {
  GLRenderer renderer;
  renderer.SetSolidTriangles(way);
  Window().MakeCurrent();
  renderer.Render(saver.Form().GLSceneViewer1);
  Window().ReadBack();
  Frame frame{{}, renderer.TrianglesDrawn(), renderer.TrianglesLeftOut()};
  frame.pixels.reserve(static_cast<std::size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) frame.pixels.push_back(Window().At(x, y));
  renderer.ReleaseResources();
  return frame;
}

int Differing(const Frame& a, const Frame& b) {
  int count = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const test::Rgb &p = a.pixels[i], &q = b.pixels[i];
    count += p.r != q.r || p.g != q.g || p.b != q.b;
  }
  return count;
}

int Lit(const Frame& frame) {
  int count = 0;
  for (const test::Rgb& p : frame.pixels) count += !p.IsBlack();
  return count;
}

struct Case {
  SaverMoment moment;
  double least_left_out;  // the share of the filled triangles left out, at least
};

// Look 9 textures the atoms with the eye, 19 draws outlines (seed 1) or points (seed 5),
// 23 bursts, 29 and 31 pulse the zoom and the atoms, 0 and 17 change the radii.
const Case kCases[] = {
    {{"heroin-late", "heroin", 15, 1, 24.0, false}, 0.6},
    {{"lsd-early", "LSD", 15, 2, 6.0, false}, 0.6},
    {{"heroin-eye", "heroin", 9, 3, 6.0, false}, 0.5},
    {{"ketamine-outlines", "ketamine", 19, 1, 6.0, false}, 0},
    {{"heroin-points", "heroin", 19, 5, 6.0, false}, 0},
    {{"cocaine-burst", "cocaine", 23, 1, 6.5, false}, 0.5},
    {{"dopamine-pulse", "dopamine", 31, 6, 7.0, false}, 0.45},
    {{"morphine-zoom", "morphine", 29, 4, 7.0, false}, 0.5},
    {{"methadone-radii", "methadone", 0, 9, 6.5, false}, 0.5},
    {{"atropine-bonds", "atropine", 17, 8, 6.5, false}, 0.5},
    {{"caffeine-picture", "caffeine", 15, 8, 6.5, true}, 0},  // the model hidden on its trip
    {{"nicotine-growing", "nicotine", 15, 7, 1.5, false}, 0.5},
};

TEST(SolidTrianglesRenderTest, EveryWayGivesTheSamePixels) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.moment.name);
    SaverAtMoment saver(c.moment, kWidth, kHeight);
    const Frame seen = Draw(saver, Way::kSeen);
    const Frame all = Draw(saver, Way::kAll);
    const Frame strips = Draw(saver, Way::kQuadStrips);
    EXPECT_GT(Lit(seen), kWidth * kHeight / 50);
    EXPECT_EQ(Differing(seen, all), 0);
    EXPECT_EQ(Differing(all, strips), 0);
    EXPECT_EQ(all.left_out, 0u);
    const std::size_t filled = seen.drawn + seen.left_out;
    EXPECT_GE(static_cast<double>(seen.left_out), c.least_left_out * static_cast<double>(filled))
        << seen.left_out << " of " << filled << " left out";
  }
}

}  // namespace
}  // namespace gd
