#include "molecules/bond_inference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "platform/stop_flag.h"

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

struct Place {
  float x, y, z, radius;
};

// A candidate bond seen from one of its atoms: the squared distance and the other atom.
// Candidates are ordered by distance, then by place, so every atom's nearest few are one
// well-defined set.
struct Neighbour {
  float d2;
  std::uint32_t atom;
};

bool Before(const Neighbour& a, const Neighbour& b) {
  return a.d2 < b.d2 || (a.d2 == b.d2 && a.atom < b.atom);
}

// Farthest neighbour an atom keeps: none yet (its own search is still to come) or, with
// fewer than the limit in reach, any.
constexpr Neighbour kNotSearched{-1.0f, 0};
constexpr Neighbour kAnyInReach{std::numeric_limits<float>::infinity(),
                                std::numeric_limits<std::uint32_t>::max()};

// An atom's nearest candidates so far, nearest first.
class NearestFew {
 public:
  void Clear() { size_ = 0; }
  void Offer(const Neighbour& n) {
    if (size_ == kMaxBondsPerAtom && !Before(n, kept_[size_ - 1])) return;
    std::size_t at = size_ < kMaxBondsPerAtom ? size_++ : size_ - 1;
    for (; at > 0 && Before(n, kept_[at - 1]); --at) kept_[at] = kept_[at - 1];
    kept_[at] = n;
  }
  bool Full() const { return size_ == kMaxBondsPerAtom; }
  const Neighbour* begin() const { return kept_.data(); }
  const Neighbour* end() const { return kept_.data() + size_; }
  Neighbour Farthest() const { return size_ == kMaxBondsPerAtom ? kept_[size_ - 1] : kAnyInReach; }

 private:
  std::array<Neighbour, kMaxBondsPerAtom> kept_{};
  std::size_t size_ = 0;
};

constexpr std::size_t kAtomsBetweenStopPolls = 256;

// The 27 offsets of a cell's neighbourhood, the cell itself first, then those sharing a
// face, an edge, a corner: the nearest atoms are met early.
constexpr std::array<std::array<std::int8_t, 3>, 27> kNeighbourhood = [] {
  std::array<std::array<std::int8_t, 3>, 27> offsets{};
  std::size_t n = 0;
  for (int shared = 0; shared <= 3; ++shared)
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz)
          if ((dx != 0) + (dy != 0) + (dz != 0) == shared)
            offsets[n++] = {static_cast<std::int8_t>(dx), static_cast<std::int8_t>(dy),
                            static_cast<std::int8_t>(dz)};
  return offsets;
}();

struct Nearby {
  std::size_t cell;
  std::array<std::int8_t, 3> offset;
};

// The atoms sorted into cells as wide as the longest bond: cell c holds the atoms at
// places start[c] .. start[c + 1] - 1 of `placed` (positions and radii side by side) and
// `order` (their indices in the structure).
struct Cells {
  Cells(std::size_t atoms, double cell_width) : table(atoms), width(cell_width) {}
  CellTable table;
  double width;
  std::vector<std::uint32_t> start, order;
  std::vector<Place> placed;

  std::size_t Count() const { return table.Keys().size(); }
  bool Crowded(std::size_t c) const { return start[c + 1] - start[c] > kMaxAtomsPerCell; }
  // The cell and those of its 26 neighbours that exist and are not crowded, nearest first.
  void Around(std::size_t c, std::vector<Nearby>& cells) const {
    const CellKey& key = table.Keys()[c];
    cells.clear();
    for (const auto& d : kNeighbourhood) {
      const int other = table.Find({key.x + d[0], key.y + d[1], key.z + d[2]});
      if (other >= 0 && !Crowded(static_cast<std::size_t>(other)))
        cells.push_back({static_cast<std::size_t>(other), d});
    }
  }
  // How near to `a` (in cell c) the neighbouring cell at `offset` can hold an atom,
  // squared, a little less for rounding: once an atom has all the candidates it keeps, a
  // cell beyond the farthest of them holds none it would keep.
  float Gap2(const Place& a, std::size_t c, const std::array<std::int8_t, 3>& offset) const {
    const CellKey& key = table.Keys()[c];
    const double position[3] = {a.x, a.y, a.z};
    const std::int64_t corner[3] = {key.x, key.y, key.z};
    double sum = 0;
    for (int k = 0; k < 3; ++k) {
      if (offset[k] == 0) continue;
      const double low = static_cast<double>(corner[k]) * width;
      const double gap = offset[k] < 0 ? position[k] - low : low + width - position[k];
      const double slack = 0.01 + 1e-6 * std::fabs(position[k]);
      if (gap > slack) sum += (gap - slack) * (gap - slack);
    }
    return static_cast<float>(sum);
  }
};

