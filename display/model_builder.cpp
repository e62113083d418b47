#include <string>

#include "app/form1.h"
#include "molecules/catalogue.h"
#include "platform/log.h"

namespace gd {

void TForm1::PickNextMolecule() {
  ModelReady = false;
  LastMoleculeIndex = ChooseNextMolecule(LastMoleculeIndex, SaverSettings, random);
  MolLines = LoadMoleculeText(MoleculeNames[LastMoleculeIndex]);
}

void TForm1::Timer1Timer() {
  Timer1.SetEnabled(false);
  if (!ModelReady) {
    MoleculeTitle = ReadMoleculeTitle(MolLines);
    ReadMolecule(MolLines, Atoms, Bonds);
    log::Line("molecule: " + MoleculeTitle + " (" + std::to_string(Atoms.size()) + " atoms, " +
              std::to_string(Bonds.size()) + " bonds)");
    GLCadencer1.SetEnabled(true);
    ModelReady = true;
  }
}

}  // namespace gd
