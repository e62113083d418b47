// Any bytes as a molecule text: the reader either fills the arrays with finite, centred
// coordinates and bonds between existing atoms, or throws MolReadError. Nothing else may
// escape, and nothing may crash.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "molecules/catalogue.h"
#include "molecules/mol_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> lines =
      gd::SplitLines(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<gd::TAtom1> atoms;
  std::vector<gd::TBond> bonds;
  try {
    if (!lines.empty()) (void)gd::ReadMoleculeTitle(lines);
    gd::ReadMolecule(lines, atoms, bonds);
  } catch (const gd::MolReadError&) {
    return 0;
  }
  for (const gd::TAtom1& a : atoms)
    if (!std::isfinite(a.X) || !std::isfinite(a.Y) || !std::isfinite(a.Z)) std::abort();
  for (const gd::TBond& b : bonds)
    if (b.FromAtom < 0 || b.ToAtom < 0 || static_cast<std::size_t>(b.FromAtom) >= atoms.size() ||
        static_cast<std::size_t>(b.ToAtom) >= atoms.size())
      std::abort();
  return 0;
}
