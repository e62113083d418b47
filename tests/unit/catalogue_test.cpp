/*
 * Checks how the next molecule is chosen and that the built-in molecule texts are what the rest of
 * the program expects. The choice is tested with scripted draws, which show both the result and
 * how many draws it took, and with seeded generators over many rounds. The texts are loaded by
 * name, split into lines, read into atoms and bonds, and compared with a table in catalogue order.
 * Their raw bytes are looked at separately, because splitting hides the kind of line end.
 */
#include "molecules/catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "molecules/mol_reader.h"
#include "resources/resources.h"
#include "scripted_random.h"

namespace gd {
namespace {

// Starts from default settings, in which no molecule is enabled, and switches on just the given
// indices.
TSaverSettings Enabled(std::initializer_list<int> indices) {
  TSaverSettings s;
  for (int i : indices) s.ShowRes[i] = 1;
  return s;
}

TSaverSettings AllEnabled() {
  TSaverSettings s;
  s.ShowRes.fill(1);
  return s;
}

// The draws run 5, 5, 9, 7: 5 is refused twice as the last one shown, 9 is not enabled, and 7 is
// taken at the fourth draw.
TEST(ChooseNextMolecule, SkipsTheLastAndTheDisabled) {
  test::ScriptedRandom random{5, 5, 9, 7};
  EXPECT_EQ(ChooseNextMolecule(5, Enabled({5, 7}), random), 7);
  EXPECT_EQ(random.int_draws, 4);
}

// With -1 as the last index no draw can equal it, so index 0 is accepted at once.
TEST(ChooseNextMolecule, FirstPickComparesWithNoRealIndex) {
  test::ScriptedRandom random{0};
  EXPECT_EQ(ChooseNextMolecule(-1, AllEnabled(), random), 0);
}

// Every draw gives 20, the last one shown, so all tries miss. The fallback takes the lowest
// enabled index without looking at the last one, and so returns 20 again although 24 was free.
TEST(ChooseNextMolecule, AfterAllTriesMissTakesTheLowestEnabled) {
  test::ScriptedRandom random;
  random.RepeatInt(20);  // always the last index
  EXPECT_EQ(ChooseNextMolecule(20, Enabled({20, 24}), random), 20);
  EXPECT_EQ(random.int_draws, kPickTries);
  EXPECT_EQ(kPickTries, 136);
}

// From the second round on, each draw misses, being either disabled or the last one shown. The
// fallback is what brings 13 back, so the choice cannot hang or fail with a single molecule
// enabled.
TEST(ChooseNextMolecule, OneEnabledAlwaysComesBack) {
  SeededRandom random(42);
  int last = -1;
  for (int i = 0; i < 50; ++i) {
    last = ChooseNextMolecule(last, Enabled({13}), random);
    ASSERT_EQ(last, 13);
  }
}

TEST(ChooseNextMolecule, NoneEnabledDrawsAnyIncludingTheLast) {
  test::ScriptedRandom random;
  random.RepeatInt(3);
  EXPECT_EQ(ChooseNextMolecule(3, TSaverSettings{}, random), 3);
  // All tries fail since nothing is enabled, and one more draw then picks from the whole
  // catalogue, with no check against the last.
  EXPECT_EQ(random.int_draws, kPickTries + 1);
}

// A repeat would need all 136 tries to hit the last index, about 1 chance in 28 each. The fixed
// seed makes the run the same each time, and 2000 rounds must reach all 28 molecules.
TEST(ChooseNextMolecule, AllEnabledNeverRepeatsInPractice) {
  SeededRandom random(7);
  std::set<int> seen;
  int last = -1;
  for (int i = 0; i < 2000; ++i) {
    const int next = ChooseNextMolecule(last, AllEnabled(), random);
    ASSERT_NE(next, last);
    seen.insert(next);
    last = next;
  }
  EXPECT_EQ(seen.size(), 28u);
}

// A final line end adds no empty line, but empty lines in between are kept. In "\r\r\n" the first
// CR ends one line and the CR LF pair ends the second, which gives two empty lines and not three.
TEST(SplitLines, EndsAtCrLfLfOrLoneCr) {
  using V = std::vector<std::string>;
  EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitLines("a\n"), (V{"a"}));
  EXPECT_EQ(SplitLines("a\n\nb\r\n"), (V{"a", "", "b"}));
  EXPECT_EQ(SplitLines("\r\r\n"), (V{"", ""}));
  EXPECT_EQ(SplitLines(""), V{});
}

// Expected facts of one text. Rows stand in the order of MoleculeNames, since the tests use one
// index for both. Elements are in alphabetical order, separated by spaces, as a sorted set joins
// them.
struct Entry {
  const char* title;
  std::size_t atoms, bonds;
  const char* elements;
  bool crlf, end_line;
};

// Title line, counts, elements, line ends and closing line of each built-in text.
const Entry kCatalogue[kMoleculeCount] = {
    {"2c-b", 28, 28, "Br C H N O", false, true},
    {"caffeine", 24, 25, "C H N O", false, false},
    {"cocaine", 43, 45, "C H N O", false, false},
    {"cocaine hydrochloride", 45, 46, "C Cl H N O", false, false},
    {"codeine", 43, 47, "C H N O", false, false},
    {"d-amphetamine", 23, 23, "C H N", false, false},
    {"d-amphetamine ion", 24, 24, "C H N", false, false},
    {"d-methamphetamine", 26, 26, "C H N", false, false},
    {"d-methamphetamine ion", 27, 27, "C H N", false, false},
    {"ephedrine", 27, 27, "C H N O", false, false},
    {"ghb", 15, 14, "C H Na O", false, true},
    {"heroin", 50, 54, "C H N O", false, true},
    {"ketamine", 32, 33, "C Cl H N O", false, true},
    {"LSD", 49, 52, "C H N O", false, false},
    {"mdma", 29, 30, "C H N O", false, true},
    {"morphine", 40, 44, "C H N O", false, false},
    {"morphine hydrochloride", 42, 45, "C Cl H N O", false, false},
    {"nicotine", 26, 27, "C H N", false, true},
    {"pcp", 43, 45, "C H N", false, true},
    {"psilocybin", 34, 35, "C H N O P", false, false},
    {"alcohol ethyl", 9, 8, "C H O", true, true},
    {"atropine", 44, 46, "C H N O", true, true},
    {"dopamine", 22, 22, "C H N O", true, true},
    {"melatonin", 17, 18, "C N O", true, true},
    {"mescaline", 32, 32, "C H N O", true, true},
    {"methadone", 50, 51, "C H N O", true, true},
    {"DXM", 45, 48, "C H N O", true, true},
    {"theobromine", 21, 22, "C H N O", false, true},
};

TEST(BuiltInTexts, ReadIntoTheCatalogueCountsCentred) {
  for (int i = 0; i < kMoleculeCount; ++i) {
    SCOPED_TRACE(MoleculeNames[i]);
    const Entry& e = kCatalogue[i];
    const auto lines = LoadMoleculeText(MoleculeNames[i]);
    std::vector<TAtom1> atoms;
    std::vector<TBond> bonds;
    ASSERT_NO_THROW(ReadMolecule(lines, atoms, bonds));
    EXPECT_EQ(ReadMoleculeTitle(lines), e.title);
    // These two stop the row at once, since a wrong count would make the checks after them
    // meaningless.
    ASSERT_EQ(atoms.size(), e.atoms);
    ASSERT_EQ(bonds.size(), e.bonds);
    std::set<std::string> symbols;
    // The limits start far outside any coordinate, so the first atom replaces them on all three
    // axes.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    for (const TAtom1& a : atoms) {
      symbols.insert(a.Symbol);
      const float p[3] = {a.X, a.Y, a.Z};
      for (int k = 0; k < 3; ++k) {
        lo[k] = std::min(lo[k], p[k]);
        hi[k] = std::max(hi[k], p[k]);
        ASSERT_LT(std::fabs(p[k]), 24.0f);
      }
    }
    std::string joined;
    for (const std::string& s : symbols) joined += (joined.empty() ? "" : " ") + s;
    EXPECT_EQ(joined, e.elements);
    // Centred means the middle of the bounding box lies at 0 on each axis, so the lowest and
    // highest values cancel out. It is not the average of the atoms.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(lo[k] + hi[k], 0.0f, 1e-3f);
    EXPECT_EQ(lines.back() == "M  END", e.end_line);
  }
}

