/*
 * Cuts a text into lines, columns and words and turns these into checked numbers, atoms and titles
 * for the readers. Pieces of text are handed out as views, so the text must outlive them. Parsing
 * comes in two layers: ParseReal and ParseInteger return nothing on bad input, which lets a reader
 * try another layout, while Coordinate, Integer and Count build on them and throw a StructureError
 * naming the line. Line numbers are counted from 0 inside and from 1 in messages.
 */
#include "molecules/structure_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/stop_flag.h"

namespace gd::structure_text {

namespace {
constexpr std::size_t kLinesBetweenStopPolls = 4096;
}  // namespace

std::optional<std::string_view> LineCursor::Next() {
  // A line end at the very end of the text starts no further line: "a\n" gives "a" and then
  // nothing.
  if (pos_ >= text_.size()) return std::nullopt;
  // Long files can be stopped here, as the readers' loops draw their lines from this method;
  // polling once per 4096 lines keeps the cost small.
  if (next_line_ % kLinesBetweenStopPolls == 0) ThrowIfStopRequested();
  line_start_ = pos_;
  line_ = next_line_++;
  std::size_t end = pos_;
  while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
  const std::string_view line = text_.substr(pos_, end - pos_);
  pos_ = end;
  if (pos_ < text_.size()) {
    // "\r\n" counts as one line end, while a lone "\r" or "\n" is one by itself. Without this
    // step, files with "\r\n" would show an empty line after each real one and all numbers would
    // be off.
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }
  return line;
}

void Fail(std::size_t line, const std::string& what) {
  throw StructureError("line " + std::to_string(line + 1) + ": " + what);
}

void FailAtByte(std::size_t byte, const std::string& what) {
  throw StructureError("byte " + std::to_string(byte) + ": " + what);
}

std::string_view Trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string_view Columns(std::string_view line, std::size_t first, std::size_t count) {
  // substr throws when the start lies beyond the end, so short lines give an empty field instead.
  if (first >= line.size()) return {};
  return line.substr(first, count);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Stops after `max` words, so a result equal to `max` does not mean that the line ended there.
// Entries past the returned count are left untouched.
std::size_t Words(std::string_view line, std::string_view* words, std::size_t max) {
  std::size_t n = 0, i = 0;
  while (n < max) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    words[n++] = line.substr(start, i - start);
  }
  return n;
}

std::optional<double> ParseReal(std::string_view text) {
  text = Trim(text);
  // from_chars does not accept a leading plus sign.
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  // The whole text must be used up, so "1.5x" and "0 0" are refused; the column readers rely on
  // this to fall back to words. from_chars also reads "inf" and "nan", which isfinite turns away.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<long long> ParseInteger(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow sets ec, and "12.0" stops at the point; both give nothing.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

namespace {
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 24;
  std::string shown(Trim(text).substr(0, kShown));
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) c = '?';
  return "'" + shown + "'";
}
}  // namespace

float Coordinate(std::string_view text, std::size_t line) {
  const std::optional<double> value = ParseReal(text);
  if (!value || std::fabs(*value) > 1e6) Fail(line, Quoted(text) + " is not a coordinate");
  return static_cast<float>(*value);
}

long long Integer(std::string_view text, std::size_t line) {
  const std::optional<long long> value = ParseInteger(text);
  if (!value) Fail(line, Quoted(text) + " is not an integer");
  return *value;
}

std::size_t Count(std::string_view text, std::size_t line, std::size_t limit, const char* what) {
  const long long value = Integer(text, line);
  if (value < 0) Fail(line, std::string("negative ") + what + " count");
  if (static_cast<unsigned long long>(value) > limit)
    Fail(line, std::to_string(value) + " " + what + "s, more than the " + std::to_string(limit) +
                   " this saver reads");
  return static_cast<std::size_t>(value);
}

std::size_t Reservable(std::size_t count, const LineCursor& cursor, std::size_t min_line) {
  // A promise of 1,000,000 atoms with 80 bytes left and 8 per line reserves 80 / 8 + 1 = 11. The
  // one extra allows for a last line without its end.
  return std::min(count, cursor.BytesLeft() / min_line + 1);
}

void CheckListedBonds(std::size_t bonds, std::size_t atoms, std::size_t line) {
  // Three atoms may list 3 * 12 / 2 + 16 = 34 bonds.
  const std::size_t limit = MaxListedBonds(atoms);
  if (bonds > limit)
    Fail(line, Grouped(bonds) + " bonds for " + Grouped(atoms) + " atoms, more than the " +
                   Grouped(limit) + " this saver reads");
}

std::string Grouped(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 12345 gets one at i = 2,
    // giving "12,345".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

TAtom1 MakeAtom(float x, float y, float z, std::string_view symbol) {
  TAtom1 atom;
  atom.X = x;
  atom.Y = y;
  atom.Z = z;
  std::string element = ElementSymbol(symbol);
  // An unknown symbol is kept, cut to eight bytes, rather than refused, so the atom still loads.
  atom.Symbol = element.empty() ? std::string(Trim(symbol).substr(0, 8)) : std::move(element);
  atom.LowSymbol = atom.Symbol;
  for (char& c : atom.LowSymbol)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return atom;
}

std::string CleanTitle(std::string_view text) {
  std::string out(Trim(text));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  // Trimmed a second time because control characters at the ends have just become blanks. Bytes of
  // 128 and above are kept, which leaves UTF-8 titles whole.
  return std::string(Trim(out));
}

}  // namespace gd::structure_text
