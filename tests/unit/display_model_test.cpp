// Building the model from a molecule text and its default look.
#include <cmath>

#include "molecules/element_tables.h"
#include "saver_fixture.h"

namespace gd {
namespace {

using test::kEthanol;
using test::TestAtom;

// Only starts the saver. Each test builds its own model, because several must script the draws or
// set the clock before building.
class DisplayModelTest : public test::SaverFixture {
 protected:
  void SetUp() override { Start(); }
};

// In a model this small, sphere i stands for atom i and tube j for bond j, and the Tag holds that
// index. Each tube runs from the FromAtom position to the ToAtom position.
TEST_F(DisplayModelTest, EthanolGivesOneSpherePerAtomAndOneTubePerBond) {
  BuildPlain(kEthanol);
  ASSERT_TRUE(form.ModelReady);
  ASSERT_EQ(form.Atoms.size(), 9u);
  ASSERT_EQ(form.SphereCount(), 9);
  ASSERT_EQ(form.TubeCount(), 8);
  for (int i = 0; i < 9; ++i) {
    const TGLSphere& s = form.Sphere(i);
    EXPECT_EQ(s.Tag, i);
    EXPECT_EQ(s.Position, (Vec3{form.Atoms[i].X, form.Atoms[i].Y, form.Atoms[i].Z}));
    EXPECT_EQ(s.Material.MaterialLibrary, &form.GLMaterialLibrary1);
    EXPECT_TRUE(s.Material.LibMaterialName.empty());
    EXPECT_EQ(s.Slices, 16);
    EXPECT_EQ(s.Stacks, 16);
  }
  for (int j = 0; j < 8; ++j) {
    const TGLPipe& t = form.Tube(j);
    const TAtom1& from = form.Atoms[form.Bonds[j].FromAtom];
    const TAtom1& to = form.Atoms[form.Bonds[j].ToAtom];
    EXPECT_EQ(t.Tag, j);
    ASSERT_EQ(t.Nodes.size(), 2u);
    EXPECT_EQ(t.Nodes[0], (Vec3{from.X, from.Y, from.Z}));
    EXPECT_EQ(t.Nodes[1], (Vec3{to.X, to.Y, to.Z}));
    EXPECT_FLOAT_EQ(t.Radius, 0.1f);
    EXPECT_TRUE(t.Visible);
  }
  EXPECT_EQ(form.HUDTextMolName->Text, "alcohol ethyl");
}

TEST_F(DisplayModelTest, NewModelStartsTinyAndGrowsInOverFiveSeconds) {
  Frames(10);  // the cadencer's time is now 0.2
  BuildPlain(kEthanol);
  EXPECT_EQ(form.MolCube->Scale, (Vec3{0.0001f, 0.0001f, 0.0001f}));
  // The end time is an absolute point on the cadencer's clock, not a duration: built at 0.2, the
  // model is full size at 5.2. Running frames first tells the two apart.
  EXPECT_FLOAT_EQ(form.ScaleInEnd, static_cast<float>(form.GLCadencer1.CurrentTime() + 5));
  EXPECT_NEAR(form.ScaleInEnd, 5.2, 1e-5);
  EXPECT_TRUE(form.GLCadencer1.Enabled());
  EXPECT_FLOAT_EQ(form.HUDTextMolName->ModulateColor.a, 0.99f);
  EXPECT_EQ(form.NameFadeState, 1);
}

TEST_F(DisplayModelTest, BuildingEndsAPause) {
  form.GLCadencer1.SetEnabled(false);
  BuildPlain(kEthanol);
  EXPECT_TRUE(form.GLCadencer1.Enabled());
}

// Every sphere draws red, green and blue, then every tube does.
TEST_F(DisplayModelTest, RandomEmissionIsDrawnRedGreenBlueSpheresThenTubes) {
  // Loading, reading and building are called one by one, so the colours can be seen before the
  // default look repaints the spheres.
  LoadMolecule(kEthanol);
  ReadMolecule(form.MolLines, form.Atoms, form.Bonds);
  // Seventeen objects with three channels each take 51 floats, from 0.00 to 0.50.
  for (int n = 0; n < 17 * 3; ++n) random.PushFloats({n / 100.0});
  random.int_draws = random.float_draws = 0;
  form.BuildModel();
  EXPECT_EQ(random.float_draws, 51);
  EXPECT_EQ(random.int_draws, 0);
  for (int i = 0; i < 9; ++i) {
    const Color4& c = form.Sphere(i).Material.FrontProperties.Emission;
    EXPECT_FLOAT_EQ(c.r, (3 * i) / 100.0f) << i;
    EXPECT_FLOAT_EQ(c.g, (3 * i + 1) / 100.0f) << i;
    EXPECT_FLOAT_EQ(c.b, (3 * i + 2) / 100.0f) << i;
    EXPECT_EQ(c.a, 1.0f);
  }
  for (int j = 0; j < 8; ++j) {
    const Color4& c = form.Tube(j).Material.FrontProperties.Emission;
    // The spheres used draws 0 to 26, so tube j starts at 27 + 3j. Tube 0 has 0.27, 0.28 and 0.29.
    const int n = 27 + 3 * j;
    EXPECT_FLOAT_EQ(c.r, n / 100.0f) << j;
    EXPECT_FLOAT_EQ(c.g, (n + 1) / 100.0f) << j;
    EXPECT_FLOAT_EQ(c.b, (n + 2) / 100.0f) << j;
  }
}

// The default look gives spheres their element colours but leaves the tubes with the colours drawn
// while building.
TEST_F(DisplayModelTest, TubesKeepRandomColoursAfterTheDefaultLook) {
  LoadMolecule(kEthanol);
  // Three swap draws for each of the nine atoms, 1 meaning no swap. They are queued ahead of the
  // integers for the neutral look.
  for (int i = 0; i < 9; ++i) random.PushInts({1, 1, 1});
  ScriptNeutralLook();
  for (int n = 0; n < 17 * 3; ++n) random.PushFloats({(n + 1) / 100.0});
  form.Timer1Timer();
  // The script starts at 0.01 and 27 floats go to the spheres, so tube 0 takes its red from the
  // 28th. Blue of tube 7 is the 51st and last.
  EXPECT_FLOAT_EQ(form.Tube(0).Material.FrontProperties.Emission.r, 0.28f);
  EXPECT_FLOAT_EQ(form.Tube(7).Material.FrontProperties.Emission.b, 0.51f);
}

struct RadiusCase {
  const char* symbol;
  float radius;
};

// The radius is 0.7 * (0.125 * mass)^0.333, so hydrogen at about 1.008 gives 0.3512. The unknown
// symbol Xx gets 0.4009, which is what the formula gives for a mass of 1.5.
TEST_F(DisplayModelTest, RadiiFollowTheAtomicMass) {
  const RadiusCase cases[] = {
      {"H", 0.3512f}, {"C", 0.8014f},  {"N", 0.8435f},  {"O", 0.8817f},  {"Na", 0.9949f},
      {"P", 1.0987f}, {"Cl", 1.1492f}, {"Br", 1.5064f}, {"Xx", 0.4009f},
  };
  std::vector<TestAtom> atoms;
  // The atoms lie along x from -4 to 4, so no two share a place.
  for (int i = 0; i < 9; ++i) atoms.push_back({static_cast<float>(i - 4), 0, 0, cases[i].symbol});
  BuildPlain(atoms, {{0, 1}});
  for (int i = 0; i < 9; ++i)
    EXPECT_NEAR(form.Sphere(i).Radius, cases[i].radius, 5e-5) << cases[i].symbol;
}

// The exponent is 0.333, not 1/3 (a true cube root would make carbon 0.8015).
TEST_F(DisplayModelTest, RadiusUsesTheExponentAsWritten) {
  BuildPlain({{-1, 0, 0, "C"}, {1, 0, 0, "C"}}, {{0, 1}});
  const double mass = *FindElementMass("c");
  // Compared exactly, with the power taken in double and narrowed once at the end. The same sum
  // done in another order or precision could miss by the last bit.
  EXPECT_EQ(form.Sphere(0).Radius, static_cast<float>(0.7 * std::pow(0.125 * mass, 0.333)));
}

struct SwapCase {
  int draws[3];  // the three draws: 0 swaps r-g, g-b, r-b in turn
  Color4 carbon;
};

// The swaps work on the result of the one before. Carbon is stored as (0, 0, 255): draws 1, 0, 0
// swap g-b to give (0, 255, 0), and then r-b exchanges two zeros, so it ends green.
TEST_F(DisplayModelTest, ElementColoursWithTheirThreeSwaps) {
  const SwapCase cases[] = {
      {{1, 1, 1}, {0, 0, 255, 1}}, {{0, 1, 1}, {0, 0, 255, 1}}, {{1, 0, 1}, {0, 255, 0, 1}},
      {{1, 1, 0}, {255, 0, 0, 1}}, {{0, 0, 1}, {0, 255, 0, 1}}, {{1, 0, 0}, {0, 255, 0, 1}},
      {{0, 0, 0}, {0, 255, 0, 1}}, {{0, 1, 0}, {255, 0, 0, 1}},
  };
  BuildPlain({{-1, 0, 0, "C"}, {1, 0, 0, "C"}}, {{0, 1}});
  for (const SwapCase& c : cases) {
    // Both carbons draw three integers each, so the triple is queued twice. Every case can start
    // from the stored blue because the look sets the colour afresh instead of swapping the
    // sphere's current one.
    for (int k = 0; k < 2; ++k) random.PushInts({c.draws[0], c.draws[1], c.draws[2]});
    form.ApplyElementColours();
    EXPECT_EQ(form.Sphere(0).Material.FrontProperties.Emission, c.carbon)
        << c.draws[0] << c.draws[1] << c.draws[2];
  }
}

// Hydrogen (0, 255, 0) and oxygen (255, 255, 0) as stored, each atom with its own swaps.
TEST_F(DisplayModelTest, EachAtomDrawsItsOwnSwaps) {
  LoadMolecule(kEthanol);
  random.PushInts({1, 1, 1, 0, 1, 1, 1, 1, 0});  // C unchanged, C r-g, O r-b
  random.PushInts({1, 1, 1, 1, 0, 1});           // H unchanged, H g-b
  // Covers the four hydrogens after the scripted five atoms, which then keep their stored colour.
  random.RepeatInt(1);
  std::vector<TAtom1> atoms;
  std::vector<TBond> bonds;
  ReadMolecule(form.MolLines, atoms, bonds);
  form.Atoms = atoms;
  form.Bonds = bonds;
  // Building draws floats only, so the integers queued above are still there for the element
  // colours.
  form.BuildModel();
  form.ApplyElementColours();
  const auto colour = [&](int i) { return form.Sphere(i).Material.FrontProperties.Emission; };
  EXPECT_EQ(colour(0), (Color4{0, 0, 255, 1}));
  EXPECT_EQ(colour(1), (Color4{0, 0, 255, 1}));  // r-g swap of (0, 0, 255) changes nothing
  // Oxygen (255, 255, 0) with red and blue exchanged.
  EXPECT_EQ(colour(2), (Color4{0, 255, 255, 1}));
  EXPECT_EQ(colour(3), (Color4{0, 255, 0, 1}));
  EXPECT_EQ(colour(4), (Color4{0, 0, 255, 1}));
}

// An element without a stored colour draws three floats, and the swaps then apply to those: (0.25,
// 0.5, 0.75) with r-g swapped is (0.5, 0.25, 0.75). Carbon draws no floats.
TEST_F(DisplayModelTest, UnknownElementDrawsItsColourBeforeTheSwaps) {
  BuildPlain({{-1, 0, 0, "Xx"}, {1, 0, 0, "C"}}, {{0, 1}});
  // Queued after BuildPlain, since building draws floats too and would use these up.
  random.PushFloats({0.25, 0.5, 0.75});
  random.PushInts({0, 1, 1, 1, 1, 1});
  random.float_draws = 0;
  form.ApplyElementColours();
  EXPECT_EQ(random.float_draws, 3);
  EXPECT_EQ(form.Sphere(0).Material.FrontProperties.Emission, (Color4{0.5f, 0.25f, 0.75f, 1}));
  EXPECT_EQ(form.Sphere(1).Material.FrontProperties.Emission, (Color4{0, 0, 255, 1}));
}

TEST_F(DisplayModelTest, SecondTimer1TickKeepsTheModelAndRestartsNameAndLook) {
  BuildPlain(kEthanol);
  // Kept to compare addresses later: the same count of spheres alone would not rule out a rebuild.
  const TGLSphere* first = &form.Sphere(0);
  const float grow_in_end = form.ScaleInEnd;
  // Moves the clock on, so that a rebuilt model would show a later end of growing in.
  Frames(10);
  // Alpha and state are set as if the name were partly faded, so the restart to 0.99 and state 1
  // can be seen.
  form.HUDTextMolName->ModulateColor.a = 0.3f;
  form.NameFadeState = 3;
  const int int_draws = random.int_draws;
  random.PushInts({17, 1, 3});  // the look: bond radius 0.4; spin + 0
  form.Timer1.SetEnabled(true);
  form.Timer1Timer();
  EXPECT_FALSE(form.Timer1.Enabled());
  // Repeating the default look would add three swap draws per atom, 27 in all, so a count of 3
  // also shows that it is left out.
  EXPECT_EQ(random.int_draws - int_draws, 3);  // the look, its radius, the spin
  EXPECT_EQ(form.SphereCount(), 9);
  EXPECT_EQ(&form.Sphere(0), first);
  EXPECT_EQ(form.ScaleInEnd, grow_in_end);
  EXPECT_FLOAT_EQ(form.Tube(0).Radius, 0.4f);
  EXPECT_FLOAT_EQ(form.HUDTextMolName->ModulateColor.a, 0.99f);
  EXPECT_EQ(form.NameFadeState, 1);
}

TEST_F(DisplayModelTest, ReadErrorBuildsNothingAndIsShown) {
  LoadText({"broken", "", "", " 2 0", "0 0 0 C", "1 x 0 C"});
  form.Timer1.SetEnabled(true);
  // The clock is moved and due timers fired, instead of calling the handler, so the timer's own
  // path is tested.
  platform.now += 0.11;
  form.timers.FireDue();
  ASSERT_EQ(platform.errors.size(), 1u);
  EXPECT_NE(platform.errors[0].find("line 6"), std::string::npos);
  EXPECT_FALSE(form.ModelReady);
  EXPECT_FALSE(form.Timer1.Enabled());
  EXPECT_EQ(form.SphereCount(), 0);
  EXPECT_EQ(form.TubeCount(), 0);
  // Nothing changes until a key picks another molecule.
  platform.now += 30;
  form.timers.FireDue();
  EXPECT_EQ(form.SphereCount(), 0);
  // Still one error after 30 seconds: the failed text is not read again.
  EXPECT_EQ(platform.errors.size(), 1u);
}

TEST_F(DisplayModelTest, PickNextMoleculeRemovesTheModelAndLoadsAnotherText) {
  BuildPlain(kEthanol);
  random.PushInts({kEthanol, 1});  // the same molecule is refused; caffeine comes next
  form.PickNextMolecule();
  EXPECT_EQ(form.SphereCount(), 0);
  EXPECT_EQ(form.TubeCount(), 0);
  EXPECT_FALSE(form.ModelReady);
  EXPECT_EQ(form.LastMoleculeIndex, 1);
  ASSERT_FALSE(form.MolLines.empty());
  EXPECT_EQ(form.MolLines[0], "caffeine");
  EXPECT_EQ(form.Atoms.size(), 9u);  // the old arrays stay until the next read
}

// A structure of more atoms and bonds than a model holds gets an even share of them
// across the whole structure, one of every few, not always at the same place among them
// (a water box's O H H must not show its oxygens alone); looks and the burst act on the
// share, each sphere going back to its own atom's place.
TEST_F(DisplayModelTest, AStructureLargerThanAModelGetsAnEvenShareOfItsAtomsAndBonds) {
  // The element pattern below also repeats every three atoms, so taking a fixed place in each
  // group of three would show oxygens only or none.
  const std::size_t n = 3 * kMaxModelSpheres;  // one of every three
  form.Atoms.resize(n);
  form.Bonds.clear();
  for (std::size_t i = 0; i < n; ++i) {
    // Rows of 100 atoms, 0.1 apart, give each atom its own place, so a matching position
    // identifies the atom.
    form.Atoms[i].X = static_cast<float>(i % 100) * 0.1f;
    form.Atoms[i].Y = static_cast<float>(i / 100) * 0.1f;
    form.Atoms[i].LowSymbol = i % 3 == 0 ? "o" : "h";
    // Links each atom to the one before it, which makes one bond fewer than atoms.
    if (i > 0) form.Bonds.push_back({static_cast<int>(i - 1), static_cast<int>(i)});
  }
  form.BuildModel();
  ASSERT_EQ(form.SphereCount(), static_cast<int>(kMaxModelSpheres));
  ASSERT_EQ(form.TubeCount(), static_cast<int>(kMaxModelTubes));
  // Division rounded up, so that the steps cover every bond within the tube limit. With 10 bonds
  // and 4 tubes it would be (10 + 3) / 4 = 3.
  const int bond_step = static_cast<int>((form.Bonds.size() + kMaxModelTubes - 1) / kMaxModelTubes);
  int oxygens = 0;
  for (int i = 0; i < form.SphereCount(); ++i) {
    const int tag = form.Sphere(i).Tag;
    // Sphere i must come from its own group of three atoms: sphere 2 from atoms 6, 7 or 8. Tags
    // therefore rise and no atom is shown twice.
    ASSERT_TRUE(tag >= 3 * i && tag < 3 * i + 3) << i << ": " << tag;
    const TAtom1& a = form.Atoms[static_cast<std::size_t>(tag)];
    ASSERT_EQ(form.Sphere(i).Position, (Vec3{a.X, a.Y, a.Z}));
    oxygens += a.LowSymbol == "o";
  }
  // A third of the atoms are oxygen. The bounds of a fifth and a half leave room for an uneven
  // pick but exclude a share with all oxygens or none.
  EXPECT_GT(oxygens, form.SphereCount() / 5);
  EXPECT_LT(oxygens, form.SphereCount() / 2);
  for (int i = 0; i < form.TubeCount(); ++i) {
    const int tag = form.Tube(i).Tag;
    ASSERT_TRUE(tag >= bond_step * i && tag < bond_step * (i + 1)) << i << ": " << tag;
    const TBond& b = form.Bonds[static_cast<std::size_t>(tag)];
    ASSERT_EQ(form.Tube(i).Nodes[0], (Vec3{form.Atoms[b.FromAtom].X, form.Atoms[b.FromAtom].Y, 0}));
  }
  // Element colours follow each sphere's own atom.
  random.RepeatInt(1);
  // With every swap draw at 1 the colour depends on the element alone, so equal colours must mean
  // equal elements, and different colours different ones.
  form.ApplyElementColours();
  for (int i = 1; i < form.SphereCount(); ++i) {
    const bool same_element =
        form.Atoms[form.Sphere(i).Tag].LowSymbol == form.Atoms[form.Sphere(0).Tag].LowSymbol;
    ASSERT_EQ(form.Sphere(i).Material.FrontProperties.Emission ==
                  form.Sphere(0).Material.FrontProperties.Emission,
              same_element)
        << i;
  }

  form.BurstState = 1;
  // Runs frames until the burst sets its state back to 0. The limit of 4000 makes a burst that
  // does not end fail here instead of looping on.
  ASSERT_TRUE(FramesUntil([&] { return form.BurstState == 0; }, 4000));
  for (int i = 0; i < form.SphereCount(); ++i) {
    const TAtom1& a = form.Atoms[static_cast<std::size_t>(form.Sphere(i).Tag)];
    // Exact equality: spheres must end at their atom's coordinates, not merely near them. The atom
    // is found through Tag, since sphere i is not atom i in a thinned model.
    ASSERT_EQ(form.Sphere(i).Position, (Vec3{a.X, a.Y, a.Z})) << i;
  }
}

}  // namespace
}  // namespace gd
