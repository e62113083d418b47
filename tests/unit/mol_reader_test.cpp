/*
 * Feeds short molecule texts to ReadMolecule and checks the centred coordinates, the zero-based
 * bond ends and the line named in each error. The tests go through Read, which empties and refills
 * two vectors they share, so results must be checked before the next call. One test changes the
 * locale of the whole process for a single read.
 */
#include "molecules/mol_reader.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "molecules/catalogue.h"

namespace gd {
namespace {

std::vector<TAtom1> atoms;
std::vector<TBond> bonds;

void Read(const std::string& text) {
  atoms.clear();
  bonds.clear();
  ReadMolecule(SplitLines(text), atoms, bonds);
}

const char* const kEthanolLike =
    "  ethanol test\n"
    "\n"
    "\n"
    "  3  2  0  0  0  0  0  0  0  0999 V2000\n"
    "   -10.1394    1.0000    0.0000 C   0  0\n"
    "    -9.1394    2,0000    1.0000 Cl  0  0\n"
    "    -8.1394    3.0000    2.0000 Na  0  0\n"
    "  1  2  1  0  0  0\n"
    "  2  3  2  0\n";

TEST(ReadMolecule, ReadsCentresAndIndexesFromZero) {
  Read(kEthanolLike);
  ASSERT_EQ(atoms.size(), 3u);
  ASSERT_EQ(bonds.size(), 2u);
  // The middle of each axis is taken off: X runs from -10.1394 to -8.1394, so -9.1394 is
  // subtracted and the first atom lands at -1.
  EXPECT_FLOAT_EQ(atoms[0].X, -1.0f);
  EXPECT_FLOAT_EQ(atoms[1].Y, 0.0f);  // comma decimal mark read like a point
  EXPECT_FLOAT_EQ(atoms[2].Z, 1.0f);
  EXPECT_EQ(atoms[1].Symbol, "Cl");
  EXPECT_EQ(atoms[1].LowSymbol, "cl");
  EXPECT_EQ(atoms[2].LowSymbol, "na");
  EXPECT_EQ(bonds[0].FromAtom, 0);
  EXPECT_EQ(bonds[0].ToAtom, 1);
  EXPECT_EQ(bonds[1].FromAtom, 1);
  EXPECT_EQ(ReadMoleculeTitle(SplitLines(kEthanolLike)), "ethanol test");
}

TEST(ReadMolecule, CountsLineWithoutTagAndNoEndLine) {
  // Carriage returns, loose columns and a last bond line with neither an order nor a line end are
  // all accepted. X is 0 and 2, so the second atom lands at 1.
  Read("t\r\nx\r\n\r\n 2 1  0  0  0\r\n0 0 0 C\r\n2 0 0 O\r\n1 2");
  EXPECT_EQ(atoms.size(), 2u);
  EXPECT_EQ(bonds.size(), 1u);
  EXPECT_FLOAT_EQ(atoms[1].X, 1.0f);
}

TEST(ReadMolecule, BoxStartsAtTenThousand) {
  Read("t\n\n\n 2 0\n20000 0 0 C\n30000 0 0 C\n");
  // The minimum never drops below its start, so the centre lies off the middle.
  EXPECT_FLOAT_EQ(atoms[0].X, 20000.0f - 20000.0f);
  // With the minimum held at 10000 the centre is (10000 + 30000) / 2 = 20000, not 25000.
  EXPECT_FLOAT_EQ(atoms[1].X, 30000.0f - 20000.0f);
}

TEST(ReadMolecule, ReadsAlikeUnderACommaLocale) {
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "German_Germany.1252", "de-DE"};
  const char* chosen = nullptr;
  for (const char* name : names)
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  if (chosen == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  ASSERT_EQ(*std::localeconv()->decimal_point, ',');
  Read(kEthanolLike);
  // Put back before the results are checked, because later tests in this process would inherit the
  // locale.
  std::setlocale(LC_ALL, "C");
  EXPECT_FLOAT_EQ(atoms[0].X, -1.0f);
  EXPECT_FLOAT_EQ(atoms[1].Y, 0.0f);
}

struct BadText {
  const char* text;
  const char* line;  // the message must name it
};

TEST(ReadMolecule, BadTextsRaiseAnErrorNamingTheLine) {
  const BadText cases[] = {
      {"t\n\n\n 1 0\n0 zero 0 C\n", "line 5"},
      {"t\n\n\n 2 0\n0 0 0 C\n", "line 6"},          // promised atom line missing
      {"t\n\n\n 1 1\n0 0 0 C\n", "line 6"},          // promised bond line missing
      {"t\n\n\n 1 1\n0 0 0 C\n1 2 1\n", "line 6"},   // bond to a missing atom
      {"t\n\n\n 1 1\n0 0 0 C\n0 1 1\n", "line 6"},   // atom number 0
      {"t\n\n\n -3 0\n", "line 4"},                  // negative count
      {"t\n\n\n 999999999 0\n0 0 0 C\n", "line 6"},  // absurd count
      {"t\n\n\n x 0\n", "line 4"},
      {"t\n\n", "line 4"},                       // no counts line
      {"t\n\n\n 1 0\n1e999 0 0 C\n", "line 5"},  // out of range
      {"t\n\n\n 1 0\nnan 0 0 C\n", "line 5"},
  };
  for (const BadText& c : cases) {
    try {
      Read(c.text);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const MolReadError& e) {
      EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos)
          << e.what() << " for: " << c.text;
    }
  }
  EXPECT_THROW(ReadMoleculeTitle({}), MolReadError);
}

}  // namespace
}  // namespace gd
