// Placeholder entry until the window arrives: picks a molecule as the saver would and
// prints what its text holds.
#include <cstdio>
#include <ctime>
#include <exception>

#include "molecules/catalogue.h"
#include "molecules/mol_reader.h"
#include "settings/settings_store.h"

int main() {
  try {
    gd::TSaverSettings settings;
    gd::LoadSettings(settings);
    gd::SeededRandom random(static_cast<std::uint64_t>(std::time(nullptr)));
    const int index = gd::ChooseNextMolecule(-1, settings, random);
    const auto lines = gd::LoadMoleculeText(gd::MoleculeNames[index]);
    std::vector<gd::TAtom1> atoms;
    std::vector<gd::TBond> bonds;
    const std::string title = gd::ReadMoleculeTitle(lines);
    gd::ReadMolecule(lines, atoms, bonds);
    std::printf("molecule: %s (%zu atoms, %zu bonds)\n", title.c_str(), atoms.size(), bonds.size());
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "glimmerdrift: %s\n", e.what());
    return 1;
  }
}
