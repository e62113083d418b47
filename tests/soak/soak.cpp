// The soak: 24 hours of saver time (or --hours N) on the headless platform, its clock
// stepped by hand 40 times a second, with a viewer pressing random control keys, turning
// the wheel and shifting Alt now and then, the 30-second timer bringing new looks and
// molecules. Checks, and prints:
//   - every transform in the scene (position, scale, direction, up, world matrix), every
//     particle and the camera stay finite;
//   - every molecule is built many times;
//   - each animation machine (burst, zoom pulse, atom pulse, picture trip, name fade)
//     leaves its rest and comes back to it;
//   - the heap: live bytes are counted; their peak after the first hour must not pass the
//     first hour's peak by more than 5 % (a leak of even one small block per molecule
//     change would, over 2,800 changes).
//
//   glimmerdrift_soak [--hours N] [--seed N]
#include <malloc.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "app/form1.h"
#include "molecules/catalogue.h"
#include "platform/headless/headless_platform.h"
#include "viewer_keys.h"

namespace {

std::size_t g_live_bytes = 0;

void* Allocate(std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  g_live_bytes += malloc_usable_size(p);
  return p;
}

void Free(void* p) {
  if (p == nullptr) return;
  g_live_bytes -= malloc_usable_size(p);
  std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  Free(p);
}
void operator delete[](void* p) noexcept {
  Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Free(p);
}

namespace {

constexpr double kStep = 0.025;  // seconds of saver time per step
constexpr int kDeepCheckEvery = 8;
constexpr int kMinBuildsPerMolecule = 10;
constexpr double kAllowedGrowth = 1.05;

bool Finite(const gd::Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool FiniteTree(const gd::TGLBaseSceneObject& object) {
  if (!Finite(object.Position) || !Finite(object.Scale) || !Finite(object.Direction()) ||
      !Finite(object.Up()))
    return false;
  const gd::Mat4 m = object.AbsoluteMatrix();
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  for (int i = 0; i < object.Count(); ++i)
    if (!FiniteTree(*object.Children(i))) return false;
  return true;
}

// A machine's state, how often it left its rest and how often it came back.
struct Machine {
  const char* name;
  const std::uint8_t* state;
  std::uint8_t rest;
  int left = 0, back = 0;
  std::uint8_t last;

  void Watch() {
    if (last == rest && *state != rest) ++left;
    if (last != rest && *state == rest) ++back;
    last = *state;
  }
};

struct Options {
  double hours = 24;
  std::uint64_t seed = 20240601;
};

Options ReadOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; ++i) {
    if (!std::strcmp(argv[i], "--hours"))
      options.hours = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--seed"))
      options.seed = std::strtoull(argv[++i], nullptr, 10);
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ReadOptions(argc, argv);
  gd::HeadlessPlatform platform;
  gd::SeededRandom random(options.seed);
  gd::SeededRandom hand(options.seed * 7 + 1);  // the viewer's, apart from the saver's draws
  gd::TForm1 form(platform, random);
  form.FormCreate();
  form.SaverSettings.ShowRes.fill(1);
  form.FormShow();
  form.FormResize(1920);

  std::array<Machine, 5> machines = {{
      {"burst", &form.BurstState, 0, 0, 0, form.BurstState},
      {"zoom pulse", &form.ZoomPulseState, 0, 0, 0, form.ZoomPulseState},
      {"atom pulse", &form.AtomPulseState, 0, 0, 0, form.AtomPulseState},
      {"picture trip", &form.SpriteState, 0, 0, 0, form.SpriteState},
      {"name fade", &form.NameFadeState, form.NameFadeState, 0, 0, form.NameFadeState},
  }};
  std::array<int, gd::kMoleculeCount> builds{};
  int keys = 0, wheels = 0, models = 0, deep_checks = 0;
  std::size_t first_hour_peak = 0, later_peak = 0, at_first_hour = 0;
  const long steps = std::lround(options.hours * 3600 / kStep);
  const long first_hour = std::lround(3600 / kStep);
  for (long i = 0; i < steps; ++i) {
    platform.now += kStep;
    const int pick = hand.Random(2000);  // about one touch every 4 seconds
    if (pick < static_cast<int>(std::size(gd::test::kViewerKeys))) {
      form.OnKeyDown(gd::test::kViewerKeys[pick],
                     hand.Random(4) == 0 ? gd::ShiftState::OnlyAlt() : gd::ShiftState::None());
      ++keys;
    } else if (pick < 25) {
      form.OnMouseWheel(hand.Random(2) == 0 ? 120 : -120, gd::ShiftState::None());
      ++wheels;
    } else if (pick == 25 && !form.GLCadencer1.Enabled()) {
      form.OnKeyDown(gd::kVkShift, gd::ShiftState::OnlyShift());  // a pause ends
    }
    const bool was_ready = form.ModelReady;
    form.timers.FireDue();
    form.GLCadencer1.Advance();
    if (!was_ready && form.ModelReady) {
      ++models;
      ++builds[static_cast<std::size_t>(form.LastMoleculeIndex)];
    }
    for (Machine& m : machines) m.Watch();
    (i < first_hour ? first_hour_peak : later_peak) =
        std::max(i < first_hour ? first_hour_peak : later_peak, g_live_bytes);
    if (i == first_hour) at_first_hour = g_live_bytes;
    if (i % kDeepCheckEvery == 0) {
      ++deep_checks;
      bool finite =
          FiniteTree(form.GLScene1.Objects()) && std::isfinite(form.GLCamera1->FocalLength());
      for (const gd::TGLParticle& p : form.GLPointLightPFXManager1.Particles())
        finite = finite && Finite(p.Position);
      if (!finite) {
        std::printf("soak: FAIL: a value is not finite at %.1f s\n", platform.now);
        return 1;
      }
    }
    if (!platform.errors.empty()) {
      std::printf("soak: FAIL: error shown at %.1f s: %s\n", platform.now,
                  platform.errors.front().c_str());
      return 1;
    }
  }

  bool ok = true;
  std::printf(
      "soak: %.1f h of saver time in %ld steps, %d models, %d keys, %d wheel notches, "
      "%d deep checks\n",
      platform.now / 3600, steps, models, keys, wheels, deep_checks);
  int fewest = builds[0];
  for (int n : builds) fewest = std::min(fewest, n);
  std::printf("soak: each molecule built %d times at least\n", fewest);
  if (fewest < kMinBuildsPerMolecule && options.hours >= 24) ok = false;
  for (const Machine& m : machines) {
    std::printf("soak: %s left its rest %d times, came back %d times\n", m.name, m.left, m.back);
    if (m.back < 1) ok = false;
  }
  std::printf(
      "soak: live heap %zu bytes at 1 h, %zu at the end; peak %zu in the first hour, "
      "%zu after\n",
      at_first_hour, g_live_bytes, first_hour_peak, later_peak);
  if (options.hours > 1 && later_peak > first_hour_peak * kAllowedGrowth) ok = false;
  std::printf("soak: %s\n", ok ? "ok" : "FAIL");
  return ok ? 0 : 1;
}
