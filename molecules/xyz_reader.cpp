// XYZ files: a count line, a comment line (the title, unless it is an extended-XYZ list
// of key=value pairs), then one line per atom: element (symbol or atomic number) and x, y,
// z; further columns are ignored. Only the first frame of a trajectory is read.
#include <string>

#include "molecules/structure.h"
#include "molecules/structure_text.h"

namespace gd {
namespace {
constexpr std::size_t kMinAtomLine = 8;  // "H 0 0 0" and its end
}  // namespace

Structure ReadXyz(std::string_view text) {
  using structure_text::Fail;
  structure_text::LineCursor cursor(text);
  Structure s;
  auto need = [&](const char* what) {
    const auto line = cursor.Next();
    if (!line) Fail(cursor.NextLineNumber(), std::string("the text ends before ") + what);
    return *line;
  };
  const std::string_view count_line = need("the atom count");
  const std::size_t count =
      structure_text::Count(count_line, cursor.LineNumber(), kMaxAtoms, "atom");
  if (count == 0) Fail(cursor.LineNumber(), "no atoms");
  const std::string_view comment = need("the comment line");
  if (comment.find('=') == std::string_view::npos) s.title = structure_text::CleanTitle(comment);
  s.atoms.reserve(structure_text::Reservable(count, cursor, kMinAtomLine));
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view line = need("all atoms are read");
    const std::size_t n = cursor.LineNumber();
    std::string_view w[4];
    if (structure_text::Words(line, w, 4) < 4) Fail(n, "an atom line needs an element and x, y, z");
    s.atoms.push_back(structure_text::MakeAtom(structure_text::Coordinate(w[1], n),
                                               structure_text::Coordinate(w[2], n),
                                               structure_text::Coordinate(w[3], n), w[0]));
  }
  return s;
}

}  // namespace gd
