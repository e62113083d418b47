// The thread that does the slow part of the user's molecules: gathering a folder's names
// and reading a file when one of its molecules is picked (inflating, parsing, finding
// bonds). It never touches GL or the scene; the window posts a job and takes the result
// between frames. One job waits at most: a new one replaces it. Every step polls a stop
// flag of the worker's own (besides the process's), which Cancel and the destructor set,
// so a read under way ends within the readers' poll interval.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "molecules/folder_scan.h"
#include "molecules/molecule_list.h"
#include "molecules/structure.h"

namespace gd {

struct MoleculeJob {
  enum class Kind { kScan, kRead } kind = Kind::kScan;
  // kScan: what to walk; kRead: the folder the file must lie in (FolderScan::folder).
  std::filesystem::path root;
  bool must_exist = true;  // kScan: a missing root is reported
  int index = -1;          // kRead: the molecule's place in the list
  UserMolecule molecule;   // kRead
};

struct MoleculeResult {
  MoleculeJob::Kind kind = MoleculeJob::Kind::kScan;
  FolderScan scan;
  bool missing_root = false;
  int index = -1;
  std::optional<Structure> structure;
  std::vector<UserMolecule> records;  // a file read for the first time: all its molecules
  std::vector<std::string> problems;  // records left out
  std::string error;                  // the file failed
  std::string time;                   // how long reading and finding bonds took
};

// Where the worker gets a file's bytes; tests put a gate in front of the real one.
using MoleculeFileReader = std::function<std::string(const std::filesystem::path& folder,
                                                     const std::filesystem::path& file)>;

// One job, done on the calling thread: the worker's whole work without the thread. A bad
// file is a result with an error; a stop throws StopRequested.
MoleculeResult RunMoleculeJob(const MoleculeJob& job,
                              const MoleculeFileReader& read = ReadFileInFolder);

class MoleculeWorker {
 public:
  explicit MoleculeWorker(MoleculeFileReader read = ReadFileInFolder);
  // Stops the job under way wherever it is and waits for the thread.
  ~MoleculeWorker();
  MoleculeWorker(const MoleculeWorker&) = delete;
  MoleculeWorker& operator=(const MoleculeWorker&) = delete;

  // Replaces a job not started yet; the one under way goes on.
  void Post(MoleculeJob&& job);
  // Drops the job waiting and the result not taken, stops the job under way and waits
  // until it has stopped.
  void Cancel();
  // The finished job's result, or nothing; one atomic load when there is nothing.
  std::unique_ptr<MoleculeResult> TakeResult();
  // Blocks until no job waits and none is under way.
  void WaitIdle();
  // No job waits, none is under way and no result waits.
  bool Idle();

 private:
  void Work();

  const MoleculeFileReader read_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::unique_ptr<MoleculeJob> job_;
  std::unique_ptr<MoleculeResult> result_;
  bool working_ = false;
  bool quit_ = false;
  std::atomic<bool> result_waiting_{false};
  std::atomic<bool> cancel_{false};
  std::thread thread_;  // last: it starts once everything above is made
};

}  // namespace gd
