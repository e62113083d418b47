// The list of the user's molecules as the window sees it: one entry a file until the file
// is first read, then one a record (an SD file's further records join at the end), and
// which of them may still be shown. Plain data, owned by the window's thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace gd {

inline constexpr std::size_t kMaxUserMolecules = 100'000;

struct UserMolecule {
  std::filesystem::path file;
  std::string name;         // as the overlay shows it: Windows-1251, upper case
  bool file_read = false;   // the file's records are known (else: its first, named after it)
  bool mol_record = false;  // a record of a MOL/SD file, read again from its offset
  std::size_t offset = 0, first_line = 0;
  std::size_t text_size = 0;  // of the file's text when its records were found
};

class MoleculeList {
 public:
  void Clear();
  // One molecule a file, named after it; returns how many were added.
  std::size_t AddFiles(std::vector<std::filesystem::path>&& files);
  // Molecule i's file was read for the first time: the first record takes its place, the
  // others join at the end while the list has room. Nothing when i was read before.
  void JoinRecords(int i, std::vector<UserMolecule>&& records);
  // Never offered again.
  void LeaveOut(int i);

  int Count() const { return static_cast<int>(molecules_.size()); }
  const UserMolecule& operator[](int i) const { return molecules_[static_cast<std::size_t>(i)]; }
  // 1 for each molecule that may still be shown.
  std::span<const std::uint8_t> Usable() const { return usable_; }
  int FileCount() const { return file_count_; }

 private:
  std::vector<UserMolecule> molecules_;
  std::vector<std::uint8_t> usable_;
  int file_count_ = 0;
};

// The overlay's name for a title (UTF-8).
std::string DisplayName(const std::string& title_utf8);

}  // namespace gd
