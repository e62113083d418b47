/*
 * Keeps the molecules and their usable marks in two vectors of equal length, so one index serves
 * both. Entries are added at the end, replaced in place or marked, never removed singly, so an
 * index stays good until Clear.
 */
#include "molecules/molecule_list.h"

#include "molecules/folder_scan.h"
#include "molecules/text_helpers.h"
#include "platform/cp1251.h"

namespace gd {

std::string DisplayName(const std::string& title_utf8) {
  return UpperCopy(cp1251::FromUtf8(title_utf8));
}

void MoleculeList::Clear() {
  molecules_.clear();
  usable_.clear();
  file_count_ = 0;
}

std::size_t MoleculeList::AddFiles(std::vector<std::filesystem::path>&& files) {
  const std::size_t before = molecules_.size();
  for (std::filesystem::path& file : files) {
    if (molecules_.size() >= kMaxUserMolecules) break;
    UserMolecule m;
    m.name = DisplayName(FileTitle(file));
    m.file = std::move(file);
    molecules_.push_back(std::move(m));
    usable_.push_back(1);
  }
  // Counts files, not molecules: JoinRecords lengthens the list without changing it.
  file_count_ += static_cast<int>(molecules_.size() - before);
  return molecules_.size() - before;
}

void MoleculeList::JoinRecords(int i, std::vector<UserMolecule>&& records) {
  if (i < 0 || i >= Count() || records.empty()) return;
  const auto at = static_cast<std::size_t>(i);
  // A file read again can bring its records again; joining them a second time would duplicate
  // them.
  if (molecules_[at].file_read) return;
  // By index: the list grows below.
  molecules_[at] = std::move(records.front());
  molecules_[at].file_read = true;
  for (std::size_t r = 1; r < records.size() && molecules_.size() < kMaxUserMolecules; ++r) {
    records[r].file_read = true;
    molecules_.push_back(std::move(records[r]));
    usable_.push_back(1);
  }
}

void MoleculeList::LeaveOut(int i) {
  if (i >= 0 && i < Count()) usable_[static_cast<std::size_t>(i)] = 0;
}

}  // namespace gd
