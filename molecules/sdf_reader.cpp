// MDL molfiles and SD files: V2000 (fixed columns, with a fallback to words for texts
// typed by hand) and V3000 (the "M  V30" block, continuation lines ending in "-"). Each
// record of an SD file ends at a "$$$$" line; its data items are skipped.
#include <limits>
#include <string>
#include <unordered_map>

#include "molecules/structure.h"
#include "molecules/structure_text.h"

namespace gd {
namespace {

using structure_text::Columns;
using structure_text::Fail;
using structure_text::LineCursor;
using structure_text::StartsWith;
using structure_text::Trim;

// Fewest bytes a line can take, to reserve no more than the text can fill.
constexpr std::size_t kMinAtomLine = 8;    // "0 0 0 C" and its end
constexpr std::size_t kMinBondLine = 4;    // "1 2"
constexpr std::size_t kMinV3000Line = 16;  // "M  V30 1 2 1 2"
// Bond counts are judged against the atoms (CheckListedBonds), not against a fixed limit.
constexpr std::size_t kAnyCount = std::numeric_limits<std::size_t>::max();

bool IsRecordEnd(std::string_view line) {
  return StartsWith(line, "$$$$");
}

// For lines a record cannot do without. Treating "$$$$" as an error keeps a record with too few
// lines from taking its missing atoms out of the next one. At the end of the text there is no
// current line, so the message names the one that would have come next.
std::string_view NeedLine(LineCursor& cursor, const char* what) {
  const std::optional<std::string_view> line = cursor.Next();
  if (!line) Fail(cursor.NextLineNumber(), std::string("the text ends before ") + what);
  if (IsRecordEnd(*line)) Fail(cursor.LineNumber(), std::string("the record ends before ") + what);
  return *line;
}

// A V2000 count: fixed columns, else the n-th word (texts typed by hand).
std::size_t CountField(std::string_view line, std::size_t column, std::size_t word,
                       std::size_t line_number, std::size_t limit, const char* what) {
  // Columns come first because full fields touch: "100101" is 100 atoms and 101 bonds. For a typed
  // "3 2" the first three columns hold "3 2", which is no integer, so the count is taken from the
  // words instead.
  if (structure_text::ParseInteger(Columns(line, column, 3)))
    return structure_text::Count(Columns(line, column, 3), line_number, limit, what);
  std::string_view words[2];
  if (structure_text::Words(line, words, 2) <= word) Fail(line_number, "no counts line");
  return structure_text::Count(words[word], line_number, limit, what);
}

// Fixed columns are tried before words since wide coordinates can leave no blank between them, as
// in "-1234.5678-1234.5678".
TAtom1 V2000Atom(std::string_view line, std::size_t n) {
  const auto x = structure_text::ParseReal(Columns(line, 0, 10));
  const auto y = structure_text::ParseReal(Columns(line, 10, 10));
  const auto z = structure_text::ParseReal(Columns(line, 20, 10));
  // The length test makes sure there is a symbol column at 31. A typed "0 0 0 C" fails already at
  // x, whose ten columns hold the whole line. Coordinate parses the same columns again to apply
  // its range limit.
  if (x && y && z && line.size() > 31)
    return structure_text::MakeAtom(structure_text::Coordinate(Columns(line, 0, 10), n),
                                    structure_text::Coordinate(Columns(line, 10, 10), n),
                                    structure_text::Coordinate(Columns(line, 20, 10), n),
                                    Trim(Columns(line, 31, 3)));
  std::string_view w[4];
  if (structure_text::Words(line, w, 4) < 4) Fail(n, "an atom line needs x, y, z and an element");
  return structure_text::MakeAtom(structure_text::Coordinate(w[0], n),
                                  structure_text::Coordinate(w[1], n),
                                  structure_text::Coordinate(w[2], n), w[3]);
}

// Turns a file's number, counted from 1, into an index into the atoms. The range is checked before
// the subtraction and the narrowing; with at most kMaxAtoms atoms the result fits in 32 bits.
std::int32_t AtomIndex(long long number, std::size_t atoms, std::size_t n) {
  if (number < 1 || static_cast<unsigned long long>(number) > atoms)
    Fail(n, "bond to atom " + std::to_string(number) + ", outside 1.." + std::to_string(atoms));
  return static_cast<std::int32_t>(number - 1);
}

// Reads only the two atom numbers; whatever follows on the line, such as the bond type, is
// ignored. "100101" splits by columns into 100 and 101, while "1 2" is no integer in its first
// three columns and is split into words.
TBond V2000Bond(std::string_view line, std::size_t atoms, std::size_t n) {
  const auto a = structure_text::ParseInteger(Columns(line, 0, 3));
  const auto b = structure_text::ParseInteger(Columns(line, 3, 3));
  if (a && b) return {AtomIndex(*a, atoms, n), AtomIndex(*b, atoms, n)};
  std::string_view w[2];
  if (structure_text::Words(line, w, 2) < 2) Fail(n, "a bond line needs two atom numbers");
  return {AtomIndex(structure_text::Integer(w[0], n), atoms, n),
          AtomIndex(structure_text::Integer(w[1], n), atoms, n)};
}

// The next "M  V30" line with its continuations joined, without the prefix.
std::string V30Line(LineCursor& cursor, std::size_t& first_line) {
  std::string joined;
  bool first = true;
  for (;;) {
    const std::string_view line = NeedLine(cursor, "M  END");
    // Set until the first "M  V30 " line is found and then left alone, so errors about a joined
    // line name the line where it began.
    if (first) first_line = cursor.LineNumber();
    if (!StartsWith(line, "M  V30 ")) {
      if (StartsWith(line, "M  END")) Fail(cursor.LineNumber(), "the V3000 block ends early");
      if (first) continue;  // other "M  " properties between blocks
      Fail(cursor.LineNumber(), "a continued V3000 line is not continued");
    }
    first = false;
    // Seven is the length of the prefix with its blank. Trailing blanks go first, so that a "-"
    // followed by blanks still counts as a continuation.
    std::string_view body = line.substr(7);
    while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.remove_suffix(1);
    // Only the hyphen is dropped and the blanks before it stay, so words remain apart: "1 C 0.0 -"
    // continued by "0.0 0.0 0" gives "1 C 0.0 0.0 0.0 0".
    if (!body.empty() && body.back() == '-') {
      body.remove_suffix(1);
      joined.append(body);
      // Caps a chain of continuations at 1,048,576 bytes, since the joined text is a copy that
      // would otherwise grow with the file.
      if (joined.size() > 1 << 20) Fail(cursor.LineNumber(), "a V3000 line goes on too long");
      continue;
    }
    joined.append(body);
    return joined;
  }
}

// Reads from the counts line to "END CTAB" and leaves "M  END", the data items and "$$$$" to
// ReadRecord. The loops that wait for a certain line need no limit of their own: V30Line throws at
// "M  END", at "$$$$" and at the end of the text.
void ReadV3000(LineCursor& cursor, Structure& s) {
  std::size_t n = 0;
  std::string line;
  do line = V30Line(cursor, n);
  while (Trim(line) != "BEGIN CTAB");
  line = V30Line(cursor, n);
  // These words are views into `line`, so they must be used before `line` is assigned again.
  std::string_view w[8];
  if (structure_text::Words(line, w, 3) < 3 || w[0] != "COUNTS")
    Fail(n, "a V3000 table starts with COUNTS");
  const std::size_t atom_count = structure_text::Count(w[1], n, kMaxAtoms, "atom");
  const std::size_t bond_count = structure_text::Count(w[2], n, kAnyCount, "bond");
  if (atom_count == 0) Fail(n, "no atoms");
  structure_text::CheckListedBonds(bond_count, atom_count, n);
  // Atom ids usually run 1..n; others are looked up.
  std::unordered_map<long long, std::int32_t> ids;
  // True while each id equals its position plus one; bonds then need no look-up in `ids`.
  bool sequential = true;
  s.atoms.reserve(structure_text::Reservable(atom_count, cursor, kMinV3000Line));
  s.bonds.reserve(structure_text::Reservable(bond_count, cursor, kMinV3000Line));
  for (;;) {
    line = V30Line(cursor, n);
    const std::string_view t = Trim(line);
    if (t == "END CTAB") break;
    if (t == "BEGIN ATOM") {
      // Since atom_count is at least 1, a finished atom block has left atoms behind, which makes
      // this test enough to spot a second one.
      if (!s.atoms.empty()) Fail(n, "a second atom block");
      for (std::size_t i = 0; i < atom_count; ++i) {
        line = V30Line(cursor, n);
        if (structure_text::Words(line, w, 5) < 5) Fail(n, "a V3000 atom needs id, type, x, y, z");
        const long long id = structure_text::Integer(w[0], n);
        if (id != static_cast<long long>(i) + 1) sequential = false;
        // The map is filled even while ids run in order, because a later atom may break the
        // sequence. If an id occurs twice, emplace keeps the first atom.
        ids.emplace(id, static_cast<std::int32_t>(i));
        s.atoms.push_back(structure_text::MakeAtom(structure_text::Coordinate(w[2], n),
                                                   structure_text::Coordinate(w[3], n),
                                                   structure_text::Coordinate(w[4], n), w[1]));
      }
      if (Trim(V30Line(cursor, n)) != "END ATOM")
        Fail(n, "more atoms than COUNTS gives, or no END ATOM");
    } else if (t == "BEGIN BOND") {
      if (!s.bonds.empty()) Fail(n, "a second bond block");
      for (std::size_t j = 0; j < bond_count; ++j) {
        line = V30Line(cursor, n);
        if (structure_text::Words(line, w, 4) < 4)
          Fail(n, "a V3000 bond needs id, type, two atoms");
        TBond bond;
        for (int k = 0; k < 2; ++k) {
          const long long id = structure_text::Integer(w[2 + k], n);
          std::int32_t index = -1;
          // With ids 10, 20, 30, `sequential` is false and id 20 is found in the map as index 1. A
          // bond block that comes before the atoms finds no atom in either branch and fails below.
          if (sequential) {
            if (id >= 1 && static_cast<std::size_t>(id) <= s.atoms.size())
              index = static_cast<std::int32_t>(id - 1);
          } else if (const auto it = ids.find(id); it != ids.end()) {
            index = it->second;
          }
          if (index < 0) Fail(n, "bond to atom " + std::to_string(id) + ", which is not there");
          (k == 0 ? bond.FromAtom : bond.ToAtom) = index;
        }
        s.bonds.push_back(bond);
      }
      if (Trim(V30Line(cursor, n)) != "END BOND")
        Fail(n, "more bonds than COUNTS gives, or no END BOND");
    } else if (StartsWith(t, "BEGIN ")) {
      // Collections, S-groups, templates: skipped up to their end.
      const std::string end = "END " + std::string(t.substr(6));
      // Blocks nested inside the skipped one are passed over too, as only this exact end line
      // stops the loop.
      while (Trim(V30Line(cursor, n)) != end) {
      }
    }
  }
  // The atom block adds exactly atom_count atoms or throws, so a difference here means there was
  // no atom block.
  if (s.atoms.size() != atom_count) Fail(n, "COUNTS promises atoms the table lacks");
}

// One record, from its title line through "$$$$" or the end of the text.
Structure ReadRecord(LineCursor& cursor) {
  Structure s;
  // Both are taken before the title is read, so they can be given back to ReadMolRecords with
  // `only_one` to read this record again.
  s.offset = cursor.Offset();
  s.first_line = cursor.NextLineNumber();
  s.title = structure_text::CleanTitle(NeedLine(cursor, "the counts line"));
  // The second and third header lines are not used, but they must be there for the counts to be on
  // the fourth.
  NeedLine(cursor, "the counts line");
  NeedLine(cursor, "the counts line");
  const std::string_view counts = NeedLine(cursor, "the counts line");
  const std::size_t counts_line = cursor.LineNumber();
  // A V3000 record has its real counts in the COUNTS line of its table, so the numbers on this
  // line are not read.
  if (counts.find("V3000") != std::string_view::npos) {
    ReadV3000(cursor, s);
  } else {
    const std::size_t atoms = CountField(counts, 0, 0, counts_line, kMaxAtoms, "atom");
    const std::size_t bonds = CountField(counts, 3, 1, counts_line, kAnyCount, "bond");
    if (atoms == 0) Fail(counts_line, "no atoms");
    structure_text::CheckListedBonds(bonds, atoms, counts_line);
    s.atoms.reserve(structure_text::Reservable(atoms, cursor, kMinAtomLine));
    for (std::size_t i = 0; i < atoms; ++i) {
      const std::string_view line = NeedLine(cursor, "all atoms are read");
      s.atoms.push_back(V2000Atom(line, cursor.LineNumber()));
    }
    s.bonds.reserve(structure_text::Reservable(bonds, cursor, kMinBondLine));
    for (std::size_t j = 0; j < bonds; ++j) {
      const std::string_view line = NeedLine(cursor, "all bonds are read");
      s.bonds.push_back(V2000Bond(line, atoms, cursor.LineNumber()));
    }
  }
  // Passes over properties and data items. A last record without "$$$$" is accepted, as the end of
  // the text ends the loop too.
  while (const auto line = cursor.Next())
    if (IsRecordEnd(*line)) break;
  return s;
}

// Skips to the line after the next "$$$$".
void SkipRecord(LineCursor& cursor) {
  while (const auto line = cursor.Next())
    if (IsRecordEnd(*line)) return;
}

// Bad records noted: the first few in full, the rest counted in one line at the end.
class BadRecords {
 public:
  // Remembers how many notes the caller's list already had, so that ThrowFirst removes only those
  // added here. `problems` may be null as long as Note is not called.
  explicit BadRecords(Problems* problems)
      : problems_(problems), before_(problems ? problems->size() : 0) {}

