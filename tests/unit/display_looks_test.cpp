// The random look variations and their dispatcher.
#include <memory>
#include <set>

#include "saver_fixture.h"

namespace gd {
namespace {

using test::kEthanol;

// Everything a look may change, to tell which things one call changed.
struct LookState {
  // One entry per sphere or tube in index order, so comparing two vectors with != catches a change
  // to a single object as well as a change in how many there are.
  std::vector<float> sphere_radii, tube_radii;
  std::vector<Color4> sphere_colours, tube_colours;
  std::vector<TPolygonMode> sphere_modes, tube_modes;
  // Read from spheres alone. Tube library names are not part of the snapshot; the eye texture test
  // checks those directly.
  std::vector<std::string> library_names;
  float turn_speed;
  int burst, zoom, atom_pulse;
  std::array<Color4, 3> lights;
  // Compared by address: two states differ here when the text points to another font object,
  // whatever the fonts contain.
  const TGLBitmapFont* name_font;

  // Copies the values out of the form, so a state taken before a look stays as it was while the
  // look alters the form. Only the font is held as a pointer.
  explicit LookState(TForm1& f)
      : turn_speed(f.MolInertia().TurnSpeed),
        burst(f.BurstState),
        zoom(f.ZoomPulseState),
        atom_pulse(f.AtomPulseState),
        lights{f.GLLightSource1->Diffuse, f.GLLightSource2->Diffuse, f.GLLightSource3->Diffuse},
        name_font(f.HUDTextMolName->BitmapFont) {
    for (int i = 0; i < f.SphereCount(); ++i) {
      const TGLSphere& s = f.Sphere(i);
      sphere_radii.push_back(s.Radius);
      sphere_colours.push_back(s.Material.FrontProperties.Emission);
      sphere_modes.push_back(s.Material.FrontProperties.PolygonMode);
      library_names.push_back(s.Material.LibMaterialName);
    }
    for (int j = 0; j < f.TubeCount(); ++j) {
      const TGLPipe& t = f.Tube(j);
      tube_radii.push_back(t.Radius);
      tube_colours.push_back(t.Material.FrontProperties.Emission);
      tube_modes.push_back(t.Material.FrontProperties.PolygonMode);
    }
  }
};

// The names of what differs between two states, in a fixed order.
std::string Changes(const LookState& a, const LookState& b) {
  // Stays empty when the states agree. Otherwise the names are joined with ", " in the order of
  // the calls below, and the changes strings in the dispatch table must use the same names in the
  // same order.
  std::string out;
  const auto note = [&](bool differs, const char* name) {
    if (differs) out += out.empty() ? name : std::string(", ") + name;
  };
  // Exact float comparison is intended: a look that leaves a radius alone leaves the same bits
  // behind.
  note(a.sphere_radii != b.sphere_radii, "sphere radius");
  note(a.tube_radii != b.tube_radii, "tube radius");
  note(a.sphere_colours != b.sphere_colours, "sphere colour");
  note(a.tube_colours != b.tube_colours, "tube colour");
  note(a.sphere_modes != b.sphere_modes, "sphere mode");
  note(a.tube_modes != b.tube_modes, "tube mode");
  note(a.library_names != b.library_names, "eye");
  note(a.turn_speed != b.turn_speed, "spin");
  note(a.burst != b.burst, "burst");
  note(a.zoom != b.zoom, "zoom");
  note(a.atom_pulse != b.atom_pulse, "atom pulse");
  note(a.lights != b.lights, "lights");
  note(a.name_font != b.name_font, "font");
  return out;
}

// The three channels differ from one another and from what the scripted floats give: those are
// whole thousandths up to 0.1, while the smallest channel here is 0.125.
const Color4 kMarked{0.125f, 0.25f, 0.375f, 1};

// Ethanol with every look-dependent setting at a value no look gives.
void PrepareMarkedModel(test::Saver& s) {
  // The model has to exist before it is marked, because building it sets radii, colours and modes
  // of its own.
  s.Start();
  s.BuildPlain(kEthanol);
  TForm1& f = s.form;
  for (int i = 0; i < f.SphereCount(); ++i) {
    // None of the radii in the two radius tables further down is 0.25, so any radius look shows up
    // as a change.
    f.Sphere(i).Radius = 0.25f;
    f.Sphere(i).Material.FrontProperties.Emission = kMarked;
    // Lines rather than fill, so that looks which set fill, such as the eye and solid fill,
    // register as a mode change.
    f.Sphere(i).Material.FrontProperties.PolygonMode = TPolygonMode::pmLines;
  }
  for (int j = 0; j < f.TubeCount(); ++j) {
    f.Tube(j).Radius = 0.25f;
    f.Tube(j).Material.FrontProperties.Emission = kMarked;
    f.Tube(j).Material.FrontProperties.PolygonMode = TPolygonMode::pmLines;
  }
  // Not zero, because reversing a spin of zero would look like no change.
  f.MolInertia().TurnSpeed = 30;
  // Scripts 0.001, 0.002 and so on up to 0.100. An expected colour therefore tells which draw it
  // came from: 0.004 is the fourth float drawn. The hungriest look here, yellow, takes 34.
  for (int n = 1; n <= 100; ++n) s.random.PushFloats({n / 1000.0});
}

Color4 Emission(const TGLCustomSceneObject& o) {
  return o.Material.FrontProperties.Emission;
}

// One action of the dispatcher: the values of the first draw that select it, the integers it then
// draws itself, the exact set of changes expected from Changes, and a check of the resulting
// values.
struct DispatchRow {
  const char* action;
  std::vector<int> ks;
  std::vector<int> draws;  // the action's own integer draws
  const char* changes;
  std::function<void(TForm1&)> check;
};

// Runs ApplyRandomEffect once for every k from 0 to 32 and checks both what changed and that
// nothing else did. The integer draws come in the order k, the action's own, then the spin.
TEST(DisplayLooksDispatch, EveryDrawRunsItsAction) {
  const DispatchRow rows[] = {
      {"uniform atom radius",
       {0, 11, 12},
       {1, 5},
       "sphere radius",
       [](TForm1& f) { EXPECT_FLOAT_EQ(f.Sphere(8).Radius, 0.7f); }},
      {"random atom colours",
       {1, 2},
       {},
       "sphere colour",
       [](TForm1& f) {
         // Each sphere takes three floats, red, green and blue, so sphere 0 gets draws 1 to 3 and
         // sphere 1 gets draws 4 to 6.
         EXPECT_EQ(Emission(f.Sphere(0)), (Color4{0.001f, 0.002f, 0.003f, 1}));
         EXPECT_EQ(Emission(f.Sphere(1)), (Color4{0.004f, 0.005f, 0.006f, 1}));
       }},
      {"random bond colours",
       {3, 4},
       {},
       "tube colour",
       [](TForm1& f) {
         // Only tubes draw here, so tube 1 gets draws 4 to 6, just as sphere 1 does in the atom
         // colour row.
         EXPECT_EQ(Emission(f.Tube(1)), (Color4{0.004f, 0.005f, 0.006f, 1}));
       }},
      {"element colours",
       {5, 6},
       std::vector<int>(27, 1),
       "sphere colour",
       [](TForm1& f) {
         // The 27 scripted ones are three swap draws for each of nine atoms, and a 1 means no
         // swap. Carbon and oxygen therefore show their stored colours.
         EXPECT_EQ(Emission(f.Sphere(0)), (Color4{0, 0, 255, 1}));
         EXPECT_EQ(Emission(f.Sphere(2)), (Color4{255, 255, 0, 1}));
       }},
      {"element random colours",
       {7, 8},
       {},
       "sphere colour",
       [](TForm1& f) {
         // Sphere 1 is the second carbon and shares the colour drawn for sphere 0. Sphere 8 is a
         // hydrogen, the third element met, so it has draws 7 to 9.
         EXPECT_EQ(Emission(f.Sphere(1)), (Color4{0.001f, 0.002f, 0.003f, 1}));
         EXPECT_EQ(Emission(f.Sphere(8)), (Color4{0.007f, 0.008f, 0.009f, 1}));
       }},
      {"eye texture",
       {9, 10},
       {},
       "sphere mode, tube mode, eye",
       [](TForm1& f) { EXPECT_EQ(f.Sphere(4).Material.LibMaterialName, "EyeOnBall"); }},
      {"reverse spin",
       {13, 14},
       {},
       "spin",
       [](TForm1& f) { EXPECT_EQ(f.MolInertia().TurnSpeed, -30); }},
      {"mass radii",
       {15, 16},
       {},
       "sphere radius",
       [](TForm1& f) { EXPECT_NEAR(f.Sphere(0).Radius, 0.8014f, 5e-5); }},
      {"random bond radius",
       {17, 18},
       {1},
       "tube radius",
       [](TForm1& f) { EXPECT_FLOAT_EQ(f.Tube(7).Radius, 0.4f); }},
      {"random polygon modes",
       {19, 20},
       {2, 0},
       "sphere mode, tube mode",
       [](TForm1& f) {
         // Draw 2 stands for points and draw 0 for fill. Both differ from the marked lines mode,
         // so the drawn modes are used and no cycling takes place.
         EXPECT_EQ(f.Sphere(0).Material.FrontProperties.PolygonMode, TPolygonMode::pmPoints);
         EXPECT_EQ(f.Tube(0).Material.FrontProperties.PolygonMode, TPolygonMode::pmFill);
       }},
      {"solid fill",
       {21, 22},
       {},
       "sphere mode, tube mode",
       [](TForm1& f) {
         EXPECT_EQ(f.Sphere(0).Material.FrontProperties.PolygonMode, TPolygonMode::pmFill);
       }},
      {"burst", {23, 24}, {}, "burst", [](TForm1& f) { EXPECT_EQ(f.BurstState, 1); }},
      {"grey look",
       {25, 26},
       {},
       "sphere colour, tube colour, lights, font",
       [](TForm1& f) {
         EXPECT_EQ(f.GLLightSource1->Diffuse, (Color4{0.25f, 0.25f, 0.25f, 1}));
         // Grey uses one float for all three channels, so sphere 0 is 0.001 throughout.
         EXPECT_EQ(Emission(f.Sphere(0)), (Color4{0.001f, 0.001f, 0.001f, 1}));
       }},
      {"yellow look",
       {27, 28},
       {},
       "sphere colour, tube colour, lights, font",
       [](TForm1& f) {
         EXPECT_EQ(f.GLLightSource3->Diffuse, (Color4{0.75f, 0.75f, 0, 1}));
         // Yellow draws red and green separately and keeps blue at 0, so sphere 0 takes the first
         // two floats.
         EXPECT_EQ(Emission(f.Sphere(0)), (Color4{0.001f, 0.002f, 0, 1}));
       }},
      {"zoom pulse", {29, 30}, {}, "zoom", [](TForm1& f) { EXPECT_EQ(f.ZoomPulseState, 1); }},
      {"atom pulse", {31, 32}, {}, "atom pulse", [](TForm1& f) { EXPECT_EQ(f.AtomPulseState, 1); }},
  };
  // A multiset, so that a k listed in two rows fails the final comparison just as a k listed in
  // none does.
  std::multiset<int> covered;
  for (const DispatchRow& row : rows) {
    for (int k : row.ks) {
      covered.insert(k);
      // A new saver for each k keeps unused scripted draws, pulse states and colours of one run
      // out of the next.
      auto saver = std::make_unique<test::Saver>();
      PrepareMarkedModel(*saver);
      TForm1& f = saver->form;
      // Taken after the marks and before the effect. An earlier snapshot would count the marks as
      // changes made by the look.
      const LookState before(f);
      saver->random.PushInts({k});
      for (int d : row.draws) saver->random.PushInts({d});
      saver->random.PushInts({3});  // spin + 0
      f.ApplyRandomEffect();
      // Names the row and k in any failure below, since the same expectations run for all 33
      // values.
      SCOPED_TRACE(std::string(row.action) + ", k = " + std::to_string(k));
      // Equality with the whole string also catches side effects: an extra name in it fails the
      // row as surely as a missing one.
      EXPECT_EQ(Changes(before, LookState(f)), row.changes);
      row.check(f);
    }
  }
  std::multiset<int> all;
  for (int k = 0; k < 33; ++k) all.insert(k);
  EXPECT_EQ(covered, all);
}

// Starts each test with a built ethanol, nine spheres and eight tubes, and gives short access to
// the effect call and the polygon modes.
class DisplayLooksTest : public test::SaverFixture {
 protected:
  void SetUp() override {
    Start();
    BuildPlain(kEthanol);
  }
  // The list holds all integer draws of one effect: k first, the spin draw last, and any draws of
  // the action between them. Effect({13, 5}) is a reverse spin followed by a change of 5 - 3 = +2.
  void Effect(std::initializer_list<int> draws) {
    random.PushInts(draws);
    form.ApplyRandomEffect();
  }
  TPolygonMode SphereMode(int i) { return form.Sphere(i).Material.FrontProperties.PolygonMode; }
  TPolygonMode TubeMode(int j) { return form.Tube(j).Material.FrontProperties.PolygonMode; }
  // Gives every sphere one mode and every tube another, so that each case starts from a known
  // state.
  void SetModes(TPolygonMode spheres, TPolygonMode tubes) {
    for (int i = 0; i < form.SphereCount(); ++i)
      form.Sphere(i).Material.FrontProperties.PolygonMode = spheres;
    for (int j = 0; j < form.TubeCount(); ++j)
      form.Tube(j).Material.FrontProperties.PolygonMode = tubes;
  }
};

// ApplyRandomEffect undoes the eye, the lights and the font before it applies the next look, but
// it leaves sphere colours as they are. The test runs eye, grey and reverse spin in turn to show
// both.
TEST_F(DisplayLooksTest, ResetTakesOffTheEyeAndBringsBackLightsAndFont) {
  const std::array<Color4, 3> lights{form.GLLightSource1->Diffuse, form.GLLightSource2->Diffuse,
                                     form.GLLightSource3->Diffuse};
  EXPECT_EQ(lights[0], (Color4{1, 0, 0, 1}));
  EXPECT_EQ(form.HUDTextMolName->BitmapFont, &form.BitmapFont3);
  Effect({9, 3});   // eye
  Effect({25, 3});  // grey: the eye is already off again
  EXPECT_EQ(form.Sphere(0).Material.LibMaterialName, "");
  EXPECT_EQ(form.HUDTextMolName->BitmapFont, &form.BitmapFont2);
  // Called directly, without the reset, so that the eye and the grey lights and font are all in
  // place at once. The next effect then has to undo all of them.
  form.ApplyEyeTexture();
  const Color4 grey = Emission(form.Sphere(3));
  // Chosen because it sets no colour, light, font or material itself, so what is seen afterwards
  // is the work of the reset.
  Effect({13, 3});  // reverse spin: changes no colour
  for (int i = 0; i < form.SphereCount(); ++i)
    EXPECT_EQ(form.Sphere(i).Material.LibMaterialName, "") << i;
  EXPECT_EQ(SphereMode(0), TPolygonMode::pmFill);
  EXPECT_EQ(form.GLLightSource1->Diffuse, lights[0]);
  EXPECT_EQ(form.GLLightSource2->Diffuse, lights[1]);
  EXPECT_EQ(form.GLLightSource3->Diffuse, lights[2]);
  EXPECT_EQ(form.HUDTextMolName->BitmapFont, &form.BitmapFont3);
  EXPECT_EQ(Emission(form.Sphere(3)), grey);  // looks pile up
  // Equal channels confirm that the colour kept above is the one the grey look gave.
  EXPECT_EQ(grey.r, grey.g);
}

// The change is draw - 3, so draw 0 slows by 3, draw 3 leaves the speed alone and draw 5 adds 2.
// Draws 0 to 5 are tried one after another, each measured from the speed the last one left.
TEST_F(DisplayLooksTest, SpinChangesByMinusThreeToPlusTwo) {
  float speed = form.MolInertia().TurnSpeed;
  for (int draw = 0; draw < 6; ++draw) {
    // Solid fill does not touch the spin, so the whole difference comes from the spin draw.
    Effect({21, draw});
    EXPECT_EQ(form.MolInertia().TurnSpeed, speed + draw - 3) << draw;
    speed = form.MolInertia().TurnSpeed;
  }
  form.MolInertia().TurnSpeed = 30;
  Effect({13, 5});
  // 30 becomes -30, and then 5 - 3 = 2 is added, giving -28. The other order would give -(30 + 2)
  // = -32.
  EXPECT_EQ(form.MolInertia().TurnSpeed, -28);  // reversed, then the change
}

// Counts the random numbers each look takes. The count matters because one draw more or less
// shifts every later value in a scripted sequence. The looks in this table take no integers at
// all.
TEST_F(DisplayLooksTest, EveryLookDrawsInOrder) {
  struct Case {
    const char* look;
    void (TForm1::*apply)();
    // Written per object for ethanol: 9 spheres, 8 tubes and 3 elements. Grey takes one float per
    // object, yellow two, and the random colours three per sphere, tube or element.
    int float_draws;
  };
  const Case cases[] = {
      {"grey", &TForm1::ApplyGreyLook, 9 + 8},
      {"yellow", &TForm1::ApplyYellowLook, 2 * (9 + 8)},
      {"atom colours", &TForm1::ApplyRandomAtomColours, 3 * 9},
      {"bond colours", &TForm1::ApplyRandomBondColours, 3 * 8},
      {"element random colours", &TForm1::ApplyElementRandomColours, 3 * 3},
      {"solid fill", &TForm1::ApplySolidFill, 0},
      {"eye", &TForm1::ApplyEyeTexture, 0},
      {"reverse spin", &TForm1::ReverseSpin, 0},
      {"mass radii", &TForm1::ApplyMassRadii, 0},
  };
  for (const Case& c : cases) {
    // The counters run on across calls, so they are cleared before each look.
    random.int_draws = random.float_draws = 0;
    (form.*c.apply)();
    EXPECT_EQ(random.float_draws, c.float_draws) << c.look;
    EXPECT_EQ(random.int_draws, 0) << c.look;
  }
}

// The scripted floats are numbered hundredths, so each colour shows its place in the drawing
// order: all spheres by index, then all tubes by index.
TEST_F(DisplayLooksTest, GreyAndYellowTakeSpheresThenTubes) {
  for (int n = 1; n <= 17; ++n) random.PushFloats({n / 100.0});
  form.ApplyGreyLook();
  EXPECT_EQ(Emission(form.Sphere(0)), (Color4{0.01f, 0.01f, 0.01f, 1}));
  EXPECT_EQ(Emission(form.Sphere(8)), (Color4{0.09f, 0.09f, 0.09f, 1}));
  // Nine spheres use 0.01 to 0.09, so the first tube continues with 0.10 and tube 7 ends at 0.17.
  EXPECT_EQ(Emission(form.Tube(0)), (Color4{0.10f, 0.10f, 0.10f, 1}));
  EXPECT_EQ(Emission(form.Tube(7)), (Color4{0.17f, 0.17f, 0.17f, 1}));
  EXPECT_EQ(form.GLLightSource2->Diffuse, (Color4{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(form.GLLightSource3->Diffuse, (Color4{0.75f, 0.75f, 0.75f, 1}));

  for (int n = 1; n <= 34; ++n) random.PushFloats({n / 100.0});
  form.ApplyYellowLook();
  EXPECT_EQ(Emission(form.Sphere(0)), (Color4{0.01f, 0.02f, 0, 1}));
  // With two floats each, sphere i takes draws 2i + 1 and 2i + 2. Sphere 8 gets 17 and 18, and
  // tube 0 follows with 19 and 20.
  EXPECT_EQ(Emission(form.Sphere(8)), (Color4{0.17f, 0.18f, 0, 1}));
  EXPECT_EQ(Emission(form.Tube(0)), (Color4{0.19f, 0.20f, 0, 1}));
  EXPECT_EQ(form.GLLightSource1->Diffuse, (Color4{0.25f, 0.25f, 0, 1}));
  EXPECT_EQ(form.GLLightSource2->Diffuse, (Color4{0.5f, 0.5f, 0, 1}));
  EXPECT_EQ(form.HUDTextMolName->BitmapFont, &form.BitmapFont2);
}

// The random colour looks write red, green and blue only. An alpha set beforehand must survive, on
// spheres and tubes alike.
TEST_F(DisplayLooksTest, RandomColoursKeepAlpha) {
  form.Sphere(0).Material.FrontProperties.Emission.a = 0.5f;
  form.Tube(0).Material.FrontProperties.Emission.a = 0.25f;
  random.PushFloats({0.1, 0.2, 0.3});
  form.ApplyRandomAtomColours();
  form.ApplyRandomBondColours();
  EXPECT_EQ(Emission(form.Sphere(0)), (Color4{0.1f, 0.2f, 0.3f, 0.5f}));
  EXPECT_EQ(form.Tube(0).Material.FrontProperties.Emission.a, 0.25f);
}

// Modes before the call, the two integers drawn (0 fill, 1 lines, 2 points) and the modes expected
// afterwards.
struct ModeCase {
  TPolygonMode spheres, tubes;
  int sphere_draw, tube_draw;
  TPolygonMode spheres_after, tubes_after;
};

// The draws are compared with the modes of sphere 0 and tube 0. If either differs, every object
// takes the drawn mode. If both match, the draw would change nothing, so the modes are cycled
// instead: spheres go fill, lines, points, fill, and tubes switch between fill and lines.
TEST_F(DisplayLooksTest, PolygonModesAreDrawnOrCycled) {
  using enum TPolygonMode;
  const ModeCase cases[] = {
      {pmFill, pmFill, 1, 1, pmLines, pmLines},     // drawn
      {pmLines, pmLines, 2, 0, pmPoints, pmFill},   // drawn
      {pmPoints, pmFill, 0, 1, pmFill, pmLines},    // drawn
      {pmLines, pmFill, 1, 0, pmPoints, pmLines},   // the draw changes nothing: cycle
      {pmFill, pmLines, 0, 1, pmLines, pmFill},     // cycle
      {pmPoints, pmFill, 2, 0, pmFill, pmLines},    // cycle
      {pmLines, pmPoints, 1, 1, pmLines, pmLines},  // tube 0 differs: drawn
  };
  for (const ModeCase& c : cases) {
    SetModes(c.spheres, c.tubes);
    // The sphere mode is drawn before the tube mode.
    random.PushInts({c.sphere_draw, c.tube_draw});
    form.ApplyRandomPolygonModes();
    for (int i = 0; i < form.SphereCount(); ++i) EXPECT_EQ(SphereMode(i), c.spheres_after);
    for (int j = 0; j < form.TubeCount(); ++j) EXPECT_EQ(TubeMode(j), c.tubes_after);
  }
}

// Only the first sphere and the first tube decide whether to cycle. Both are filled here and the
// draws are 0 and 0, so cycling starts although other objects have other modes.
TEST_F(DisplayLooksTest, CyclingStepsEachObjectFromItsOwnMode) {
  using enum TPolygonMode;
  SetModes(pmFill, pmFill);
  form.Sphere(1).Material.FrontProperties.PolygonMode = pmLines;
  form.Sphere(2).Material.FrontProperties.PolygonMode = pmPoints;
  form.Tube(1).Material.FrontProperties.PolygonMode = pmLines;
  form.Tube(2).Material.FrontProperties.PolygonMode = pmPoints;
  random.PushInts({0, 0});
  form.ApplyRandomPolygonModes();
  EXPECT_EQ(SphereMode(0), pmLines);
  EXPECT_EQ(SphereMode(1), pmPoints);
  EXPECT_EQ(SphereMode(2), pmFill);
  EXPECT_EQ(TubeMode(0), pmLines);
  EXPECT_EQ(TubeMode(1), pmFill);
  EXPECT_EQ(TubeMode(2), pmPoints);  // a tube in points stays so
}

// Two atoms and no bonds give spheres without tubes. The look then returns before drawing, so it
// uses up no scripted integers and leaves the spheres in lines.
TEST_F(DisplayLooksTest, PolygonModesNeedSpheresAndTubes) {
  BuildPlain({{-1, 0, 0, "C"}, {1, 0, 0, "C"}}, {});
  SetModes(TPolygonMode::pmLines, TPolygonMode::pmLines);
  random.int_draws = 0;
  form.ApplyRandomPolygonModes();
  EXPECT_EQ(random.int_draws, 0);
  EXPECT_EQ(SphereMode(0), TPolygonMode::pmLines);
}

// The first draw picks a rule: 0 gives a fixed 0.5, and 1 asks for a second draw d and gives 0.2 +
// d / 10. For example, draws 1 and 5 give 0.7.
TEST_F(DisplayLooksTest, UniformAtomRadiusValues) {
  const struct {
    std::vector<int> draws;
    float radius;
  } cases[] = {
      {{0}, 0.5f},    {{1, 0}, 0.2f}, {{1, 1}, 0.3f}, {{1, 2}, 0.4f},
      {{1, 3}, 0.5f}, {{1, 4}, 0.6f}, {{1, 5}, 0.7f},
  };
  for (const auto& c : cases) {
    for (int d : c.draws) random.PushInts({d});
    form.ApplyUniformAtomRadius();
    for (int i = 0; i < form.SphereCount(); ++i)
      EXPECT_NEAR(form.Sphere(i).Radius, c.radius, 1e-6) << c.draws.size() << c.draws.back();
  }
}

// The first draw selects the entry: 0 gives 0, 1 gives 0.4, 3 gives 0.02 and 4 gives 0.1. Only 2
// takes a second draw d, for a radius of d / 10, so 2 and 3 give 0.3.
TEST_F(DisplayLooksTest, BondRadiusTable) {
  const struct {
    std::vector<int> draws;
    float radius;
  } cases[] = {
      {{0}, 0},       {{1}, 0.4f},    {{2, 0}, 0},  {{2, 1}, 0.1f}, {{2, 2}, 0.2f},
      {{2, 3}, 0.3f}, {{2, 4}, 0.4f}, {{3}, 0.02f}, {{4}, 0.1f},
  };
  for (const auto& c : cases) {
    for (int d : c.draws) random.PushInts({d});
    form.ApplyRandomBondRadius();
    for (int j = 0; j < form.TubeCount(); ++j)
      EXPECT_NEAR(form.Tube(j).Radius, c.radius, 1e-6) << c.draws.front() << c.draws.back();
  }
  EXPECT_NEAR(form.Sphere(0).Radius, 0.8014f, 5e-5);  // atoms untouched
}

// Ethanol's spheres run C, C, O and then six H, so nine floats are enough: one colour for each new
// element, reused for every later sphere of that element.
TEST_F(DisplayLooksTest, ElementRandomColoursOnePerElementInOrderOfFirstAppearance) {
  random.PushFloats({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9});
  form.ApplyElementRandomColours();
  EXPECT_EQ(form.DistinctElements, (std::vector<std::string>{"c", "o", "h"}));
  ASSERT_EQ(form.ElementRandomColours.size(), 3u);
  const Color4 carbon{0.1f, 0.2f, 0.3f, 1}, oxygen{0.4f, 0.5f, 0.6f, 1},
      hydrogen{0.7f, 0.8f, 0.9f, 1};
  EXPECT_EQ(form.ElementRandomColours[1], oxygen);
  for (int i = 0; i < 9; ++i) {
    const Color4 expected = i < 2 ? carbon : i == 2 ? oxygen : hydrogen;
    EXPECT_EQ(Emission(form.Sphere(i)), expected) << i;
  }
  // A second call starts the lists afresh.
  form.ApplyElementRandomColours();
  EXPECT_EQ(form.DistinctElements.size(), 3u);
  // The scripted floats are used up by the first call, so this one gets 0.5 for each channel. The
  // list size of 3 shows that elements were not appended to the old ones.
  EXPECT_EQ(Emission(form.Sphere(0)), (Color4{0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(DisplayLooksTest, ElementRandomColoursFollowTheAtomOfEachSphere) {
  // Hydrogen first: the order is that of the spheres, not of the element tables.
  BuildPlain({{-1, 0, 0, "H"}, {0, 0, 0, "N"}, {1, 0, 0, "H"}}, {{0, 1}, {1, 2}});
  form.ApplyElementRandomColours();
  EXPECT_EQ(form.DistinctElements, (std::vector<std::string>{"h", "n"}));
}

TEST_F(DisplayLooksTest, EyeTextureFillsAndNamesTheLibraryMaterial) {
  using enum TPolygonMode;
  // Neither mode is fill, so the fill seen afterwards must come from the look.
  SetModes(pmPoints, pmLines);
  const Color4 tube_colour = Emission(form.Tube(0));
  form.ApplyEyeTexture();
  for (int i = 0; i < form.SphereCount(); ++i) {
    EXPECT_EQ(form.Sphere(i).Material.LibMaterialName, "EyeOnBall");
    EXPECT_EQ(SphereMode(i), pmFill);
    // The sphere itself holds only a library material name. Effective gives the material that is
    // really drawn, and that one must carry the sphere mapping.
    const TGLMaterial& drawn = form.Sphere(i).Material.Effective();
    EXPECT_EQ(drawn.Texture.MappingMode, TGLTextureMappingMode::tmmSphere);
  }
  for (int j = 0; j < form.TubeCount(); ++j) {
    EXPECT_EQ(form.Tube(j).Material.LibMaterialName, "");
    EXPECT_EQ(TubeMode(j), pmFill);
  }
  EXPECT_EQ(Emission(form.Tube(0)), tube_colour);
}

// With no spheres or tubes, each of the 33 effects must still run, reset the lights and font, and
// change the spin.
TEST_F(DisplayLooksTest, WithoutAModelOnlyTheResetAndTheSpinAct) {
  random.PushInts({0});
  form.PickNextMolecule();
  float speed = form.MolInertia().TurnSpeed = 30;
  for (int k = 0; k < 33; ++k) {
    // Black light and the other font are put in on every pass, so that the reset has something to
    // undo each time.
    form.GLLightSource1->Diffuse = {0, 0, 0, 1};
    form.HUDTextMolName->BitmapFont = &form.BitmapFont2;
    random.PushInts({k});
    // The radius looks draw their integers even when there is no sphere or tube to apply them to.
    // Without these extra values they would take the spin draw instead.
    if (k == 0 || k == 11 || k == 12) random.PushInts({0});  // uniform radius 0.5
    if (k == 17 || k == 18) random.PushInts({4});            // bond radius 0.1
    random.PushInts({5});
    // Cleared after the pushes and just before the effect, so it counts this effect's draws alone.
    random.int_draws = 0;
    form.ApplyRandomEffect();
    // The speed is followed along with the form. After k = 12 it is 30 + 13 * 2 = 56; k = 13 makes
    // it -56 + 2 = -54, and k = 14 makes it 54 + 2 = 56.
    if (k == 13 || k == 14) speed = -speed;
    speed += 2;
    EXPECT_EQ(form.MolInertia().TurnSpeed, speed) << k;
    // The grey and yellow looks set their own lights and font after the reset, with or without a
    // model, so these four are left out.
    if (k != 25 && k != 26 && k != 27 && k != 28) {
      EXPECT_EQ(form.GLLightSource1->Diffuse, (Color4{1, 0, 0, 1})) << k;
      EXPECT_EQ(form.HUDTextMolName->BitmapFont, &form.BitmapFont3) << k;
    }
    if (k == 19 || k == 20) {
      // The two draws are k and the spin.
      EXPECT_EQ(random.int_draws, 2) << "polygon modes draw nothing";
    }
  }
  EXPECT_EQ(form.SphereCount(), 0);
}

}  // namespace
}  // namespace gd
