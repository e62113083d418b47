// The user's own molecules: the files of a folder (or one file). Nothing of them delays
// the saver: the worker (molecules/molecule_worker.h) first gathers the files' names
// (molecules/folder_scan.h), then reads a file only when one of its molecules is picked,
// finds its bonds and hands the structure over; the window takes it between frames. A
// file is one molecule until it is first read; an SD file's further records then join the
// list (molecules/molecule_list.h) as molecules of their own.
//
// Where: the -molecule-files option, else the MoleculeFolder setting, else
// %USERPROFILE%\Documents\Glimmerdrift on Windows and $XDG_DATA_HOME/glimmerdrift/molecules
// (~/.local/share/...) elsewhere. Links are followed only to places inside the folder.
//
// A file that cannot be read is reported once, on stderr and in the log, with the place
// and the reason, and left out of later picks; the saver goes on with the rest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "molecules/folder_scan.h"
#include "molecules/molecule_list.h"
#include "molecules/molecule_worker.h"
#include "molecules/structure.h"

namespace gd {

class UserMolecules {
 public:
  explicit UserMolecules(MoleculeFileReader read = ReadFileInFolder) : worker_(std::move(read)) {}

  // Starts gathering the files under `root` on the worker, replacing what was found before
  // (a read under way is stopped); returns at once. A missing root is reported only when
  // `must_exist` (a folder the user named).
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

  int Count() const { return list_.Count(); }
  const UserMolecule& operator[](int i) const { return list_[i]; }
  // 1 for each molecule that may still be shown.
  std::span<const std::uint8_t> Usable() const { return list_.Usable(); }
  int FileCount() const { return list_.FileCount(); }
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
  void AdoptScan(MoleculeResult&& result);
  void AdoptRead(MoleculeResult&& result);

  std::filesystem::path root_;
  std::filesystem::path folder_;  // root_ resolved, what reads must stay in
  MoleculeList list_;
  bool scanned_ = true;
  int requested_ = -1;
  int ready_index_ = -1;
  std::optional<Structure> ready_;
  MoleculeWorker worker_;  // last: stopped and joined before the rest goes
};

// One line on stderr and in the log for a file left out.
void ReportBadMoleculeFile(const std::filesystem::path& file, const std::string& reason);

}  // namespace gd
