/*
 * Picks the built-in or user molecule to show next and fetches a built-in text as lines. An index
 * from ChooseNextMolecule below kMoleculeCount is a place in MoleculeNames; the name there can go
 * to LoadMoleculeText, which finds the stored bytes and cuts them with SplitLines. Nothing here
 * keeps state, so the caller has to remember the last index.
 */
#include "molecules/catalogue.h"

#include <stdexcept>

#include "resources/resources.h"

namespace gd {

// Places here are also places in ShowRes, so reordering the names would tie the switches to other
// molecules.
const std::array<const char*, kMoleculeCount> MoleculeNames = {
    "2c_b",
    "caffeine",
    "cocaine",
    "cocaine_hydrochloride",
    "codeine",
    "d_amphetamine",
    "d_amphetamine_ion",
    "d_methamphetamine",
    "d_methamphetamine_ion",
    "ephedrine",
    "ghb",
    "heroin",
    "ketamine",
    "LSD",
    "mdma",
    "morphine",
    "morphine_hydrochloride",
    "nicotine",
    "pcp",
    "psilocybin",
    "alcohol_ethyl",
    "atropine",
    "dopamine",
    "melatonin",
    "mescaline",
    "methadone",
    "dxm",
    "theobromine",
};

int ChooseNextMolecule(int last_index, const TSaverSettings& settings, RandomSource& random,
                       std::span<const std::uint8_t> user_usable) {
  const int total = kMoleculeCount + static_cast<int>(user_usable.size());
  const auto enabled = [&](int index) {
    return index < kMoleculeCount
               ? settings.ShowRes[index] != 0
               : user_usable[static_cast<std::size_t>(index - kMoleculeCount)] != 0;
  };
  for (int attempt = 0; attempt < kPickTries; ++attempt) {
    const int index = random.Random(total);
    if (index != last_index && enabled(index)) return index;
  }
  // Reached when the draws found nothing; last_index is not excluded here, so a sole enabled
  // molecule is shown again.
  for (int index = 0; index < total; ++index)
    if (enabled(index)) return index;
  return random.Random(kMoleculeCount);
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Takes CR LF as one end; otherwise the LF would add an empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::vector<std::string> LoadMoleculeText(std::string_view name) {
  const auto bytes = resources::Find("txt", name);
  if (!bytes) throw std::runtime_error("No built-in molecule named '" + std::string(name) + "'");
  return SplitLines(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace gd
