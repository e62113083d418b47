/*
 * Checks the steps that build the monitor list, on plain values and without an X server.
 * Resolution comes from resource text or from a physical size, one of two monitor lists is chosen,
 * and the chosen list is put in order with the primary first.
 */
#ifndef _WIN32
#include "platform/x11/x11_monitors.h"

#include <gtest/gtest.h>

namespace gd::x11 {
namespace {

TEST(X11Monitors, XftDpiIsReadFromTheResourceDatabase) {
  // The name must be exactly Xft.dpi, so the wildcard row gives nothing. Fractions round to the
  // nearest whole number (120.6 gives 121), and zero, negative or non-numeric values count as
  // absent.
  const struct {
    const char* resources;
    std::optional<int> dpi;
  } cases[] = {
      {"Xft.dpi:\t192\n", 192},
      {"Xcursor.size:\t24\nXft.dpi:\t144.0\nXft.hinting:\t1\n", 144},
      {"Xft.dpi: 96", 96},
      {"Xft.dpi:\t120.6\r\n", 121},
      {"", std::nullopt},
      {"Xft.antialias:\t1\n", std::nullopt},
      {"Xft.dpi:\tlarge\n", std::nullopt},
      {"Xft.dpi:\t0\n", std::nullopt},
      {"Xft.dpi:\t-96\n", std::nullopt},
      {"*.dpi:\t200\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(XftDpi(c.resources), c.dpi) << c.resources;
}

TEST(X11Monitors, DpiFromThePhysicalSize) {
  EXPECT_EQ(DpiFromSize(1920, 508), 96);          // 20 inches wide
  // 597 mm / 25.4 is about 23.5 inches, and 3840 / 23.5 is about 163.
  EXPECT_EQ(DpiFromSize(3840, 597), 163);         // a 27-inch 4K monitor
  EXPECT_EQ(DpiFromSize(3840, 0), std::nullopt);  // size unknown
  EXPECT_EQ(DpiFromSize(0, 300), std::nullopt);
}

TEST(X11Monitors, XineramaOnlyWhereItDescribesMoreThanOneAndXRandRDoesNot) {
  const Monitor whole{0, 0, 3840, 1080, 96, true};
  const Monitor left{0, 0, 1920, 1080, 96, true}, right{1920, 0, 1920, 1080, 96, false};
  const struct {
    // Xinerama wins with two or more monitors against fewer than two from XRandR. When both
    // describe two, XRandR's list is kept in its own order.
    std::vector<Monitor> randr, xinerama, chosen;
  } cases[] = {
      {{whole}, {left, right}, {left, right}},  // one output spanning two monitors
      {{}, {left, right}, {left, right}},
      {{left, right}, {whole}, {left, right}},
      {{left, right}, {right, left}, {left, right}},
      {{whole}, {left}, {whole}},
      {{}, {}, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ChooseMonitors(c.randr, c.xinerama), c.chosen)
        << c.randr.size() << " from XRandR, " << c.xinerama.size() << " from Xinerama";
}

TEST(X11Monitors, ThePrimaryComesFirstTheOthersKeepTheirOrder) {
  std::vector<Monitor> monitors = {
      {0, 0, 100, 100, 96, false}, {100, 0, 200, 100, 96, false}, {300, 0, 300, 100, 96, true}};
  PrimaryFirst(monitors);
  ASSERT_EQ(monitors.size(), 3u);
  EXPECT_EQ(monitors[0].x, 300);
  EXPECT_EQ(monitors[1].x, 0);
  EXPECT_EQ(monitors[2].x, 100);
  EXPECT_TRUE(monitors[0].primary);
  EXPECT_FALSE(monitors[1].primary);

  // With no monitor marked, the first one is made primary and the order stays.
  std::vector<Monitor> none_marked = {{0, 0, 100, 100, 96, false}, {100, 0, 100, 100, 96, false}};
  PrimaryFirst(none_marked);
  EXPECT_EQ(none_marked[0].x, 0);
  EXPECT_TRUE(none_marked[0].primary);
}

}  // namespace
}  // namespace gd::x11
#endif