Cells SortIntoCells(const std::vector<TAtom1>& atoms, const std::vector<float>& radii,
                    double width) {
  const std::size_t n = atoms.size();
  Cells cells(n, width);
  std::vector<int> cell_of(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TAtom1& a = atoms[i];
    cell_of[i] = cells.table.Insert({static_cast<std::int64_t>(std::floor(a.X / width)),
                                     static_cast<std::int64_t>(std::floor(a.Y / width)),
                                     static_cast<std::int64_t>(std::floor(a.Z / width))});
  }
  ThrowIfStopRequested();
  // Counting sort by cell.
  cells.start.assign(cells.Count() + 1, 0);
  for (const int c : cell_of) ++cells.start[static_cast<std::size_t>(c) + 1];
  for (std::size_t c = 0; c < cells.Count(); ++c) cells.start[c + 1] += cells.start[c];
  cells.order.resize(n);
  std::vector<std::uint32_t> fill(cells.start.begin(), cells.start.end() - 1);
  for (std::size_t i = 0; i < n; ++i)
    cells.order[fill[static_cast<std::size_t>(cell_of[i])]++] = static_cast<std::uint32_t>(i);
  cells.placed.resize(n);
  for (std::size_t p = 0; p < n; ++p) {
    const std::uint32_t i = cells.order[p];
    cells.placed[p] = {atoms[i].X, atoms[i].Y, atoms[i].Z, radii[i]};
  }
  return cells;
}

}  // namespace

void InferBonds(const std::vector<TAtom1>& atoms, std::vector<TBond>& bonds,
                const std::vector<std::uint8_t>* skip) {
  const std::size_t n = atoms.size();
  if (n < 2) return;
  const std::vector<float> radii = Radii(atoms);
  const float max_radius = *std::max_element(radii.begin(), radii.end());
  const Cells cells = SortIntoCells(atoms, radii, 2.0 * max_radius + kBondTolerance);
  const auto index = [&](std::uint32_t place) { return cells.order[place]; };
  const auto skipped = [&](std::uint32_t p, std::uint32_t q) {
    return skip && (*skip)[index(p)] && (*skip)[index(q)];
  };

  // Atoms are searched cell by cell, each named by its place. Each keeps its nearest
  // candidates; a pair is a bond once both atoms are searched and each is among the
  // other's nearest, which the farthest one each atom keeps tells. Distances and reaches
  // are sums in the same order from both atoms of a pair, so both see the same bits.
  const float min2 = kMinBondLength * kMinBondLength;
  std::vector<Neighbour> farthest(n, kNotSearched);
  std::vector<Nearby> around;
  NearestFew nearest;
  bonds.reserve(bonds.size() + n + n / 4);
  for (std::size_t c = 0; c < cells.Count(); ++c) {
    if (cells.Crowded(c)) continue;
    cells.Around(c, around);
    for (std::uint32_t p = cells.start[c]; p < cells.start[c + 1]; ++p) {
      if (p % kAtomsBetweenStopPolls == 0) ThrowIfStopRequested();
      const Place a = cells.placed[p];
      nearest.Clear();
      for (const Nearby& o : around) {
        if (nearest.Full() && cells.Gap2(a, c, o.offset) > nearest.Farthest().d2) continue;
        for (std::uint32_t q = cells.start[o.cell]; q < cells.start[o.cell + 1]; ++q) {
          const Place& b = cells.placed[q];
          const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
          const float d2 = dx * dx + dy * dy + dz * dz;
          const float reach = a.radius + b.radius + kBondTolerance;
          if (d2 > reach * reach || d2 < min2 || q == p || skipped(p, q)) continue;
          nearest.Offer({d2, q});
        }
      }
      farthest[p] = nearest.Farthest();
      for (const Neighbour& m : nearest) {
        if (Before(farthest[m.atom], {m.d2, p})) continue;  // not among its nearest
        const auto i = static_cast<std::int32_t>(index(p)),
                   j = static_cast<std::int32_t>(index(m.atom));
        bonds.push_back({std::min(i, j), std::max(i, j)});
      }
    }
  }
}

}  // namespace gd
