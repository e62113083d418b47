// The benchmark's helpers whose faults would make its comparison wrong without a sign: the
// PDB text the peer draws must hold the saver's own atoms and bonds, and the screen share
// must count the picture and not the background.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <stdexcept>

#include "molecules/catalogue.h"
#include "molecules/structure.h"
#include "tests/bench/pdb_text.h"
#include "tests/bench/screen_share.h"

namespace gd {
namespace {

using BondSet = std::set<std::pair<int, int>>;
// Puts the lower atom index first, so a bond written as {2, 0} equals one written as {0, 2}. Being
// a set, it also hides a bond listed twice, which is why the round trip counts the partners
// separately.
BondSet Bonds(const std::vector<TBond>& bonds) {
  BondSet set;
  for (const TBond& b : bonds)
    set.emplace(std::min(b.FromAtom, b.ToAtom), std::max(b.FromAtom, b.ToAtom));
  return set;
}

// Bonded serials the CONECT records list, one for each bond written.
std::size_t ConectPartners(const std::string& pdb) {
  std::istringstream in(pdb);
  std::size_t partners = 0;
  // The record name takes 6 columns and the atom's own serial 5, then each partner takes 5 more.
  // "CONECT    1    2    3" has 21 characters, so (21 - 11) / 5 gives 2 partners.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("CONECT", 0) == 0) partners += (line.size() - 11) / 5;
  return partners;
}

// Takes each built-in text two ways, straight through ReadMolecule and through the PDB text and
// ReadPdb, and compares the two results.
TEST(MoleculeAsPdb, EveryBuiltInMoleculeReadsBackAsTheSame) {
  for (const char* name : MoleculeNames) {
    SCOPED_TRACE(name);
    const std::vector<std::string> lines = LoadMoleculeText(name);
    std::vector<TAtom1> atoms;
    std::vector<TBond> bonds;
    ReadMolecule(lines, atoms, bonds);
    const std::string pdb = bench::BuiltInMoleculeAsPdb(name);
    const Structure back = ReadPdb(pdb);

    EXPECT_EQ(back.title, ReadMoleculeTitle(lines));
    // The count must match before the loop, which indexes both lists with the same i.
    ASSERT_EQ(back.atoms.size(), atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      EXPECT_EQ(back.atoms[i].Symbol, ElementSymbol(atoms[i].Symbol)) << "atom " << i;
      // PDB text keeps three decimals, so rounding can move a coordinate by up to 0.0005; the rest
      // of the tolerance covers float error.
      EXPECT_NEAR(back.atoms[i].X, atoms[i].X, 6e-4) << "atom " << i;
      EXPECT_NEAR(back.atoms[i].Y, atoms[i].Y, 6e-4) << "atom " << i;
      EXPECT_NEAR(back.atoms[i].Z, atoms[i].Z, 6e-4) << "atom " << i;
    }
    EXPECT_EQ(Bonds(back.bonds), Bonds(bonds));
    EXPECT_EQ(ConectPartners(pdb), bonds.size()) << "each bond once: readers may take twice for double";
  }
}

TEST(MoleculeAsPdb, RecordsInTheirColumns) {
  const std::vector<TAtom1> atoms = {
      {-1.5f, 2.25f, 0, "C", "c"}, {10.125f, -0.5f, 3, "Cl", "cl"}, {0, 0, -100, "C", "c"}};
  const std::string pdb = bench::MoleculeAsPdb("two carbons", atoms, {{0, 1}, {2, 0}});
  // Atom names are numbered per element, so the third atom is C2. A coordinate has 8 columns, and
  // -100.000 fills them and touches its neighbour. The bond {2, 0} appears once, under the atom
  // with the lower serial.
  EXPECT_EQ(pdb,
            "HEADER    two carbons\n"
            "COMPND    two carbons\n"
            "HETATM    1  C1  UNL A   1      -1.500   2.250   0.000  1.00  0.00           C  \n"
            "HETATM    2 CL1  UNL A   1      10.125  -0.500   3.000  1.00  0.00          CL  \n"
            "HETATM    3  C2  UNL A   1       0.000   0.000-100.000  1.00  0.00           C  \n"
            "CONECT    1    2    3\n"
            "END\n");
}

// A CONECT record holds four partners, so the fifth bond of atom 1 starts a second record with the
// same serial. That bond is given as {5, 0} and is still listed under atom 1.
TEST(MoleculeAsPdb, ManyBondsOfOneAtomTakeMoreRecords) {
  const std::vector<TAtom1> atoms(6, TAtom1{0, 0, 0, "C", "c"});
  const std::string pdb =
      bench::MoleculeAsPdb("star", atoms, {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {5, 0}});
  EXPECT_NE(pdb.find("CONECT    1    2    3    4    5\nCONECT    1    6\n"), std::string::npos)
      << pdb;
}

TEST(MoleculeAsPdb, WhatPdbCannotHoldIsRefused) {
  const TAtom1 carbon{0, 0, 0, "C", "c"};
  struct Case {
    const char* what;
    std::vector<TAtom1> atoms;
    std::vector<TBond> bonds;
    const char* message;
  };
  // Indices count from 0 but messages from 1, so bond {0, 2} is reported as atoms 1 and 3. Both
  // 10000.000 and -1000.000 need 9 characters where 8 fit, and 100,000 atoms need a sixth digit
  // where serials have five.
  const Case cases[] = {
      {"bond past the atoms", {carbon, carbon}, {{0, 2}}, "bond 1 joins atoms 1 and 3 of 2"},
      {"negative bond", {carbon}, {{-1, 0}}, "bond 1 joins atoms 0 and 1 of 1"},
      {"coordinate too wide", {{0, 10000, 0, "C", "c"}}, {}, "does not fit"},
      {"coordinate too negative", {{-1000, 0, 0, "C", "c"}}, {}, "does not fit"},
      {"no element", {{0, 0, 0, "", ""}}, {}, "no element symbol"},
      {"long symbol", {{0, 0, 0, "Xyz", "xyz"}}, {}, "'Xyz' is no element symbol"},
      {"too many atoms", std::vector<TAtom1>(100'000, carbon), {}, "do not fit PDB's serials"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      bench::MoleculeAsPdb("t", c.atoms, c.bonds);
      // Reached only when the call above did not throw.
      ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  // An unknown name fails while its text is loaded, so the error type differs from that of the
  // refusals above.
  EXPECT_THROW(bench::BuiltInMoleculeAsPdb("no_such_molecule"), std::runtime_error);
}

// The most frequent colour is taken as the background, and the share is the rest divided by all
// pixels: two white of five in a mixed row leaves 3, but three white leaves 2 / 5 = 0.4. An empty
// picture gives 0 and no division by zero. Only the low 24 bits are compared, so 0xFF000000 and
// 0x12000000 both count as black.
TEST(CoveredShare, CountsWhatIsNotTheMostFrequentColour) {
  struct Case {
    const char* what;
    std::vector<std::uint32_t> pixels;
    double share;
    std::uint32_t background;
  };
  const Case cases[] = {
      {"nothing", {}, 0, 0},
      {"all black", {0, 0, 0, 0}, 0, 0},
      {"a quarter drawn", {0, 0xFF0000, 0, 0}, 0.25, 0},
      {"shades each count", {0x010101, 0x020202, 0, 0, 0, 0, 0, 0}, 0.25, 0},
      {"white background", {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0x00FF00}, 0.4, 0xFFFFFF},
      {"top byte ignored", {0xFF000000, 0x00000000, 0x12000000, 0x00123456}, 0.25, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bench::ScreenShare s = bench::CoveredShare(c.pixels);
    EXPECT_DOUBLE_EQ(s.share, c.share);
    EXPECT_EQ(s.background, c.background);
  }
}

}  // namespace
}  // namespace gd
