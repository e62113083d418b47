#include "molecules/user_molecules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "molecules/catalogue.h"
#include "molecules/molecule_file.h"
#include "saver_fixture.h"
#include "scripted_random.h"
#include "temp_dir.h"

namespace gd {
namespace {

namespace fs = std::filesystem;

using test::WriteFile;

std::string Xyz(const std::string& comment, int atoms, float spacing) {
  std::string text = std::to_string(atoms) + "\n" + comment + "\n";
  for (int i = 0; i < atoms; ++i) text += "C " + std::to_string(i * spacing) + " 0 0\n";
  return text;
}

std::vector<std::string> Relative(const FolderScan& scan, const fs::path& root) {
  std::vector<std::string> out;
  for (const fs::path& f : scan.files) out.push_back(f.lexically_relative(root).generic_string());
  return out;
}

TEST(FindMoleculeFiles, NameOrderDepthFirstHiddenLeftOutAndLimit) {
  const test::ScopedTempDir scratch("gd-scan-");
  const fs::path& root = scratch.path();
  for (const char* name : {"b.xyz", "a.sdf", "sub/c.pdb", "sub/deeper/d.cif", ".hidden.pdb",
                           "desktop.ini", "c.mol.gz"})
    WriteFile(root / name, "x");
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
  WriteFile(root / "a/one.xyz", "x");
  fs::create_directory_symlink(root, root / "a/back_to_root");
  fs::create_symlink(root / "nothing", root / "a/dangling.pdb");
  fs::path deep = root / "z";
  for (int i = 0; i < kMaxFolderDepth + 5; ++i) deep /= "d";
  WriteFile(deep / "too_deep.xyz", "x");
  const FolderScan scan = FindMoleculeFiles(root);
  ASSERT_EQ(scan.files.size(), 1u);
  EXPECT_EQ(scan.files[0].filename(), "one.xyz");
  std::string problems;
  for (const auto& p : scan.problems) problems += p + "\n";
  EXPECT_NE(problems.find("already read"), std::string::npos) << problems;
  EXPECT_NE(problems.find("a link to nothing"), std::string::npos) << problems;
  EXPECT_NE(problems.find("folders deep"), std::string::npos) << problems;
}

TEST(FindMoleculeFiles, LinksLeadingOutOfTheFolderAndEveryLimitEndTheWalk) {
  const test::ScopedTempDir scratch("gd-scan-bounds-");
  const fs::path root = scratch.path() / "mine";
  WriteFile(root / "a/one.xyz", "x");
  WriteFile(scratch.path() / "elsewhere/secret.xyz", "x");
  fs::create_directory_symlink("/", root / "b_system");
  fs::create_directory_symlink(scratch.path() / "elsewhere", root / "c_elsewhere");
  fs::create_directory_symlink(root / "a", root / "d_inside");  // inside: followed
  const FolderScan scan = FindMoleculeFiles(root);
  EXPECT_EQ(Relative(scan, root), (std::vector<std::string>{"a/one.xyz"}));
  ASSERT_EQ(scan.problems.size(), 3u);
  EXPECT_NE(scan.problems[0].find("b_system: a link out of the molecule folder; not followed"),
            std::string::npos)
      << scan.problems[0];
  EXPECT_NE(scan.problems[2].find("d_inside: a folder already read"), std::string::npos);

  // Many problems: a few lines, the rest counted.
  for (int i = 0; i < 25; ++i)
    fs::create_symlink(root / "nothing", root / ("e_dangling_" + std::to_string(i)));
  const FolderScan noisy = FindMoleculeFiles(root);
  EXPECT_EQ(noisy.problems.size(), kMaxScanProblemLines);
  EXPECT_EQ(noisy.problems.size() + noisy.problems_not_listed, 28u);

  for (int i = 0; i < 5; ++i) WriteFile(root / ("f" + std::to_string(i)) / "x.xyz", "x");
  ScanLimits few_folders;
  few_folders.folders = 3;
  const FolderScan folders = FindMoleculeFiles(root, few_folders);
  EXPECT_TRUE(folders.limit_reached);
  EXPECT_EQ(folders.limit, "more than 3 folders");
  ScanLimits no_time;
  no_time.time = std::chrono::milliseconds(-1);
  const FolderScan timed = FindMoleculeFiles(root, no_time);
  EXPECT_TRUE(timed.limit_reached);
  EXPECT_TRUE(timed.files.empty());
}

// Links to files are held to the folder as links to folders are: at the walk, and again at
// the read, so a file swapped for a link after the walk is refused and nothing of what it
// leads to is read or quoted.
TEST(UserMolecules, LinksToFilesOutsideTheFolderAreNeitherListedNorRead) {
  const test::ScopedTempDir scratch("gd-links-");
  const fs::path root = scratch.path() / "mine";
  const fs::path secret = scratch.path() / "elsewhere" / "secret.xyz";
  WriteFile(secret, Xyz("SECRET TITLE", 2, 1.2f));
  WriteFile(root / "a_inside.xyz", Xyz("inside", 2, 1.2f));
  WriteFile(root / "sub" / "b_deeper.xyz", Xyz("deeper", 2, 1.2f));
  WriteFile(root / "c_swapped.xyz", Xyz("swapped", 2, 1.2f));
  fs::create_symlink(root / "a_inside.xyz", root / "d_link_inside.xyz");
  fs::create_symlink(secret, root / "e_link_out.xyz");
  fs::create_symlink("/etc/passwd", root / "f_passwd.pdb");
  fs::create_symlink("../../elsewhere/secret.xyz", root / "sub" / "g_relative_out.xyz");
  const FolderScan scan = FindMoleculeFiles(root);
  EXPECT_EQ(Relative(scan, root),
            (std::vector<std::string>{"a_inside.xyz", "c_swapped.xyz", "d_link_inside.xyz",
                                      "sub/b_deeper.xyz"}));
  std::string problems;
  for (const auto& p : scan.problems) problems += p + "\n";
  for (const char* link : {"e_link_out.xyz", "f_passwd.pdb", "g_relative_out.xyz"})
    EXPECT_NE(
        problems.find(std::string(link) + ": a link out of the molecule folder; not followed"),
        std::string::npos)
        << problems;

  const test::ScopedTempDir log_dir("gd-links-log-");
  const fs::path log = log_dir.path() / "log";
  setenv("GLIMMERDRIFT_LOG", log.c_str(), 1);
  UserMolecules mols;
  mols.Load(root);
  ASSERT_EQ(mols.Count(), 4);
  // After the walk: a file and a folder swapped for links out.
  fs::remove(root / "c_swapped.xyz");
  fs::create_symlink(secret, root / "c_swapped.xyz");
  fs::rename(root / "sub", scratch.path() / "moved_out");
  fs::create_directory_symlink(scratch.path() / "moved_out", root / "sub");
  EXPECT_TRUE(mols.Read(0));
  EXPECT_FALSE(mols.Read(1));
  const std::optional<Structure> linked = mols.Read(2);
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->title, "inside");
  EXPECT_FALSE(mols.Read(3));
  unsetenv("GLIMMERDRIFT_LOG");
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("c_swapped.xyz: a link out of the molecule folder; not read"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("b_deeper.xyz: a link out of the molecule folder; not read"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
  EXPECT_EQ(text.find("root:"), std::string::npos) << text;
}

// The check and the read are one: a part of the path that became a link after it was
// resolved is not followed.
TEST(ReadMoleculeBytesBeneath, APartSwappedForALinkIsNotFollowed) {
  const test::ScopedTempDir scratch("gd-beneath-");
  const fs::path folder = fs::canonical(scratch.path());
  WriteFile(folder / "sub" / "x.xyz", "1\n\nC 0 0 0\n");
  WriteFile(folder / "out" / "x.xyz", "1\nSECRET\nC 0 0 0\n");
  EXPECT_EQ(ReadMoleculeBytesBeneath(folder, "sub/x.xyz"), "1\n\nC 0 0 0\n");
  fs::create_symlink(folder / "out" / "x.xyz", folder / "link.xyz");
  fs::create_directory_symlink(folder / "out", folder / "linked");
  const std::pair<const char*, const char*> cases[] = {
      {"link.xyz", "a link where a file or folder was; not followed"},
      {"linked/x.xyz", "a link where a file or folder was; not followed"},
      {"../gd-beneath-x/x.xyz", "not inside the folder"},
      {"/etc/passwd", "not inside the folder"},
      {"missing/x.xyz", "cannot be read (no such file)"},
  };
  for (const auto& [relative, error] : cases) {
    try {
      ReadMoleculeBytesBeneath(folder, relative);
      ADD_FAILURE() << relative << " was read";
    } catch (const StructureError& e) {
      EXPECT_EQ(std::string(e.what()), error) << relative;
    }
  }
}
#endif

TEST(FileTitle, TheNameWithoutGzAndItsExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"x.sdf.gz", "x"},          {"X.SDF.GZ", "X"},
      {"b_chain.xyz", "b_chain"}, {"no-extension", "no-extension"},
      {"1abc.cif.gz", "1abc"},    {"a.b.pdb", "a.b"},
  };
  for (const auto& [file, title] : cases)
    EXPECT_EQ(FileTitle(fs::path("/m") / file), title) << file;
}

TEST(UserMolecules, NamesFirstThenEachFileWhenPickedBadOnesLeftOut) {
  const test::ScopedTempDir scratch("gd-user-");
  const fs::path& root = scratch.path();
  WriteFile(
      root / "a_records.sdf",
      std::string("first\n\n\n  2  0\n    0.0 0.0 0.0 C  0\n    1.1 0.0 0.0 O  0\nM  END\n$$$$\n") +
          "second\n\n\n  2  0\n    0.0 0.0 0.0 N  0\n    1.1 0.0 0.0 N  0\nM  END\n$$$$\n");
  WriteFile(root / "b_chain.xyz", Xyz("", 4, 1.5f));  // no comment: the file name is the title
  WriteFile(root / "c_bad.pdb", "ATOM      1  N   GLY A   1      -1.1x5   0.338   0.000\n");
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
  // Records without bond lines are bonded as they are read to be shown.
  EXPECT_EQ(first->bonds.size(), 1u);
  ASSERT_EQ(mols.Count(), 4);
  EXPECT_EQ(mols[0].name, "FIRST");
  EXPECT_EQ(mols[3].name, "SECOND");
  const std::optional<Structure> second = mols.Read(3);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->atoms[0].Symbol, "N");
  EXPECT_EQ(second->bonds.size(), 1u);
  const std::optional<Structure> chain = mols.Read(1);
  ASSERT_TRUE(chain);
  EXPECT_EQ(chain->bonds.size(), 3u);  // inferred

