// What a molecule file may cost: bonds listed and inferred, bad records, records without
// atoms, what the file is (FIFO, device, folder, too large), inflating, and a stop asked
// for in the middle of any long read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "molecules/bond_inference.h"
#include "molecules/molecule_file.h"
#include "molecules/structure.h"
#include "platform/stop_flag.h"
#include "gzip_text.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gd {
namespace {

namespace fs = std::filesystem;
using test::Gzip;

struct Point {
  float x, y, z;
  const char* element;
};

std::string Format(const char* format, auto... values) {
  char line[128];
  std::snprintf(line, sizeof line, format, values...);
  return line;
}

// A V2000 record; bonds as 1-based atom numbers.
std::string V2000(const std::string& title, const std::vector<Point>& atoms,
                  const std::vector<std::pair<int, int>>& bonds) {
  std::string text =
      title + "\n  test\n\n" +
      Format("%3zu%3zu  0  0  0  0  0  0  0  0999 V2000\n", atoms.size(), bonds.size());
  for (const Point& a : atoms)
    text += Format("%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", a.x, a.y, a.z,
                   a.element);
  for (const auto& [from, to] : bonds) text += Format("%3d%3d  1  0\n", from, to);
  return text + "M  END\n$$$$\n";
}

// A V3000 record whose COUNTS line may promise more bonds than it lists.
std::string V3000(const std::vector<Point>& atoms, const std::vector<std::pair<int, int>>& bonds,
                  std::size_t bonds_promised) {
  std::string text =
      "v3000\n  test\n\n  0  0  0     0  0            999 V3000\n"
      "M  V30 BEGIN CTAB\n" +
      Format("M  V30 COUNTS %zu %zu 0 0 0\n", atoms.size(), bonds_promised);
  text += "M  V30 BEGIN ATOM\n";
  for (std::size_t i = 0; i < atoms.size(); ++i)
    text += Format("M  V30 %zu %s %.4f %.4f %.4f 0\n", i + 1, atoms[i].element, atoms[i].x,
                   atoms[i].y, atoms[i].z);
  text += "M  V30 END ATOM\nM  V30 BEGIN BOND\n";
  for (std::size_t j = 0; j < bonds.size(); ++j)
    text += Format("M  V30 %zu 1 %d %d\n", j + 1, bonds[j].first, bonds[j].second);
  return text + "M  V30 END BOND\nM  V30 END CTAB\nM  END\n$$$$\n";
}

std::string Pdb(const std::vector<Point>& atoms, const std::string& conect = "") {
  std::string text = "HEADER    TEST\n";
  for (std::size_t i = 0; i < atoms.size(); ++i)
    text += Format("HETATM%5zu %-4s MOL A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n", i + 1,
                   atoms[i].element, atoms[i].x, atoms[i].y, atoms[i].z, atoms[i].element);
  return text + conect + "END\n";
}

std::string Xyz(const std::vector<Point>& atoms) {
  std::string text = std::to_string(atoms.size()) + "\ngrid\n";
  for (const Point& a : atoms) text += Format("%s %.4f %.4f %.4f\n", a.element, a.x, a.y, a.z);
  return text;
}

std::string Cif(const std::vector<Point>& atoms) {
  std::string text =
      "data_grid\nloop_\n_atom_site.type_symbol\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
      "_atom_site.Cartn_z\n";
  for (const Point& a : atoms) text += Format("%s %.4f %.4f %.4f\n", a.element, a.x, a.y, a.z);
  return text;
}

std::vector<Point> Grid(int side, float spacing, const char* element) {
  std::vector<Point> atoms;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      for (int k = 0; k < side; ++k)
        atoms.push_back({spacing * i, spacing * j, spacing * k, element});
  return atoms;
}

const std::vector<Point> kEthane = {{0, 0, 0, "C"}, {1.54f, 0, 0, "C"}};

// Bonds per atom; fails the test on a bond given twice or to itself.
std::vector<int> Degrees(const Structure& s) {
  std::vector<int> degree(s.atoms.size(), 0);
  std::set<std::pair<int, int>> seen;
  for (const TBond& b : s.bonds) {
    EXPECT_NE(b.FromAtom, b.ToAtom);
    EXPECT_TRUE(seen.emplace(std::min(b.FromAtom, b.ToAtom), std::max(b.FromAtom, b.ToAtom)).second)
        << b.FromAtom << "-" << b.ToAtom << " twice";
    ++degree[static_cast<std::size_t>(b.FromAtom)];
    ++degree[static_cast<std::size_t>(b.ToAtom)];
  }
  return degree;
}

struct Read {
  std::vector<Structure> structures;
  Problems problems;
  std::string error;  // the file's error, when it has no good record
};

Read ReadAll(const std::string& text) {
  Read read;
  try {
    ReadStructures(
        text,
        [&](Structure&& s) {
          read.structures.push_back(std::move(s));
          return true;
        },
        &read.problems);
  } catch (const StructureError& e) {
    read.error = e.what();
  }
  return read;
}

std::string Joined(const Problems& problems) {
  std::string all;
  for (const std::string& p : problems) all += p + " | ";
  return all;
}

// Listed bonds beyond six per atom and 16 refuse the record before any bond is kept; a
// file's other records are read. PDB lists most bonds more than once, which is no excess.
TEST(ReaderLimits, ARecordListingMoreBondsThanItsAtomsAllowIsRefused) {
  const std::vector<std::pair<int, int>> at_cap(MaxListedBonds(2), {1, 2});
  const std::vector<std::pair<int, int>> over_cap(MaxListedBonds(2) + 1, {1, 2});
  std::vector<Point> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back({1.5f * i, 0, 0, "C"});
  std::string every_pair, chain_four_times;
  for (int a = 1; a <= 16; ++a)
    for (int b = 1; b <= 16; ++b)
      if (a != b) every_pair += Format("CONECT%5d%5d\n", a, b);
  for (int a = 1; a < 16; ++a)
    for (int k = 0; k < 2; ++k)
      chain_four_times += Format("CONECT%5d%5d\nCONECT%5d%5d\n", a, a + 1, a + 1, a);
  const struct {
    const char* what;
    std::string text;
    std::size_t structures;
    std::size_t bonds;    // of the first structure read
    const char* problem;  // part of the problem noted, or of the file's error
  } cases[] = {
      {"V2000 at the limit", V2000("at", kEthane, at_cap), 1, MaxListedBonds(2), nullptr},
      {"V2000 over it", V2000("over", kEthane, over_cap), 0, 0,
       "line 4: 29 bonds for 2 atoms, more than the 28 this saver reads"},
      {"V3000 promising four million", V3000(kEthane, {{1, 2}}, 4'000'000), 0, 0,
       "line 6: 4,000,000 bonds for 2 atoms, more than the 28"},
      {"the next record is read",
       V2000("over", kEthane, over_cap) + V2000("next", kEthane, {{1, 2}}), 1, 1,
       "line 4: 29 bonds for 2 atoms"},
      {"PDB: every pair", Pdb(sixteen, every_pair), 0, 0, "bonds for 16 atoms, more than the 112"},
      {"PDB: each bond four times", Pdb(sixteen, chain_four_times), 1, 15, nullptr},
  };
  for (const auto& c : cases) {
    const Read read = ReadAll(c.text);
    ASSERT_EQ(read.structures.size(), c.structures) << c.what << ": " << read.error;
    if (c.structures > 0) {
      EXPECT_EQ(read.structures[0].bonds.size(), c.bonds) << c.what;
    }
    const std::string said = read.error + Joined(read.problems);
    if (c.problem)
      EXPECT_NE(said.find(c.problem), std::string::npos) << c.what << ": " << said;
    else
      EXPECT_EQ(said, "") << c.what;
  }
}

// Inferred bonds: however densely a file packs its atoms, each keeps at most its 12
// nearest, in every format that leaves bonds to be found.
TEST(ReaderLimits, InferredBondsOnADenseGridStayWithinTwelvePerAtom) {
  // Some 200 within each atom's reach, and as many as a cell of the bond search takes.
  const std::vector<Point> grid = Grid(9, 1.4f, "Cs");
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"XYZ", Xyz(grid)},
      {"PDB without CONECT", Pdb(grid)},
      {"mmCIF", Cif(grid)},
      {"V2000 without bonds", V2000("grid", grid, {})},
  };
  for (const auto& c : cases) {
    const Read read = ReadAll(c.text);
    ASSERT_EQ(read.structures.size(), 1u) << c.what << ": " << read.error;
    const Structure& s = read.structures[0];
    ASSERT_EQ(s.atoms.size(), grid.size()) << c.what;
    const std::vector<int> degree = Degrees(s);
    EXPECT_LE(*std::max_element(degree.begin(), degree.end()), int{kMaxBondsPerAtom}) << c.what;
    EXPECT_LE(s.bonds.size(), kMaxBondsPerAtom * s.atoms.size() / 2) << c.what;
    EXPECT_GT(s.bonds.size(), 3 * s.atoms.size()) << c.what;  // the nearest are kept
  }
}

