// Bonds for structures whose file lists none: two atoms are bonded when their distance is
// at most the sum of their covalent radii plus a tolerance, and not below a floor (atoms
// on top of each other are a modelling artefact, not a bond), and each is among the
// other's kMaxBondsPerAtom nearest such neighbours (ties broken in a fixed order). So no
// atom gets more than kMaxBondsPerAtom bonds, however densely a file packs them.
//
// Linear in the atoms: atoms go into a hashed grid of cells as wide as the longest
// possible bond, and each atom is compared only with those of its own and the 26
// neighbouring cells, nearest first; once an atom has its kMaxBondsPerAtom candidates,
// cells beyond the farthest of them are passed over. A cell holding more atoms than any
// real structure packs into it (junk, or every atom at one point) gets no bonds rather
// than quadratic work. Memory is a few words per atom; the stop flag is polled every few
// hundred atoms.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "molecules/mol_reader.h"
#include "molecules/structure.h"

namespace gd {

inline constexpr float kBondTolerance = 0.45f;  // ångström beyond the radii's sum
inline constexpr float kMinBondLength = 0.4f;   // closer atoms are not bonded
inline constexpr float kUnknownCovalentRadius = 0.75f;
// A cell is as wide as the longest bond: 2 to 5.3 Å. Matter holds at most about 0.18 atoms
// per cubic ångström (diamond), so no real structure puts more than 30 atoms in one; the
// limit bounds a bond search at 27 x 64 distances an atom, a second or two for a million.
inline constexpr std::size_t kMaxAtomsPerCell = 64;

// The single-bond covalent radius of the element (any letter case), or the unknown one.
float CovalentRadius(std::string_view symbol);

// Appends the inferred bonds to `bonds`, lower index first. Where `skip` is given, a pair
// of two atoms both marked in it is left out (their bonds come from the file).
void InferBonds(const std::vector<TAtom1>& atoms, std::vector<TBond>& bonds,
                const std::vector<std::uint8_t>* skip = nullptr);

}  // namespace gd
