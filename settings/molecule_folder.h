// The "MoleculeFolder" setting (REG_SZ in the settings key): where the user's own
// molecules are, when not in the default folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_store.h"

namespace gd {

inline constexpr const char* kMoleculeFolderValue = "MoleculeFolder";

// The stored folder, or nothing when the value is missing, empty or not text (a value of
// another type is reported in the log and passed over).
std::optional<std::string> LoadMoleculeFolder(std::string_view key = kSettingsKey);

}  // namespace gd
