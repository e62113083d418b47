#include "molecules/bond_inference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace gd {
namespace {

struct CellKey {
  std::int64_t x, y, z;
  bool operator==(const CellKey&) const = default;
};

std::uint64_t Hash(const CellKey& k) {
  std::uint64_t h = static_cast<std::uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= static_cast<std::uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return h ^ (h >> 29);
}

// Open addressing from cell coordinates to a dense cell number.
class CellTable {
 public:
  explicit CellTable(std::size_t atoms) {
    std::size_t size = 16;
    while (size < atoms * 2) size *= 2;
    slots_.assign(size, -1);
    mask_ = size - 1;
  }
  // The cell's number, made when new.
  int Insert(const CellKey& key) {
    for (std::size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      if (slots_[i] < 0) {
        slots_[i] = static_cast<int>(keys_.size());
        keys_.push_back(key);
        return slots_[i];
      }
      if (keys_[static_cast<std::size_t>(slots_[i])] == key) return slots_[i];
    }
  }
  int Find(const CellKey& key) const {
    for (std::size_t i = Hash(key) & mask_;; i = (i + 1) & mask_) {
      if (slots_[i] < 0) return -1;
      if (keys_[static_cast<std::size_t>(slots_[i])] == key) return slots_[i];
    }
  }
  const std::vector<CellKey>& Keys() const { return keys_; }

 private:
  std::vector<int> slots_;
  std::vector<CellKey> keys_;
  std::size_t mask_ = 0;
};

// The radius of each atom; symbols repeat, so the last few lookups are remembered.
std::vector<float> Radii(const std::vector<TAtom1>& atoms) {
  std::vector<float> radii(atoms.size());
  std::vector<std::pair<std::string, float>> seen;
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    const std::string& s = atoms[i].LowSymbol;
    auto it = std::find_if(seen.begin(), seen.end(), [&](const auto& e) { return e.first == s; });
    if (it == seen.end()) {
      if (seen.size() >= 32) seen.clear();
      seen.emplace_back(s, CovalentRadius(s));
      it = seen.end() - 1;
    }
    radii[i] = it->second;
  }
  return radii;
}

// Half of the 26 neighbours plus the cell itself: each pair of cells is visited once.
constexpr std::array<std::array<int, 3>, 13> kHalfShell = {{
    {1, 0, 0},
    {-1, 1, 0},
    {0, 1, 0},
    {1, 1, 0},
    {-1, -1, 1},
    {0, -1, 1},
    {1, -1, 1},
    {-1, 0, 1},
    {0, 0, 1},
    {1, 0, 1},
    {-1, 1, 1},
    {0, 1, 1},
    {1, 1, 1},
}};

}  // namespace

void InferBonds(const std::vector<TAtom1>& atoms, std::vector<TBond>& bonds,
                const std::vector<std::uint8_t>* skip) {
  const std::size_t n = atoms.size();
  if (n < 2) return;
  const std::vector<float> radii = Radii(atoms);
  const float max_radius = *std::max_element(radii.begin(), radii.end());
  const double cell = 2.0 * max_radius + kBondTolerance;

  CellTable table(n);
  std::vector<int> cell_of(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TAtom1& a = atoms[i];
    cell_of[i] = table.Insert({static_cast<std::int64_t>(std::floor(a.X / cell)),
                               static_cast<std::int64_t>(std::floor(a.Y / cell)),
                               static_cast<std::int64_t>(std::floor(a.Z / cell))});
  }
  // Atoms by cell (counting sort), each cell a range of `order`.
  const std::size_t cells = table.Keys().size();
  std::vector<std::uint32_t> start(cells + 1, 0);
  for (const int c : cell_of) ++start[static_cast<std::size_t>(c) + 1];
  for (std::size_t c = 0; c < cells; ++c) start[c + 1] += start[c];
  std::vector<std::uint32_t> order(n);
  {
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i)
      order[fill[static_cast<std::size_t>(cell_of[i])]++] = static_cast<std::uint32_t>(i);
  }
  auto crowded = [&](std::size_t c) { return start[c + 1] - start[c] > kMaxAtomsPerCell; };

  const float min2 = kMinBondLength * kMinBondLength;
  auto try_pair = [&](std::uint32_t i, std::uint32_t j) {
    if (skip && (*skip)[i] && (*skip)[j]) return;
    const TAtom1& a = atoms[i];
    const TAtom1& b = atoms[j];
    const float dx = a.X - b.X, dy = a.Y - b.Y, dz = a.Z - b.Z;
    const float d2 = dx * dx + dy * dy + dz * dz;
    const float reach = radii[i] + radii[j] + kBondTolerance;
    if (d2 > reach * reach || d2 < min2) return;
    bonds.push_back(
        {static_cast<std::int32_t>(std::min(i, j)), static_cast<std::int32_t>(std::max(i, j))});
  };

  bonds.reserve(bonds.size() + n + n / 4);
  for (std::size_t c = 0; c < cells; ++c) {
    if (crowded(c)) continue;
    for (std::uint32_t p = start[c]; p < start[c + 1]; ++p)
      for (std::uint32_t q = p + 1; q < start[c + 1]; ++q) try_pair(order[p], order[q]);
    const CellKey& key = table.Keys()[c];
    for (const auto& d : kHalfShell) {
      const int other = table.Find({key.x + d[0], key.y + d[1], key.z + d[2]});
      if (other < 0 || crowded(static_cast<std::size_t>(other))) continue;
      const auto o = static_cast<std::size_t>(other);
      for (std::uint32_t p = start[c]; p < start[c + 1]; ++p)
        for (std::uint32_t q = start[o]; q < start[o + 1]; ++q) try_pair(order[p], order[q]);
    }
  }
}

}  // namespace gd
