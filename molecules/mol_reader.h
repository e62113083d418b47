// Reads a molecule text in the MDL molfile (V2000) layout: title, counts, atom lines,
// bond lines. Lines are split at runs of spaces rather than at fixed columns, and
// coordinates may use "." or "," as the decimal mark whatever the process locale.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace gd {

struct TAtom1 {
  float X = 0, Y = 0, Z = 0;  // centred on the middle of the bounding box
  std::string Symbol;         // as read, compacted
  std::string LowSymbol;      // Symbol with A..Z lowered
};

struct TBond {
  std::int32_t FromAtom = 0;  // zero-based indices into the atoms
  std::int32_t ToAtom = 0;
};

// A text that cannot be read; the message names the line (counted from 1, as an editor
// shows it).
class MolReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Line 0 without its leading spaces.
std::string ReadMoleculeTitle(const std::vector<std::string>& lines);

// Fills `atoms` and `bonds` from the text. On a bad number, a missing line, a count out of
// range or a bond to an atom that does not exist it throws MolReadError; the arrays may
// then be partly filled and must not be built into a model.
void ReadMolecule(const std::vector<std::string>& lines, std::vector<TAtom1>& atoms,
                  std::vector<TBond>& bonds);

}  // namespace gd