// The limit keeps what real structures have: a close-packed metal's 12 neighbours, a
// rock-salt ion's 6, nothing from the shell beyond.
TEST(ReaderLimits, InferredBondsKeepTheNeighboursOfRealCrystals) {
  const float a = 3.61f;  // copper, face-centred cubic: 12 neighbours at a / sqrt(2)
  std::vector<TAtom1> copper;
  const float basis[4][3] = {{0, 0, 0}, {0.5f, 0.5f, 0}, {0.5f, 0, 0.5f}, {0, 0.5f, 0.5f}};
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j)
      for (int k = 0; k < 5; ++k)
        for (const auto& b : basis)
          copper.push_back({a * (i + b[0]), a * (j + b[1]), a * (k + b[2]), "Cu", "cu"});
  std::vector<TAtom1> salt;  // rock salt, 2.82 between Na and Cl
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 6; ++k) {
        const bool na = (i + j + k) % 2 == 0;
        salt.push_back({2.82f * i, 2.82f * j, 2.82f * k, na ? "Na" : "Cl", na ? "na" : "cl"});
      }
  const struct {
    const char* what;
    const std::vector<TAtom1>& atoms;
    std::size_t inner;  // an atom away from the surface
    int neighbours;
  } cases[] = {
      {"copper", copper, (2 * 25 + 2 * 5 + 2) * 4, 12},
      {"rock salt", salt, 2 * 36 + 2 * 6 + 2, 6},
  };
  for (const auto& c : cases) {
    Structure s;
    s.atoms = c.atoms;
    InferBonds(s.atoms, s.bonds);
    const std::vector<int> degree = Degrees(s);
    EXPECT_EQ(degree[c.inner], c.neighbours) << c.what;
    EXPECT_LE(*std::max_element(degree.begin(), degree.end()), c.neighbours) << c.what;
  }
}

