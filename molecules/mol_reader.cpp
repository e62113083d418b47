/*
 * Turns the lines of a molecule text into centred atoms and zero-based bonds. ReadMolecule takes
 * the atom count, reads that many lines, centres the atoms and then looks for the bonds, whose
 * first line depends on the atom count. Lines are handled as zero-based indices; Fail adds one for
 * the message. Each count is checked against the lines left before an array is sized by it, so the
 * loops can index the text directly.
 */
#include "molecules/mol_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "molecules/text_helpers.h"

namespace gd {
namespace {

constexpr std::size_t kCountsLine = 3;
constexpr std::size_t kFirstAtomLine = 4;
constexpr float kBoxStart = 10000.0f;

[[noreturn]] void Fail(std::size_t line, const std::string& what) {
  throw MolReadError("Molecule text, line " + std::to_string(line + 1) + ": " + what);
}

const std::string& LineAt(const std::vector<std::string>& lines, std::size_t index) {
  if (index >= lines.size())
    Fail(index, "missing (the text has " + std::to_string(lines.size()) + " lines)");
  return lines[index];
}

// The whole word must be a number: from_chars stops at the first character it can't use, so "12a"
// leaves end short of last and is refused, as is a value beyond 32 bits. from_chars takes no
// leading '+', hence the skip.
std::int32_t ToInteger(const std::string& word, std::size_t line) {
  const char* first = word.data();
  const char* last = word.data() + word.size();
  if (first != last && *first == '+') ++first;
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (word.empty() || ec != std::errc() || end != last)
    Fail(line, "'" + word + "' is not an integer");
  return value;
}

// Either decimal mark, independent of the process locale.
float ToFloat(std::string word, std::size_t line) {
  word = SubstChar(word, ',', '.');
  const char* first = word.data();
  const char* last = word.data() + word.size();
  if (first != last && *first == '+') ++first;
  // Parsed as double so that a value past float's range, such as 1e39, is refused before the cast.
  // from_chars also accepts "inf" and "nan", which isfinite turns away.
  double value = 0;
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  if (word.empty() || ec != std::errc() || end != last || !std::isfinite(value) ||
      std::fabs(value) > std::numeric_limits<float>::max())
    Fail(line, "'" + word + "' is not a number");
  return static_cast<float>(value);
}

// A count that the text's remaining lines can hold.
std::int32_t ReadCount(const std::vector<std::string>& lines, std::uint8_t word_number,
                       std::size_t first_line, const char* what) {
  const std::string counts = StripLeading(LineAt(lines, kCountsLine), ' ');
  const std::int32_t count = ToInteger(NthWord(counts, word_number), kCountsLine);
  if (count < 0) Fail(kCountsLine, std::string("negative ") + what + " count");
  const std::size_t available = lines.size() > first_line ? lines.size() - first_line : 0;
  if (static_cast<std::size_t>(count) > available)
    Fail(first_line + available,
         "missing; the counts line promises " + std::to_string(count) + " " + what + "s");
  return count;
}

TAtom1 ReadAtom(const std::string& raw, std::size_t line) {
  const std::string text = StripLeading(raw, ' ');
  TAtom1 atom;
  atom.X = ToFloat(NthWord(text, 1), line);
  atom.Y = ToFloat(NthWord(text, 2), line);
  atom.Z = ToFloat(NthWord(text, 3), line);
  atom.Symbol = StrManager.CompactText(NthWord(text, 4), false);
  atom.LowSymbol = atom.Symbol;
  for (char& c : atom.LowSymbol)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return atom;
}

// Moves the middle of the bounding box, not the mean of the atoms, to the origin: x from 1 to 4
// has its middle at 2.5 and becomes -1.5 to 1.5.
void Centre(std::vector<TAtom1>& atoms) {
  float min[3] = {kBoxStart, kBoxStart, kBoxStart};
  float max[3] = {-kBoxStart, -kBoxStart, -kBoxStart};
  for (const TAtom1& a : atoms) {
    const float p[3] = {a.X, a.Y, a.Z};
    for (int k = 0; k < 3; ++k) {
      if (p[k] < min[k]) min[k] = p[k];
      if (p[k] > max[k]) max[k] = p[k];
    }
  }
  double middle[3];
  for (int k = 0; k < 3; ++k) middle[k] = (static_cast<double>(min[k]) + max[k]) / 2.0;
  for (TAtom1& a : atoms) {
    a.X = static_cast<float>(a.X - middle[0]);
    a.Y = static_cast<float>(a.Y - middle[1]);
    a.Z = static_cast<float>(a.Z - middle[2]);
  }
}

std::int32_t ReadAtomNumber(const std::string& text, std::uint8_t word_number,
                            std::size_t atom_count, std::size_t line) {
  const std::int32_t number = ToInteger(NthWord(text, word_number), line);
  // With 3 atoms, 1..3 become 0..2 while 0 and 4 are refused, so the result can index the atoms.
  // The test for less than 1 goes first because a negative number would turn huge in the unsigned
  // cast.
  if (number < 1 || static_cast<std::size_t>(number) > atom_count)
    Fail(line,
         "bond to atom " + std::to_string(number) + ", outside 1.." + std::to_string(atom_count));
  return number - 1;
}

}  // namespace

std::string ReadMoleculeTitle(const std::vector<std::string>& lines) {
  return StripLeading(LineAt(lines, 0), ' ');
}

void ReadMolecule(const std::vector<std::string>& lines, std::vector<TAtom1>& atoms,
                  std::vector<TBond>& bonds) {
  const std::int32_t atom_count = ReadCount(lines, 1, kFirstAtomLine, "atom");
  atoms.resize(static_cast<std::size_t>(atom_count));
  for (std::size_t i = 0; i < atoms.size(); ++i)
    atoms[i] = ReadAtom(lines[kFirstAtomLine + i], kFirstAtomLine + i);
  Centre(atoms);

  // Three atoms fill indices 4 to 6, so their bonds start at index 7. Words after the second on a
  // bond line are not read.
  const std::size_t first_bond_line = kFirstAtomLine + atoms.size();
  const std::int32_t bond_count = ReadCount(lines, 2, first_bond_line, "bond");
  bonds.resize(static_cast<std::size_t>(bond_count));
  for (std::size_t j = 0; j < bonds.size(); ++j) {
    const std::size_t line = first_bond_line + j;
    const std::string text = StripLeading(lines[line], ' ');
    bonds[j].FromAtom = ReadAtomNumber(text, 1, atoms.size(), line);
    bonds[j].ToAtom = ReadAtomNumber(text, 2, atoms.size(), line);
  }
}

}  // namespace gd
