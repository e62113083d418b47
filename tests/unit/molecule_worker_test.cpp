// The user-molecule worker's whole life, in its three parts and together: the list alone,
// one job without the thread, and the thread with a gate in front of its reader so a test
// acts while a read is under way (a new folder, a new pick, the file removed, the end).
#include "molecules/molecule_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "molecules/user_molecules.h"
#include "reader_gate.h"
#include "temp_dir.h"

namespace gd {
namespace {

namespace fs = std::filesystem;

using test::WriteFile;

// Record r of `records`: "record r", r % 5 + 2 atoms in a chain, bonds listed.
std::string SdRecords(int records) {
  std::string text;
  for (int r = 0; r < records; ++r) {
    const int atoms = r % 5 + 2;
    char line[96];
    text += "record " + std::to_string(r) + "\n  test\n\n";
    std::snprintf(line, sizeof line, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", atoms, atoms - 1);
    text += line;
    for (int a = 0; a < atoms; ++a) {
      std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0\n", 1.4 * a, 0.0, 0.0,
                    a % 2 != 0 ? "O" : "C");
      text += line;
    }
    for (int a = 1; a < atoms; ++a) {
      std::snprintf(line, sizeof line, "%3d%3d  1  0\n", a, a + 1);
      text += line;
    }
    text += "M  END\n$$$$\n";
  }
  return text;
}

std::vector<std::string> Names(const UserMolecules& mols) {
  std::vector<std::string> out;
  for (int i = 0; i < mols.Count(); ++i) out.push_back(mols[i].name);
  return out;
}

TEST(MoleculeList, RecordsJoinInPlaceAndAtTheEndWhileTheListGrows) {
  MoleculeList list;
  EXPECT_EQ(list.AddFiles({"/m/a.sdf", "/m/b.sdf.gz", "/m/c.xyz"}), 3u);
  EXPECT_EQ(list[1].name, "B");
  std::vector<UserMolecule> records;
  for (int r = 0; r < 300; ++r)  // far past the list's room: it grows many times
    records.push_back({"/m/b.sdf.gz", "R" + std::to_string(r), true, true,
                       static_cast<std::size_t>(r) * 100, static_cast<std::size_t>(r) * 9, 30000});
  list.JoinRecords(1, std::move(records));
  ASSERT_EQ(list.Count(), 302);
  EXPECT_EQ(list.FileCount(), 3);
  EXPECT_EQ(list[0].name, "A");
  EXPECT_EQ(list[1].name, "R0");
  EXPECT_EQ(list[2].name, "C");
  EXPECT_EQ(list[301].name, "R299");
  EXPECT_EQ(list[301].offset, 29900u);
  EXPECT_TRUE(list[301].file_read);
  EXPECT_EQ(list.Usable().size(), 302u);

  // A file read before keeps its records; places that do not exist change nothing.
  list.JoinRecords(1, {{"/m/b.sdf.gz", "AGAIN", true, true, 0, 0, 1}});
  list.JoinRecords(302, {{"/m/x", "X", true, false, 0, 0, 1}});
  list.JoinRecords(-1, {{"/m/x", "X", true, false, 0, 0, 1}});
  EXPECT_EQ(list[1].name, "R0");
  EXPECT_EQ(list.Count(), 302);
  list.LeaveOut(7);
  list.LeaveOut(302);
  EXPECT_EQ(list.Usable()[7], 0);
  EXPECT_EQ(std::count(list.Usable().begin(), list.Usable().end(), 0), 1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FileCount(), 0);
}

// One job at a time on this thread: the scan, a file's first read, a record read again,
// and a file that changed or went between two reads.
TEST(RunMoleculeJob, ScanFirstReadRecordsAgainAndAFileChangedBetweenReads) {
  const test::ScopedTempDir scratch("gd-job-");
  const fs::path sdf = scratch.path() / "many.sdf";
  WriteFile(sdf, SdRecords(60));
  WriteFile(scratch.path() / "other.xyz", "1\n\nC 0 0 0\n");

  MoleculeJob scan;
  scan.root = scratch.path();
  const MoleculeResult names = RunMoleculeJob(scan);
  ASSERT_EQ(names.scan.files.size(), 2u);
  EXPECT_EQ(names.scan.folder, fs::canonical(scratch.path()));

  MoleculeJob read;
  read.kind = MoleculeJob::Kind::kRead;
  read.root = names.scan.folder;
  read.index = 0;
  read.molecule = {sdf, "MANY", false, false, 0, 0, 0};
  const MoleculeResult first = RunMoleculeJob(read);
  ASSERT_TRUE(first.error.empty()) << first.error;
  ASSERT_EQ(first.records.size(), 60u);
  EXPECT_EQ(first.records[59].name, "RECORD 59");
  EXPECT_EQ(first.structure->atoms.size(), 2u);
  EXPECT_EQ(first.structure->bonds.size(), 1u);

  read.molecule = first.records[43];
  const MoleculeResult again = RunMoleculeJob(read);
  ASSERT_TRUE(again.structure) << again.error;
  EXPECT_EQ(again.structure->title, "record 43");
  EXPECT_EQ(again.structure->atoms.size(), 43u % 5 + 2);
  EXPECT_TRUE(again.records.empty());

  struct Case {
    const char* what;
    std::string text;  // the file's text now; empty: removed
    std::string error;
  };
  const Case cases[] = {
      {"fewer records", SdRecords(10), "the file has changed since its records were found"},
      {"the same size, shifted", "\n" + SdRecords(60).substr(0, SdRecords(60).size() - 1),
       "the file has changed since its records were found"},
      {"removed", "", "cannot be read (no such file)"},
  };
  for (const Case& c : cases) {
    if (c.text.empty()) {
      fs::remove(sdf);
    } else {
      WriteFile(sdf, c.text);
    }
    const MoleculeResult changed = RunMoleculeJob(read);
    EXPECT_FALSE(changed.structure) << c.what;
    EXPECT_EQ(changed.error, c.error) << c.what;
  }
}

class WorkerLifeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(root() / "a_many.sdf", SdRecords(150));
    WriteFile(root() / "b_chain.xyz", "3\nchain\nC 0 0 0\nC 1.5 0 0\nC 3 0 0\n");
    WriteFile(root() / "c_more.sdf", SdRecords(40));
    gate.Close();
    mols = std::make_unique<UserMolecules>(gate.Reader());
    mols->Load(root());
    ASSERT_EQ(mols->Count(), 3);
  }
  const fs::path& root() const { return scratch.path(); }

