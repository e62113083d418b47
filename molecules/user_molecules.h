// The user's own molecules: the files of a folder (or one file). Nothing of them delays
// the saver: a worker thread first gathers the files' names (bounded in files, folders and
// time), then reads a file only when one of its molecules is picked, finds its bonds and
// hands the structure over; the window takes it between frames. A file is one molecule
// until it is first read; an SD file's further records then join as molecules of their own.
//
// Where: the -molecule-files option, else the MoleculeFolder setting, else
// %USERPROFILE%\Documents\Glimmerdrift on Windows and $XDG_DATA_HOME/glimmerdrift/molecules
// (~/.local/share/...) elsewhere. Folders are walked depth first, each folder's entries in
// name order; hidden files are passed over; a folder reached twice (a symlink loop),
// deeper than kMaxFolderDepth, or reached through a link that leads out of the chosen
// folder is not entered.
//
// A file that cannot be read is reported once, on stderr and in the log, with the place
// and the reason, and left out of later picks; the saver goes on with the rest.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "molecules/structure.h"

namespace gd {

inline constexpr std::size_t kMaxMoleculeFiles = 10'000;
inline constexpr std::size_t kMaxUserMolecules = 100'000;
inline constexpr int kMaxFolderDepth = 32;
inline constexpr std::size_t kMaxFoldersVisited = 2'000;
inline constexpr std::chrono::milliseconds kMaxScanTime{3'000};
// Problems of one scan beyond this many are counted, not listed.
inline constexpr std::size_t kMaxScanProblemLines = 10;

struct ScanLimits {
  std::size_t files = kMaxMoleculeFiles;
  std::size_t folders = kMaxFoldersVisited;
  std::chrono::milliseconds time = kMaxScanTime;
};

struct FolderScan {
  std::vector<std::filesystem::path> files;
  bool limit_reached = false;  // more files, folders or time than the limits allow
  std::string limit;           // which limit, in words
  std::vector<std::string> problems;  // folders that could not be listed, loops
  std::size_t problems_not_listed = 0;
};

// Names only: no file is opened.
FolderScan FindMoleculeFiles(const std::filesystem::path& root, const ScanLimits& limits = {});

// The default folder for this system and user (it may not exist).
std::filesystem::path DefaultMoleculeFolder();

// A path as UTF-8 text, for the log.
std::string PathText(const std::filesystem::path& path);
// The file name without ".gz" and without its extension.
std::string FileTitle(const std::filesystem::path& path);

struct UserMolecule {
  std::filesystem::path file;
  std::string name;         // as the overlay shows it: Windows-1251, upper case
  bool file_read = false;   // the file's records are known (else: its first, named after it)
  bool mol_record = false;  // a record of a MOL/SD file, read again from its offset
  std::size_t offset = 0, first_line = 0;
};

class UserMolecules {
 public:
  UserMolecules();
  // Stops the worker wherever it is and waits for it.
  ~UserMolecules();
  UserMolecules(const UserMolecules&) = delete;
  UserMolecules& operator=(const UserMolecules&) = delete;

  // Starts gathering the files under `root` on the worker, replacing what was found before;
  // returns at once. A missing root is reported only when `must_exist` (a folder the user
  // named).
  void StartLoad(const std::filesystem::path& root, bool must_exist = true);
  // StartLoad, then waits for the names (tests and tools).
  void Load(const std::filesystem::path& root, bool must_exist = true);

  // Between frames: takes over what the worker finished (the names, a molecule read, a
  // file that failed). Costs one atomic load when there is nothing.
  void Update();
  // The names are known (Count() is final until a file's further records join).
  bool Scanned() const { return scanned_; }
  // Work asked for is not finished yet (the names, or a molecule being read).
  bool Busy() const { return !scanned_ || requested_ >= 0; }

  int Count() const { return static_cast<int>(molecules_.size()); }
  const UserMolecule& operator[](int i) const { return molecules_[static_cast<std::size_t>(i)]; }
  // 1 for each molecule that may still be shown.
  std::span<const std::uint8_t> Usable() const { return usable_; }
  int FileCount() const { return file_count_; }
  const std::filesystem::path& Root() const { return root_; }

  // Asks the worker to read molecule i; a request not yet started gives way to it.
  void Request(int i);
  // The molecule read and waiting, or -1.
  int ReadyIndex() const { return ready_ ? ready_index_ : -1; }
  // Molecule i if it is read and waiting (its structure moves out).
  std::optional<Structure> Take(int i);
  // Blocks until the worker has nothing left to do, then updates (tests and tools).
  void WaitIdle();
  // Molecule i read at once: Request, WaitIdle, Take. Nothing when its file no longer
  // reads (then reported and left out from now on).
  std::optional<Structure> Read(int i);

 private:
  struct Job;
  struct Result;
  void Work();
  static Result Run(const Job& job);
  void Adopt(Result&& result);
  void AdoptScan(FolderScan&& scan, bool missing_root);
  void AdoptRead(Result&& result);
  void Post(Job&& job);

  std::filesystem::path root_;
  std::vector<UserMolecule> molecules_;
  std::vector<std::uint8_t> usable_;
  int file_count_ = 0;
  bool scanned_ = true;
  int requested_ = -1;
  int ready_index_ = -1;
  std::optional<Structure> ready_;

  // Shared with the worker, under mutex_.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::unique_ptr<Job> job_;
  std::unique_ptr<Result> result_;
  bool working_ = false;
  bool quit_ = false;
  std::atomic<bool> result_waiting_{false};
  std::atomic<bool> cancel_{false};
  std::thread worker_;
};

// One line on stderr and in the log for a file left out.
void ReportBadMoleculeFile(const std::filesystem::path& file, const std::string& reason);

}  // namespace gd
