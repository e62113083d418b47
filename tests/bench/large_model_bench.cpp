// What large user structures cost: for each file given, the time to read and bond it, to
// build its model, the memory the model adds per atom, and the cost of a drawn frame as a
// ratio to a bare clear-and-swap frame in the same window (the floor). Needs a display;
// tools/large-bench.sh makes the files and runs it.
//
//   glimmerdrift_large_bench [--width W --height H --frames N] file...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/form1.h"
#include "molecules/catalogue.h"
#include "scene/gl.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Resident memory in bytes.
double Resident() {
  std::ifstream statm("/proc/self/statm");
  double pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * 4096;
}

template <class Step>
double MillisPerFrame(int frames, Step step) {
  for (int i = 0; i < 5; ++i) step();  // lists, textures, buffers
  const auto start = Clock::now();
  for (int i = 0; i < frames; ++i) step();
  return Since(start) * 1000 / frames;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 1920, height = 1080, frames = 30;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--width") && i + 1 < argc)
      width = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--height") && i + 1 < argc)
      height = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
      frames = std::atoi(argv[++i]);
    else
      files.emplace_back(argv[i]);
  }
  std::unique_ptr<gd::Platform> platform = gd::CreateSystemPlatform();
  gd::SeededRandom random(12345);
  gd::TForm1 form(*platform, random);
  gd::WindowOptions options;
  options.width = width;
  options.height = height;
  std::unique_ptr<gd::Window> window = platform->CreateWindow(options, form);
  if (!window) {
    std::fprintf(stderr, "no window: %s\n", platform->LastError().c_str());
    return 1;
  }
  form.AttachWindow(window.get());
  window->Show();
  platform->ProcessMessages();
  window->MakeCurrent();
  const double floor = MillisPerFrame(frames * 4, [&] {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    window->SwapBuffers();
  });
  std::printf("%dx%d, %s; floor (clear and swap): %.2f ms\n", width, height,
              window->RendererName().c_str(), floor);

  form.MoleculeFilesOption = "/nonexistent";
  form.FormCreate();
  form.FormShow();
  form.SaverSettings.ShowRes.fill(0);
  for (const std::string& file : files) {
    form.BallsCube1->DeleteChildren();
    form.JoinCube1->DeleteChildren();
    form.Atoms.clear();
    form.Atoms.shrink_to_fit();
    form.Bonds.clear();
    form.Bonds.shrink_to_fit();
    const double before = Resident();
    form.UserMols.Load(file);
    auto start = Clock::now();
    form.PickNextMolecule();
    const double read = Since(start);
    if (form.LastMoleculeIndex < gd::kMoleculeCount) return 1;
    const std::size_t atoms = form.PendingUserMolecule->atoms.size();
    start = Clock::now();
    form.ModelReady = false;
    form.Timer1Timer();
    const double build = Since(start);
    form.ScaleInEnd = -1;
    form.MolCube->Scale = {0.9f, 0.9f, 0.9f};
    const double cost = MillisPerFrame(frames, [&] {
      form.GLCadencer1.Advance();
      form.RenderIfNeeded();
    });
    const double per_atom = (Resident() - before) / static_cast<double>(atoms);
    std::printf(
        "%7zu atoms: read+bond %.3f s, build %.3f s, frame %.2f ms = %.1f x floor, "
        "%.0f bytes per atom\n",
        atoms, read, build, cost, cost / floor, per_atom);
    std::fflush(stdout);
  }
  form.OnClose();
  return 0;
}