// The rule itself, against a search of every pair: a bond joins two atoms within reach
// of each other when each is among the other's 12 nearest such atoms. Random clouds, so
// no two distances tie; dense ones fill every atom's 12, sparse ones none.
TEST(ReaderLimits, InferredBondsAreTheMutuallyNearestTwelve) {
  const struct {
    const char* what;
    std::size_t atoms;
    float box;
  } cases[] = {
      {"dense", 1500, 18.0f},  // near the most a cell of the bond search takes
      {"as dense as real structures", 1500, 26.0f},
  };
  const char* const elements[][2] = {{"C", "c"}, {"H", "h"}, {"Cs", "cs"}, {"O", "o"}};
  for (const auto& c : cases) {
    std::mt19937 random(17);
    std::uniform_real_distribution<float> coordinate(-c.box / 2, c.box / 2);
    std::vector<TAtom1> atoms;
    for (std::size_t i = 0; i < c.atoms; ++i) {
      const auto& e = elements[i % 4];
      atoms.push_back({coordinate(random), coordinate(random), coordinate(random), e[0], e[1]});
    }
    std::vector<std::vector<std::pair<float, std::size_t>>> nearest(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      for (std::size_t j = 0; j < atoms.size(); ++j) {
        const float dx = atoms[i].X - atoms[j].X, dy = atoms[i].Y - atoms[j].Y,
                    dz = atoms[i].Z - atoms[j].Z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        const float reach =
            CovalentRadius(atoms[i].Symbol) + CovalentRadius(atoms[j].Symbol) + kBondTolerance;
        if (i != j && d2 <= reach * reach && d2 >= kMinBondLength * kMinBondLength)
          nearest[i].emplace_back(d2, j);
      }
      std::sort(nearest[i].begin(), nearest[i].end());
      if (nearest[i].size() > kMaxBondsPerAtom) nearest[i].resize(kMaxBondsPerAtom);
    }
    const auto keeps = [&](std::size_t i, std::size_t j) {
      return std::any_of(nearest[i].begin(), nearest[i].end(),
                         [&](const auto& n) { return n.second == j; });
    };
    std::set<std::pair<int, int>> expected, found;
    for (std::size_t i = 0; i < atoms.size(); ++i)
      for (const auto& [d2, j] : nearest[i])
        if (i < j && keeps(j, i)) expected.emplace(static_cast<int>(i), static_cast<int>(j));
    std::vector<TBond> bonds;
    InferBonds(atoms, bonds);
    for (const TBond& b : bonds) found.emplace(b.FromAtom, b.ToAtom);
    EXPECT_EQ(found.size(), bonds.size()) << c.what << ": a bond twice";
    EXPECT_EQ(found, expected) << c.what;
    EXPECT_GT(expected.size(), atoms.size() / 4) << c.what;
  }
}

