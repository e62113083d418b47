// Keys, mouse wheel, the help text, the frame counter and the window's resize.
#include <cmath>
#include <numbers>

#include "saver_fixture.h"

namespace gd {
namespace {

using test::kEthanol;

// The three flags stand in the order shift, alt, ctrl, so {false, false, true} is Ctrl alone. A
// swapped pair here would make many tests press the wrong modifier.
constexpr ShiftState kShift = ShiftState::OnlyShift();
constexpr ShiftState kAlt = ShiftState::OnlyAlt();
constexpr ShiftState kCtrl{false, false, true};
constexpr ShiftState kAltShift{true, true, false};
constexpr ShiftState kAltCtrl{false, true, true};
constexpr ShiftState kShiftCtrl{true, false, true};
constexpr ShiftState kAll{true, true, true};
// All eight combinations of three flags. Shift alone also toggles the pause, whatever key comes
// with it, so a loop over this list has to allow for a paused clock after that entry.
const ShiftState kEveryState[] = {ShiftState::None(), kShift,   kAlt,       kCtrl,
                                  kAltShift,          kAltCtrl, kShiftCtrl, kAll};

// Labels a failed check with its modifiers: kAltCtrl gives "Alt+Ctrl+", no modifier gives an empty
// string.
std::string Name(ShiftState s) {
  return std::string(s.shift ? "Shift+" : "") + (s.alt ? "Alt+" : "") + (s.ctrl ? "Ctrl+" : "");
}

// Each test starts with the clock running and ethanol built, so counts and radii can be checked at
// once. Further random draws have to be scripted by the test that causes them.
class DisplayControlsTest : public test::SaverFixture {
 protected:
  void SetUp() override {
    Start();
    BuildPlain(kEthanol);
  }
  float Focal() const { return form.GLCamera1->FocalLength(); }
  // The pause is read from the cadencer, the source of the animation clock, and not from Timer2,
  // which Delete can stop without a pause.
  bool Paused() const { return !form.GLCadencer1.Enabled(); }
};

// [Rows 1 to 3: help, zoom]

TEST_F(DisplayControlsTest, F1ShowsHelpForFiveSecondsAndTheNameAgainWhateverTheModifiers) {
  for (ShiftState s : kEveryState) {
    // The round with Shift alone leaves the saver paused. Without this the next round's frames
    // would not move the clock, and the TagFloat check would compare against an old time.
    if (Paused()) Key(kVkShift, kShift);
    Frames(10);
    // All three values are set away from what F1 writes (5, 2 and 0.9), so each round proves that
    // the key set them and not the round before.
    form.HUDTextHelp->Tag = 20;
    form.NameFadeState = 3;
    form.HUDTextMolName->ModulateColor.a = 0.2f;
    Key(kVkF1, s);
    EXPECT_EQ(form.HUDTextHelp->Tag, 5) << Name(s);
    EXPECT_EQ(form.HUDTextHelp->TagFloat, static_cast<float>(form.GLCadencer1.CurrentTime()));
    EXPECT_FLOAT_EQ(form.HUDTextMolName->ModulateColor.a, 0.9f) << Name(s);
    EXPECT_EQ(form.NameFadeState, 2) << Name(s);
  }
  if (Paused()) Key(kVkShift, kShift);
  Key(kVkF1);
  // A frame is 0.02 s, so 125 frames are half of the five seconds and the help has faded to half
  // its opacity.
  Frames(125);  // 2.5 s
  EXPECT_NEAR(form.HUDTextHelp->ModulateColor.a, 0.5, 1e-3);
}

// The pair also covers Shift alone: Page Up pauses and Page Down resumes, and the zoom works in
// both states.
TEST_F(DisplayControlsTest, PageUpAndPageDownZoomByOneWhateverTheModifiers) {
  form.GLCamera1->SetFocalLength(50);
  for (ShiftState s : kEveryState) {
    Key(kVkPrior, s);
    EXPECT_FLOAT_EQ(Focal(), 51) << Name(s);
    Key(kVkNext, s);
    EXPECT_FLOAT_EQ(Focal(), 50) << Name(s);
  }
}

TEST_F(DisplayControlsTest, FocalLengthNeverGoesToZeroOrBelow) {
  // A step that would end at zero or below gives 1 instead of being refused: 1 would reach 0 and
  // stays 1, while 0.5 would reach -0.5 and so grows to 1. A fraction above zero is kept, as in
  // 1.5 to 0.5.
  const struct {
    float from;
    float after_page_down;
  } cases[] = {{1, 1}, {1.5f, 0.5f}, {0.5f, 1}, {2, 1}, {3, 2}};
  for (const auto& c : cases) {
    form.GLCamera1->SetFocalLength(c.from);
    Key(kVkNext);
    EXPECT_FLOAT_EQ(Focal(), c.after_page_down) << c.from;
  }
}

// [Row 4: pause]

TEST_F(DisplayControlsTest, ShiftAloneTogglesThePauseOnEveryKeyDown) {
  // What counts is that Shift is the only modifier, not which key went down: Shift+Home toggles,
  // Ctrl+Shift does not. The first three rows leave the saver paused, so the other five are
  // checked in that state.
  const struct {
    std::uint16_t key;
    ShiftState shift;
    bool toggles;
  } cases[] = {
      {kVkShift, kShift, true},     {kVkShift, kShift, true},  // auto-repeat
      {kVkHome, kShift, true},      {kVkShift, kShiftCtrl, false},
      {kVkShift, kAltShift, false}, {kVkF12, ShiftState::None(), false},
      {kVkMenu, kAlt, false},       {kVkControl, kCtrl, false},
  };
  for (const auto& c : cases) {
    // Read afresh in each row because the pause carries over from one row to the next.
    const bool was_paused = Paused();
    Key(c.key, c.shift);
    EXPECT_EQ(Paused(), c.toggles ? !was_paused : was_paused) << c.key << " " << Name(c.shift);
    // Timer2 follows the pause here because no Delete has stopped it before.
    EXPECT_EQ(form.Timer2.Enabled(), !Paused()) << c.key << " " << Name(c.shift);
  }
}

TEST_F(DisplayControlsTest, PauseFreezesTheClockAndTheAnimations) {
  // One second in, the model is still growing, which the last check of this test needs.
  Frames(50);  // 1 s
  Key(kVkShift, kShift);
  ASSERT_TRUE(Paused());
  EXPECT_FALSE(form.Timer2.Enabled());
  const double t = form.GLCadencer1.CurrentTime();
  const float scale = form.MolCube->Scale.x;
  const float help = form.HUDTextHelp->ModulateColor.a;
  const float name = form.HUDTextMolName->ModulateColor.a;
  RunFor(60);  // Timer2 would fire twice; its draws would throw
  // Exact comparison is meant: while paused nothing may move, not even by a rounding error.
  EXPECT_EQ(form.GLCadencer1.CurrentTime(), t);
  EXPECT_EQ(form.MolCube->Scale.x, scale);
  EXPECT_EQ(form.HUDTextHelp->ModulateColor.a, help);
  EXPECT_EQ(form.HUDTextMolName->ModulateColor.a, name);
  Key(kVkShift, kShift);
  EXPECT_FALSE(Paused());
  EXPECT_TRUE(form.Timer2.Enabled());
  Frame();
  // The clock goes on from where it stopped. The 60 s spent in the pause are not caught up, so one
  // frame adds just 0.02 s.
  EXPECT_NEAR(form.GLCadencer1.CurrentTime(), t + 0.02, 1e-9);
  EXPECT_GT(form.MolCube->Scale.x, scale);
}

TEST_F(DisplayControlsTest, ShiftF2TogglesThePauseAndPicksTheNextMolecule) {
  // The scripted draw is the index of the next molecule. It has to differ from the current one,
  // since a repeat is refused and another number drawn.
  random.PushInts({1});
  Key(kVkF2, kShift);
  EXPECT_TRUE(Paused());
  EXPECT_EQ(form.SphereCount(), 0);
  EXPECT_EQ(form.LastMoleculeIndex, 1);
  EXPECT_EQ(form.SpriteState, 1);
  // The picture, and so the next model, waits for the end of the pause.
  RunFor(20);
  EXPECT_EQ(form.Sprite1->Position.x, 9);
  EXPECT_FALSE(form.ModelReady);
  Key(kVkShift, kShift);
  Frame();
  // The first frame after the pause moves the picture by 0.04, from 9 to 8.96.
  EXPECT_FLOAT_EQ(form.Sprite1->Position.x, 8.96f);
}

// [Rows 5 and 6: turn the model, scale the radii]

Vec3 Rotated(Vec3 v, Vec3 axis, double degrees) {  // Rodrigues, counter-clockwise from the tip
  // The axis has to be of unit length, as it is not normalised here; a longer one would also scale
  // the result.
  const double a = degrees * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  const Vec3 k = axis;
  const double d = k.x * v.x + k.y * v.y + k.z * v.z;
  const Vec3 kxv{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
  // The sum of v cos a, (k x v) sin a and k (k.v)(1 - cos a). Turning (1, 0, 0) by 90 degrees
  // about y leaves only k x v, which is (0, 0, -1).
  return {static_cast<float>(v.x * c + kxv.x * s + k.x * d * (1 - c)),
          static_cast<float>(v.y * c + kxv.y * s + k.y * d * (1 - c)),
          static_cast<float>(v.z * c + kxv.z * s + k.z * d * (1 - c))};
}

// The tolerance takes up float rounding, since the expected vector is computed in double and then
// narrowed.
void ExpectNear(Vec3 a, Vec3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-5) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5) << what;
}

// The camera at (10, 0, 0) looks at the model with up = y: the screen's vertical axis is
// y and its horizontal axis, from the camera's right, D x U = -z.
TEST_F(DisplayControlsTest, ArrowsTurnTheModelAboutTheScreensAxes) {
  const struct {
    std::uint16_t key;
    Vec3 axis;
    double degrees;
  } cases[] = {
      {kVkLeft, {0, 1, 0}, 1},
      {kVkRight, {0, 1, 0}, -1},
      {kVkUp, {0, 0, -1}, 1},
      {kVkDown, {0, 0, -1}, -1},
  };
  TGLDummyCube& model = *form.MolCube;
  // A unit vector that lies along neither turning axis, so a turn about either one changes it. A
  // direction parallel to the axis would pass even if the key did nothing.
  model.SetDirection({0.6f, 0, 0.8f});
  for (const auto& c : cases) {
    // Taken before each key because the turns add up from row to row.
    const Vec3 direction = model.Direction(), up = model.Up();
    const Vec3 position = model.Position, scale = model.Scale;
    Key(c.key);
    ExpectNear(model.Direction(), Rotated(direction, c.axis, c.degrees), "direction");
    ExpectNear(model.Up(), Rotated(up, c.axis, c.degrees), "up");
    EXPECT_EQ(model.Position, position);
    EXPECT_EQ(model.Scale, scale);
  }
  // Opposite keys undo each other.
  const Vec3 direction = model.Direction(), up = model.Up();
  // Left and Right cancel, and three Ups against two Downs leave one Up: one degree about (0, 0,
  // -1).
  for (std::uint16_t key : {kVkLeft, kVkRight, kVkUp, kVkDown, kVkDown, kVkUp, kVkUp}) Key(key);
  ExpectNear(model.Direction(), Rotated(direction, {0, 0, -1}, 1), "direction");
  ExpectNear(model.Up(), Rotated(up, {0, 0, -1}, 1), "up");
}

TEST_F(DisplayControlsTest, ArrowsWithOtherModifiersNeitherTurnNorScale) {
  TGLDummyCube& model = *form.MolCube;
  const Vec3 direction = model.Direction(), up = model.Up();
  const float sphere = form.Sphere(0).Radius, tube = form.Tube(0).Radius;
  // The states left out are the two that act: no modifier turns the model and Alt alone scales it.
  // Shift alone is in the list because it pauses without turning.
  for (ShiftState s : {kCtrl, kAltShift, kAltCtrl, kShiftCtrl, kAll, kShift}) {
    for (std::uint16_t key : {kVkLeft, kVkRight, kVkUp, kVkDown}) {
      Key(key, s);
      EXPECT_EQ(model.Direction(), direction) << Name(s) << key;
      EXPECT_EQ(model.Up(), up) << Name(s) << key;
      EXPECT_EQ(form.Sphere(0).Radius, sphere) << Name(s) << key;
      EXPECT_EQ(form.Tube(0).Radius, tube) << Name(s) << key;
    }
  }
  EXPECT_FALSE(Paused());  // Shift alone toggled four times
}

TEST_F(DisplayControlsTest, AltArrowsScaleAtomsOrBonds) {
  // Left and Right change the spheres, Up and Down the tubes. The steps are factors, so the second
  // row of each pair takes back the first.
  const struct {
    std::uint16_t key;
    bool spheres;
    double factor;
  } cases[] = {
      {kVkRight, true, 1.07},
      {kVkLeft, true, 1 / 1.07},
      {kVkUp, false, 1.07},
      {kVkDown, false, 1 / 1.07},
  };
  for (const auto& c : cases) {
    // Radii are recorded before every key, for both groups, because the group that is not
    // addressed has to keep its size.
    std::vector<float> spheres, tubes;
    for (int i = 0; i < form.SphereCount(); ++i) spheres.push_back(form.Sphere(i).Radius);
    for (int j = 0; j < form.TubeCount(); ++j) tubes.push_back(form.Tube(j).Radius);
    Key(c.key, kAlt);
    for (int i = 0; i < form.SphereCount(); ++i)
      EXPECT_FLOAT_EQ(form.Sphere(i).Radius, c.spheres ? spheres[i] * c.factor : spheres[i])
          << c.key;
    for (int j = 0; j < form.TubeCount(); ++j)
      EXPECT_FLOAT_EQ(form.Tube(j).Radius, c.spheres ? tubes[j] : tubes[j] * c.factor) << c.key;
  }
}

TEST_F(DisplayControlsTest, ThreeStepsUpAndThreeDownComeBack) {
  // Sphere 5 is a hydrogen, so atoms of two elements are followed.
  const float sphere = form.Sphere(0).Radius, hydrogen = form.Sphere(5).Radius;
  const float tube = form.Tube(0).Radius;
  // This holds because the step down divides by 1.07. Multiplying by 0.93 instead would leave
  // 0.9951 of the size after one pair and about 0.985 after three.
  for (std::uint16_t key : {kVkRight, kVkRight, kVkRight, kVkLeft, kVkLeft, kVkLeft, kVkUp, kVkUp,
                            kVkUp, kVkDown, kVkDown, kVkDown})
    Key(key, kAlt);
  EXPECT_FLOAT_EQ(form.Sphere(0).Radius, sphere);
  EXPECT_FLOAT_EQ(form.Sphere(5).Radius, hydrogen);
  EXPECT_FLOAT_EQ(form.Tube(0).Radius, tube);
}

// [Rows 7 to 14]

TEST_F(DisplayControlsTest, DeleteStopsTheChangesUntilAPauseAndResume) {
  // Shift alone is left out because it would also toggle the pause; it has a test of its own.
  for (ShiftState s : {ShiftState::None(), kCtrl, kAltCtrl}) {
    random.PushInts({3});
    // Switched off first, so that finding it on afterwards shows that Delete started it.
    form.Timer1.SetEnabled(false);
    Key(kVkDelete, s);
    EXPECT_FALSE(form.Timer2.Enabled()) << Name(s);
    EXPECT_TRUE(form.Timer1.Enabled()) << Name(s);
    EXPECT_EQ(form.SphereCount(), 0) << Name(s);
    EXPECT_EQ(form.LastMoleculeIndex, 3) << Name(s);
    // Puts a model back, so that the next round's count of 0 again means a removal.
    BuildPlain(kEthanol);
  }
  // The build does not start the changes again; Timer2's draws would throw.
  form.Timer1.SetEnabled(false);
  // Longer than two of Timer2's 30 s intervals, so a timer still running would have fired.
  RunFor(65);
  EXPECT_FALSE(form.Timer2.Enabled());
  // The first press pauses and the second resumes; it is the resume that switches Timer2 on again.
  Key(kVkShift, kShift);
  Key(kVkShift, kShift);
  EXPECT_TRUE(form.Timer2.Enabled());
  // Values for a single firing of Timer2. The run of 30.1 s just passes one interval, and the
  // count is cleared first so that it covers this run alone.
  random.PushInts({0, 13, 3});
  random.int_draws = 0;
  RunFor(30.1);
  EXPECT_EQ(random.int_draws, 3);
}

TEST_F(DisplayControlsTest, ANewModelEndsThePauseButNotTheStopOfTheChanges) {
  Key(kVkShift, kShift);
  // The first number is refused as a repeat of the current molecule, so 3 is taken.
  random.PushInts({kEthanol, 3});
  Key(kVkDelete);
  ASSERT_TRUE(Paused());
  std::vector<TAtom1> atoms;
  std::vector<TBond> bonds;
  // This has to come after Delete, which loads the new molecule's lines. Their atom count decides
  // how many draws to script, three for each atom, and the draws for the look follow those.
  ReadMolecule(form.MolLines, atoms, bonds);
  for (std::size_t i = 0; i < atoms.size(); ++i) random.PushInts({1, 1, 1});
  ScriptNeutralLook();
  RunFor(0.15);
  EXPECT_TRUE(form.ModelReady);
  EXPECT_FALSE(Paused());
  // Timer2 stays off although the pause has ended: a new model does not do what a resume with
  // Shift does.
  EXPECT_FALSE(form.Timer2.Enabled());
}

TEST_F(DisplayControlsTest, ShiftDeleteTogglesThePauseAndLoadsTheNextMolecule) {
  random.PushInts({3});
  Key(kVkDelete, kShift);
  // Both effects of the key event apply: Shift alone pauses, and Delete still does its own work.
  EXPECT_TRUE(Paused());
  EXPECT_FALSE(form.Timer2.Enabled());
  EXPECT_TRUE(form.Timer1.Enabled());
  EXPECT_EQ(form.LastMoleculeIndex, 3);
}

TEST_F(DisplayControlsTest, DeleteThenTimer1BuildsTheNextModel) {
  random.PushInts({kEthanol});  // refused: same as the last
  random.PushInts({10});        // ghb: 15 atoms, 14 bonds
  Key(kVkDelete);
  std::vector<TAtom1> atoms;
  std::vector<TBond> bonds;
  // Read after Delete so that it describes ghb. Its 15 atoms need 45 scripted draws before those
  // for the look.
  ReadMolecule(form.MolLines, atoms, bonds);
  for (std::size_t i = 0; i < atoms.size(); ++i) random.PushInts({1, 1, 1});
  ScriptNeutralLook();
  RunFor(0.15);
  EXPECT_TRUE(form.ModelReady);
  EXPECT_EQ(form.SphereCount(), 15);
  EXPECT_EQ(form.TubeCount(), 14);
  EXPECT_EQ(form.HUDTextMolName->Text, "ghb");
}

TEST_F(DisplayControlsTest, F2RemovesTheModelAndStartsThePictureLeavingTheTimersAlone) {
  // With Timer1 off and Timer2 on beforehand, a change to either would show. Delete, by contrast,
  // reverses both.
  form.Timer1.SetEnabled(false);
  random.PushInts({7});
  Key(kVkF2, kCtrl);
  EXPECT_EQ(form.SphereCount(), 0);
  EXPECT_EQ(form.TubeCount(), 0);
  EXPECT_FALSE(form.ModelReady);
  EXPECT_EQ(form.LastMoleculeIndex, 7);
  EXPECT_EQ(form.SpriteState, 1);
  EXPECT_FALSE(form.Timer1.Enabled());
  EXPECT_TRUE(form.Timer2.Enabled());
}

TEST_F(DisplayControlsTest, F3F4F6F7AndEndActWhateverTheModifiers) {
  for (ShiftState s : {ShiftState::None(), kAlt, kCtrl, kAll}) {
    const std::string m = Name(s);
    // F6 leaves a burst running with a reload pending. Without this reset the F4 checks in the
    // next round would start from those leftovers.
    form.BurstState = 0;
    form.ReloadAfterBurst = false;
    // These draws make F3 show both atoms and bonds as lines, which F7 then has to undo for the
    // tubes.
    random.PushInts({1, 1});
    Key(kVkF3, s);
    EXPECT_EQ(form.Sphere(0).Material.FrontProperties.PolygonMode, TPolygonMode::pmLines) << m;
    EXPECT_EQ(form.Tube(0).Material.FrontProperties.PolygonMode, TPolygonMode::pmLines) << m;
    Key(kVkF4, s);
    EXPECT_EQ(form.BurstState, 1) << m;
    EXPECT_FALSE(form.ReloadAfterBurst) << m;
    // Moved off 1 so that F6 is seen to start the burst again.
    form.BurstState = 3;
    Key(kVkF6, s);
    EXPECT_EQ(form.BurstState, 1) << m;
    EXPECT_TRUE(form.ReloadAfterBurst) << m;
    Key(kVkF7, s);
    EXPECT_EQ(form.Sphere(0).Material.LibMaterialName, "EyeOnBall") << m;
    EXPECT_EQ(form.Tube(0).Material.FrontProperties.PolygonMode, TPolygonMode::pmFill) << m;
    // These draws lead End to an effect that takes the library material off the spheres and sets
    // the tubes to 0.4.
    random.PushInts({17, 1, 3});
    Key(kVkEnd, s);
    EXPECT_EQ(form.Sphere(0).Material.LibMaterialName, "") << m;
    EXPECT_FLOAT_EQ(form.Tube(0).Radius, 0.4f) << m;
    // Moved off 0.4 so that the next round's check depends on End.
    form.Tube(0).Radius = 0.1f;
    if (Paused()) Key(kVkShift, kShift);
  }
}

TEST_F(DisplayControlsTest, EndActsAtOnceAlsoWithoutAModel) {
  random.PushInts({3});
  form.PickNextMolecule();
  // A value other than the expected -33. The effect has to reach the model's inertia at once, not
  // wait for the next model to be built.
  form.MolInertia().TurnSpeed = 30;
  random.PushInts({13, 0});
  Key(kVkEnd);
  EXPECT_EQ(form.MolInertia().TurnSpeed, -33);
}

TEST_F(DisplayControlsTest, F5TogglesTheCounterWhichKeepsCounting) {
  // The starting visibility is read, not assumed, so the test holds whether the counter begins
  // shown or hidden.
  const bool shown = form.HUDTextFPS->Visible;
  Key(kVkF5, kAlt);
  EXPECT_EQ(form.HUDTextFPS->Visible, !shown);
  Key(kVkF5);
  EXPECT_EQ(form.HUDTextFPS->Visible, shown);
  if (shown) Key(kVkF5);
  ASSERT_FALSE(form.HUDTextFPS->Visible);
  // Frames are counted while the text is hidden, and the run just over one second lets the
  // counter's timer write a new figure.
  for (int i = 0; i < 10; ++i) form.GLSceneViewer1.FrameRendered();
  RunFor(1.01);
  EXPECT_EQ(form.HUDTextFPS->Text.substr(form.HUDTextFPS->Text.size() - 4), " FPS");
  EXPECT_NE(form.HUDTextFPS->Text, "FPS : 0");
}

TEST_F(DisplayControlsTest, KeysOfNoRowChangeNothing) {
  const float focal = Focal();
  const Vec3 direction = form.MolCube->Direction();
  for (std::uint16_t key : {kVkHome, kVkInsert, kVkF12, kVkSpace, kVkEscape, kVkTab}) {
    // Shift is left out because it would toggle the pause with any of these keys.
    for (ShiftState s : {ShiftState::None(), kAlt, kCtrl}) {
      random.int_draws = 0;
      Key(key, s);
      // No draw means that no molecule or effect was picked, even one that happened to look the
      // same.
      EXPECT_EQ(random.int_draws, 0);
    }
  }
  EXPECT_EQ(Focal(), focal);
  EXPECT_EQ(form.MolCube->Direction(), direction);
  EXPECT_FALSE(Paused());
  EXPECT_EQ(form.BurstState, 0);
  EXPECT_EQ(form.SpriteState, 0);
  EXPECT_EQ(form.SphereCount(), 9);
}

// [Mouse wheel]

TEST_F(DisplayControlsTest, WheelZoomsByWholeNotchesTruncatingTowardZero) {
  // A notch is 120 and the division drops the remainder: 250 gives 2, and -479 gives -3 where
  // rounding down would give -4.
  const struct {
    int delta;
    float change;
  } cases[] = {{60, 0},  {119, 0},  {120, 1},   {240, 2},   {250, 2},
               {-60, 0}, {-119, 0}, {-120, -1}, {-360, -3}, {-479, -3}};
  for (const auto& c : cases) {
    form.GLCamera1->SetFocalLength(50);
    form.FormMouseWheel(c.delta);
    EXPECT_FLOAT_EQ(Focal(), 50 + c.change) << c.delta;
  }
  // Three notches down from 2 would reach -1, so the wheel follows the same rule as Page Down and
  // ends at 1. This one goes through the window event.
  form.GLCamera1->SetFocalLength(2);
  form.OnMouseWheel(-360, ShiftState::None());
  EXPECT_EQ(Focal(), 1);
}

// [Frame counter]

TEST_F(DisplayControlsTest, CounterShowsFramesPerSecondWithTheLocalesSeparator) {
  const struct {
    char separator;
    int frames;
    double seconds;
    const char* text;
  } cases[] = {
      {'.', 598, 10, "59.8 FPS"},
      {',', 598, 10, "59,8 FPS"},
      {'.', 0, 1, "0.0 FPS"},
      {',', 1001, 4, "250,3 FPS"},  // 250.25 rounds to even in binary: 250.2 or 250.3
  };
  for (const auto& c : cases) {
    platform.decimal_separator = c.separator;
    // Each row starts a fresh measurement. Time is then moved by hand and the timer's handler
    // called directly, so frames divided by seconds is exact: 598 in 10 s is 59.8.
    form.GLSceneViewer1.ResetPerformanceMonitor();
    for (int i = 0; i < c.frames; ++i) form.GLSceneViewer1.FrameRendered();
    platform.now += c.seconds;
    form.Timer3Timer();
    if (c.frames == 1001) {
      EXPECT_TRUE(form.HUDTextFPS->Text == "250,2 FPS" || form.HUDTextFPS->Text == "250,3 FPS")
          << form.HUDTextFPS->Text;
    } else {
      EXPECT_EQ(form.HUDTextFPS->Text, c.text);
    }
    // Writing the figure also restarts the count, so each figure covers only the time since the
    // one before.
    EXPECT_EQ(form.GLSceneViewer1.FramesSinceReset(), 0);
    EXPECT_EQ(form.GLSceneViewer1.FramesPerSecond(), 0);
  }
}

TEST(DisplayControlsCounter, FirstFigureComesOneSecondAfterTheWindowIsMade) {
  // Uses a saver of its own, with no model built first, so that time is measured from the start of
  // the window.
  test::Saver s;
  s.Start();
  EXPECT_EQ(s.form.HUDTextFPS->Text, "FPS : 0");
  // Answers whatever draws the running saver makes, since their number does not matter here.
  s.random.RepeatInt(0);
  // Stops just short of one second; the 0.04 s further on crosses it.
  s.RunFor(0.98);
  EXPECT_EQ(s.form.HUDTextFPS->Text, "FPS : 0");
  for (int i = 0; i < 30; ++i) s.form.GLSceneViewer1.FrameRendered();
  s.RunFor(0.04);
  EXPECT_NE(s.form.HUDTextFPS->Text, "FPS : 0");
  EXPECT_EQ(s.form.GLSceneViewer1.FramesSinceReset(), 0);
}

// [Help text]

TEST(DisplayControlsHelp, TwentyThreeLinesWithTheArrowsLinedUp) {
  const std::string text = TForm1::HelpText();
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // The loop leaves start behind the last CR LF, so text after it, or a missing final line end,
  // would make the two differ.
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  ASSERT_EQ(lines.size(), 23u);
  // The first LF belongs to a CR LF, so no bare LF comes before it.
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);
  EXPECT_EQ(lines[1], "<< Glimmerdrift \xEB\xEE\xF8\xE0\xF0\xE8\xEA >>");
  const struct {
    int line;
    const char* text;
  } keys[] = {
      {5, "F1                 -> Help"},    {7, "Delete             -> Next Molecule"},
      {9, "End                -> Next FX"}, {11, "Shift              -> Pause"},
      {13, "PageUp PageDown    -> Zoom"},   {15, "Up Down Left Right -> Rotate"},
  };
  // Line numbers in these tables count from 1, hence the - 1. The longest key text, "Up Down Left
  // Right", has 18 characters, so with one space the arrows stand at column 19.
  for (const auto& k : keys) {
    EXPECT_EQ(lines[k.line - 1], k.text);
    EXPECT_EQ(lines[k.line - 1].find("->"), 19u) << k.line;
  }
  for (int n : {1, 3, 4, 6, 8, 10, 12, 14, 16, 17, 18, 19, 21, 23})
    EXPECT_EQ(lines[n - 1], "") << n;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // size check then asks for at least one character after the prefix.
  EXPECT_EQ(lines[19].rfind("Author -> ", 0), 0u);
  EXPECT_GT(lines[19].size(), 10u);
  EXPECT_EQ(lines[21].rfind("Site -> ", 0), 0u);
  EXPECT_GT(lines[21].size(), 8u);
}

