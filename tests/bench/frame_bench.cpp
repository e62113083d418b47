// Prints what one frame of the saver costs: the per-step work (clock, scene progress,
// particles, animation machines) on the headless platform, and whole frames drawn into a
// real window when a display is at hand, with a built-in molecule and with a structure too
// large for a model to hold whole, its atoms pulsing. Counts heap allocations in the
// steady state, which must be none. With --check it fails when a frame allocates.
//
//   glimmerdrift_bench [--steps N] [--frames N] [--check]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "app/form1.h"
#include "platform/headless/headless_platform.h"

namespace {

std::size_t g_allocations = 0;
bool g_trap = false;  // GD_BENCH_TRAP=1: abort at the first steady-state allocation (for gdb)

}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (g_trap) std::abort();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
// GCC, seeing malloc inside the replaced new once a caller inlines both, takes the pairs
// for mismatched.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double micros_per_frame = 0;
  std::size_t allocations = 0;
};

// Starts the saver as the program does and builds the first model. The molecule worker
// must be done with the folder first: its allocations are no frame's, but they would be
// counted as if they were (on Wine its listing can outlast the start-up).
void StartSaver(gd::TForm1& form, gd::Platform& platform, gd::HeadlessPlatform* headless) {
  form.FormCreate();
  form.FormShow();
  const double until = platform.Now() + 0.3;
  while (platform.Now() < until) {
    if (headless != nullptr) headless->now += 0.01;
    platform.ProcessMessages();
    form.timers.FireDue();
  }
  form.UserMols.WaitIdle();
  platform.ProcessMessages();
  form.UserMols.Update();
}

template <class Step>
Figures Measure(int count, Step step) {
  for (int i = 0; i < count / 4 + 10; ++i) step();  // warm up: textures, lists, buffers
  const std::size_t before = g_allocations;
  g_trap = std::getenv("GD_BENCH_TRAP") != nullptr;
  const auto start = Clock::now();
  for (int i = 0; i < count; ++i) step();
  g_trap = false;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return {seconds * 1e6 / count, g_allocations - before};
}

Figures FrameLogic(int steps) {
  gd::HeadlessPlatform platform;
  gd::SeededRandom random(12345);
  gd::TForm1 form(platform, random);
  StartSaver(form, platform, &platform);
  return Measure(steps, [&] {
    platform.now += 0.02;
    form.GLCadencer1.Advance();
  });
}

// A grid of atoms, each bonded to the next: more than a model holds, so it gets a share.
void LoadLargeStructure(gd::TForm1& form) {
  const std::size_t n = 2 * gd::kMaxModelSpheres;
  gd::TAtom1 carbon;
  carbon.LowSymbol = "c";
  form.Atoms.assign(n, carbon);
  form.Bonds.clear();
  for (std::size_t i = 0; i < n; ++i) {
    form.Atoms[i].X = static_cast<float>(i % 40) * 0.3f - 6;
    form.Atoms[i].Y = static_cast<float>(i / 40 % 40) * 0.3f - 6;
    form.Atoms[i].Z = static_cast<float>(i / 1600) * 0.3f - 3;
    if (i > 0) form.Bonds.push_back({static_cast<int>(i - 1), static_cast<int>(i)});
  }
  form.ModelScale = 0.5f;
  form.BuildModel();
  form.ApplyElementColours();
  form.ApplyMassRadii();
  form.ModelReady = true;
  form.ScaleInEnd = -1;
  form.MolCube->Scale = {1, 1, 1};
  form.AtomPulseState = 1;
}

bool RenderedFrames(int frames, bool large, Figures& figures, std::string& renderer) {
  std::unique_ptr<gd::Platform> platform = gd::CreateSystemPlatform();
  gd::SeededRandom random(12345);
  gd::TForm1 form(*platform, random);
  gd::WindowOptions options;
  options.width = 1024;
  options.height = 768;
  std::unique_ptr<gd::Window> window = platform->CreateWindow(options, form);
  if (!window) {
    renderer = platform->LastError();
    return false;
  }
  form.AttachWindow(window.get());
  window->Show();
  StartSaver(form, *platform, nullptr);
  if (large) LoadLargeStructure(form);
  renderer = window->RendererName();
  figures = Measure(frames, [&] {
    platform->ProcessMessages();
    form.timers.FireDue();
    form.GLCadencer1.Advance();
    form.RenderIfNeeded();
  });
  form.OnClose();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int steps = 20000, frames = 300;
  bool check = false;
#ifndef _WIN32
  // Leave the user's settings alone, and no folder behind.
  char config[] = "/tmp/gd-bench-XXXXXX";
  const bool own_config = std::getenv("XDG_CONFIG_HOME") == nullptr && mkdtemp(config) != nullptr;
  if (own_config) setenv("XDG_CONFIG_HOME", config, 1);
  struct RemoveConfig {
    bool own;
    const char* dir;
    ~RemoveConfig() {
      std::error_code ec;
      if (own) std::filesystem::remove_all(dir, ec);
    }
  } remove_config{own_config, config};
#endif
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--check")) check = true;
    if (!std::strcmp(argv[i], "--steps") && i + 1 < argc) steps = std::atoi(argv[++i]);
    if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atoi(argv[++i]);
  }
  const Figures logic = FrameLogic(steps);
  std::printf("frame logic:    %8.2f us per step, %lu allocations in %d steps\n",
              logic.micros_per_frame, static_cast<unsigned long>(logic.allocations), steps);
  bool clean = logic.allocations == 0;

  for (const bool large : {false, true}) {
    Figures drawn;
    std::string renderer;
    const char* what = large ? "large model:  " : "drawn frames: ";
    if (RenderedFrames(frames, large, drawn, renderer)) {
      std::printf("%s %8.2f us per frame, %lu allocations in %d frames (%s)\n", what,
                  drawn.micros_per_frame, static_cast<unsigned long>(drawn.allocations), frames,
                  renderer.c_str());
      clean = clean && drawn.allocations == 0;
    } else {
      std::printf("%s skipped (no window: %s)\n", what, renderer.c_str());
    }
  }
  return check && !clean ? 1 : 0;
}
