// A molecule as PDB text, for programs that read PDB files but not our molecule texts (the
// benchmark's peer): one HETATM record per atom, in order, and the bonds as CONECT
// records, each bond once, on the line of its first atom. The title goes into HEADER and
// COMPND. Element symbols are written in upper case, as PDB has them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "molecules/mol_reader.h"

namespace gd::bench {

// PDB's five-column serials hold at most this many atoms.
inline constexpr std::size_t kMaxPdbAtoms = 99'999;

// Throws std::invalid_argument for more atoms than kMaxPdbAtoms, a bond to an atom that
// does not exist, a coordinate that does not fit PDB's eight columns or an element
// symbol longer than two letters.
std::string MoleculeAsPdb(std::string_view title, const std::vector<TAtom1>& atoms,
                          const std::vector<TBond>& bonds);

// The built-in molecule of this name (letter case ignored) as PDB text; throws
// std::runtime_error when there is none.
std::string BuiltInMoleculeAsPdb(std::string_view name);

}  // namespace gd::bench