  void Note(const std::string& what) {
    if (count_ == 0) first_ = what;
    if (count_++ < kMaxProblemsListed) problems_->push_back(what);
  }
  std::size_t Count() const { return count_; }

  void Summarise() {
    // Seven bad records give five notes and "and 2 more bad records". With a null list the count
    // is still 0, so this returns before the pointer is used.
    if (count_ <= kMaxProblemsListed) return;
    const std::size_t more = count_ - kMaxProblemsListed;
    problems_->push_back("and " + structure_text::Grouped(more) + " more bad record" +
                         (more == 1 ? "" : "s"));
  }
  // When no record was good, the file is bad for its first bad record's reason.
  [[noreturn]] void ThrowFirst() {
    // Takes back the notes of this reading, so the same failure is not reported both in the list
    // and as the exception.
    problems_->resize(before_);
    throw StructureError(first_);
  }

 private:
  Problems* problems_;
  std::size_t before_;
  std::size_t count_ = 0;
  std::string first_;
};

// Lets blank lines after the last "$$$$" end the reading instead of counting as one more, broken
// record.
bool OnlyBlanksLeft(std::string_view text, std::size_t offset) {
  for (std::size_t i = offset; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return false;
  return true;
}

}  // namespace

void ReadMolRecords(std::string_view text, const StructureSink& sink, Problems* problems,
                    bool only_one, std::size_t offset, std::size_t first_line) {
  LineCursor cursor(text, offset, first_line);
  BadRecords bad(problems);
  bool any = false;
  while (!OnlyBlanksLeft(text, cursor.Offset())) {
    const std::size_t record_start = cursor.Offset(), record_line = cursor.NextLineNumber();
    // Only StructureError is handled per record; StopRequested is of another type and leaves the
    // function at once.
    try {
      Structure s = ReadRecord(cursor);
      any = true;
      if (!sink(std::move(s)) || only_one) break;
    } catch (const StructureError& e) {
      if (!problems) throw;
      bad.Note(e.what());
      // Go on after the bad record's end, or stop when it has none.
      LineCursor skip(text, record_start, record_line);
      // Skipping starts again from the record's first line, not from where reading failed:
      // NeedLine may already have consumed the "$$$$", and going on from there would lose the
      // next, good record.
      SkipRecord(skip);
      // Guards against an endless loop: each round must move past the start of the bad record.
      if (skip.Offset() <= record_start) break;
      cursor = skip;
      if (only_one) break;
    }
  }
  if (any) return bad.Summarise();
  if (bad.Count() > 0) bad.ThrowFirst();  // the first becomes the file's error
  // Reached when no record was tried at all, as for a text of blanks only.
  Fail(first_line, "no molecule in the text");
}

}  // namespace gd