TEST_F(DisplayControlsTest, FormCreateInstallsTheHelpForTwentySeconds) {
  EXPECT_EQ(form.HUDTextHelp->Text, TForm1::HelpText());
  // The first showing lasts 20 s, where F1 asks for 5.
  EXPECT_EQ(form.HUDTextHelp->Tag, 20);
  EXPECT_EQ(form.HUDTextHelp->BitmapFont, &form.BitmapFont2);
}

// [Resize]

TEST_F(DisplayControlsTest, ResizeSetsTheFocalLengthFromTheWidthAndPlacesTheCounterByTheScreen) {
  // Screen and window sizes differ on purpose: the counter has to stand 8 pixels inside the
  // screen's corner, at (1272, 1016), for every window width.
  platform.screen_width = 1280;
  platform.screen_height = 1024;
  // The focal length is a tenth of the width, with 1 in place of a result of zero or below. A
  // width of 1 still gives 0.1, so small positive values are not raised.
  const struct {
    int width;
    float focal;
  } cases[] = {{1024, 102.4f}, {0, 1}, {152, 15.2f}, {1, 0.1f}, {1366, 136.6f}, {-50, 1}};
  for (const auto& c : cases) {
    form.GLCamera1->SetFocalLength(7);  // a zoom made before is discarded
    form.FormResize(c.width);
    EXPECT_FLOAT_EQ(Focal(), c.focal) << c.width;
    EXPECT_EQ(form.BaseFocalLength, Focal()) << c.width;
    EXPECT_EQ(form.HUDTextFPS->Position, (Vec3{1272, 1016, 0})) << c.width;
  }
  // Aligned right and bottom, the text grows left and up from that point and so stays on the
  // screen.
  EXPECT_EQ(form.HUDTextFPS->Alignment, TAlignment::taRightJustify);
  EXPECT_EQ(form.HUDTextFPS->Layout, TTextLayout::tlBottom);
}

TEST_F(DisplayControlsTest, PreviewWindowStillPlacesTheCounterByTheScreen) {
  form.OnResize(152, 112, 152);
  EXPECT_FLOAT_EQ(form.BaseFocalLength, 15.2f);
  // The same 8 pixel margin from a 1024 by 768 screen, although the window is only 152 wide.
  EXPECT_EQ(form.HUDTextFPS->Position, (Vec3{1016, 760, 0}));
  EXPECT_EQ(form.GLSceneViewer1.Width(), 152);
}

}  // namespace
}  // namespace gd
