// PDB files: ATOM and HETATM records of the first model, one alternate location per atom
// (the first the file gives, normally A), CONECT bonds, and the title from TITLE or else
// HEADER. Where CONECT covers only some atoms (ligands), the others get their bonds from
// their distances.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "molecules/bond_inference.h"
#include "molecules/structure.h"
#include "molecules/structure_text.h"

namespace gd {
namespace {

using structure_text::Columns;
using structure_text::Fail;
using structure_text::StartsWith;
using structure_text::Trim;

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Element columns 77-78, else from the atom name: its first two columns hold the symbol
// right-justified; standard residues (ATOM) only hold one-letter elements there.
std::string_view ElementOf(std::string_view line, bool hetero, std::string& scratch) {
  const std::string_view column = Trim(Columns(line, 76, 2));
  if (!column.empty() && !ElementSymbol(column).empty()) return column;
  const std::string_view name = Columns(line, 12, 4);
  if (name.size() >= 2 && IsLetter(name[0]) && IsLetter(name[1]) && hetero) {
    scratch.assign(name.substr(0, 2));
    if (!ElementSymbol(scratch).empty()) return scratch;
  }
  if (!name.empty() && IsLetter(name[0])) return name.substr(0, 1);
  if (name.size() >= 2 && IsLetter(name[1])) return name.substr(1, 1);
  return Trim(name);
}

using Pairs = std::vector<std::pair<std::int32_t, std::int32_t>>;

// CONECT lists most bonds twice (once from each atom) and double bonds twice more: the
// pairs are made distinct before they are judged against the atoms, and whenever they
// have grown to twice what the atoms allow, so a file of CONECT lines costs no more than
// its atoms do.
void KeepDistinct(Pairs& pairs, std::size_t atoms, std::size_t line) {
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  structure_text::CheckListedBonds(pairs.size(), atoms, line);
}

}  // namespace

Structure ReadPdb(std::string_view text) {
  Structure s;
  structure_text::LineCursor cursor(text);
  std::string title, header, scratch;
  std::unordered_map<long long, std::int32_t> serials;
  Pairs conect;
  std::size_t last_conect = 0;  // its line
  std::string last_alternate;   // name and residue of the last atom kept with an altloc
  bool in_model = false, model_done = false;
  while (const auto next = cursor.Next()) {
    const std::string_view line = *next;
    const std::size_t n = cursor.LineNumber();
    if (StartsWith(line, "END") && !StartsWith(line, "ENDMDL")) break;
    if (StartsWith(line, "MODEL")) {
      if (in_model || !s.atoms.empty()) model_done = true;
      in_model = true;
    } else if (StartsWith(line, "ENDMDL")) {
      model_done = true;
    } else if (StartsWith(line, "TITLE ")) {
      if (!title.empty()) title += ' ';
      title += Trim(Columns(line, 10, 70));
      if (title.size() > 4096) Fail(n, "a TITLE that long is no title");
    } else if (StartsWith(line, "HEADER")) {
      header = Trim(Columns(line, 10, 40));
    } else if ((StartsWith(line, "ATOM  ") || StartsWith(line, "HETATM")) && !model_done) {
      if (line.size() < 54) Fail(n, "an atom record ends before its coordinates (column 54)");
      const char altloc = line[16];
      if (altloc != ' ') {
        const std::string key(line.substr(12, 4)), residue(line.substr(17, 10));
        if (last_alternate == key + residue) continue;  // another place of the same atom
        last_alternate = key + residue;
      }
      if (s.atoms.size() >= kMaxAtoms)
        Fail(n, "more than " + std::to_string(kMaxAtoms) + " atoms, more than this saver reads");
      const bool hetero = line[0] == 'H';
      s.atoms.push_back(structure_text::MakeAtom(
          structure_text::Coordinate(Columns(line, 30, 8), n),
          structure_text::Coordinate(Columns(line, 38, 8), n),
          structure_text::Coordinate(Columns(line, 46, 8), n), ElementOf(line, hetero, scratch)));
      // Serials past 99999 are written in other bases or as stars: such atoms take no
      // CONECT bonds.
      if (const auto serial = structure_text::ParseInteger(Columns(line, 6, 5)))
        serials[*serial] = static_cast<std::int32_t>(s.atoms.size() - 1);
    } else if (StartsWith(line, "CONECT")) {
      last_conect = n;
      const auto from = structure_text::ParseInteger(Columns(line, 6, 5));
      if (!from) continue;
      const auto a = serials.find(*from);
      if (a == serials.end()) continue;  // an atom of another model or alternate
      for (const std::size_t column : {11, 16, 21, 26}) {
        const auto to = structure_text::ParseInteger(Columns(line, column, 5));
        if (!to) continue;
        const auto b = serials.find(*to);
        if (b == serials.end() || b->second == a->second) continue;
        conect.emplace_back(std::min(a->second, b->second), std::max(a->second, b->second));
      }
      if (conect.size() > 2 * MaxListedBonds(s.atoms.size()))
        KeepDistinct(conect, s.atoms.size(), n);
    }
  }
  if (s.atoms.empty()) Fail(cursor.NextLineNumber(), "no ATOM or HETATM record");
  s.title = structure_text::CleanTitle(title.empty() ? header : title);

  KeepDistinct(conect, s.atoms.size(), last_conect);
  std::vector<std::uint8_t> listed(s.atoms.size(), 0);
  s.bonds.reserve(conect.size() + s.atoms.size());
  for (const auto& [a, b] : conect) {
    s.bonds.push_back({a, b});
    listed[static_cast<std::size_t>(a)] = listed[static_cast<std::size_t>(b)] = 1;
  }
  InferBonds(s.atoms, s.bonds, &listed);
  return s;
}

}  // namespace gd
