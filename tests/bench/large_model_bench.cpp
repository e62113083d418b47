// What large user structures cost inside the saver: for each file given, the time to read
// and bond it, to build its model (a slice a frame, drawn between, as the saver does), the
// memory the model adds, and the cost of a drawn frame, turning, in a burst and in an atom
// pulse, also as a ratio to a bare clear-and-swap frame in the same window (the floor).
// Needs a display; tools/large-bench.sh measures the real program.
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
  form.FixedLook = 15;
  std::printf("%9s %8s %8s %10s %9s %9s %9s %9s %12s\n", "atoms", "bonds", "drawn", "read+bond",
              "build", "frame", "burst", "pulse", "memory");
  for (const std::string& file : files) {
    form.PickNextMolecule();  // lets the last model go
    form.Atoms = {};
    form.Bonds = {};
    const double before = Resident();
    form.UserMols.Load(file);
    auto start = Clock::now();
    form.PickNextMolecule();
    form.UserMols.WaitIdle();
    const double read = Since(start);
    if (form.UserMols.ReadyIndex() < 0) {
      std::fprintf(stderr, "%s: not read\n", file.c_str());
      return 1;
    }
    start = Clock::now();
    form.ModelReady = false;
    do {
      form.Timer1Timer();
      form.GLCadencer1.Advance();
      form.RenderIfNeeded();
    } while (!form.ModelReady);
    const double build = Since(start);
    form.ScaleInEnd = -1;
    form.MolCube->Scale = {0.9f, 0.9f, 0.9f};
    const auto frame = [&] {
      form.GLCadencer1.Advance();
      form.RenderIfNeeded();
    };
    const double turning = MillisPerFrame(frames, frame);
    form.BurstState = 1;
    const double burst = MillisPerFrame(frames, frame);
    form.BurstState = 4;
    frame();
    form.AtomPulseState = 1;
    const double pulse = MillisPerFrame(frames, frame);
    form.AtomPulseState = 4;
    frame();
    const double added = (Resident() - before) / (1 << 20);
    std::printf(
        "%9zu %8zu %8d %8.2f s %7.2f s %6.1f ms %6.1f ms %6.1f ms %8.0f MiB   %.1fx floor\n",
        form.Atoms.size(), form.Bonds.size(), form.SphereCount() + form.TubeCount(), read, build,
        turning, burst, pulse, added, turning / floor);
    std::fflush(stdout);
  }
  form.OnClose();
  return 0;
}
