/*
 * Feeds molecule texts to the readers and checks what comes back: the detected format, atoms,
 * bonds, coordinates, record offsets and the wording of errors. Good input comes from fixture
 * files under GD_TEST_FIXTURES. Bad input is mostly made in memory by damaging one of those
 * fixtures, so the line numbers in the expected messages depend on the fixture's layout. Small
 * helpers turn a Structure into a string or a set that can be compared in one expectation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "molecules/bond_inference.h"
#include "molecules/molecule_file.h"
#include "molecules/structure.h"
#include "gzip_text.h"
#include "temp_dir.h"

namespace gd {
namespace {

namespace fs = std::filesystem;
using test::Gzip;

// A file that cannot be opened yields an empty string, so the expectation names it here. The test
// still goes on with the empty text, and later failures in the same test may only be consequences
// of that.
std::string Fixture(const std::string& name) {
  std::ifstream in(fs::path(GD_TEST_FIXTURES) / "molecules" / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_FALSE(s.str().empty()) << name;
  return s.str();
}

// A space follows each symbol, the last one too, so expected strings must end in a space: "C O H H
// ".
std::string Elements(const Structure& s) {
  std::string out;
  for (const TAtom1& a : s.atoms) out += a.Symbol + " ";
  return out;
}

float Distance(const TAtom1& a, const TAtom1& b) {
  return std::hypot(a.X - b.X, a.Y - b.Y, a.Z - b.Z);
}

using BondSet = std::set<std::pair<int, int>>;
// Each bond is stored with its lower index first, so 2-1 and 1-2 both become {1, 2} and the
// direction given by a reader does not matter. A repeated bond vanishes in the set; compare
// bonds.size() where duplicates must show.
BondSet Bonds(const Structure& s) {
  BondSet set;
  for (const TBond& b : s.bonds)
    set.emplace(std::min(b.FromAtom, b.ToAtom), std::max(b.FromAtom, b.ToAtom));
  return set;
}

TEST(ReadStructures, EachFormatFromAFixture) {
  struct Case {
    const char* file;
    StructureFormat format;
    std::size_t records;
    const char* title;
    const char* elements;  // of the first record
    std::size_t bonds;
  };
  // The bond counts cover bonds read from the file as well as bonds worked out from distances, as
  // for the XYZ file, whose format has none. A crystal's atoms are counted once: rock salt gives
  // two atoms and one bond, with no copies from neighbouring cells.
  const Case cases[] = {
      {"two_records.sdf", StructureFormat::kMol, 2, "ethanol", "C C O H H H H H H ", 8},
      {"formaldehyde_v3000.mol", StructureFormat::kMol, 1, "formaldehyde V3000", "C O H H ", 3},
      // First model, alternate location A, the irons named only by their atom names,
      // bonds from the CONECT records after the models for the iron-sulphur cluster (by
      // distance its two irons would bond too) and the water, from distances for the rest.
      {"glycine_models.pdb", StructureFormat::kPdb, 1,
       "A GLYCINE WITH ONE WATER, TWO MODELS AND AN ALTERNATE LOCATION", "N C C O Fe Fe S S O H H ",
       9},
      {"water_methane.cif", StructureFormat::kCif, 1, "Water and methane, two models", "O H H C H ",
       3},
      {"ethanol_frames.xyz", StructureFormat::kXyz, 1, "ethanol, frame 1", "C C O H H H H H H ", 8},
      {"rock_salt.cif", StructureFormat::kCif, 1, "", "Na Cl ", 1},
      {"carbon_monoxide_monoclinic.cif", StructureFormat::kCif, 1, "", "C O ", 1},
  };
  for (const Case& c : cases) {
    const std::string text = Fixture(c.file);
    EXPECT_EQ(DetectFormat(text), c.format) << c.file;
    std::vector<Structure> all;
    // These are ASSERTs because the checks below index all[0]; a failure ends the whole test, so
    // the remaining files are not tried.
    ASSERT_NO_THROW(all = ReadStructures(text)) << c.file;
    ASSERT_EQ(all.size(), c.records) << c.file;
    EXPECT_EQ(all[0].title, c.title) << c.file;
    EXPECT_EQ(Elements(all[0]), c.elements) << c.file;
    EXPECT_EQ(all[0].bonds.size(), c.bonds) << c.file;
    // Bond ends are zero-based indices into the atoms of the same record, so both must lie in
    // 0..size-1.
    for (const TBond& b : all[0].bonds) {
      EXPECT_GE(std::min(b.FromAtom, b.ToAtom), 0) << c.file;
      EXPECT_LT(std::max(b.FromAtom, b.ToAtom), static_cast<int>(all[0].atoms.size())) << c.file;
    }
  }
}

TEST(ReadStructures, RecordsCoordinatesAndOffsets) {
  const std::string sdf = Fixture("two_records.sdf");
  const std::vector<Structure> all = ReadStructures(sdf);
  EXPECT_EQ(all[1].title, "formaldehyde");
  EXPECT_EQ(Elements(all[1]), "C O H H ");
  EXPECT_EQ(Bonds(all[1]), (BondSet{{0, 1}, {0, 2}, {0, 3}}));
  EXPECT_FLOAT_EQ(all[0].atoms[0].X, 1.1879f);
  EXPECT_FLOAT_EQ(all[0].atoms[8].Y, 0.3870f);
  // A record read again from its offset is the same record.
  std::vector<Structure> again;
  // The offset and first line that the first pass stored for the second record are handed back in.
  // Reading from there must give exactly one record, as nothing follows it in the fixture.
  ReadMolRecords(
      sdf,
      [&](Structure&& s) {
        again.push_back(std::move(s));
        return true;
      },
      nullptr, true, all[1].offset, all[1].first_line);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].title, "formaldehyde");

  // V3000 with a continued line; the crystal's fractional coordinates in ångström.
  EXPECT_FLOAT_EQ(ReadStructures(Fixture("formaldehyde_v3000.mol"))[0].atoms[1].X, 1.2f);
  const Structure salt = ReadStructures(Fixture("rock_salt.cif"))[0];
  EXPECT_NEAR(salt.atoms[1].X, 2.8201f, 1e-4);
  EXPECT_NEAR(salt.atoms[1].Y, 0.0f, 1e-4);
  // A cell without right angles: the bond keeps its length.
  const Structure co = ReadStructures(Fixture("carbon_monoxide_monoclinic.cif"))[0];
  EXPECT_NEAR(Distance(co.atoms[0], co.atoms[1]), 1.128f, 1e-3);
  // PDB: model 1, location A.
  const Structure pdb = ReadStructures(Fixture("glycine_models.pdb"))[0];
  EXPECT_FLOAT_EQ(pdb.atoms[1].X, 0.0f);
  EXPECT_FLOAT_EQ(pdb.atoms[0].X, -1.195f);
}

TEST(InferBonds, EthanolGivesItsEightBonds) {
  Structure s = ReadXyz(Fixture("ethanol_frames.xyz"));
  // ReadXyz leaves the bonds empty, while ReadStructures returns eight for this same file.
  // Starting from none shows that the bonds compared below come from InferBonds alone.
  ASSERT_TRUE(s.bonds.empty());
  InferBonds(s.atoms, s.bonds);
  // C1-C2, C2-O, three H on C1, two on C2, one on O.
  EXPECT_EQ(Bonds(s), (BondSet{{0, 1}, {1, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 6}, {1, 7}, {2, 8}}));
}

TEST(InferBonds, LinearOnALatticeAndBoundedOnAPile) {
  // A simple cubic lattice of carbon 1.5 apart: every atom bonds to its 6 neighbours.
  std::vector<TAtom1> atoms;
  const int n = 20;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) atoms.push_back({1.5f * i, 1.5f * j, 1.5f * k, "C", "c"});
  std::vector<TBond> bonds;
  InferBonds(atoms, bonds);
  // Along each of the 3 axes run n * n rows of n atoms, and each row has n - 1 bonds: 3 * 400 * 19
  // = 22,800 for n = 20. The diagonal neighbours, about 2.12 apart, must not bond, or the count
  // would be higher.
  EXPECT_EQ(bonds.size(), static_cast<std::size_t>(3 * n * n * (n - 1)));
  // Every atom on one point: too close to bond, and too crowded to compare all pairs.
  std::vector<TAtom1> pile(50000, TAtom1{1, 1, 1, "C", "c"});
  // The lattice's bonds are dropped first, so that the empty check speaks of the pile only.
  // Comparing all pairs of 50,000 atoms would take about 1.25 billion distance checks.
  bonds.clear();
  InferBonds(pile, bonds);
  EXPECT_TRUE(bonds.empty());
}

TEST(MoleculeFile, GzipByContentCappedAndTruncated) {
  const std::string sdf = Fixture("two_records.sdf");
  const std::string gz = Gzip(sdf);
  EXPECT_TRUE(IsGzip(gz));
  EXPECT_EQ(Inflate(gz), sdf);
  EXPECT_EQ(Inflate(gz + Gzip("more")), sdf + "more");  // concatenated members

  const test::ScopedTempDir dir("gd-gzip-");
  const fs::path named_wrong = dir.path() / "ethanol.sdf";  // gzip, whatever the name says
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // next line reads them.
  std::ofstream(named_wrong, std::ios::binary) << gz;
  EXPECT_EQ(ReadMoleculeBytes(named_wrong), sdf);
}

TEST(ReadStructures, BadFilesNameTheirPlace) {
  const std::string sdf = Fixture("two_records.sdf");
  // 12 atoms promised: the bond lines are taken for atoms, and "M  END" for a bond.
  std::string wrong_count = sdf;
  wrong_count.replace(wrong_count.find("  9  8"), 6, " 12  8");
  std::string bad_number = sdf;
  bad_number.replace(bad_number.find("1.1879"), 6, "1.1x79");
  std::string bad_bond = sdf;
  bad_bond.replace(bad_bond.find("  1  2  1  0"), 6, "  1 42");
  std::string bond_to_zero = sdf;
  // Atom numbers in the file start at 1, while TBond counts from 0; an unchecked 0 would turn into
  // index -1.
  bond_to_zero.replace(bond_to_zero.find("  1  2  1  0"), 6, "  0  2");
  // 3 MiB of blanks pack into little gzip data but exceed the 1 MiB cap passed to Inflate below.
  const std::string bomb = Gzip(std::string(3 << 20, ' '));
  const std::string gz = Gzip(sdf);
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // part of the error
  };
  // The junk case gives its length, 10, because the literal holds zero bytes that would otherwise
  // end the string; the first of them is at offset 7, the byte named in the message. Its literal
  // is split after \x7f, since the E that follows would be read as another hex digit.
  const Case cases[] = {
      {"truncated", sdf.substr(0, sdf.find("   -1.1867")),
       "line 7: the text ends before all atoms"},
      {"wrong counts", wrong_count, "line 22: 'M' is not an integer"},
      {"bad number", bad_number, "line 5: '1.1x79' is not a coordinate"},
      {"bond to nothing", bad_bond, "line 14: bond to atom 42, outside 1..9"},
      {"bond to atom 0", bond_to_zero, "line 14: bond to atom 0, outside 1..9"},
      {"junk",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0",
                   10) +
           sdf,
       "byte 7: binary data"},
      {"text", "Dear colleague,\nplease find attached\n", "not a molecule file"},
      {"huge count", "99999999\n\nH 0 0 0\n", "line 1: 99999999 atoms, more than"},
      {"xyz without atoms", "0\nan empty frame first\nH 0 0 0\n", "line 1: no atoms"},
      {"pdb without atoms", "HEADER    NOTHING\nREMARK 1\nEND\n", "no ATOM or HETATM"},
      {"cif cut in a row", "data_x\nloop_\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n1.0\n",
       "line 5: a row of the loop has fewer values"},
      // Found by fuzzing: a tag shorter than "_atom_site." in the loop was cut past its end.
      {"cif short tag", "data_x\nloop_\n_atom_site.Cartn_x\n_a\n1.0 2.0\n", "no atoms"},
      {"v3000 cut", Fixture("formaldehyde_v3000.mol").substr(0, 200),
       "line 10: a continued V3000 line is not continued"},
  };
  // ADD_FAILURE is reached only when nothing was thrown, and it does not stop the loop, so the
  // other cases still run. Messages are matched as a part of the error text.
  for (const Case& c : cases) {
    try {
      ReadStructures(c.text);
      ADD_FAILURE() << c.what << ": read without error";
    } catch (const StructureError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
  // The corrupt case keeps the first 10 bytes, the length of gzip's fixed header, so the data is
  // still taken for gzip and fails in the compressed part.
  const struct {
    const char* what;
    std::string gz;
    const char* message;
  } gz_cases[] = {
      {"bomb", bomb, "inflates to more than 1 MiB"},
      {"truncated gzip", gz.substr(0, gz.size() / 2), "ends early"},
      {"corrupt gzip", gz.substr(0, 10) + std::string(40, '\x55'), "corrupt gzip data"},
  };
  for (const auto& c : gz_cases) {
    try {
      Inflate(c.gz, 1 << 20);
      ADD_FAILURE() << c.what << ": inflated without error";
    } catch (const StructureError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.what << ": " << e.what();
      // rfind with position 0 can match only at the very start, so this checks that the message
      // begins with "byte ".
      EXPECT_EQ(std::string(e.what()).rfind("byte ", 0), 0u) << c.what << ": " << e.what();
    }
  }
}

// The same damage makes the one-argument ReadStructures throw. With a callback and a Problems
// list, the bad record becomes one entry naming its line, and reading goes on with the next
// record.
TEST(ReadStructures, ABadRecordOfAnSdfIsLeftOutAlone) {
  std::string sdf = Fixture("two_records.sdf");
  sdf.replace(sdf.find("1.1879"), 6, "1.1x79");
  Problems problems;
  std::vector<std::string> titles;
  ReadStructures(
      sdf,
      [&](Structure&& s) {
        titles.push_back(s.title);
        return true;
      },
      &problems);
  EXPECT_EQ(titles, std::vector<std::string>{"formaldehyde"});
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("line 5"), std::string::npos) << problems[0];
}

TEST(ReadStructures, APdbAtomWithoutElementColumnTakesItFromItsName) {
  // The name's first two columns hold the symbol right-justified, and standard residues
  // (ATOM) hold only one-letter elements: a threonine's HG21 is a hydrogen.
  const struct {
    const char* record;
    const char* name;
    const char* element;
  } cases[] = {
      {"ATOM  ", "HG21", "H"},  {"ATOM  ", "HE21", "H"},  {"ATOM  ", " CA ", "C"},
      {"HETATM", "HG  ", "Hg"}, {"HETATM", "CA  ", "Ca"}, {"HETATM", " O1 ", "O"},
  };
  for (const auto& c : cases) {
    // The PDB format goes by column: 6 characters of record name and 6 of serial number put the
    // atom name in columns 13 to 16, so the table's names must stay exactly four wide, blanks
    // included. The line ends at column 66, before the element columns 77 and 78, which forces the
    // reader to use the name.
    const std::string line = std::string(c.record) + "    1 " + c.name +
                             " UNK A   1       1.000   2.000   3.000  1.00  0.00\n";
    const std::vector<Structure> all = ReadStructures(line);
    ASSERT_EQ(all.size(), 1u) << line;
    EXPECT_EQ(all[0].atoms[0].Symbol, c.element) << line;
  }
}

// Case and surrounding blanks do not matter, a number is taken as an atomic number (26 gives Fe),
// and D counts as hydrogen. Input that names no element, such as "R#" or "0", gives an empty
// symbol.
TEST(ElementSymbol, CaseNumbersAndIsotopes) {
  const std::pair<const char*, const char*> cases[] = {
      {"FE", "Fe"}, {"cl", "Cl"}, {" C ", "C"}, {"26", "Fe"}, {"1", "H"},
      {"D", "H"},   {"Xx", ""},   {"R#", ""},   {"0", ""},    {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ElementSymbol(in), out) << in;
}

}  // namespace
}  // namespace gd
