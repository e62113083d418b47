// The user's own molecules: the files of a folder (or one file), found once when the
// saver starts, read to know their molecules (every record of an SD file is one), and
// read again when one of them is to be shown.
//
// Where: the -molecule-files option, else the MoleculeFolder setting, else
// %USERPROFILE%\Documents\Glimmerdrift on Windows and $XDG_DATA_HOME/glimmerdrift/molecules
// (~/.local/share/...) elsewhere. Folders are walked depth first, each folder's entries in
// name order; hidden files are passed over; a folder reached twice (a symlink loop) or
// deeper than kMaxFolderDepth is not entered. At most kMaxMoleculeFiles files are read.
//
// A file that cannot be read is reported once, on stderr and in the log, with the place
// and the reason, and left out; the saver goes on with the rest.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "molecules/structure.h"

namespace gd {

inline constexpr std::size_t kMaxMoleculeFiles = 10'000;
inline constexpr std::size_t kMaxUserMolecules = 100'000;
inline constexpr int kMaxFolderDepth = 32;

struct FolderScan {
  std::vector<std::filesystem::path> files;
  bool limit_reached = false;
  std::vector<std::string> problems;  // folders that could not be listed, loops
};

FolderScan FindMoleculeFiles(const std::filesystem::path& root,
                             std::size_t limit = kMaxMoleculeFiles);

// The default folder for this system and user (it may not exist).
std::filesystem::path DefaultMoleculeFolder();

// A path as UTF-8 text, for the log.
std::string PathText(const std::filesystem::path& path);
// The file name without ".gz" and without its extension.
std::string FileTitle(const std::filesystem::path& path);

struct UserMolecule {
  std::filesystem::path file;
  std::string name;         // as the overlay shows it: Windows-1251, upper case
  bool mol_record = false;  // a record of a MOL/SD file, read again from its offset
  std::size_t offset = 0, first_line = 0;
};

class UserMolecules {
 public:
  // Finds and reads the files under `root`, replacing what was found before. A missing
  // root is reported as a problem only when `must_exist` (a folder the user named).
  void Load(const std::filesystem::path& root, bool must_exist = true);
  int Count() const { return static_cast<int>(molecules_.size()); }
  const UserMolecule& operator[](int i) const { return molecules_[static_cast<std::size_t>(i)]; }
  // 1 for each molecule that may still be shown.
  std::span<const std::uint8_t> Usable() const { return usable_; }
  int FileCount() const { return file_count_; }
  const std::filesystem::path& Root() const { return root_; }

  // Molecule i, read again; nothing when its file no longer reads (then reported and left
  // out from now on).
  std::optional<Structure> Read(int i);

 private:
  void ReadFile(const std::filesystem::path& file);

  std::filesystem::path root_;
  std::vector<UserMolecule> molecules_;
  std::vector<std::uint8_t> usable_;
  int file_count_ = 0;
};

// One line on stderr and in the log for a file left out.
void ReportBadMoleculeFile(const std::filesystem::path& file, const std::string& reason);

}  // namespace gd
