/*
 * Maps Windows-1251 bytes to their other letter case, sorts them into character types and encodes
 * UTF-8 into the code page. Two 256-byte case tables, built once, serve the case functions and
 * also the type tests: a byte is a capital if lower-casing changes it. FromUtf8 decodes one code
 * point at a time and hands it to Encode, which finds its byte by range or by search.
 */
#include "platform/cp1251.h"

#include <array>
#include <cstdint>

namespace gd::cp1251 {
namespace {

// Capital and small letters outside the two main Cyrillic blocks (192..223, 224..255).
struct CasePair {
  unsigned char upper, lower;
};
constexpr CasePair kExtraPairs[] = {
    {0x80, 0x90}, {0x81, 0x83}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8D, 0x9D},
    {0x8E, 0x9E}, {0x8F, 0x9F}, {0xA1, 0xA2}, {0xA3, 0xBC}, {0xA5, 0xB4},
    {0xA8, 0xB8}, {0xAA, 0xBA}, {0xAF, 0xBF}, {0xB2, 0xB3}, {0xBD, 0xBE},
};

// Unicode code points of 128..191; the rest of the page is ASCII or the Cyrillic blocks.
constexpr std::array<std::uint16_t, 64> kHighCodePoints = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409,
    0x2039, 0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0,
    0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB,
    0x00AC, 0x00AD, 0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6,
    0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

struct Tables {
  std::array<unsigned char, 256> upper{}, lower{};
  Tables() {
    // Every byte first maps to itself, so digits, marks and letters without a partner pass through
    // both tables unchanged. The loops below then overwrite only the letters that have one.
    for (int c = 0; c < 256; ++c) upper[c] = lower[c] = static_cast<unsigned char>(c);
    for (int c = 'a'; c <= 'z'; ++c) upper[c] = static_cast<unsigned char>(c - 32);
    for (int c = 'A'; c <= 'Z'; ++c) lower[c] = static_cast<unsigned char>(c + 32);
    for (int c = 0xE0; c <= 0xFF; ++c) upper[c] = static_cast<unsigned char>(c - 32);
    for (int c = 0xC0; c <= 0xDF; ++c) lower[c] = static_cast<unsigned char>(c + 32);
    for (const CasePair& p : kExtraPairs) {
      upper[p.lower] = p.upper;
      lower[p.upper] = p.lower;
    }
  }
};

// Built on first use, because the globals of molecules/text_helpers.cpp call ToUpper and ToLower
// while they are being initialised.
const Tables& GetTables() {
  static const Tables tables;
  return tables;
}

int Encode(std::uint32_t code_point) {
  if (code_point < 0x80) return static_cast<int>(code_point);
  // The 64 letters from 0x0410 to 0x044F lie in the same order in both sets: 0x0416 becomes 0xC6.
  if (code_point >= 0x0410 && code_point <= 0x044F)
    return static_cast<int>(code_point - 0x0410 + 0xC0);
  // The position gives the byte: 0x20AC is at index 8, hence 0x88. The zero entry for the
  // unassigned 0x98 is never matched, as code point 0 has already returned above.
  for (std::size_t i = 0; i < kHighCodePoints.size(); ++i)
    if (kHighCodePoints[i] == code_point) return static_cast<int>(0x80 + i);
  return '?';
}

}  // namespace

unsigned char ToUpper(unsigned char c) {
  return GetTables().upper[c];
}
unsigned char ToLower(unsigned char c) {
  return GetTables().lower[c];
}
bool IsUpper(unsigned char c) {
  return GetTables().lower[c] != c;
}
bool IsLower(unsigned char c) {
  // The micro sign 0xB5 counts as small though it has no capital here, so ToUpper leaves it as it
  // is.
  return GetTables().upper[c] != c || c == 0xB5;
}

bool IsPunctuation(unsigned char c) {
  if (c < 0x80) return c > 32 && c < 127 && !(c >= '0' && c <= '9') && !IsUpper(c) && !IsLower(c);
  if (c >= 0xC0 || IsUpper(c) || IsLower(c)) return false;
  return c != 0x98 && c != 0xA0;  // unassigned, no-break space
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    // The mask keeps the payload bits of the lead byte, 5, 4 or 3 of them. For D0 96 that is 0x10;
    // shifted by 6 and joined with 0x16 it gives 0x0416.
    std::uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < utf8.size(); ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(static_cast<char>(Encode(cp)));
    i += static_cast<std::size_t>(extra) + 1;
  }
  return out;
}

}  // namespace gd::cp1251
