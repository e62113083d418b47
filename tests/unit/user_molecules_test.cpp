#include "molecules/user_molecules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "molecules/catalogue.h"
#include "saver_fixture.h"
#include "scripted_random.h"
#include "temp_dir.h"

namespace gd {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

std::string Xyz(const std::string& comment, int atoms, float spacing) {
  std::string text = std::to_string(atoms) + "\n" + comment + "\n";
  for (int i = 0; i < atoms; ++i) text += "C " + std::to_string(i * spacing) + " 0 0\n";
  return text;
}

std::vector<std::string> Relative(const FolderScan& scan, const fs::path& root) {
  std::vector<std::string> out;
  for (const fs::path& f : scan.files) out.push_back(fs::relative(f, root).generic_string());
  return out;
}

TEST(FindMoleculeFiles, NameOrderDepthFirstHiddenLeftOutAndLimit) {
  const test::ScopedTempDir scratch("gd-scan-");
  const fs::path& root = scratch.path();
  for (const char* name : {"b.xyz", "a.sdf", "sub/c.pdb", "sub/deeper/d.cif", ".hidden.pdb",
                           "desktop.ini", "c.mol.gz"})
    Write(root / name, "x");
  const std::vector<std::string> all = {"a.sdf", "b.xyz", "c.mol.gz", "sub/c.pdb",
                                        "sub/deeper/d.cif"};
  const FolderScan scan = FindMoleculeFiles(root);
  EXPECT_EQ(Relative(scan, root), all);
  EXPECT_FALSE(scan.limit_reached);
  EXPECT_TRUE(scan.problems.empty());

  ScanLimits three_files;
  three_files.files = 3;
  const FolderScan limited = FindMoleculeFiles(root, three_files);
  EXPECT_EQ(Relative(limited, root), std::vector<std::string>(all.begin(), all.begin() + 3));
  EXPECT_TRUE(limited.limit_reached);

  // One file given by itself.
  EXPECT_EQ(FindMoleculeFiles(root / "b.xyz").files.size(), 1u);
  EXPECT_EQ(FindMoleculeFiles(root / "missing").problems.size(), 1u);
}

#ifndef _WIN32
TEST(FindMoleculeFiles, LinkLoopsAndDeepFoldersEnd) {
  const test::ScopedTempDir scratch("gd-scan-loops-");
  const fs::path& root = scratch.path();
  Write(root / "a/one.xyz", "x");
  fs::create_directory_symlink(root, root / "a/back_to_root");
  fs::create_symlink(root / "nothing", root / "a/dangling.pdb");
  fs::path deep = root / "z";
  for (int i = 0; i < kMaxFolderDepth + 5; ++i) deep /= "d";
  Write(deep / "too_deep.xyz", "x");
  const FolderScan scan = FindMoleculeFiles(root);
  ASSERT_EQ(scan.files.size(), 1u);
  EXPECT_EQ(scan.files[0].filename(), "one.xyz");
  std::string problems;
  for (const auto& p : scan.problems) problems += p + "\n";
  EXPECT_NE(problems.find("already read"), std::string::npos) << problems;
  EXPECT_NE(problems.find("a link to nothing"), std::string::npos) << problems;
  EXPECT_NE(problems.find("folders deep"), std::string::npos) << problems;
}
#endif

TEST(UserMolecules, NamesFirstThenEachFileWhenPickedBadOnesLeftOut) {
  const test::ScopedTempDir scratch("gd-user-");
  const fs::path& root = scratch.path();
  Write(root / "a_records.sdf",
        std::string("first\n\n\n  1  0\n    0.0 0.0 0.0 C  0\nM  END\n$$$$\n") +
            "second\n\n\n  1  0\n    0.0 0.0 0.0 N  0\nM  END\n$$$$\n");
  Write(root / "b_chain.xyz", Xyz("", 4, 1.5f));  // no comment: the file name is the title
  Write(root / "c_bad.pdb", "ATOM      1  N   GLY A   1      -1.1x5   0.338   0.000\n");
  UserMolecules mols;
  mols.Load(root);
  // Only names at first: one molecule a file, named after it.
  ASSERT_EQ(mols.Count(), 3);
  EXPECT_EQ(mols.FileCount(), 3);
  EXPECT_EQ(mols[0].name, "A_RECORDS");
  EXPECT_EQ(mols[2].name, "C_BAD");

  // Reading the SD file names its first record and adds the second.
  const std::optional<Structure> first = mols.Read(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->atoms[0].Symbol, "C");
  ASSERT_EQ(mols.Count(), 4);
  EXPECT_EQ(mols[0].name, "FIRST");
  EXPECT_EQ(mols[3].name, "SECOND");
  const std::optional<Structure> second = mols.Read(3);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->atoms[0].Symbol, "N");
  const std::optional<Structure> chain = mols.Read(1);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->bonds.size(), 3u);  // inferred

  // A bad file is reported when picked and never offered again; so is one broken later.
  EXPECT_FALSE(mols.Read(2));
  Write(root / "b_chain.xyz", "gone\n");
  EXPECT_FALSE(mols.Read(1));
  EXPECT_EQ(std::vector<std::uint8_t>(mols.Usable().begin(), mols.Usable().end()),
            (std::vector<std::uint8_t>{1, 0, 0, 1}));
}

