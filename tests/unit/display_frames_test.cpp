// The per-frame state machines, the travelling picture and the 30-second change timer.
#include <cmath>

#include "saver_fixture.h"

namespace gd {
namespace {

using test::kEthanol;

// Drives the form's per-frame handler and its two timers on a simulated clock, and checks the
// machines for grow-in, name, help, burst, zoom pulse, atom pulse and picture. A test requests a
// change by writing 1 into a state field, steps the handler, then reads the state and the scene
// objects, so a request is acted on in the following frame. Frame, Frames and RunFor move the
// clock, while Step hands the handler a chosen step and time directly. The zoom and atom pulses
// share PulseEndTime, so a request for one can cut the other short. Random draws are scripted, and
// must be pushed before the call that consumes them.
class DisplayFramesTest : public test::SaverFixture {
 protected:
  void SetUp() override { Start(); }

  // One call of the frame handler alone, as the cadencer makes it.
  void Step(double dt, double time) { form.GLCadencer1Progress(dt, time); }
  float Alpha() const { return form.HUDTextMolName->ModulateColor.a; }
  float Focal() const { return form.GLCamera1->FocalLength(); }
  // Counts how often Timer1 is switched on, switching it off again to see the next one.
  int TakeTimer1() {
    // Gives 0 or 1 so that callers can add up the results frame by frame. Without the switch-off a
    // single enabling would be counted again in each later frame.
    if (!form.Timer1.Enabled()) return 0;
    form.Timer1.SetEnabled(false);
    return 1;
  }
  // Pushes the draws of a plain build of `index`, for a Timer1 that fires later.
  void ScriptPlainBuild(int index) {
    // The molecule is read here just to learn its atom count: a build draws three integers per
    // atom, then those for the look. The script has to match that order and number, or later draws
    // take the wrong values.
    std::vector<TAtom1> atoms;
    std::vector<TBond> bonds;
    ReadMolecule(LoadMoleculeText(MoleculeNames[index]), atoms, bonds);
    for (std::size_t i = 0; i < atoms.size(); ++i) random.PushInts({1, 1, 1});
    ScriptNeutralLook();
  }
};

// [Grow-in]

// Steps of 1/32 s keep the clock exact, so the last step before the end is 1/32 s short.
TEST_F(DisplayFramesTest, GrowInRisesFromTinyToJustUnderNineTenths) {
  const double dt = 1.0 / 32;
  BuildPlain(kEthanol);
  ASSERT_EQ(form.ScaleInEnd, 5);
  // After one frame 1/32 s of the 5 s has gone, so the scale is 1 / (5 - 0.03125 + 1) - 0.1 =
  // 0.0675.
  Frame(dt);
  EXPECT_NEAR(form.MolCube->Scale.x, 1 / (5 - dt + 1) - 0.1, 1e-6);
  EXPECT_NEAR(form.MolCube->Scale.x, 0.067, 0.001);
  EXPECT_EQ(form.MolCube->Scale.y, form.MolCube->Scale.x);
  float last = form.MolCube->Scale.x;
  // The bound on the clock ends the loop if the grow-in fails to finish. Because last is stored
  // before each Frame, it ends up holding the scale of the final step before the end.
  while (form.ScaleInEnd > 0 && platform.now < 6) {
    ASSERT_GE(form.MolCube->Scale.x, last);
    last = form.MolCube->Scale.x;
    Frame(dt);
  }
  EXPECT_EQ(form.ScaleInEnd, -1.0f);
  EXPECT_EQ(form.GLCadencer1.CurrentTime(), 5);
  // One step short of the end the scale is 1 / 1.03125 - 0.1, about 0.8697, which the model then
  // keeps.
  EXPECT_FLOAT_EQ(last, static_cast<float>(1 / (1 + dt) - 0.1));
  EXPECT_EQ(form.MolCube->Scale.x, last);  // not set again at the end
  // The end of the grow-in moves the name to state 2 at 0.91, and the creep of 0.005 per second is
  // applied in the same frame: 0.91 * 1.00015625.
  EXPECT_EQ(form.NameFadeState, 2);
  EXPECT_NEAR(Alpha(), 0.91 * (1 + 0.005 * dt), 1e-6);  // the name machine ran after it
  Frames(100);
  EXPECT_EQ(form.MolCube->Scale.x, last);
  EXPECT_EQ(form.ScaleInEnd, -1.0f);
}

TEST_F(DisplayFramesTest, NameRisesPastItsTopWithinTwoFramesOfABuild) {
  BuildPlain(kEthanol);
  Frame(0.05);
  // The first frame lands on an alpha of 1 in state 2. As 1 is already above the 0.99 exit, the
  // next frame goes straight on to state 3 without a creep.
  EXPECT_EQ(form.NameFadeState, 2);
  EXPECT_FLOAT_EQ(Alpha(), 1.0f);
  Frame(0.05);
  EXPECT_EQ(form.NameFadeState, 3);
}

// [Help fade]

TEST_F(DisplayFramesTest, HelpFadesOverTwentySecondsAndKeepsFalling) {
  // Tag holds the length of the fade in seconds, and alpha is 1 - t / 20 with t counted from the
  // start.
  EXPECT_EQ(form.HUDTextHelp->Tag, 20);
  EXPECT_EQ(form.HUDTextHelp->TagFloat, 0);
  Frame(0.05);
  EXPECT_NEAR(form.HUDTextHelp->ModulateColor.a, 1 - 0.05 / 20, 1e-6);
  Frames(199, 0.05);
  EXPECT_NEAR(form.HUDTextHelp->ModulateColor.a, 0.5, 1e-4);
  // This is frame 401, at 20.05 s, where alpha is about -0.0025. The value isn't held at 0, and
  // 200 frames later it has reached about -0.5.
  Frames(201, 0.05);
  EXPECT_LT(form.HUDTextHelp->ModulateColor.a, 0);
  Frames(200, 0.05);
  EXPECT_NEAR(form.HUDTextHelp->ModulateColor.a, 1 - 30.05 / 20, 1e-4);
}

// [Name machine]

struct NameCase {
  // State and alpha before one step of 0.05 s, then what that step must leave.
  int state;
  float alpha;
  float alpha_after;
  int state_after;
};

TEST_F(DisplayFramesTest, NameMachineStepsAndExits) {
  // State 1 multiplies alpha by 1.02 and state 3 by 0.98, while state 2 uses 1.00025. So 0.89
  // becomes 0.9078, passes 0.9 and leaves state 1, and 0.0102 becomes 0.009996, drops below 0.01
  // and starts to rise again. Results above 1 are cut to 1, and state 0 leaves alpha alone.
  const NameCase cases[] = {
      {1, 0.5f, 0.51f, 1},       {1, 0.89f, 0.9078f, 2},       {1, 0.99f, 1.0f, 2},
      {2, 0.95f, 0.9502375f, 2}, {2, 0.9899f, 0.99014748f, 3}, {2, 0.99999f, 1.0f, 3},
      {3, 0.5f, 0.49f, 3},       {3, 0.0103f, 0.010094f, 3},   {3, 0.0102f, 0.009996f, 1},
      {0, 0.5f, 0.5f, 0},
  };
  for (const NameCase& c : cases) {
    form.NameFadeState = static_cast<std::uint8_t>(c.state);
    form.HUDTextMolName->ModulateColor.a = c.alpha;
    Step(0.05, 1);
    EXPECT_NEAR(Alpha(), c.alpha_after, 1e-6) << c.state << " " << c.alpha;
    EXPECT_EQ(form.NameFadeState, c.state_after) << c.state << " " << c.alpha;
  }
}

// Falls to 0.01 in about 11.5 s, rises to 0.9 in about 11 s, creeps to 0.99 in about 19 s.
TEST_F(DisplayFramesTest, NameCycleTakesItsDescribedTimes) {
  form.NameFadeState = 3;
  form.HUDTextMolName->ModulateColor.a = 1;
  // Shared by the three runs below, so the time given to the handler keeps rising from one state
  // to the next. The limit of 100 s stops a state that has no exit.
  double t = 0;
  const auto run_while_in = [&](int state) {
    const double start = t;
    while (form.NameFadeState == state && t < 100) Step(0.02, t += 0.02);
    return t - start;
  };
  // A step of 0.02 s multiplies by 0.992, and ln(0.01) / ln(0.992) is about 574 steps, or 11.5 s.
  EXPECT_NEAR(run_while_in(3), 11.5, 0.3);
  EXPECT_LT(Alpha(), 0.01f);
  // One step from 0.01 or above can't go lower than 0.01 * 0.992 = 0.00992, so a smaller value
  // would mean that the state was left late.
  EXPECT_GT(Alpha(), 0.0098f);
  EXPECT_NEAR(run_while_in(1), 11.2, 0.5);
  EXPECT_NEAR(run_while_in(2), 19, 1);  // entered anywhere from 0.9 to 0.907
  EXPECT_EQ(form.NameFadeState, 3);
}

// [Burst]

TEST_F(DisplayFramesTest, BurstNudgesAnAtomNearXZeroAndComesBackThroughTheYTest) {
  // An x of 0.3 rounds to 0, which makes the first atom a case for the nudge, while its y of 2
  // gives the way back a second coordinate to test.
  BuildPlain({{0.3f, 2, 0, "C"}, {-0.3f, -2, 0, "C"}}, {{0, 1}});
  ASSERT_FLOAT_EQ(form.Sphere(0).Position.x, 0.3f);
  form.BurstState = 1;
  Frame();
  // State 1 just hides the tubes and passes on to state 2, so the atoms are still at home after
  // this frame.
  EXPECT_EQ(form.BurstState, 2);
  EXPECT_FALSE(form.Tube(0).Visible);
  EXPECT_FLOAT_EQ(form.Sphere(0).Position.x, 0.3f);
  Frame();
  // The nudge replaces x with exactly 1, while y is scaled as usual from 2 to 2.04. The second
  // atom also has an x that rounds to 0 but is merely scaled.
  EXPECT_EQ(form.Sphere(0).Position.x, 1.0f);
  EXPECT_FLOAT_EQ(form.Sphere(0).Position.y, 2.04f);
  EXPECT_FLOAT_EQ(form.Sphere(1).Position.x, -0.306f);
  // Out until the first atom passes 150, about ln(150) / ln(1.02) frames.
  int frames = 0;
  // Holds x from before the latest frame, so the frame that leaves state 2 can be checked from
  // both sides of 150.
  float last_x = 0;
  while (form.BurstState == 2 && frames < 1000) {
    last_x = form.Sphere(0).Position.x;
    Frame();
    ++frames;
  }
  EXPECT_EQ(form.BurstState, 3);
  EXPECT_LE(last_x, 150);
  EXPECT_GT(form.Sphere(0).Position.x, 150);
  EXPECT_NEAR(frames, std::log(150) / std::log(1.02), 2);
  EXPECT_FALSE(form.Tube(0).Visible);
  // Back until |y| falls below the stored 2; x is then still about 1.
  ASSERT_TRUE(FramesUntil([&] { return form.BurstState != 3; }, 1000));
  // The nudge broke the ratio of x to y: x set out from 1 when y was 2.04, so y drops under its
  // stored 2 while x is still far above its stored 0.3. The y test therefore ends the way back.
  EXPECT_EQ(form.BurstState, 4);
  EXPECT_LT(std::fabs(form.Sphere(0).Position.y), 2);
  EXPECT_GT(form.Sphere(0).Position.x, 0.9f);
  Frame();
  EXPECT_EQ(form.BurstState, 0);
  // State 4 leaves the atoms exactly on the stored coordinates. Scaling out and back would leave
  // rounding errors, and the nudged x would be wrong.
  EXPECT_EQ(form.Sphere(0).Position, (Vec3{form.Atoms[0].X, form.Atoms[0].Y, form.Atoms[0].Z}));
  EXPECT_EQ(form.Sphere(1).Position, (Vec3{form.Atoms[1].X, form.Atoms[1].Y, form.Atoms[1].Z}));
  EXPECT_TRUE(form.Tube(0).Visible);
}

TEST_F(DisplayFramesTest, BurstComesBackThroughTheXTest) {
  BuildPlain({{3, 0.5f, 0, "C"}, {-3, -0.5f, 0, "C"}}, {{0, 1}});
  // When x has shrunk from 60 to 3, y has shrunk from 1000 to about 50, still far above its stored
  // 0.5.
  form.Sphere(0).Position = {60, 1000, 0};  // off its ratio: only x can end the way back
  form.BurstState = 3;
  ASSERT_TRUE(FramesUntil([&] { return form.BurstState != 3; }, 1000));
  EXPECT_LT(form.Sphere(0).Position.x, 3);
  // The way back stops in the first frame below 3, so x is at most one step of about 2 % under it.
  EXPECT_GT(form.Sphere(0).Position.x, 3 / 1.021f);
  EXPECT_GT(form.Sphere(0).Position.y, 0.5f);
}

struct NudgeCase {
  float x;
  float x_after;
};

// Rounded with halves to even: |x| <= 0.5 counts as 0. A zero step keeps the factor at 1.
TEST_F(DisplayFramesTest, BurstNudgeUsesRoundingToEven) {
  BuildPlain(kEthanol);
  // A value of -0.5 becomes plus 1, so the nudge doesn't keep the sign. 0.51 rounds to 1 and -0.7
  // to -1, so both are left as they are.
  const NudgeCase cases[] = {{0, 1},         {0.3f, 1},      {-0.5f, 1},   {0.5f, 1},
                             {0.51f, 0.51f}, {-0.7f, -0.7f}, {1.5f, 1.5f}, {-2, -2}};
  for (const NudgeCase& c : cases) {
    form.BurstState = 2;
    // Both spheres get the same x, so a difference after the step can come only from the sphere's
    // index.
    form.Sphere(0).Position.x = c.x;
    form.Sphere(1).Position.x = c.x;
    Step(0, 1);
    EXPECT_EQ(form.Sphere(0).Position.x, c.x_after) << c.x;
    EXPECT_EQ(form.Sphere(1).Position.x, c.x) << "only the first atom is nudged";
  }
}

TEST_F(DisplayFramesTest, BurstOfAFirstAtomAtTheCentreStillReturns) {
  // With x and y both 0, scaling alone would leave the first atom on the axis and x would not get
  // to 150; the nudge to 1 sets it moving. On the way back a shrinking x can't fall below a stored
  // 0 either, yet the burst has to end within the 2000 frames.
  BuildPlain({{0, 0, 1, "C"}, {0, 0, -1, "C"}, {2, 2, 0, "C"}, {-2, -2, 0, "C"}}, {{0, 1}, {2, 3}});
  ASSERT_EQ(form.Sphere(0).Position, (Vec3{0, 0, 1}));
  form.BurstState = 1;
  ASSERT_TRUE(FramesUntil([&] { return form.BurstState == 0; }, 2000));
  EXPECT_EQ(form.Sphere(0).Position, (Vec3{0, 0, 1}));
  EXPECT_TRUE(form.Tube(1).Visible);
}

TEST_F(DisplayFramesTest, BurstWithReloadHandsOverToTheNextMolecule) {
  BuildPlain(kEthanol);
  form.BurstState = 1;
  form.ReloadAfterBurst = true;
  form.AtomPulseState = 2;  // a long pulse that the reload leaves without spheres
  form.AtomPulseRadius = 1;
  // Far beyond this test's clock, so the pulse can't run out by time and has to react to the
  // missing spheres.
  form.PulseEndTime = 1000;
  random.PushInts({1});  // the next molecule: caffeine
  float last_x = 0;
  ASSERT_TRUE(FramesUntil(
      [&] {
        // Has to come first: once the reload has removed the model there is no sphere 0 to read.
        if (form.SphereCount() == 0) return true;
        last_x = std::fabs(form.Sphere(0).Position.x);
        return false;
      },
      1000));
  // The value is from the last frame with a model, so it lies at most one step below the limit of
  // 150.
  EXPECT_LE(last_x, 150);
  EXPECT_GT(last_x, 150 / 1.03);
  EXPECT_EQ(form.TubeCount(), 0);
  EXPECT_FALSE(form.ModelReady);
  EXPECT_EQ(form.LastMoleculeIndex, 1);
  // With ReloadAfterBurst set, the burst goes from state 2 straight to 0. There is no way back, as
  // the atoms are gone.
  EXPECT_EQ(form.BurstState, 0);
  EXPECT_FALSE(form.ReloadAfterBurst);
  EXPECT_EQ(form.SpriteState, 1);
  EXPECT_EQ(form.AtomPulseState, 4);    // in that very frame
  EXPECT_FALSE(form.Sprite1->Visible);  // the picture starts in the next step
  EXPECT_EQ(form.Sprite1->Position.x, 9);

  // The picture travels, then Timer1 builds caffeine; its tubes show.
  ScriptPlainBuild(1);
  // The trip takes about 9.5 s, after which Timer1 builds from the script pushed above. The total
  // stays short of Timer2's 30 s, so no other draws are needed.
  RunFor(11);
  ASSERT_TRUE(form.ModelReady);
  EXPECT_EQ(form.SphereCount(), 24);
  // Caffeine has two rings, so it has one bond more than its 24 atoms.
  EXPECT_EQ(form.TubeCount(), 25);
  for (int j = 0; j < form.TubeCount(); ++j) EXPECT_TRUE(form.Tube(j).Visible) << j;
  EXPECT_EQ(form.BurstState, 0);
  EXPECT_EQ(form.SpriteState, 0);
}

TEST_F(DisplayFramesTest, BurstWithoutAModelWaitsForTheNextOne) {
  BuildPlain(kEthanol);
  random.PushInts({5});
  form.PickNextMolecule();
  form.BurstState = 1;
  Frames(20);
  // The request still turns into state 2, but with no first atom to measure, the burst stays there
  // and resumes once a model exists.
  EXPECT_EQ(form.BurstState, 2);
  BuildPlain(kEthanol);
  // Sphere 3 is used because the nudge can alter the x of sphere 0.
  const Vec3 home = form.Sphere(3).Position;
  Frame();
  EXPECT_FLOAT_EQ(form.Sphere(3).Position.x, home.x * 1.02f);
  EXPECT_FLOAT_EQ(form.Sphere(3).Position.z, home.z * 1.02f);
  // The same holds on the way back.
  random.PushInts({5});
  form.PickNextMolecule();
  form.BurstState = 3;
  Frames(20);
  EXPECT_EQ(form.BurstState, 3);
}

TEST_F(DisplayFramesTest, BurstRequestedAgainPushesOutFromWhereTheAtomsAre) {
  BuildPlain(kEthanol);
  form.BurstState = 3;
  form.Sphere(0).Position = {-100, 0, 0};
  // Set by hand, so that the check after the frame proves that the new request hides the tubes
  // again.
  form.Tube(0).Visible = true;
  form.BurstState = 1;
  Frame();
  EXPECT_FALSE(form.Tube(0).Visible);
  Frame();
  // Scaled from where the atom is, -100 * 1.02, and not from its home position.
  EXPECT_FLOAT_EQ(form.Sphere(0).Position.x, -102);
}

// [Zoom pulse]

TEST_F(DisplayFramesTest, ZoomPulseSwingsAndEndsExactlyOnTheBaseAfterManualZoom) {
  form.FormResize(1024);
  const float base = form.BaseFocalLength;
  form.ZoomPulseState = 1;
  Frame();
  EXPECT_EQ(form.ZoomPulseState, 2);
  // The pulse lasts 20 s less than Timer2's interval, which gives 10 s for an interval of 30 s.
  EXPECT_NEAR(form.PulseEndTime, form.GLCadencer1.CurrentTime() + 10, 1e-5);
  const float end = form.PulseEndTime;
  float low = base, high = base;
  for (int i = 0; i < 150; ++i) {
    Frame();
    low = std::min(low, Focal());
    high = std::max(high, Focal());
  }
  // Zooming by key and wheel in the middle of the pulse moves the focal length off the swing's own
  // path. The end must still be the base.
  Key(kVkPrior);
  Key(kVkPrior);
  form.FormMouseWheel(240);
  ASSERT_TRUE(FramesUntil(
      [&] {
        low = std::min(low, Focal());
        high = std::max(high, Focal());
        return form.ZoomPulseState == 0;
      },
      2000));
  // Reaching the end time is not enough: the pulse goes on until the focal length next rises past
  // the base.
  EXPECT_GT(form.GLCadencer1.CurrentTime(), end);
  EXPECT_EQ(Focal(), base);
  EXPECT_EQ(form.PulseEndTime, -1.0f);
  EXPECT_LE(low, base / 1.1f);
  // The swing turns after passing base / 1.1, so it may go beyond by one frame's movement, a speed
  // of base / 8 per second over about 0.02 s.
  EXPECT_GT(low, base / 1.1f - base / 8 * 0.021f);
  EXPECT_GE(high, base * 1.1f);
}

struct ZoomCase {
  int state;
  float focal;
  double time;  // the end time is 10
  float focal_after;
  int state_after;
};

TEST_F(DisplayFramesTest, ZoomPulseStatesAndExits) {
  form.FormResize(800);  // base 80: one step of 0.05 s moves 0.5
  // State 2 lowers the focal length and state 3 raises it. At time 11 the end of 10 has passed, so
  // state 3 leaves for state 4 as soon as it is above 80: 80.3 does, 79.5 doesn't yet. State 4
  // sets 80 from wherever it is.
  const ZoomCase cases[] = {
      {2, 80.0f, 5, 79.5f, 2},  {2, 73.2f, 5, 72.7f, 3},  // 80 / 1.1 = 72.73
      {3, 80.0f, 5, 80.5f, 3},  {3, 87.8f, 5, 88.3f, 2},  // 80 * 1.1 = 88
      {3, 87.8f, 11, 88.3f, 4}, {3, 79.8f, 11, 80.3f, 4},
      {3, 79.0f, 11, 79.5f, 3}, {4, 50.0f, 5, 80.0f, 0},
  };
  for (const ZoomCase& c : cases) {
    form.PulseEndTime = 10;
    form.ZoomPulseState = static_cast<std::uint8_t>(c.state);
    form.GLCamera1->SetFocalLength(c.focal);
    Step(0.05, c.time);
    EXPECT_FLOAT_EQ(Focal(), c.focal_after) << c.state << " " << c.focal;
    EXPECT_EQ(form.ZoomPulseState, c.state_after) << c.state << " " << c.focal;
  }
  EXPECT_EQ(form.PulseEndTime, -1.0f);  // the last row, state 4
}

TEST_F(DisplayFramesTest, ZoomPulseLengthFollowsTheTimerInterval) {
  form.FormResize(800);
  form.Timer2.SetInterval(45000);
  form.ZoomPulseState = 1;
  Step(0.02, 3);
  // 3 + (45 - 20) = 28.
  EXPECT_FLOAT_EQ(form.PulseEndTime, 28);
}

TEST_F(DisplayFramesTest, ZoomRequestDuringAPulseSnapsBackAndEndsIt) {
  form.FormResize(800);
  form.ZoomPulseState = 1;
  Frames(30);
  // The first of the 30 frames takes up the request and the other 29 lower the focal length by 0.2
  // each, to about 74.2.
  ASSERT_NE(Focal(), 80);
  form.ZoomPulseState = 1;
  Frame();
  // An end time that is already set means a pulse is running, so the request goes to state 4
  // instead of 2. The frame after that restores the base and clears the end time.
  EXPECT_EQ(form.ZoomPulseState, 4);
  Frame();
  EXPECT_EQ(form.ZoomPulseState, 0);
  EXPECT_EQ(Focal(), 80);
  EXPECT_EQ(form.PulseEndTime, -1.0f);
}

// [Atom pulse]

TEST_F(DisplayFramesTest, AtomPulseSwellsShrinksAndStopsAfterItsTime) {
  BuildPlain(kEthanol);
  Frames(300);                                // past the grow-in
  // The pulse multiplies the scale each sphere has, so 0.5 must become 0.51 and not the 1.02 of
  // sphere 0.
  form.Sphere(4).Scale = {0.5f, 0.5f, 0.5f};  // each sphere keeps its own scale
  form.AtomPulseState = 1;
  Frame();
  EXPECT_EQ(form.AtomPulseState, 2);
  EXPECT_EQ(form.AtomPulseRadius, form.Sphere(0).Radius);
  EXPECT_NEAR(form.PulseEndTime, form.GLCadencer1.CurrentTime() + 10, 1e-5);
  Frame();
  EXPECT_FLOAT_EQ(form.Sphere(0).Scale.x, 1.02f);
  EXPECT_FLOAT_EQ(form.Sphere(4).Scale.z, 0.51f);
  float low = 1, high = 1;
  int swells = 0;
  std::uint8_t last_state = 2;
  ASSERT_TRUE(FramesUntil(
      [&] {
        const float sx = form.Sphere(0).Scale.x;
        low = std::min(low, sx);
        high = std::max(high, sx);
        // Counts turns from shrinking back to growing, which proves that the pulse repeats within
        // its time.
        if (form.AtomPulseState == 2 && last_state == 3) ++swells;
        last_state = form.AtomPulseState;
        EXPECT_EQ(form.Sphere(0).Scale.y, sx);
        return form.AtomPulseState == 0;
      },
      2000));
  EXPECT_GE(form.GLCadencer1.CurrentTime(), form.PulseEndTime);
  EXPECT_GT(high, 1.2f);
  EXPECT_LT(high, 1.2f * 1.021f);
  EXPECT_LT(low, 0.2f);
  EXPECT_GE(swells, 1);
  // The end sets a scale of 1 outright, so sphere 4 doesn't get its 0.5 back.
  for (int i = 0; i < form.SphereCount(); ++i) EXPECT_EQ(form.Sphere(i).Scale, (Vec3{1, 1, 1}));
  EXPECT_EQ(form.PulseEndTime, -1.0f);
  EXPECT_EQ(form.AtomPulseRadius, -1.0f);
}

TEST_F(DisplayFramesTest, AtomRequestDuringAZoomPulseIsRefusedAndEndsTheZoom) {
  BuildPlain(kEthanol);
  form.FormResize(800);
  form.ZoomPulseState = 1;
  Frames(10);
  form.Sphere(2).Scale = {1.5f, 1.5f, 1.5f};
  form.AtomPulseState = 1;
  Frame();
  // The end time set by the zoom refuses the atom pulse. Its state 4 still does the full clean-up,
  // resetting the scales and setting the shared end time to -1, which the zoom then takes as
  // already passed.
  EXPECT_EQ(form.AtomPulseState, 4);
  Frame();
  EXPECT_EQ(form.AtomPulseState, 0);
  EXPECT_EQ(form.Sphere(2).Scale, (Vec3{1, 1, 1}));
  EXPECT_EQ(form.PulseEndTime, -1.0f);
  // The zoom stops at its next pass over the base, long before its 10 s.
  const double t0 = form.GLCadencer1.CurrentTime();
  ASSERT_TRUE(FramesUntil([&] { return form.ZoomPulseState == 0; }, 2000));
  // At 10 units per second, going from 80 down to 72.7 and up again takes about 1.5 s.
  EXPECT_LT(form.GLCadencer1.CurrentTime() - t0, 3);
  EXPECT_EQ(Focal(), 80);
}

TEST_F(DisplayFramesTest, ZoomRequestDuringAnAtomPulseClearsTheEndTime) {
  BuildPlain(kEthanol);
  form.FormResize(800);
  form.AtomPulseState = 1;
  Frames(3);
  ASSERT_EQ(form.AtomPulseState, 2);
  form.ZoomPulseState = 1;
  Frame();
  EXPECT_EQ(form.ZoomPulseState, 4);
  Frame();
  EXPECT_EQ(form.ZoomPulseState, 0);
  EXPECT_EQ(Focal(), 80);
  // State 4 of the refused zoom clears the end time but not AtomPulseRadius, which belongs to the
  // atom pulse.
  EXPECT_EQ(form.PulseEndTime, -1.0f);
  EXPECT_GT(form.AtomPulseRadius, 0);  // the atom pulse still runs
  // It stops at its first pass back below 1: up to 1.2 and down again, well under 1 s.
  const double t0 = form.GLCadencer1.CurrentTime();
  ASSERT_TRUE(FramesUntil([&] { return form.AtomPulseState == 0; }, 2000));
  // About ten frames of 2 % lead from 1 to 1.2, and about as many lead back, so 0.4 s in all.
  EXPECT_LT(form.GLCadencer1.CurrentTime() - t0, 0.6);
  EXPECT_EQ(form.Sphere(0).Scale, (Vec3{1, 1, 1}));
}

TEST_F(DisplayFramesTest, AtomRequestIsRefusedWhileItsMarkIsSet) {
  BuildPlain(kEthanol);
  form.FormResize(800);
  form.AtomPulseState = 1;
  Frames(3);
  form.ZoomPulseState = 1;  // clears the shared end time
  // The first frame refuses the zoom and the second runs its state 4, which clears the end time.
  Frames(2);
  ASSERT_EQ(form.PulseEndTime, -1.0f);
  ASSERT_EQ(form.AtomPulseState, 2);
  form.AtomPulseState = 1;
  Frame();
  // PulseEndTime is free again here, so the refusal rests on AtomPulseRadius, which the running
  // pulse still holds.
  EXPECT_EQ(form.AtomPulseState, 4);
  EXPECT_EQ(form.PulseEndTime, -1.0f);
  Frame();
  EXPECT_EQ(form.AtomPulseState, 0);
  EXPECT_EQ(form.AtomPulseRadius, -1.0f);
  EXPECT_EQ(form.Sphere(0).Scale, (Vec3{1, 1, 1}));
}

TEST_F(DisplayFramesTest, AtomPulseWhoseModelIsRemovedStopsInTheNextFrame) {
  BuildPlain(kEthanol);
  form.AtomPulseState = 1;
  Frames(5);
  random.PushInts({3});
  form.PickNextMolecule();
  Frame();
  // With no spheres left, state 2 passes to state 4, which clears both marks so that a later pulse
  // can start.
  EXPECT_EQ(form.AtomPulseState, 4);
  Frame();
  EXPECT_EQ(form.AtomPulseState, 0);
  EXPECT_EQ(form.PulseEndTime, -1.0f);
  EXPECT_EQ(form.AtomPulseRadius, -1.0f);
}

TEST_F(DisplayFramesTest, AtomPulseWithoutAModelIsRefused) {
  random.PushInts({3});
  form.PickNextMolecule();
  form.AtomPulseState = 1;
  Frame();
  EXPECT_EQ(form.AtomPulseState, 4);
  // The refusal comes before an end time is set, so the zoom pulse isn't blocked by a request that
  // had no model.
  EXPECT_EQ(form.PulseEndTime, -1.0f);
}

// [Sliding picture]

TEST_F(DisplayFramesTest, PictureGoesInTurnsAndLeavesEnablingTimer1Once) {
  form.Timer1.SetEnabled(false);  // armed by FormCreate
  form.SpriteState = 1;
  Frame();
  EXPECT_TRUE(form.Sprite1->Visible);
  // The picture starts at 9 and moves 2 units per second, which is 0.04 in a frame of 0.02 s.
  EXPECT_FLOAT_EQ(form.Sprite1->Position.x, 8.96f);
  int enablings = 0;
  float lowest = 9;
  ASSERT_TRUE(FramesUntil(
      [&] {
        enablings += TakeTimer1();
        lowest = std::min(lowest, form.Sprite1->Position.x);
        return form.SpriteState == 0;
      },
      2000));
  enablings += TakeTimer1();
  EXPECT_EQ(enablings, 1);
  // The picture turns after passing 0, so it overshoots by one step of 0.04 at most.
  EXPECT_GT(lowest, -0.05f);
  EXPECT_FALSE(form.Sprite1->Visible);
  EXPECT_GT(form.Sprite1->Position.x, 10);
  EXPECT_LT(form.Sprite1->Position.x, 10.05f);
  // 9 units in and 10 units out at 2 units per second take 4.5 s + 5 s.
  EXPECT_NEAR(form.GLCadencer1.CurrentTime(), 9.5, 0.1);
  Frames(50);
  EXPECT_EQ(TakeTimer1(), 0);
  EXPECT_FALSE(form.Sprite1->Visible);
}

TEST_F(DisplayFramesTest, PictureSentBackOnItsWayOutReversesAndStillEndsOnce) {
  form.Timer1.SetEnabled(false);  // armed by FormCreate
  form.SpriteState = 1;
  ASSERT_TRUE(
      FramesUntil([&] { return form.Sprite1->Position.x > 5 && form.SpriteState == 2; }, 2000));
  // The wait above also asks for state 2, the way out, because x > 5 alone is already true at the
  // start of the way in.
  form.SpriteState = 1;
  const float x = form.Sprite1->Position.x;
  Frame();
  EXPECT_FLOAT_EQ(form.Sprite1->Position.x, x - 0.04f);
  int enablings = 0;
  ASSERT_TRUE(FramesUntil(
      [&] {
        enablings += TakeTimer1();
        return form.SpriteState == 0;
      },
      2000));
  enablings += TakeTimer1();
  EXPECT_EQ(enablings, 1);
}

TEST_F(DisplayFramesTest, ALaterTripStartsWhereTheLastEnded) {
  form.SpriteState = 1;
  ASSERT_TRUE(FramesUntil([&] { return form.SpriteState == 0; }, 2000));
  // The trip ended just past 10, and the next one goes on from there instead of from 9.
  const float x = form.Sprite1->Position.x;
  form.SpriteState = 1;
  Frame();
  EXPECT_FLOAT_EQ(form.Sprite1->Position.x, x - 0.04f);
}

// [The 30-second timer]

TEST_F(DisplayFramesTest, Timer2DoesNothingWithoutAModel) {
  // Clears the count of draws made during the start, so that only those of the timer are seen.
  random.int_draws = 0;
  form.Timer2Timer();
  EXPECT_EQ(random.int_draws, 0);
  BuildPlain(kEthanol);
  random.PushInts({6});
  form.PickNextMolecule();
  random.int_draws = 0;
  RunFor(31);  // the real timer fires once; the draws would throw
  EXPECT_EQ(random.int_draws, 0);
  EXPECT_EQ(form.SphereCount(), 0);
}

// The draws in the order Timer2 takes them, then which of the three outcomes they must lead to.
struct Timer2Case {
  std::vector<int> draws;
  bool burst_reload;
  bool picked;
  bool look;
};

TEST_F(DisplayFramesTest, Timer2ChangesTheMoleculeTwiceInSeventeen) {
  std::vector<Timer2Case> cases;
  // The first draw runs from 0 to 16. Values up to 14 change the look, here with 13 and 3, which
  // reverse the turning. With 15 or 16 the molecule changes: a second draw of 0 to 3 bursts the
  // model first, and 4 picks the next molecule at once, with a third draw for its index.
  for (int r = 0; r <= 14; ++r) cases.push_back({{r, 13, 3}, false, false, true});
  for (int r : {15, 16}) {
    for (int k = 0; k <= 3; ++k) cases.push_back({{r, k}, true, false, false});
    cases.push_back({{r, 4, 1}, false, true, false});
  }
  for (const Timer2Case& c : cases) {
    // Built anew for each row, as a picked row leaves no model behind and Timer2 does nothing
    // without one.
    BuildPlain(kEthanol);
    form.BurstState = 0;
    form.ReloadAfterBurst = false;
    form.SpriteState = 0;
    form.MolInertia().TurnSpeed = 30;
    for (int d : c.draws) random.PushInts({d});
    random.int_draws = 0;
    form.Timer2Timer();
    const std::string row = std::to_string(c.draws[0]) + "/" + std::to_string(c.draws[1]);
    // Equal counts show that the timer used up its script, so no draw is left over for the next
    // row.
    EXPECT_EQ(random.int_draws, static_cast<int>(c.draws.size())) << row;
    EXPECT_EQ(form.BurstState, c.burst_reload ? 1 : 0) << row;
    EXPECT_EQ(form.ReloadAfterBurst, c.burst_reload) << row;
    EXPECT_EQ(form.SpriteState, c.picked ? 1 : 0) << row;
    // A burst with reload keeps the model for now, since its atoms still have to fly out.
    EXPECT_EQ(form.ModelReady, !c.picked) << row;
    EXPECT_EQ(form.LastMoleculeIndex, c.picked ? 1 : kEthanol) << row;
    EXPECT_EQ(form.MolInertia().TurnSpeed, c.look ? -30 : 30) << row;
  }
}

TEST_F(DisplayFramesTest, Timer2FiresEveryThirtySeconds) {
  BuildPlain(kEthanol);
  // No draws are scripted for this stretch, so a timer that fired early would be caught. The 0.2 s
  // below then cross the 30 s mark.
  RunFor(29.9);
  random.PushInts({0, 13, 3});
  random.int_draws = 0;
  RunFor(0.2);
  EXPECT_EQ(random.int_draws, 3);
  // Brings the clock to 59.8 s, just before the second firing.
  RunFor(29.7);
  EXPECT_EQ(random.int_draws, 3);
}

}  // namespace
}  // namespace gd
