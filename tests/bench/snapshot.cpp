// Draws the saver's scene at fixed moments of fixed runs and writes each frame as a PPM, so
// two builds of the renderer can be compared pixel for pixel (tools/bench.sh --compare).
// The clock is stepped by hand: the same run gives the same frames on every machine.
//
//   glimmerdrift_snapshot OUT_DIR [WIDTH HEIGHT]
//   glimmerdrift_snapshot --measure RUN PART FRAMES [WIDTH HEIGHT]
//
// --measure draws FRAMES more frames of RUN, each finished with glFinish, in MeasuredFrames,
// for an instruction count under callgrind with LP_NUM_THREADS=0 (tools/bench.sh --count):
//   valgrind --tool=callgrind --toggle-collect='*MeasuredFrames*' glimmerdrift_snapshot ...
// PART hides all but part of the scene: all, clear (no camera: the floor), no-hud,
// no-particles, no-tubes, no-spheres.
#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/headless/headless_platform.h"
#include "tests/render/glx_window.h"

namespace {

struct Run {
  const char* name;
  const char* molecule;
  int look;
  std::uint64_t seed;
  double seconds;  // drawn after this long
  bool sprite;     // start the travelling picture (F2) at 3 s
};

constexpr Run kRuns[] = {
    {"caffeine-default", "caffeine", 15, 1, 6.5, false},
    {"lsd-default", "LSD", 15, 2, 6.0, false},
    {"heroin-eye", "heroin", 9, 3, 6.0, false},
    {"ketamine-modes", "ketamine", 19, 4, 6.0, false},
    {"mdma-modes", "mdma", 19, 11, 6.0, false},
    {"morphine-grey", "morphine", 25, 5, 6.0, false},
    {"dopamine-pulse", "dopamine", 31, 6, 7.0, false},
    {"nicotine-grow", "nicotine", 15, 7, 1.5, false},
    {"atropine-sprite", "atropine", 15, 8, 6.5, true},
    // The benchmark's moment: grow-in and help text over, the first look change to come.
    {"heroin-late", "heroin", 15, 1, 24.0, false},
    {"lsd-late", "LSD", 15, 1, 24.0, false},
    {"methadone-late", "methadone", 15, 1, 24.0, false},
};

void WritePpm(const std::string& path, gd::test::GlxWindow& window) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fprintf(f, "P6\n%d %d\n255\n", window.Width(), window.Height());
  for (int y = 0; y < window.Height(); ++y)
    for (int x = 0; x < window.Width(); ++x) {
      const gd::test::Rgb c = window.At(x, y);
      const unsigned char rgb[3] = {static_cast<unsigned char>(c.r),
                                    static_cast<unsigned char>(c.g),
                                    static_cast<unsigned char>(c.b)};
      std::fwrite(rgb, 1, 3, f);
    }
  std::fclose(f);
}

void HidePart(gd::TForm1& form, const std::string& part) {
  if (part == "no-hud") {
    form.HUDTextMolName->Visible = form.HUDTextHelp->Visible = form.HUDTextFPS->Visible = false;
  }
  if (part == "no-particles") form.GLParticleFXRenderer1->Visible = false;
  if (part == "no-tubes") form.JoinCube1->Visible = false;
  if (part == "no-spheres") form.BallsCube1->Visible = false;
  if (part == "clear") form.GLSceneViewer1.Camera = nullptr;
}

__attribute__((noinline)) void MeasuredFrames(gd::GLRenderer& renderer, gd::TForm1& form,
                                              int frames) {
  for (int i = 0; i < frames; ++i) {
    renderer.Render(form.GLSceneViewer1);
    glFinish();
  }
}

// Steps a run's clock by hand up to its moment.
void Advance(gd::TForm1& form, gd::HeadlessPlatform& platform, const Run& run) {
  bool sprite_started = false;
  while (platform.now < run.seconds) {
    platform.now += 0.02;
    form.timers.FireDue();
    form.GLCadencer1.Advance();
    if (run.sprite && !sprite_started && platform.now >= 3) {
      form.FormKeyDown(gd::kVkF2, {});
      sprite_started = true;
    }
  }
}

// The run's molecule and look, shown in a view of the given size.
void Start(gd::TForm1& form, const Run& run, int width, int height) {
  form.FirstMolecule = run.molecule;
  form.FixedLook = run.look;
  form.FormCreate();
  form.FormShow();
  form.OnResize(width, height, width);
}

int Measure(int argc, char** argv) {
  const std::string name = argv[2], part = argv[3];
  const int frames = std::atoi(argv[4]);
  const int width = argc > 6 ? std::atoi(argv[5]) : 1920;
  const int height = argc > 6 ? std::atoi(argv[6]) : 1080;
  for (const Run& run : kRuns) {
    if (name != run.name) continue;
    gd::test::GlxWindow window(width, height);
    gd::HeadlessPlatform platform;
    platform.screen_width = width;
    platform.screen_height = height;
    gd::SeededRandom random(run.seed);
    gd::TForm1 form(platform, random);
    Start(form, run, width, height);
    Advance(form, platform, run);
    HidePart(form, part);
    gd::GLRenderer renderer;
    window.MakeCurrent();
    for (int i = 0; i < 3; ++i) {  // textures, lists and shaders made outside
      renderer.Render(form.GLSceneViewer1);
      glFinish();
    }
    MeasuredFrames(renderer, form, frames);
    renderer.ReleaseResources();
    return 0;
  }
  std::fprintf(stderr, "no run named %s\n", name.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--measure") return Measure(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: glimmerdrift_snapshot OUT_DIR [WIDTH HEIGHT]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int width = argc > 3 ? std::atoi(argv[2]) : 1920;
  const int height = argc > 3 ? std::atoi(argv[3]) : 1080;
  gd::test::GlxWindow window(width, height);
  for (const Run& run : kRuns) {
    gd::HeadlessPlatform platform;
    platform.screen_width = width;
    platform.screen_height = height;
    gd::SeededRandom random(run.seed);
    gd::TForm1 form(platform, random);
    Start(form, run, width, height);
    gd::GLRenderer renderer;
    Advance(form, platform, run);
    window.MakeCurrent();
    renderer.Render(form.GLSceneViewer1);
    window.ReadBack();
    WritePpm(dir + "/" + run.name + ".ppm", window);
    renderer.ReleaseResources();
  }
  return 0;
}
