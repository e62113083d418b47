// The user's molecule folder on disk: gathering its files' names, bounded in files, folders
// and time, and reading one of them without leaving the folder.
//
// Folders are walked depth first, each folder's entries in name order; hidden files are
// passed over. A link, to a file or to a folder, is followed only when what it leads to lies
// inside the chosen folder; a folder reached twice (a link loop) or deeper than
// kMaxFolderDepth is not entered. Nothing outside the folder is opened, at the walk or at a
// read later: a read resolves the file again and opens what it resolved, part by part,
// without following a link, so a file swapped for a link meanwhile is refused, not read.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace gd {

inline constexpr std::size_t kMaxMoleculeFiles = 10'000;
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
  // The folder as the walk resolved it (no link left in it); empty when a single file was
  // given, which is read as it is named.
  std::filesystem::path folder;
  std::vector<std::filesystem::path> files;
  bool limit_reached = false;         // more files, folders or time than the limits allow
  std::string limit;                  // which limit, in words
  std::vector<std::string> problems;  // folders that could not be listed, loops, links out
  std::size_t problems_not_listed = 0;
};

// Names only: no file is opened.
FolderScan FindMoleculeFiles(const std::filesystem::path& root, const ScanLimits& limits = {});

// The bytes of `file` (inflated when gzip), found under `folder` (FolderScan::folder):
// throws StructureError "a link out of the molecule folder; not read" when it resolves to a
// place outside. An empty `folder` reads `file` as it is named.
std::string ReadFileInFolder(const std::filesystem::path& folder,
                             const std::filesystem::path& file);

// The default folder for this system and user (it may not exist).
std::filesystem::path DefaultMoleculeFolder();

// A path as UTF-8 text, for the log.
std::string PathText(const std::filesystem::path& path);
// The file name without ".gz" and without its extension.
std::string FileTitle(const std::filesystem::path& path);

}  // namespace gd