TEST(ChooseNextMolecule, UserMoleculesJoinTheEnabledOnes) {
  TSaverSettings none;  // no built-in enabled
  test::ScriptedRandom random;
  const std::vector<std::uint8_t> usable = {1, 0, 1};
  // Draws over 31: a disabled built-in, the unusable user molecule, the last one, then 30.
  random.PushInts({3, 29, 28, 30});
  EXPECT_EQ(ChooseNextMolecule(28, none, random, usable), 30);
  // Only one user molecule left: the scan finds it after the draws miss.
  random.RepeatInt(5);
  EXPECT_EQ(ChooseNextMolecule(28, none, random, std::vector<std::uint8_t>{1}), 28);
  // Nothing enabled and nothing usable: any built-in one.
  random.RepeatInt(7);
  EXPECT_EQ(ChooseNextMolecule(3, none, random, std::vector<std::uint8_t>{0}), 7);
}

class UserModelTest : public test::SaverFixture {
 protected:
  // Starts the saver on a folder holding a chain of `atoms` carbons `spacing` apart.
  void StartWithChain(int atoms, float spacing) {
    const test::ScopedTempDir scratch("gd-user-model-");
    const fs::path& root = scratch.path();
    Write(root / "chain.xyz", Xyz("my chain", atoms, spacing));
    form.MoleculeFilesOption = PathText(root);
    Start();
    form.UserMols.WaitIdle();
    ASSERT_EQ(form.UserMols.Count(), 1);
    random.PushInts({kMoleculeCount});
    form.PickNextMolecule();
    ASSERT_EQ(form.LastMoleculeIndex, kMoleculeCount);
    form.UserMols.WaitIdle();
    for (int i = 0; i < atoms; ++i) random.PushInts({1, 1, 1});
    ScriptNeutralLook();
    form.Timer1Timer();
    ASSERT_TRUE(form.ModelReady);
  }
  float SpanX() const {
    return form.Sphere(form.SphereCount() - 1).Position.x - form.Sphere(0).Position.x;
  }
};

TEST_F(UserModelTest, ALargeStructureIsScaledAsAWholeToTheBuiltInSpan) {
  StartWithChain(101, 1.5f);  // 150 units long
  EXPECT_EQ(form.HUDTextMolName->Text, "MY CHAIN");
  EXPECT_EQ(form.SphereCount(), 101);
  EXPECT_EQ(form.TubeCount(), 100);
  EXPECT_NEAR(form.ModelScale, 12.0f / 150.0f, 1e-6);
  EXPECT_NEAR(SpanX(), 12.0f, 1e-4);
  EXPECT_NEAR(form.Sphere(0).Position.x, -6.0f, 1e-4);
  EXPECT_NEAR(form.Sphere(0).Radius, 0.8014f * form.ModelScale, 1e-4);
  EXPECT_NEAR(form.Tube(0).Radius, 0.1f * form.ModelScale, 1e-6);
  // Looks that set radii keep the proportion.
  random.PushInts({1, 3});
  form.ApplyUniformAtomRadius();
  EXPECT_NEAR(form.Sphere(5).Radius, 0.5f * form.ModelScale, 1e-6);
  // The burst flies out and comes back to the scaled positions.
  form.BurstState = 1;
  ASSERT_TRUE(FramesUntil([&] { return form.BurstState == 0; }, 2000));
  EXPECT_NEAR(form.Sphere(0).Position.x, -6.0f, 1e-4);
  EXPECT_TRUE(form.Tube(0).Visible);
}

TEST_F(UserModelTest, ASmallStructureKeepsItsSize) {
  StartWithChain(3, 1.5f);
  EXPECT_EQ(form.ModelScale, 1.0f);
  EXPECT_NEAR(SpanX(), 3.0f, 1e-5);
  EXPECT_NEAR(form.Sphere(0).Radius, 0.8014f, 1e-4);
  // Back to a built-in molecule: scale 1 again.
  BuildPlain(test::kEthanol);
  EXPECT_EQ(form.ModelScale, 1.0f);
}

}  // namespace
}  // namespace gd
