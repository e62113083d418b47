/*
 * Byte-wise text helpers that rest on the letter case of cp1251. The constructor of CharTables
 * asks cp1251 about each of the 256 byte values, and the exported references and CaseTable point
 * into that one object, so a later lookup is a single index. The string functions take a view and
 * return a new string, leaving their input as it was.
 */
#include "molecules/text_helpers.h"

#include <utility>

#include "platform/cp1251.h"

namespace gd {
namespace {

struct CharTables {
  std::array<unsigned char, 256> upper{}, lower{};
  std::array<std::uint16_t, 256> classes{};
  CharTables() {
    for (int c = 0; c < 256; ++c) {
      const auto b = static_cast<unsigned char>(c);
      upper[c] = cp1251::ToUpper(b);
      lower[c] = cp1251::ToLower(b);
      classes[c] = ClassOf(b);
    }
  }
  static std::uint16_t ClassOf(unsigned char c) {
    std::uint16_t bits = 0;
    const bool digit = c >= '0' && c <= '9';
    if (cp1251::IsUpper(c)) bits |= kClassUpper;
    if (cp1251::IsLower(c)) bits |= kClassLower;
    if (c >= 'A' && c <= 'Z') bits |= kClassAsciiUpper;
    if (c >= 'a' && c <= 'z') bits |= kClassAsciiLower;
    if (cp1251::IsPunctuation(c)) bits |= kClassPunctuation;
    if (digit) bits |= kClassDigit;
    if (digit || c == '+' || c == '-') bits |= kClassSignedInteger;
    // Codes 43 to 46 are plus, comma, minus and point, so a comma passes as a decimal mark too.
    if (digit || (c >= 43 && c <= 46)) bits |= kClassDecimal | kClassExponent;
    if (c == 'E' || c == 'e') bits |= kClassExponent;
    if ((c >= 1 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 95) ||
        (c >= 123 && c <= 126))
      bits |= kClassAsciiMark;
    if (c <= 31) bits |= kClassControl;
    return bits;
  }
};

// The local static is filled during the first call, so the references below bind to finished
// tables.
const CharTables& Tables() {
  static const CharTables tables;
  return tables;
}

bool IsBlank(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

}  // namespace

const std::array<unsigned char, 256>& UpperChars = Tables().upper;
const std::array<unsigned char, 256>& LowerChars = Tables().lower;
const std::array<std::uint16_t, 256>& CharClasses = Tables().classes;
const unsigned char* const CaseTable = Tables().upper.data();
const TStringManager StrManager;

std::string StripLeading(std::string_view s, char c) {
  std::size_t n = 0;
  while (n < s.size() && s[n] == c) ++n;
  return std::string(s.substr(n));
}

std::string NthWord(std::string_view s, std::uint8_t n) {
  std::string t(s);
  // Each round drops one word: for "C  12 N" and n = 2, erasing through the first space leaves "
  // 12 N", stripping gives "12 N", and the cut below returns "12". Once no space is left a round
  // changes nothing, so a large n ends at the last word.
  for (int i = 1; i < n; ++i) {
    const std::size_t space = t.find(' ');
    if (space != std::string::npos) t.erase(0, space + 1);
    t = StripLeading(t, ' ');
  }
  const std::size_t space = t.find(' ');
  return space == std::string::npos ? t : t.substr(0, space);
}

std::string SubstChar(std::string_view s, char from, char to) {
  std::string out(s);
  for (char& c : out)
    if (c == from) c = to;
  return out;
}

std::string UpperCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(cp1251::ToUpper(static_cast<unsigned char>(c)));
  return out;
}

void ExchangeDoubles(double& a, double& b) {
  std::swap(a, b);
}

std::string TStringManager::CompactText(std::string_view s, bool to_upper) const {
  std::size_t end = s.size();
  while (end > 0 && IsBlank(s[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && IsBlank(s[begin])) ++begin;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    if (!IsBlank(s[i])) {
      out.push_back(s[i]);
    } else if (!IsBlank(s[i - 1])) {
      // Trimming left a non-blank at begin, so i is past begin here and s[i - 1] exists. Only the
      // first blank of a run adds a space.
      out.push_back(' ');
    }
  }
  if (to_upper)
    for (char& c : out) c = static_cast<char>(UpperChars[static_cast<unsigned char>(c)]);
  return out;
}

}  // namespace gd