// Five bad records are noted in full, the rest in one line that counts them exactly.
TEST(ReaderLimits, BadRecordsAreSummarisedAfterTheFirstFive) {
  const std::string good = V2000("good", kEthane, {{1, 2}});
  std::string bad = V2000("bad", kEthane, {{1, 2}});
  bad.replace(bad.find("1.5400"), 6, "1.5x00");
  const struct {
    std::size_t bad_records;
    std::size_t problems;
    const char* last;
  } cases[] = {
      {3, 3, "'1.5x00' is not a coordinate"},
      {5, 5, "'1.5x00' is not a coordinate"},
      {6, 6, "and 1 more bad record"},
      {20'000, 6, "and 19,995 more bad records"},
  };
  for (const auto& c : cases) {
    std::string text = good;
    for (std::size_t i = 0; i < c.bad_records; ++i) text += bad;
    const Read read = ReadAll(text);
    ASSERT_EQ(read.structures.size(), 1u) << c.bad_records;
    ASSERT_EQ(read.problems.size(), c.problems) << c.bad_records;
    EXPECT_NE(read.problems.back().find(c.last), std::string::npos)
        << c.bad_records << ": " << read.problems.back();
  }
  // With no good record the first bad one is the file's error, and nothing else is noted.
  const Read none = ReadAll(bad + bad + bad + bad + bad + bad + bad);
  EXPECT_TRUE(none.structures.empty());
  EXPECT_TRUE(none.problems.empty()) << Joined(none.problems);
  EXPECT_EQ(none.error, "line 6: '1.5x00' is not a coordinate");
}

// A record without atoms is left out with a line like an empty XYZ or PDB file, and the
// records around it are read.
TEST(ReaderLimits, AnSdRecordWithoutAtomsIsSkipped) {
  const std::string good = V2000("good", kEthane, {{1, 2}});
  const struct {
    const char* what;
    std::string empty;
    const char* problem;
  } cases[] = {
      {"V2000", V2000("empty", {}, {}), "line 13: no atoms"},
      {"V3000", V3000({}, {}, 0), "line 15: no atoms"},
  };
  for (const auto& c : cases) {
    const Read read = ReadAll(good + c.empty + good);
    EXPECT_EQ(read.structures.size(), 2u) << c.what;
    ASSERT_EQ(read.problems.size(), 1u) << c.what;
    EXPECT_EQ(read.problems[0], c.problem) << c.what;
    EXPECT_NE(ReadAll(c.empty).error.find("no atoms"), std::string::npos) << c.what;
  }
  EXPECT_NE(ReadAll("0\nnothing\nH 0 0 0\n").error.find("no atoms"), std::string::npos);  // as XYZ
}

// A gzip bomb is stopped at the first block past the limit: the error's place in the
// compressed bytes lies near the start, not at the end of all it would inflate to.
TEST(ReaderLimits, InflatingStopsAsSoonAsTheOutputPassesTheLimit) {
  const std::string bomb = Gzip(std::string(std::size_t{64} << 20, ' '), Z_BEST_COMPRESSION);
  const std::size_t limit = std::size_t{1} << 20;
  try {
    Inflate(bomb, limit);
    FAIL() << "inflated a bomb";
  } catch (const StructureError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("inflates to more than 1 MiB"), std::string::npos) << what;
    const std::size_t at = std::stoul(what.substr(what.find(' ') + 1));
    EXPECT_LT(at, bomb.size() / 16) << what << " of " << bomb.size();
  }
  EXPECT_EQ(kMaxMoleculeBytes, std::size_t{64} << 20);
}

