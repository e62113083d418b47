// Two hours of the saver on a seeded generator: the real timers, a frame every 25 ms and a
// control key now and then, with the scene checked against what the machines allow.
#include <cmath>
#include <cstdio>

#include "molecules/catalogue.h"
#include "platform/headless/headless_platform.h"
#include "saver_fixture.h"

namespace gd {
namespace {

// Runs the complete form for simulated hours from one seed and checks after each step that the
// scene stays within the limits of its state machines. LongRun owns the platform, the generators
// and the form, and its Step moves the clock, may press a key, fires the timers and then advances
// the cadencer, tallying state changes in Figures. Violation inspects the scene after each step
// and records the extremes it meets, while ModelMismatch, which reads the molecule text again,
// runs at longer intervals. The closing counts make sure that the run actually passed through the
// changes it is meant to cover.
constexpr double kStep = 0.025;
constexpr double kHours = 2;

// Used before the range checks because a NaN makes comparisons such as Length > 1e5 false and
// would slip through.
bool Finite(const Vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The Alt key counts are more than statistics: Violation derives its radius limits from them.
struct Figures {
  int models = 0, keys = 0, alt_sphere_keys = 0, alt_tube_keys = 0;
  int bursts = 0, reloads = 0, zoom_pulses = 0, atom_pulses = 0, trips = 0;
  std::size_t most_particles = 0;
  // The lowest focal length starts huge and the highest at 0, so the first check replaces both.
  float lowest_scale = 1, highest_scale = 1, lowest_focal = 1e9f, highest_focal = 0;
  float furthest_atom = 0, fastest_turn = 0;
};

class LongRun {
 public:
  // The keys get a seed of their own, for example 50 for seed 7, so the two streams differ and a
  // key press takes no draw from the saver.
  explicit LongRun(std::uint64_t seed) : random(seed), keys(seed * 7 + 1), form(platform, random) {}

  void Start() {
    form.FormCreate();
    form.SaverSettings.ShowRes.fill(1);
    form.FormShow();
    form.FormResize(1024);
  }

  // One step of the message loop: maybe a key, the timers, a cadencer step.
  void Step() {
    platform.now += kStep;
    // While the cadencer is off no frames are made, so Shift comes with a chance of 1 in 40 per
    // step, about once a second. Other keys come about every 10 s.
    if (!form.GLCadencer1.Enabled() && keys.Random(40) == 0) {
      Press(kVkShift, ShiftState::OnlyShift());
    } else if (keys.Random(400) == 0) {
      PressRandomKey();
    }
    // Taken before the timers fire, because a build happens there and shows as a change of
    // ModelReady from false to true.
    const bool was_ready = form.ModelReady;
    form.timers.FireDue();
    figures.models += !was_ready && form.ModelReady;
    // Requests made by the keys and timers are acted on in the step that follows.
    const std::uint8_t burst = form.BurstState, zoom = form.ZoomPulseState;
    const std::uint8_t atom = form.AtomPulseState, sprite = form.SpriteState;
    form.GLCadencer1.Advance();
    figures.bursts += burst != 2 && form.BurstState == 2;
    // A plain burst goes through states 3 and 4 before 0, so a direct step from 2 to 0 marks a
    // reload.
    figures.reloads += burst == 2 && form.BurstState == 0;
    // Refused requests go from 1 to 4 and are not counted.
    figures.zoom_pulses += zoom == 1 && form.ZoomPulseState == 2;
    figures.atom_pulses += atom == 1 && form.AtomPulseState == 2;
    figures.trips += sprite != 0 && form.SpriteState == 0;
  }

  void PressRandomKey() {
    static constexpr std::uint16_t kPlain[] = {kVkF1, kVkPrior, kVkNext,   kVkLeft, kVkRight,
                                               kVkUp, kVkDown,  kVkDelete, kVkF2,   kVkF3,
                                               kVkF4, kVkF5,    kVkF6,     kVkF7,   kVkEnd};
    static constexpr std::uint16_t kArrows[] = {kVkLeft, kVkRight, kVkUp, kVkDown};
    const int n = static_cast<int>(std::size(kPlain));
    // With 15 plain keys the pick runs from 0 to 20: 15 to 18 are Alt arrows, 19 is Shift and 20
    // is the wheel.
    const int pick = keys.Random(n + 6);
    ++figures.keys;
    if (pick < n) {
      Press(kPlain[pick], ShiftState::None());
    } else if (pick < n + 4) {
      const std::uint16_t key = kArrows[pick - n];
      (key == kVkLeft || key == kVkRight ? figures.alt_sphere_keys : figures.alt_tube_keys)++;
      Press(key, ShiftState::OnlyAlt());
    } else if (pick == n + 4) {
      Press(kVkShift, ShiftState::OnlyShift());
    } else {
      // Gives -360 to 420 in steps of 60, so half notches occur as well as whole ones of 120.
      form.OnMouseWheel((keys.Random(7) - 3) * 120 + keys.Random(2) * 60, ShiftState::None());
    }
  }

  void Press(std::uint16_t key, ShiftState shift) { form.OnKeyDown(key, shift); }

  // The platform and the generator must be declared before the form, which is constructed from
  // them.
  HeadlessPlatform platform;
  SeededRandom random;
  SeededRandom keys;  // the viewer's hand, apart from the saver's own draws
  TForm1 form;
  Figures figures;
};

// What the machines allow at any moment; `what` names the first thing that is not.
std::string Violation(LongRun& run) {
  TForm1& f = run.form;
  Figures& fig = run.figures;
  // An Alt arrow may change the radii by 7 % either way, so the limits widen with the number of
  // presses. After 3 presses grow is 1.225 and a sphere may have a radius from 0.163 to 1.85.
  const double grow = std::pow(1.07, std::max(fig.alt_sphere_keys, 1));
  const double grow_tubes = std::pow(1.07, std::max(fig.alt_tube_keys, 1));
  if (!f.ModelReady && (f.SphereCount() != 0 || f.TubeCount() != 0)) return "model without read";
  // Must precede the loop below, which uses the sphere index to read Atoms.
  if (f.ModelReady && (f.SphereCount() != static_cast<int>(f.Atoms.size()) ||
                       f.TubeCount() != static_cast<int>(f.Bonds.size())))
    return "model and arrays differ";
  for (int i = 0; i < f.SphereCount(); ++i) {
    const TGLSphere& s = f.Sphere(i);
    const Vec3 home{f.Atoms[i].X, f.Atoms[i].Y, f.Atoms[i].Z};
    if (!Finite(s.Position) || !Finite(s.Scale) || !std::isfinite(s.Radius)) return "not finite";
    // Compared exactly, since a finished burst puts back the stored coordinates. During a burst
    // the atoms may be elsewhere.
    if (f.BurstState == 0 && s.Position != home) return "atom away from home at rest";
    fig.furthest_atom = std::max(fig.furthest_atom, Length(s.Position));
    // The limit of 150 applies to the first atom's x alone; atoms further from the centre are
    // scaled by the same factor and get much further out.
    if (Length(s.Position) > 1e5f) return "atom flew off";
    if (s.Scale.x != s.Scale.y || s.Scale.x != s.Scale.z) return "uneven scale";
    if (s.Scale != f.Sphere(0).Scale) return "spheres pulse apart";
    // The pulse turns at 0.2 and 1.2 and can overshoot by one step of 2.5 %, to about 0.195 and
    // 1.23. Written as a negation, the test also fails for a NaN.
    if (!(s.Scale.x > 0.15f && s.Scale.x <= 1.3f)) return "sphere scale out of range";
    fig.lowest_scale = std::min(fig.lowest_scale, s.Scale.x);
    fig.highest_scale = std::max(fig.highest_scale, s.Scale.x);
    if (!(s.Radius >= 0.2 / grow - 1e-6 && s.Radius <= 1.51 * grow)) return "sphere radius";
    if (i != s.Tag) return "sphere tag";
  }
  for (int j = 0; j < f.TubeCount(); ++j) {
    const TGLPipe& t = f.Tube(j);
    if (!std::isfinite(t.Radius) || t.Radius < 0 || t.Radius > 0.4 * grow_tubes + 1e-6)
      return "tube radius";
    if (f.BurstState == 0 && !t.Visible) return "tube hidden at rest";
  }
  const Vec3& m = f.MolCube->Scale;
  if (!Finite(m) || !(m.x > 0 && m.x <= 1) || m.x != m.y || m.x != m.z) return "model scale";
  const float name = f.HUDTextMolName->ModulateColor.a;
  if (!std::isfinite(name) || name < 0 || name > 1) return "name alpha";
  const float help = f.HUDTextHelp->ModulateColor.a;
  // There is no lower limit, as the help text's alpha goes on falling below 0.
  if (!std::isfinite(help) || help > 1) return "help alpha";
  const float focal = f.GLCamera1->FocalLength();
  if (!std::isfinite(focal) || focal <= 0) return "focal length";
  fig.lowest_focal = std::min(fig.lowest_focal, focal);
  fig.highest_focal = std::max(fig.highest_focal, focal);
  const float turn = f.MolInertia().TurnSpeed;
  if (!std::isfinite(turn)) return "turn speed";
  fig.fastest_turn = std::max(fig.fastest_turn, std::fabs(turn));
  // The first four states are unsigned, so an upper limit is enough. The name machine must not be
  // in state 0 during a run.
  if (f.BurstState > 4 || f.ZoomPulseState > 4 || f.AtomPulseState > 4 || f.SpriteState > 2 ||
      f.NameFadeState < 1 || f.NameFadeState > 3)
    return "machine state";
  const float x = f.Sprite1->Position.x;
  // A step here moves the picture by 0.05, so it turns just below 0 and ends just above 10.
  if (!(x > -0.1f && x < 10.1f)) return "picture position";
  if (f.SpriteState == 0 && f.Sprite1->Visible) return "picture shown at rest";
  const std::size_t particles = f.GLPointLightPFXManager1.Particles().size();
  fig.most_particles = std::max(fig.most_particles, particles);
  if (particles > 500) return "particles pile up";
  if (f.DistinctElements.size() > 5 || f.ElementRandomColours.size() != f.DistinctElements.size())
    return "element lists";
  if (f.GLMaterialLibrary1.Count() != 1) return "material library grew";
  if (!run.platform.errors.empty()) return "error shown: " + run.platform.errors.front();
  return "";
}

// The model is the molecule whose text was loaded last.
std::string ModelMismatch(TForm1& f) {
  // The range is checked before the index is used on MoleculeNames; the test for a negative index
  // below does the same by short-circuiting.
  if (f.LastMoleculeIndex >= kMoleculeCount) return "a user's molecule in a run of built-ins";
  if (f.LastMoleculeIndex < 0 || f.MolLines != LoadMoleculeText(MoleculeNames[f.LastMoleculeIndex]))
    return "text is not the last pick";
  // A pick replaces the text at once, but the model follows later, when Timer1 builds it. Until
  // then there is nothing to compare.
  if (!f.ModelReady) return "";
  std::vector<TAtom1> atoms;
  std::vector<TBond> bonds;
  ReadMolecule(f.MolLines, atoms, bonds);
  if (f.SphereCount() != static_cast<int>(atoms.size()) ||
      f.TubeCount() != static_cast<int>(bonds.size()))
    return "model is not the loaded molecule";
  if (f.HUDTextMolName->Text != ReadMoleculeTitle(f.MolLines)) return "name is not the molecule's";
  return "";
}

class DisplayLongRun : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(DisplayLongRun, TwoHoursStayWithinWhatTheMachinesAllow) {
  LongRun run(GetParam());
  run.Start();
  // Two hours make about 288,000 steps.
  const int steps = static_cast<int>(kHours * 3600 / kStep);
  int checks = 0;
  for (int i = 0; i < steps; ++i) {
    run.Step();
    // Also updates the extremes in Figures, so calling it less often would miss peaks.
    const std::string problem = Violation(run);
    ASSERT_EQ(problem, "") << "at " << run.platform.now << " s";
    // Every 400 steps is every 10 s, which gives about 720 comparisons with the text.
    if (i % 400 == 0) {
      ASSERT_EQ(ModelMismatch(run.form), "") << "at " << run.platform.now << " s";
      ++checks;
    }
  }
  const Figures& f = run.figures;
  // Printed before the expectations, so the figures are there to read when one of them fails.
  std::printf(
      "long run %llu: %.0f s, %d models, %d keys, %d bursts (%d into the next molecule), %d "
      "zoom pulses, %d atom pulses, %d picture trips; sphere scale %.3f..%.3f, focal "
      "%.1f..%.1f, furthest atom %.0f, fastest turn %.0f deg/s, at most %zu particles\n",
      static_cast<unsigned long long>(GetParam()), run.platform.now, f.models, f.keys, f.bursts,
      f.reloads, f.zoom_pulses, f.atom_pulses, f.trips, f.lowest_scale, f.highest_scale,
      f.lowest_focal, f.highest_focal, f.furthest_atom, f.fastest_turn, f.most_particles);
  // The run saw every kind of change.
  EXPECT_GT(f.models, 20);
  EXPECT_GT(f.bursts, 10);
  // Counted apart from the bursts, because a reload takes the separate path from state 2 to the
  // next molecule.
  EXPECT_GT(f.reloads, 2);
  EXPECT_GT(f.zoom_pulses, 3);
  EXPECT_GT(f.atom_pulses, 3);
  EXPECT_GT(f.trips, 5);
  EXPECT_GT(checks, 100);
}

INSTANTIATE_TEST_SUITE_P(DisplayLongRunSeeds, DisplayLongRun,
                         ::testing::Values(20240601u, 7u, 1234567u));

}  // namespace
}  // namespace gd