  test::ScopedTempDir scratch{"gd-worker-life-"};
  test::ReaderGate gate;
  std::unique_ptr<UserMolecules> mols;
};

// Every record of two many-record files joins, each is read again from its place, and the
// rest of the list is untouched by the growth.
TEST_F(WorkerLifeTest, EveryRecordOfManyRecordFilesJoinsAndReadsAgain) {
  gate.Open();
  ASSERT_TRUE(mols->Read(0));
  ASSERT_EQ(mols->Count(), 3 + 149);
  ASSERT_TRUE(mols->Read(2));
  ASSERT_EQ(mols->Count(), 3 + 149 + 39);
  EXPECT_EQ(mols->FileCount(), 3);
  EXPECT_EQ((*mols)[1].name, "B_CHAIN");
  for (int i = 3; i < mols->Count(); ++i) {
    const std::optional<Structure> s = mols->Read(i);
    ASSERT_TRUE(s) << i;
    const int r = i < 152 ? i - 2 : i - 152 + 1;
    EXPECT_EQ(s->title, "record " + std::to_string(r)) << i;
    EXPECT_EQ(s->atoms.size(), static_cast<std::size_t>(r % 5 + 2)) << i;
  }
  EXPECT_EQ(std::count(mols->Usable().begin(), mols->Usable().end(), 1), mols->Count());
}

TEST_F(WorkerLifeTest, TheEndDuringAReadStopsIt) {
  mols->Request(0);
  ASSERT_TRUE(gate.WaitArrived(1));
  mols.reset();  // the saver closing while a large file is read
  EXPECT_EQ(gate.Stopped(), 1);
}

TEST_F(WorkerLifeTest, ANewFolderDuringAReadStopsItAndNothingOfItArrives) {
  const test::ScopedTempDir other("gd-worker-other-");
  WriteFile(other.path() / "only.xyz", "1\nalone\nC 0 0 0\n");
  mols->Request(0);
  ASSERT_TRUE(gate.WaitArrived(1));
  mols->StartLoad(other.path());
  EXPECT_EQ(gate.Stopped(), 1);
  mols->WaitIdle();
  EXPECT_EQ(Names(*mols), std::vector<std::string>{"ONLY"});
  EXPECT_EQ(mols->ReadyIndex(), -1);
  gate.Open();
  const std::optional<Structure> only = mols->Read(0);
  ASSERT_TRUE(only);
  EXPECT_EQ(only->title, "alone");
}

// Delete pressed while a file is read: the new pick waits its turn and the first one's file
// is read whole another time.
TEST_F(WorkerLifeTest, ANewPickDuringAReadGoesNextAndTheFirstStaysReadable) {
  mols->Request(0);
  ASSERT_TRUE(gate.WaitArrived(1));
  mols->Request(1);
  EXPECT_TRUE(mols->Busy());
  gate.Open();
  mols->WaitIdle();
  EXPECT_EQ(mols->ReadyIndex(), 1);
  EXPECT_EQ(mols->Take(1)->title, "chain");
  EXPECT_EQ(gate.Stopped(), 0);
  const std::optional<Structure> first = mols->Read(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->title, "record 0");
  EXPECT_EQ(mols->Count(), 3 + 149);
}

TEST_F(WorkerLifeTest, AFileRemovedDuringAReadIsLeftOutAndTheRestGoOn) {
  mols->Request(2);
  ASSERT_TRUE(gate.WaitArrived(1));
  fs::remove(root() / "c_more.sdf");
  gate.Open();
  mols->WaitIdle();
  EXPECT_EQ(mols->ReadyIndex(), -1);
  EXPECT_FALSE(mols->Busy());
  EXPECT_EQ(mols->Usable()[2], 0);
  EXPECT_TRUE(mols->Read(0));
  EXPECT_TRUE(mols->Read(1));
}

}  // namespace
}  // namespace gd
