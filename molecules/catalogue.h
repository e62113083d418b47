// The 28 built-in molecules: their storage names, the choice of the next one among the
// enabled ones, and loading a text into lines.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/random.h"
#include "settings/settings_store.h"

namespace gd {

inline constexpr int kMoleculeCount = 28;
extern const std::array<const char*, kMoleculeCount> MoleculeNames;

// Up to this many random draws look for an enabled molecule other than the last one.
inline constexpr int kPickTries = 136;

// The index of the next molecule: a random enabled one other than `last_index`, else the
// lowest enabled one, else (none enabled) any built-in one at random. The user's own
// molecules follow the built-in ones (index kMoleculeCount + i) and take part where
// `user_usable[i]` is not 0; without them the draws are exactly those of the built-ins.
int ChooseNextMolecule(int last_index, const TSaverSettings& settings, RandomSource& random,
                       std::span<const std::uint8_t> user_usable = {});

// Splits a text into lines at CR LF, LF or a lone CR; a last line without an end counts.
std::vector<std::string> SplitLines(std::string_view text);

// The lines of the built-in text named `name` (letter case ignored). Throws
// std::runtime_error when there is no such text.
std::vector<std::string> LoadMoleculeText(std::string_view name);

}  // namespace gd
