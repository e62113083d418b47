// What every molecule fuzz target checks beyond "no crash": each structure's bonds join
// atoms that exist, and it holds no more atoms than the readers allow.
#pragma once

#include <cstdlib>

#include "molecules/structure.h"

namespace gd::fuzz {

inline void Check(const Structure& s) {
  if (s.atoms.size() > kMaxAtoms) std::abort();
  for (const TBond& b : s.bonds) {
    if (b.FromAtom < 0 || b.ToAtom < 0) std::abort();
    if (static_cast<std::size_t>(b.FromAtom) >= s.atoms.size()) std::abort();
    if (static_cast<std::size_t>(b.ToAtom) >= s.atoms.size()) std::abort();
  }
}

}  // namespace gd::fuzz
