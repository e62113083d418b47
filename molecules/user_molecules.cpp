/*
 * Keeps the list of the user's molecules in step with a worker that scans and reads files.
 * StartLoad and Request post jobs; Update takes a finished result and passes it to AdoptScan or
 * AdoptRead, which are where the list and the waiting structure get filled. One structure at most
 * waits in ready_ until Take moves it out. Load and Read wrap the same steps in a blocking wait.
 */
#include "molecules/user_molecules.h"

#include <string>
#include <utility>

#include "platform/log.h"

namespace gd {
namespace fs = std::filesystem;

void ReportBadMoleculeFile(const fs::path& file, const std::string& reason) {
  log::Warning("molecule file skipped: " + PathText(file) + ": " + reason);
}

void UserMolecules::StartLoad(const fs::path& root, bool must_exist) {
  // Whatever the worker does for an earlier folder is of no use now.
  worker_.Cancel();
  // The list, the request and the waiting structure are cleared together, since their indexes
  // refer to the earlier folder. With scanned_ false, Busy() holds until the new scan is adopted.
  root_ = root;
  folder_.clear();
  list_.Clear();
  scanned_ = false;
  requested_ = -1;
  ready_index_ = -1;
  ready_.reset();
  MoleculeJob job;
  job.kind = MoleculeJob::Kind::kScan;
  job.root = root;
  job.must_exist = must_exist;
  worker_.Post(std::move(job));
}

void UserMolecules::Load(const fs::path& root, bool must_exist) {
  StartLoad(root, must_exist);
  WaitIdle();
}

void UserMolecules::Update() {
  std::unique_ptr<MoleculeResult> result = worker_.TakeResult();
  if (!result) return;
  if (result->kind == MoleculeJob::Kind::kScan) {
    AdoptScan(std::move(*result));
  } else {
    AdoptRead(std::move(*result));
  }
}

void UserMolecules::AdoptScan(MoleculeResult&& result) {
  scanned_ = true;
  if (result.missing_root) {
    log::Line("user-molecules: none; " + PathText(root_) + " does not exist");
    return;
  }
  FolderScan& scan = result.scan;
  if (!result.error.empty()) {
    log::Warning("molecule folder: " + result.error);
    // An empty scan lets the code below run on as usual: no problems to log, no files to add, and
    // a count of 0 in the last line.
    scan = {};
  }
  for (const std::string& problem : scan.problems) log::Warning("molecule folder: " + problem);
  if (scan.problems_not_listed > 0)
    log::Warning("molecule folder: and " + std::to_string(scan.problems_not_listed) +
                 " more problems under " + PathText(root_));
  if (scan.limit_reached)
    log::Warning("molecule folder: " + scan.limit + " under " + PathText(root_) + "; only the " +
                 std::to_string(scan.files.size()) + " files found until then take part");
  folder_ = std::move(scan.folder);
  list_.AddFiles(std::move(scan.files));
  log::Line("user-molecules: " + std::to_string(list_.Count()) + " files from " + PathText(root_));
}

void UserMolecules::AdoptRead(MoleculeResult&& result) {
  const int i = result.index;
  // Only the result of the current request ends the wait; one for an earlier index leaves
  // requested_ alone.
  if (i == requested_) requested_ = -1;
  if (i < 0 || i >= Count()) return;
  // A copy, so the path stays good for the messages while list_ changes below.
  const fs::path file = list_[i].file;
  for (const std::string& p : result.problems)
    ReportBadMoleculeFile(file, p + " (record left out)");
  if (!result.error.empty()) {
    ReportBadMoleculeFile(file, result.error);
    list_.LeaveOut(i);
    return;
  }
  if (!list_[i].file_read && !result.records.empty()) {
    const std::size_t records = result.records.size();
    list_.JoinRecords(i, std::move(result.records));
    log::Line("user-file: " + std::to_string(records) + " molecules in " + PathText(file));
  }
  log::Line("molecule-file: read " + list_[i].name + " (" +
            std::to_string(result.structure->atoms.size()) + " atoms, " +
            std::to_string(result.structure->bonds.size()) + " bonds) from " + PathText(file) +
            " in " + result.time);
  // This replaces a structure that was waiting untaken, whichever molecule it belonged to.
  ready_index_ = i;
  ready_ = std::move(result.structure);
}

void UserMolecules::Request(int i) {
  if (i < 0 || i >= Count() || i == requested_ || (ready_ && ready_index_ == i)) return;
  requested_ = i;
  MoleculeJob job;
  job.kind = MoleculeJob::Kind::kRead;
  // Reads get the resolved folder from the scan, not root_, as the place they must stay in.
  job.root = folder_;
  job.index = i;
  job.molecule = list_[i];
  worker_.Post(std::move(job));
}

std::optional<Structure> UserMolecules::Take(int i) {
  if (!ready_ || ready_index_ != i) return std::nullopt;
  std::optional<Structure> out = std::move(ready_);
  // Moving from an optional leaves it holding a moved-out value, so without the reset ReadyIndex()
  // would still report a molecule.
  ready_.reset();
  ready_index_ = -1;
  return out;
}

void UserMolecules::WaitIdle() {
  // Update adopts one result per round, so the loop goes on until neither a scan nor a request is
  // outstanding.
  for (;;) {
    worker_.WaitIdle();
    Update();
    if (!Busy()) return;
    // A request whose result was cancelled or replaced: nothing more will come.
    if (worker_.Idle()) {
      requested_ = -1;
      scanned_ = true;
      return;
    }
  }
}

std::optional<Structure> UserMolecules::Read(int i) {
  Request(i);
  WaitIdle();
  return Take(i);
}

}  // namespace gd
