// Draws the saver's scene at fixed moments of fixed runs and writes each frame as a PPM, so
// two builds of the renderer can be compared pixel for pixel (tools/bench.sh --compare).
// The clock is stepped by hand: the same run gives the same frames on every machine.
//
//   glimmerdrift_snapshot OUT_DIR [WIDTH HEIGHT]
//   glimmerdrift_snapshot --every OUT_DIR [WIDTH HEIGHT]
//   glimmerdrift_snapshot --measure RUN PART FRAMES [WIDTH HEIGHT]
//
// --every writes, besides the fixed runs, each of the 28 molecules growing in (2.5 s), after
// it (8 s) and in the benchmark's window (24 s), and every look on heroin at 7 s.
//
// --measure draws FRAMES more frames of RUN, each finished with glFinish, in MeasuredFrames,
// for an instruction count under callgrind with LP_NUM_THREADS=0 (tools/bench.sh --count):
//   valgrind --tool=callgrind --toggle-collect='*MeasuredFrames*' glimmerdrift_snapshot ...
// PART hides all but part of the scene: all, clear (no camera: the floor), no-hud,
// no-particles, no-tubes, no-spheres. RUN may also be MOLECULE@SECONDS (say melatonin@24),
// with the default look and seed 1, as the benchmark runs it. It then prints the triangles
// of the last frame drawn and left out.
#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/form1.h"
#include "molecules/catalogue.h"
#include "tests/render/glx_window.h"
#include "tests/render/saver_moment.h"

namespace {

using Run = gd::test::SaverMoment;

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

int Measure(int argc, char** argv) {
  const std::string name = argv[2], part = argv[3];
  const int frames = std::atoi(argv[4]);
  const int width = argc > 6 ? std::atoi(argv[5]) : 1920;
  const int height = argc > 6 ? std::atoi(argv[6]) : 1080;
  // Besides the fixed runs, MOLECULE@SECONDS: the default look, seed 1, as the benchmark.
  const std::size_t at = name.find('@');
  const std::string molecule = name.substr(0, at);
  const Run any{name.c_str(), molecule.c_str(), 15, 1,
                at == std::string::npos ? 0 : std::atof(name.c_str() + at + 1), false};
  std::vector<Run> runs(std::begin(kRuns), std::end(kRuns));
  if (at != std::string::npos) runs.push_back(any);
  for (const Run& run : runs) {
    if (name != run.name) continue;
    gd::test::GlxWindow window(width, height);
    gd::test::SaverAtMoment saver(run, width, height);
    gd::TForm1& form = saver.Form();
    HidePart(form, part);
    gd::GLRenderer renderer;
    window.MakeCurrent();
    for (int i = 0; i < 3; ++i) {  // textures, lists and shaders made outside
      renderer.Render(form.GLSceneViewer1);
      glFinish();
    }
    MeasuredFrames(renderer, form, frames);
    std::fprintf(stderr, "triangles a frame: %zu drawn, %zu left out\n", renderer.TrianglesDrawn(),
                 renderer.TrianglesLeftOut());
    renderer.ReleaseResources();
    return 0;
  }
  std::fprintf(stderr, "no run named %s\n", name.c_str());
  return 2;
}

void Write(gd::test::GlxWindow& window, const Run& run, const std::string& dir) {
  gd::test::SaverAtMoment saver(run, window.Width(), window.Height());
  gd::GLRenderer renderer;
  window.MakeCurrent();
  renderer.Render(saver.Form().GLSceneViewer1);
  window.ReadBack();
  WritePpm(dir + "/" + run.name + ".ppm", window);
  renderer.ReleaseResources();
}

// Every built-in molecule at three moments and every look on one of them.
void WriteEvery(gd::test::GlxWindow& window, const std::string& dir) {
  std::vector<std::string> names;  // the runs keep pointers into these
  names.reserve(gd::kMoleculeCount * 3 + 33);
  std::uint64_t seed = 100;
  for (const char* molecule : gd::MoleculeNames)
    for (const double seconds : {2.5, 8.0, 24.0}) {
      names.push_back(std::string(molecule) + "-" + std::to_string(static_cast<int>(seconds * 10)));
      Write(window, {names.back().c_str(), molecule, 15, ++seed, seconds, false}, dir);
    }
  for (int look = 0; look <= 32; ++look) {
    names.push_back("look-" + std::to_string(look));
    Write(window, {names.back().c_str(), "heroin", look, ++seed, 7.0, false}, dir);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 5 && std::string(argv[1]) == "--measure") return Measure(argc, argv);
  const bool every = argc >= 3 && std::string(argv[1]) == "--every";
  if (every) --argc, ++argv;
  if (argc < 2) {
    std::fprintf(stderr, "usage: glimmerdrift_snapshot [--every] OUT_DIR [WIDTH HEIGHT]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int width = argc > 3 ? std::atoi(argv[2]) : 1920;
  const int height = argc > 3 ? std::atoi(argv[3]) : 1080;
  gd::test::GlxWindow window(width, height);
  for (const Run& run : kRuns) Write(window, run, dir);
  if (every) WriteEvery(window, dir);
  return 0;
}
