// The readers and the worker over files that chemistry packages ship (tests/fixtures/real,
// their origins in its README): what they hold is counted from the files themselves (the
// counts lines, the ATOM lines, the frames), not from what these readers make of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "molecules/molecule_file.h"
#include "molecules/structure.h"
#include "molecules/user_molecules.h"
#include "temp_dir.h"

namespace gd {
namespace {

namespace fs = std::filesystem;

const fs::path kReal = fs::path(GD_TEST_FIXTURES) / "real";

struct RealFile {
  const char* name;
  StructureFormat format;
  std::size_t structures;  // every record or model the file holds that is read
  const char* title;       // of the first
  std::size_t atoms, bonds;
};

// Bonds where the file fixes them: as the MOL files and CONECT lines list them; a C60
// ball has 90.
constexpr RealFile kRealFiles[] = {
    {"ligs3d.sdf", StructureFormat::kMol, 10, "MFCD02681585", 36, 39},
    {"cdk2.sdf", StructureFormat::kMol, 47, "ZINC03814457", 30, 31},
    {"small01.mol", StructureFormat::kMol, 1, "MFCD00001453", 36, 37},
    {"pept.pdb", StructureFormat::kPdb, 1, "", 107, 0},
    {"bucky.pdb.gz", StructureFormat::kPdb, 1, "PROTEIN", 60, 90},
    {"bucky.xyz", StructureFormat::kXyz, 1, "bucky-ball", 60, 90},
    {"anim.xyz", StructureFormat::kXyz, 1, "benzene.1", 12, 0},  // frames of a made-up motion
    {"1SSU_mod.cif", StructureFormat::kCif, 1, "", 2, 0},        // the first of two models
    {"a_structure.cif.gz", StructureFormat::kCif, 1, "", 644, 0},
};

TEST(RealFiles, EachFormatReadsAsTheFileSays) {
  for (const RealFile& f : kRealFiles) {
    SCOPED_TRACE(f.name);
    const std::string text = ReadMoleculeBytes(kReal / f.name);
    EXPECT_EQ(DetectFormat(text), f.format);
    std::vector<Structure> all;
    Problems problems;
    ReadStructures(
        text,
        [&](Structure&& s) {
          all.push_back(std::move(s));
          return true;
        },
        &problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    ASSERT_EQ(all.size(), f.structures);
    EXPECT_EQ(all[0].title, f.title);
    EXPECT_EQ(all[0].atoms.size(), f.atoms);
    // Where the file lists no bonds the reader finds them from distances.
    if (f.bonds > 0) {
      EXPECT_EQ(all[0].bonds.size(), f.bonds);
    } else {
      EXPECT_GT(all[0].bonds.size(), 0u);
    }
  }
}

// Through the worker as the saver reads them: every file, then every record of the two SD
// files, which join the list as they are found.
TEST(RealFiles, TheWorkerReadsEveryFileAndEveryRecord) {
  const test::ScopedTempDir folder("gd-real-");
  for (const RealFile& f : kRealFiles) fs::copy_file(kReal / f.name, folder.path() / f.name);
  UserMolecules mols;
  mols.Load(folder.path());
  const int files = static_cast<int>(std::size(kRealFiles));
  ASSERT_EQ(mols.Count(), files);
  std::size_t records = 0;
  for (const RealFile& f : kRealFiles) records += f.structures;
  for (int i = 0; i < files; ++i) {
    const std::optional<Structure> s = mols.Read(i);
    ASSERT_TRUE(s) << mols[i].file;
    // Where the file lists no bonds they are found from distances.
    const auto& f =
        *std::find_if(std::begin(kRealFiles), std::end(kRealFiles),
                      [&](const RealFile& r) { return mols[i].file.filename() == r.name; });
    EXPECT_EQ(s->atoms.size(), f.atoms) << f.name;
    if (f.bonds > 0) {
      EXPECT_EQ(s->bonds.size(), f.bonds) << f.name;
    }
    EXPECT_GT(s->bonds.size(), 0u) << f.name;
  }
  ASSERT_EQ(mols.Count(), static_cast<int>(records));
  for (int i = files; i < mols.Count(); ++i) {
    const std::optional<Structure> s = mols.Read(i);
    ASSERT_TRUE(s) << i << " " << mols[i].name;
    EXPECT_FALSE(s->atoms.empty());
  }
  EXPECT_EQ(std::count(mols.Usable().begin(), mols.Usable().end(), 1), mols.Count());
}

}  // namespace
}  // namespace gd
