// From a molecule text to the model: choosing the next molecule, reading it when Timer1
// fires, one sphere per atom and one tube per bond, and the default look (element colours
// with random channel swaps, radii from the atomic masses).
#include <cmath>
#include <string>
#include <utility>

#include "app/form1.h"
#include "molecules/catalogue.h"
#include "molecules/element_tables.h"
#include "platform/log.h"

namespace gd {
namespace {

constexpr float kBondRadius = 0.1f;
constexpr float kStartScale = 0.0001f;
constexpr float kGrowInSeconds = 5;
constexpr float kUnknownMass = 1.5f;
constexpr double kRadiusExponent = 0.333;  // not 1/3: the radii have always been these

void SetRandomColour(TGLMaterial& material, RandomSource& random) {
  Color4& c = material.FrontProperties.Emission;
  c.r = static_cast<float>(random.Random());
  c.g = static_cast<float>(random.Random());
  c.b = static_cast<float>(random.Random());
}

Vec3 AtomPosition(const TAtom1& atom) {
  return {atom.X, atom.Y, atom.Z};
}

}  // namespace

void TForm1::PickNextMolecule() {
  BallsCube1->DeleteChildren();
  JoinCube1->DeleteChildren();
  ModelReady = false;
  LastMoleculeIndex = ChooseNextMolecule(LastMoleculeIndex, SaverSettings, random);
  if (!FirstMolecule.empty()) {
    MolLines = LoadMoleculeText(std::exchange(FirstMolecule, {}));
    return;
  }
  MolLines = LoadMoleculeText(MoleculeNames[LastMoleculeIndex]);
}

void TForm1::Timer1Timer() {
  Timer1.SetEnabled(false);
  if (!ModelReady) {
    HUDTextMolName->Text = ReadMoleculeTitle(MolLines);
    try {
      ReadMolecule(MolLines, Atoms, Bonds);
    } catch (const MolReadError&) {
      // Nothing of a half-read text may be built; the next pick replaces it.
      Atoms.clear();
      Bonds.clear();
      throw;
    }
    BuildModel();
    ApplyElementColours();
    ApplyMassRadii();
    MolCube->Scale = {kStartScale, kStartScale, kStartScale};
    ScaleInEnd = static_cast<float>(GLCadencer1.CurrentTime() + kGrowInSeconds);
    GLCadencer1.SetEnabled(true);
    ModelReady = true;
    log::Line("molecule: " + HUDTextMolName->Text + " (" + std::to_string(Atoms.size()) +
              " atoms, " + std::to_string(Bonds.size()) + " bonds)");
  }
  HUDTextMolName->ModulateColor.a = 0.99f;
  NameFadeState = 1;
  ApplyRandomEffect();
}

void TForm1::BuildModel() {
  for (std::size_t i = 0; i < Atoms.size(); ++i) {
    auto* sphere = BallsCube1->AddNewChild<TGLSphere>();
    sphere->Material.MaterialLibrary = &GLMaterialLibrary1;
    SetRandomColour(sphere->Material, random);
    sphere->Position = AtomPosition(Atoms[i]);
    sphere->Tag = static_cast<int>(i);
  }
  for (std::size_t j = 0; j < Bonds.size(); ++j) {
    auto* tube = JoinCube1->AddNewChild<TGLPipe>();
    tube->AddNode(AtomPosition(Atoms[Bonds[j].FromAtom]));
    tube->AddNode(AtomPosition(Atoms[Bonds[j].ToAtom]));
    tube->Radius = kBondRadius;
    SetRandomColour(tube->Material, random);
    tube->Tag = static_cast<int>(j);
  }
}

void TForm1::ApplyElementColours() {
  for (int i = 0; i < SphereCount(); ++i) {
    TGLSphere& sphere = Sphere(i);
    double r, g, b;
    if (const auto row = FindElementColour(Atoms[sphere.Tag].LowSymbol)) {
      r = row->red, g = row->green, b = row->blue;
    } else {
      r = random.Random(), g = random.Random(), b = random.Random();
    }
    if (random.Random(2) == 0) std::swap(r, g);
    if (random.Random(2) == 0) std::swap(g, b);
    if (random.Random(2) == 0) std::swap(r, b);
    sphere.Material.FrontProperties.Emission = {static_cast<float>(r), static_cast<float>(g),
                                                static_cast<float>(b), 1};
  }
}

void TForm1::ApplyMassRadii() {
  for (int i = 0; i < SphereCount(); ++i) {
    TGLSphere& sphere = Sphere(i);
    const double mass = FindElementMass(Atoms[sphere.Tag].LowSymbol).value_or(kUnknownMass);
    sphere.Radius = static_cast<float>(AtomRadiusFactor * std::pow(0.125 * mass, kRadiusExponent));
  }
}

}  // namespace gd
