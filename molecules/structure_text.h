// Helpers the structure readers share: walking a text line by line with the line number
// at hand, fields by column or by word, numbers read the same under every locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "molecules/structure.h"

namespace gd::structure_text {

// Lines end at LF, CR LF or a lone CR; a last line without an end counts. Every few
// thousand lines the stop flag is polled (StopRequested).
class LineCursor {
 public:
  explicit LineCursor(std::string_view text, std::size_t offset = 0, std::size_t line = 0)
      : text_(text), pos_(offset), next_line_(line) {}
  // The next line, or nothing at the end of the text.
  std::optional<std::string_view> Next();
  // Number (from 0) and byte offset of the line Next() gave last.
  std::size_t LineNumber() const { return line_; }
  std::size_t LineOffset() const { return line_start_; }
  // Byte offset of the line Next() gives next.
  std::size_t Offset() const { return pos_; }
  std::size_t NextLineNumber() const { return next_line_; }
  std::size_t BytesLeft() const { return text_.size() - pos_; }

 private:
  std::string_view text_;
  std::size_t pos_;
  std::size_t next_line_;
  std::size_t line_ = 0;
  std::size_t line_start_ = 0;
};

[[noreturn]] void Fail(std::size_t line, const std::string& what);
[[noreturn]] void FailAtByte(std::size_t byte, const std::string& what);

std::string_view Trim(std::string_view s);
// Columns `first` (from 0) to `first + count - 1`, clipped to the line.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t count);
bool StartsWith(std::string_view s, std::string_view prefix);
// Splits at runs of blanks (spaces and tabs); gives up to `max` words, the count found.
std::size_t Words(std::string_view line, std::string_view* words, std::size_t max);

// Nothing when the text (blanks trimmed) is not entirely a number.
std::optional<double> ParseReal(std::string_view text);
std::optional<long long> ParseInteger(std::string_view text);
// The same, failing with the line and what was found.
float Coordinate(std::string_view text, std::size_t line);
long long Integer(std::string_view text, std::size_t line);
// A count of atoms or bonds: 0 up to `limit`.
std::size_t Count(std::string_view text, std::size_t line, std::size_t limit, const char* what);

// How many of `count` items to reserve room for when each takes a line of at least
// `min_line` bytes: no more than the rest of the text can hold, so a count of a million
// in a tiny file allocates nothing large.
std::size_t Reservable(std::size_t count, const LineCursor& cursor, std::size_t min_line);
// Fails when a record lists more bonds than MaxListedBonds allows for its atoms.
void CheckListedBonds(std::size_t bonds, std::size_t atoms, std::size_t line);
// 299990 as "299,990".
std::string Grouped(std::size_t n);

// An atom with its symbol as chemists write it; an unknown symbol stays as written.
TAtom1 MakeAtom(float x, float y, float z, std::string_view symbol);
// Text that shows as printable: control characters become spaces, blanks trimmed.
std::string CleanTitle(std::string_view text);

}  // namespace gd::structure_text