// Works on the stored bytes, because SplitLines treats both kinds of line end alike and would not
// show a converted file.
TEST(BuiltInTexts, KeepTheirLineEndsByteForByte) {
  for (int i = 0; i < kMoleculeCount; ++i) {
    const auto bytes = resources::Find("txt", MoleculeNames[i]);
    ASSERT_TRUE(bytes) << MoleculeNames[i];
    const std::string text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    EXPECT_EQ(text.find("\r\n") != std::string::npos, kCatalogue[i].crlf) << MoleculeNames[i];
  }
}

// Both the resource type and the name ignore case. An unknown molecule throws instead of giving an
// empty text.
TEST(BuiltInTexts, NamesAreFoundWithoutRegardToCase) {
  EXPECT_TRUE(resources::Find("txt", "lsd"));
  EXPECT_TRUE(resources::Find("TXT", "2c_b"));
  EXPECT_THROW(LoadMoleculeText("water"), std::runtime_error);
}

TEST(BuiltInTexts, MelatoninIsAFlatDrawing) {
  std::vector<TAtom1> atoms;
  std::vector<TBond> bonds;
  ReadMolecule(LoadMoleculeText("melatonin"), atoms, bonds);
  float lo = 1e9f, hi = -1e9f;
  for (const TAtom1& a : atoms) {
    EXPECT_EQ(a.Z, 0.0f);
    lo = std::min(lo, a.X);
    hi = std::max(hi, a.X);
  }
  EXPECT_NEAR(hi - lo, 18.5f, 0.3f);
  for (const TBond& b : bonds) {
    const TAtom1 &p = atoms[b.FromAtom], &q = atoms[b.ToAtom];
    // With Z at 0 for each atom, the distance in X and Y is the whole bond length.
    EXPECT_NEAR(std::hypot(p.X - q.X, p.Y - q.Y), 2.28f, 1e-3f);
  }
}

}  // namespace
}  // namespace gd
