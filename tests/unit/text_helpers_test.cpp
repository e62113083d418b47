/*
 * Pins the text helpers and character tables to exact results. The helpers work on CP1251 text,
 * one byte a letter, while the literals here are UTF-8, so non-ASCII input and expectations pass
 * through cp1251::FromUtf8 first.
 */
#include "molecules/text_helpers.h"

#include <gtest/gtest.h>

#include "platform/cp1251.h"

namespace gd {
namespace {

TEST(StripLeading, RemovesOnlyTheLeadingRun) {
  EXPECT_EQ(StripLeading("", ' '), "");
  EXPECT_EQ(StripLeading("   ", ' '), "");
  EXPECT_EQ(StripLeading("  a b  ", ' '), "a b  ");
  EXPECT_EQ(StripLeading("xxy", 'x'), "y");
}

struct NthWordCase {
  const char* text;
  int n;
  const char* word;
};

// Words count from 1, and 0 means the first as well. A run of spaces is one separator, but a
// leading or trailing run leaves an empty word at that end: " word" has "" as word 1 and "word" as
// word 2. A number past the end gives the last word.
TEST(NthWord, FollowsTheWordRules) {
  const NthWordCase cases[] = {
      {"one two", 0, "one"},          {"one two", 1, "one"}, {"one  two", 2, "two"},
      {"one  two", 3, "two"},         {"one  two ", 3, ""},  {" word", 1, ""},
      {" word", 2, "word"},           {"alone", 5, "alone"}, {"", 1, ""},
      {"a\tb c", 1, "a\tb"},  // tabs are not separators
      {"1.5 -10.1394 0.0 C", 4, "C"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NthWord(c.text, static_cast<std::uint8_t>(c.n)), c.word)
        << "'" << c.text << "' word " << c.n;
}

TEST(SubstChar, ReplacesEveryOccurrenceKeepingLength) {
  EXPECT_EQ(SubstChar("1.5.2", '.', ','), "1,5,2");
  EXPECT_EQ(SubstChar("abc", 'b', 'b'), "abc");
}

// Ü has no place in CP1251, so it is already "?" before UpperCopy sees it.
TEST(UpperCopy, UpperCasesLatinAndCyrillic) {
  EXPECT_EQ(UpperCopy("Cl br"), "CL BR");
  EXPECT_EQ(UpperCopy(cp1251::FromUtf8("ёжик Ünd")), cp1251::FromUtf8("ЁЖИК ?ND"));
}

TEST(ExchangeDoubles, Swaps) {
  double a = 1.5, b = -2.25;
  ExchangeDoubles(a, b);
  EXPECT_EQ(a, -2.25);
  EXPECT_EQ(b, 1.5);
}

// Tabs and line ends count as blanks here, unlike in NthWord; the flag asks for upper case.
TEST(CompactText, TrimsAndFoldsBlanks) {
  EXPECT_EQ(StrManager.CompactText(" \t\r\n ", false), "");
  EXPECT_EQ(StrManager.CompactText(" Br\t", false), "Br");
  EXPECT_EQ(StrManager.CompactText("a \t b", false), "a b");
  EXPECT_EQ(StrManager.CompactText("ab", true), "AB");
  const std::string cyrillic = cp1251::FromUtf8("жук");
  EXPECT_EQ(StrManager.CompactText(cyrillic, false), cyrillic);
  EXPECT_EQ(StrManager.CompactText(cyrillic, true), cp1251::FromUtf8("ЖУК"));
}

TEST(CharTables, HoldTheCodePageAndTheFixedRanges) {
  EXPECT_EQ(UpperChars[static_cast<unsigned char>('a')], 'A');
  EXPECT_EQ(UpperChars[0xB8], 0xA8);  // ё -> Ё
  EXPECT_EQ(LowerChars[0xC0], 0xE0);
  // Compares addresses: CaseTable must point at the UpperChars data itself, not at a copy.
  EXPECT_EQ(CaseTable, UpperChars.data());
  EXPECT_EQ(CharClasses['A'], kClassUpper | kClassAsciiUpper);
  EXPECT_EQ(CharClasses['e'], kClassLower | kClassAsciiLower | kClassExponent);
  EXPECT_EQ(CharClasses['7'], kClassDigit | kClassSignedInteger | kClassDecimal | kClassExponent);
  // Masked checks look at the named bits only, while the plain comparisons above fix the whole set
  // of classes.
  EXPECT_EQ(CharClasses[','] & (kClassDecimal | kClassSignedInteger), kClassDecimal);
  EXPECT_EQ(CharClasses[0], kClassControl);
  EXPECT_EQ(CharClasses['`'] & kClassAsciiMark, 0);
  EXPECT_NE(CharClasses[' '] & kClassAsciiMark, 0);
  EXPECT_NE(CharClasses[0xC0] & kClassUpper, 0);
}

TEST(Cp1251, ConvertsUtf8Literals) {
  EXPECT_EQ(cp1251::FromUtf8("Ab"), "Ab");
  EXPECT_EQ(cp1251::FromUtf8("АЯяЁё"), "\xC0\xDF\xFF\xA8\xB8");
  EXPECT_EQ(cp1251::FromUtf8("€"), "\x88");
  // One "?" stands for the whole character, not for each of its three UTF-8 bytes.
  EXPECT_EQ(cp1251::FromUtf8("中"), "?");
}

}  // namespace
}  // namespace gd
