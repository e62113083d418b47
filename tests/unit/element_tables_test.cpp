/*
 * Checks the two lookups by chemical symbol, mass and colour, against literal values and against
 * the tables' own rows. The mass lookup matches the lower-case symbol alone, while the colour
 * lookup accepts either case and returns a row spelled in capitals. Both give an empty result for
 * an unknown key, which the tests check before reading through it.
 */
#include "molecules/element_tables.h"

#include <gtest/gtest.h>

namespace gd {
namespace {

TEST(ElementTables, BuiltInElementsFindBothRows) {
  struct Row {
    const char* low;
    float mass;
    float r, g, b;
  };
  const Row rows[] = {
      {"c", 12.01115f, 0, 0, 255},  {"h", 1.0079f, 0, 255, 0},     {"n", 14.0067f, 255, 0, 0},
      {"o", 15.9994f, 255, 255, 0}, {"p", 30.97376f, 0, 64, 255},  {"cl", 35.453f, 255, 128, 0},
      {"br", 79.909f, 128, 255, 1}, {"na", 22.9898f, 1, 128, 128},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(FindElementMass(row.low), row.mass) << row.low;
    const auto colour = FindElementColour(row.low);
    ASSERT_TRUE(colour) << row.low;
    EXPECT_EQ(colour->red, row.r);
    EXPECT_EQ(colour->green, row.g);
    EXPECT_EQ(colour->blue, row.b);
  }
}

TEST(ElementTables, ColourLookupIgnoresCaseMassLookupWantsLowerCase) {
  for (const char* key : {"cl", "CL", "Cl"}) {
    const auto colour = FindElementColour(key);
    ASSERT_TRUE(colour) << key;
    EXPECT_STREQ(colour->symbol, "CL");
  }
  EXPECT_FALSE(FindElementMass("Cl"));  // callers pass the lowered symbol
}

TEST(ElementTables, LighterElementsFindTheirColourRows) {
  const char* symbols[] = {"he", "li", "be", "ne", "mg", "al", "si", "ar"};
  const int rows[] = {8, 9, 10, 13, 14, 15, 16, 18};
  for (int i = 0; i < 8; ++i) {
    const auto colour = FindElementColour(symbols[i]);
    ASSERT_TRUE(colour) << symbols[i];
    EXPECT_STREQ(colour->symbol, ElementColours[rows[i]].symbol);
  }
  EXPECT_EQ(FindElementColour("ne")->red, FindElementColour("be")->red);
}

TEST(ElementTables, NonElementsFindNothing) {
  // "x" must find nothing although the mass table has a row "xe": a lookup must not settle for a
  // matching first letter.
  for (const char* key : {"x", "r#", "", "lp"}) {
    EXPECT_FALSE(FindElementMass(key)) << key;
    EXPECT_FALSE(FindElementColour(key)) << key;
  }
}

TEST(ElementTables, MassRowsFollowAtomicNumbers) {
  // The index is the atomic number less one: hydrogen, 1, is at 0 and potassium, 19, at 18. A row
  // inserted or dropped before potassium shifts it and fails here.
  EXPECT_STREQ(ElementMasses.front().symbol, "h");
  EXPECT_STREQ(ElementMasses[18].symbol, "k");
  EXPECT_FLOAT_EQ(ElementMasses[18].mass, 39.102f);
  EXPECT_STREQ(ElementMasses.back().symbol, "xe");
}

}  // namespace
}  // namespace gd
