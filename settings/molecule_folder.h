// The "MoleculeFolder" setting (REG_SZ in the settings key): where the user's own
// molecules are, when not in the default folder.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace gd {

inline constexpr const char* kMoleculeFolderValue = "MoleculeFolder";

// The stored folder, or nothing when the value is missing, empty or not text (a value of
// another type is reported in the log and passed over).
std::optional<std::string> LoadMoleculeFolder(std::string_view key = kSettingsKey);

struct MoleculeFolderChoice {
  std::filesystem::path path;  // a folder, or one file
  bool named = false;          // by the user (option or setting): a missing one is reported
};

// The -molecule-files option's path, else the stored folder, else the default one.
MoleculeFolderChoice ChooseMoleculeFolder(const std::optional<std::string>& option,
                                          std::string_view key = kSettingsKey);

// The dialog's line about them: "12 molecule files in" (files, so that no file
// is read to open the dialog), then the folder, the home
// folder written "~" where that is the custom (not on Windows).
std::string MoleculeCountCaption(int count);
std::string FolderCaption(const std::filesystem::path& folder);

// A path made to fit `width` pixels as the system's path labels make it: whole when it
// fits, else "..." and the path from its first separator (after the first character) from
// which it fits, else from the first character of its last name from which it fits, else
// "..." and its last character. `advances` holds each character's width (one per UTF-8
// character, as MeasureText gives them), `ellipsis` that of "...". Linear in the path's
// length.
inline constexpr std::string_view kPathEllipsis = "...";
std::string ElidePath(std::string_view path, std::span<const int> advances, int ellipsis,
                      int width);

// The folder to show for a choice: a file's own folder, else the path itself, absolute.
std::filesystem::path FolderToOpen(const std::filesystem::path& chosen);

}  // namespace gd
