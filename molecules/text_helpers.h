// Small string helpers the molecule reader takes its text apart with. Strings are
// Windows-1251 bytes; positions and lengths count bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gd {

// S without its leading run of C.
std::string StripLeading(std::string_view s, char c);
// The N-th word of S, words separated by runs of spaces. N of 0 and 1 both give the first
// word; past the last word it gives the last one (or "" when S ends in a space). A leading
// space ends an empty first word, so callers strip leading spaces first.
std::string NthWord(std::string_view s, std::uint8_t n);
std::string SubstChar(std::string_view s, char from, char to);
// S upper-cased by the code page's letter case, Cyrillic included.
std::string UpperCopy(std::string_view s);
void ExchangeDoubles(double& a, double& b);

// Class bits of CharClasses.
enum CharClassBits : std::uint16_t {
  kClassUpper = 1,
  kClassLower = 2,
  kClassAsciiUpper = 4,
  kClassAsciiLower = 8,
  kClassPunctuation = 16,
  kClassDigit = 32,
  kClassSignedInteger = 64,
  kClassDecimal = 128,
  kClassExponent = 256,
  kClassAsciiMark = 512,
  kClassControl = 1024,
};

extern const std::array<unsigned char, 256>& UpperChars;
extern const std::array<unsigned char, 256>& LowerChars;
extern const std::array<std::uint16_t, 256>& CharClasses;
extern const unsigned char* const CaseTable;

class TStringManager {
 public:
  // Trims blanks (codes 0..32) at both ends and turns every inner run of blanks into one
  // space; upper-cases through UpperChars when asked.
  std::string CompactText(std::string_view s, bool to_upper) const;
};

extern const TStringManager StrManager;

}  // namespace gd
