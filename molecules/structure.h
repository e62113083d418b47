// Molecules read from users' files: MOL/SDF (V2000 and V3000), PDB, mmCIF and XYZ, the
// format found from the content rather than the file name. Every reader gives atoms with
// their element symbol and file coordinates (not centred) and the bonds the file lists;
// where a file lists none (PDB without CONECT, mmCIF, XYZ), bonds come from the covalent
// radii (molecules/bond_inference.h).
//
// Errors name the place: "line 12: 'x' is not a number" or "byte 345: ...". A reader
// never reads outside its text and caps what it builds (kMaxAtoms, MaxListedBonds,
// kMaxBondsPerAtom), reserving no more than its text can fill. Long loops poll the stop
// flag (platform/stop_flag.h) and throw StopRequested, which is no StructureError.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "molecules/mol_reader.h"

namespace gd {

// More atoms than this in one structure is taken for a broken file: about 1 GiB of model.
inline constexpr std::size_t kMaxAtoms = 1'000'000;
// No atom of a real structure has more neighbours within bonding distance: the highest
// coordination found in crystals and complexes (close-packed metals, icosahedral sites,
// lanthanide nitrates) is 12. Inferred bonds keep each atom's nearest up to this many.
inline constexpr std::size_t kMaxBondsPerAtom = 12;
// The bonds a file may list for its atoms: as many as the per-atom limit allows, plus a
// few for the smallest molecules. A record listing more is refused before any is read.
constexpr std::size_t MaxListedBonds(std::size_t atoms) {
  return atoms * kMaxBondsPerAtom / 2 + 16;
}
// Bad records of one file noted one by one; the rest are counted in one more line.
inline constexpr std::size_t kMaxProblemsListed = 5;

struct Structure {
  std::string title;  // as the file gives it (UTF-8); empty when it names none
  std::vector<TAtom1> atoms;
  std::vector<TBond> bonds;
  std::size_t first_line = 0;  // where the record starts (SDF), counted from 0
  std::size_t offset = 0;      // its byte offset in the text
};

class StructureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class StructureFormat { kUnknown, kMol, kPdb, kCif, kXyz };

// Looks at the first lines only.
StructureFormat DetectFormat(std::string_view text);
const char* FormatName(StructureFormat format);

// Receives each structure read; returning false stops the reading.
using StructureSink = std::function<bool(Structure&&)>;
// Where given, a bad record of a several-record file is noted here ("line 40: ...") and
// the reading goes on with the next record; otherwise it throws. After kMaxProblemsListed
// notes one line counts the rest ("and 299,990 more bad records").
using Problems = std::vector<std::string>;

// The readers. An SDF gives one structure per record; `only_one` stops after the first
// record (reading a record again from its offset). PDB: first model, alternate location
// A or the first given, CONECT bonds. mmCIF: the _atom_site loop, first model. XYZ: the
// first frame. Throw StructureError.
void ReadMolRecords(std::string_view text, const StructureSink& sink, Problems* problems,
                    bool only_one = false, std::size_t offset = 0, std::size_t first_line = 0);
Structure ReadPdb(std::string_view text);
Structure ReadCif(std::string_view text);
Structure ReadXyz(std::string_view text);

// Detects the format and reads; bonds are inferred for structures that have none and
// more than one atom. Throws StructureError (also for an unknown format, or when a
// several-record file has no good record).
void ReadStructures(std::string_view text, const StructureSink& sink, Problems* problems);
// All of them, for tests and small files.
std::vector<Structure> ReadStructures(std::string_view text);

// The element symbol as chemists write it ("FE" and "fe" give "Fe"); "" when `text` names
// no element. Atomic numbers ("26") are accepted too.
std::string ElementSymbol(std::string_view text);
// 1 for "H" ... 0 when unknown.
int AtomicNumber(std::string_view symbol);

}  // namespace gd
