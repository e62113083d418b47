/*
 * Turns atoms and bonds into fixed-column PDB text. BuiltInMoleculeAsPdb loads and parses a
 * catalogue text and passes the result to MoleculeAsPdb, which writes the title lines, the atoms,
 * the bonds and END in that order. An atom's serial is its index in the vector plus one, and the
 * bond records refer to atoms by that number, so both must keep the same numbering. Unfit atoms or
 * bonds throw, and no partial text is returned.
 */
#include "tests/bench/pdb_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

#include "molecules/catalogue.h"

namespace gd::bench {
namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Columns 13-16: the element right-justified in the first two, then its count among the
// atoms of that element while it fits (" C12", "CL1 "), as PDB names atoms.
std::string AtomName(const std::string& element, int count) {
  std::string name = element.size() == 1 ? " " + element : element;
  // From the 100th atom of an element the number is dropped, as "CL100" would take five columns;
  // those atoms share the name "CL  ".
  if (count < 100) name += std::to_string(count);
  name.resize(4, ' ');
  return name;
}

// The limits lie half a thousandth outside the range because printing rounds: 9999.9996 would come
// out as 10000.000, nine characters, and push the later columns along. NaN is false in both
// comparisons, so only isfinite stops it.
void CheckFits(float coordinate) {
  // %8.3f holds -999.999 to 9999.999.
  if (!std::isfinite(coordinate) || coordinate <= -999.9995f || coordinate >= 9999.9995f)
    throw std::invalid_argument("a coordinate of " + std::to_string(coordinate) +
                                " does not fit a PDB record");
}

std::string AtomRecord(std::size_t serial, const std::string& name, const std::string& element,
                       const TAtom1& atom) {
  for (const float c : {atom.X, atom.Y, atom.Z}) CheckFits(c);
  std::array<char, 160> line{};
  std::snprintf(line.data(), line.size(),
                "HETATM%5zu %4s UNL A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s  \n", serial,
                name.c_str(), static_cast<double>(atom.X), static_cast<double>(atom.Y),
                static_cast<double>(atom.Z), element.c_str());
  return line.data();
}

// Up to four bonded serials a record, as the format allows.
std::string ConectRecords(std::size_t serial, const std::vector<std::size_t>& partners) {
  std::string out;
  // Six partners give two records, of four and two, each opening with the atom's own serial.
  for (std::size_t i = 0; i < partners.size(); i += 4) {
    std::array<char, 32> field{};
    std::snprintf(field.data(), field.size(), "CONECT%5zu", serial);
    out += field.data();
    for (std::size_t j = i; j < partners.size() && j < i + 4; ++j) {
      std::snprintf(field.data(), field.size(), "%5zu", partners[j]);
      out += field.data();
    }
    out += '\n';
  }
  return out;
}

}  // namespace

std::string MoleculeAsPdb(std::string_view title, const std::vector<TAtom1>& atoms,
                          const std::vector<TBond>& bonds) {
  if (atoms.size() > kMaxPdbAtoms)
    throw std::invalid_argument(std::to_string(atoms.size()) + " atoms do not fit PDB's serials");
  std::string out = "HEADER    " + std::string(title) + "\nCOMPND    " + std::string(title) + "\n";
  std::map<std::string, int> per_element;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    // Upper case comes before counting, so "Cl" and "CL" share one counter.
    const std::string element = Upper(atoms[i].Symbol);
    if (element.empty() || element.size() > 2)
      throw std::invalid_argument("atom " + std::to_string(i + 1) + ": '" + atoms[i].Symbol +
                                  "' is no element symbol PDB can hold");
    out += AtomRecord(i + 1, AtomName(element, ++per_element[element]), element, atoms[i]);
  }
  std::vector<std::vector<std::size_t>> partners(atoms.size());
  for (std::size_t b = 0; b < bonds.size(); ++b) {
    const TBond& bond = bonds[b];
    // A negative index wraps to a huge value here; the test below looks at the signed originals as
    // well.
    const auto from = static_cast<std::size_t>(bond.FromAtom);
    const auto to = static_cast<std::size_t>(bond.ToAtom);
    if (bond.FromAtom < 0 || bond.ToAtom < 0 || from >= atoms.size() || to >= atoms.size())
      throw std::invalid_argument(
          "bond " + std::to_string(b + 1) + " joins atoms " + std::to_string(bond.FromAtom + 1) +
          " and " + std::to_string(bond.ToAtom + 1) + " of " + std::to_string(atoms.size()));
    // The lower index owns the bond: indices 4 and 2 put serial 5 into partners[2], printed on
    // atom 3's record.
    partners[std::min(from, to)].push_back(std::max(from, to) + 1);
  }
  for (std::size_t i = 0; i < atoms.size(); ++i)
    if (!partners[i].empty()) out += ConectRecords(i + 1, partners[i]);
  return out + "END\n";
}

std::string BuiltInMoleculeAsPdb(std::string_view name) {
  const std::vector<std::string> lines = LoadMoleculeText(name);
  std::vector<TAtom1> atoms;
  std::vector<TBond> bonds;
  ReadMolecule(lines, atoms, bonds);
  return MoleculeAsPdb(ReadMoleculeTitle(lines), atoms, bonds);
}

}  // namespace gd::bench