  // A bad file is reported when picked and never offered again; so is one broken later.
  EXPECT_FALSE(mols.Read(2));
  WriteFile(root / "b_chain.xyz", "gone\n");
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
    WriteFile(root / "chain.xyz", Xyz("my chain", atoms, spacing));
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

// While a user's file is still being read when its turn comes, a ticked built-in molecule
// is shown instead; the file's molecule goes next, as soon as it is read.
TEST_F(UserModelTest, AMoleculeNotReadInItsTurnGivesWayAndGoesNext) {
  const test::ScopedTempDir scratch("gd-user-slow-");
  WriteFile(scratch.path() / "large.xyz", Xyz("large chain", 300000, 1.5f));
  form.MoleculeFilesOption = PathText(scratch.path());
  Start();
  random.RepeatInt(1);  // colours and looks: whatever the first entries give
  form.UserMols.WaitIdle();
  random.PushInts({kMoleculeCount});
  form.PickNextMolecule();  // asks the worker for the large file, which takes a while
  random.PushInts({test::kEthanol});
  form.Timer1Timer();
  ASSERT_TRUE(form.ModelReady);
  EXPECT_EQ(form.LastMoleculeIndex, test::kEthanol);
  EXPECT_EQ(form.SphereCount(), 9);

  form.UserMols.WaitIdle();
  form.PickNextMolecule();  // no draw: the molecule read meanwhile goes first
  EXPECT_EQ(form.LastMoleculeIndex, kMoleculeCount);
  form.Timer1Timer();
  RunFor(4);  // the rest built a slice a frame
  ASSERT_TRUE(form.ModelReady);
  EXPECT_EQ(form.HUDTextMolName->Text, "LARGE CHAIN");
  EXPECT_EQ(form.SphereCount(), static_cast<int>(kMaxModelSpheres));  // a share of 300,000
  EXPECT_EQ(form.TubeCount(), static_cast<int>(kMaxModelTubes));
}

TEST_F(UserModelTest, ALargeModelIsBuiltASliceAFrameAndANewPickStopsIt) {
  const test::ScopedTempDir scratch("gd-user-slices-");
  WriteFile(scratch.path() / "chain.xyz", Xyz("chain", 6000, 1.5f));
  form.MoleculeFilesOption = PathText(scratch.path());
  Start();
  random.RepeatInt(1);  // colours and looks: whatever the first entries give
  form.UserMols.WaitIdle();
  random.PushInts({kMoleculeCount});
  form.PickNextMolecule();
  form.UserMols.WaitIdle();
  form.Timer1Timer();
  EXPECT_FALSE(form.ModelReady);
  EXPECT_EQ(form.SphereCount(), 5000);
  EXPECT_TRUE(form.Timer1.Enabled());
  EXPECT_EQ(form.Timer1.Interval(), 1);      // the next slice in the next frame
  EXPECT_LT(form.MolCube->Scale.x, 0.001f);  // unseen until it is whole

  random.PushInts({test::kEthanol});
  form.PickNextMolecule();  // Delete in the middle
  EXPECT_FALSE(form.Timer1.Enabled());
  EXPECT_EQ(form.Timer1.Interval(), kTimer1Interval);
  EXPECT_EQ(form.SphereCount(), 0);
  form.Timer1Timer();
  EXPECT_TRUE(form.ModelReady);
  EXPECT_EQ(form.SphereCount(), 9);
}

#ifndef _WIN32
TEST(UserMoleculesLog, AFileNameCannotStartALogLine) {
  const test::ScopedTempDir scratch("gd-user-log-");
  const fs::path log = scratch.path() / "log";
  setenv("GLIMMERDRIFT_LOG", log.c_str(), 1);
  WriteFile(scratch.path() / "mine" / "x\nmolecule: FORGED.xyz", "not a molecule");
  UserMolecules mols;
  mols.Load(scratch.path() / "mine");
  EXPECT_FALSE(mols.Read(0));
  unsetenv("GLIMMERDRIFT_LOG");
  std::ifstream in(log);
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) {
    ++lines;
    EXPECT_NE(line.rfind("molecule: FORGED", 0), 0u) << line;
  }
  EXPECT_EQ(lines, 2);  // the names found, the file left out
}
#endif

}  // namespace
}  // namespace gd