// Only a regular file within the limit is read; everything else is one clear error, and
// nothing blocks (a blocked open would end the test binary by its alarm).
TEST(ReaderLimits, OnlyARegularFileWithinTheLimitIsRead) {
  const test::ScopedTempDir dir("gd-open-");
  const fs::path small = dir.path() / "small.xyz";
  std::ofstream(small, std::ios::binary) << Xyz(kEthane);
  const fs::path large = dir.path() / "large.xyz";
  std::ofstream(large, std::ios::binary) << Xyz(kEthane);
  fs::resize_file(large, kMaxMoleculeBytes + 1);  // sparse: costs no disk
  const struct {
    const char* what;
    fs::path path;
    const char* error;  // nullptr: read
  } cases[] = {
      {"a regular file", small, nullptr},
      {"a folder", dir.path(), "not a regular file"},
      {"one byte over the limit", large, "larger than 64 MiB"},
      {"nothing", dir.path() / "gone.xyz", "cannot be read"},
#ifndef _WIN32
      {"a FIFO", dir.path() / "fifo.xyz", "not a regular file"},
      {"a link to /dev/zero", dir.path() / "zero.xyz", "not a regular file"},
#endif
  };
#ifndef _WIN32
  ASSERT_EQ(::mkfifo((dir.path() / "fifo.xyz").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir.path() / "zero.xyz");
  ::alarm(20);
#endif
  for (const auto& c : cases) {
    try {
      const std::string bytes = ReadMoleculeBytes(c.path);
      EXPECT_EQ(c.error, nullptr) << c.what << ": read " << bytes.size() << " bytes";
      EXPECT_EQ(bytes, Xyz(kEthane)) << c.what;
    } catch (const StructureError& e) {
      ASSERT_NE(c.error, nullptr) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos)
          << c.what << ": " << e.what();
    }
  }
#ifndef _WIN32
  ::alarm(0);
#endif
  EXPECT_THROW(ReadMoleculeBytes(small, 10), StructureError);
}

// A stop asked for while a long read runs ends it with StopRequested, which no reader
// takes for a bad file or a bad record.
class ReaderStop : public ::testing::Test {
 protected:
  void TearDown() override { ClearStopRequest(); }
};

TEST_F(ReaderStop, EveryLongReadEndsWithStopRequested) {
  const std::vector<Point> grid = Grid(22, 1.5f, "C");  // 10,648 atoms
  std::string many_records;
  for (int i = 0; i < 2000; ++i) many_records += V2000("ethane", kEthane, {{1, 2}});
  std::vector<TAtom1> atoms;
  for (const Point& p : grid) atoms.push_back({p.x, p.y, p.z, "C", "c"});
  const test::ScopedTempDir dir("gd-stop-");
  const fs::path file = dir.path() / "grid.xyz";
  std::ofstream(file, std::ios::binary) << Xyz(grid);
  const std::string gz = Gzip(Xyz(grid));
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"SD records", [&] { ReadAll(many_records); }},
      {"PDB", [&] { ReadAll(Pdb(grid)); }},
      {"XYZ", [&] { ReadAll(Xyz(grid)); }},
      {"mmCIF", [&] { ReadAll(Cif(grid)); }},
      {"bonds",
       [&] {
         std::vector<TBond> bonds;
         InferBonds(atoms, bonds);
       }},
      {"inflating", [&] { Inflate(gz); }},
      {"a file", [&] { ReadMoleculeBytes(file); }},
  };
  for (const auto& c : cases) {
    ClearStopRequest();
    EXPECT_NO_THROW(c.run()) << c.what;
    RequestStop();
    EXPECT_THROW(c.run(), StopRequested) << c.what;
  }
}

}  // namespace
}  // namespace gd
