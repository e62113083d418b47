// From a molecule text to the model: choosing the next molecule, reading it when Timer1
// fires, one sphere per atom and one tube per bond, and the default look (element colours
// with random channel swaps, radii from the atomic masses). A structure of more atoms or
// bonds than a frame can draw smoothly is drawn as an evenly spread share of them: one atom
// of every k and one bond of every m in the file's order (kMaxModelSpheres, kMaxModelTubes).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

#include "app/form1.h"
#include "molecules/catalogue.h"
#include "molecules/element_tables.h"
#include "platform/log.h"
#include "platform/stopwatch.h"
#include "settings/molecule_folder.h"

namespace gd {
namespace {

constexpr float kBondRadius = 0.1f;
constexpr float kStartScale = 0.0001f;
constexpr float kGrowInSeconds = 5;
constexpr float kUnknownMass = 1.5f;
constexpr double kRadiusExponent = 0.333;  // not 1/3: the radii have always been these
// The built-in molecules span up to about this many units; larger structures are shrunk
// to it, smaller ones keep their size.
constexpr float kBuiltInSpan = 12;
// Spheres and tubes made per frame while a large model is built (about 10 ms of work).
constexpr std::size_t kModelBuildSlice = 5'000;

// Every k-th of `count` things, so that at most `most` are taken.
std::size_t Stride(std::size_t count, std::size_t most) {
  return count <= most ? 1 : (count + most - 1) / most;
}

// The one taken from the `stride` things starting at `first`: one at a place that varies
// from block to block by a fixed hash, so that a pattern in the file's order (a water
// box's O H H) does not leave one element alone in the share.
std::size_t Pick(std::size_t first, std::size_t stride, std::size_t count) {
  if (stride == 1) return first;
  std::uint64_t h = (first / stride + 1) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  return first + static_cast<std::size_t>(h % std::min(stride, count - first));
}

void SetRandomColour(TGLMaterial& material, RandomSource& random) {
  Color4& c = material.FrontProperties.Emission;
  c.r = static_cast<float>(random.Random());
  c.g = static_cast<float>(random.Random());
  c.b = static_cast<float>(random.Random());
}

Vec3 AtomPosition(const TAtom1& atom) {
  return {atom.X, atom.Y, atom.Z};
}

// Centres the atoms on the middle of their box and shrinks a structure wider than the
// built-in ones to their span, measured as the diameter of the sphere about the centre
// that holds every atom, so that it fits whichever way it turns. Gives the factor applied.
float CentreAndFit(std::vector<TAtom1>& atoms) {
  if (atoms.empty()) return 1;
  float lo[3] = {atoms[0].X, atoms[0].Y, atoms[0].Z}, hi[3] = {lo[0], lo[1], lo[2]};
  for (const TAtom1& a : atoms) {
    const float p[3] = {a.X, a.Y, a.Z};
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
  }
  const double middle[3] = {(double{lo[0]} + hi[0]) / 2, (double{lo[1]} + hi[1]) / 2,
                            (double{lo[2]} + hi[2]) / 2};
  double reach2 = 0;
  for (const TAtom1& a : atoms) {
    const double dx = a.X - middle[0], dy = a.Y - middle[1], dz = a.Z - middle[2];
    reach2 = std::max(reach2, dx * dx + dy * dy + dz * dz);
  }
  const double span = 2 * std::sqrt(reach2);
  const double scale = span > kBuiltInSpan ? kBuiltInSpan / span : 1.0;
  for (TAtom1& a : atoms) {
    a.X = static_cast<float>((a.X - middle[0]) * scale);
    a.Y = static_cast<float>((a.Y - middle[1]) * scale);
    a.Z = static_cast<float>((a.Z - middle[2]) * scale);
  }
  return static_cast<float>(scale);
}

}  // namespace

void TForm1::FindUserMolecules() {
  const MoleculeFolderChoice folder = ChooseMoleculeFolder(MoleculeFilesOption);
  UserMols.StartLoad(folder.path, folder.named);
  if (UserNamesBeforeFirstPick) UserMols.WaitIdle();
}

bool TForm1::AnyBuiltInEnabled() const {
  for (const std::uint8_t flag : SaverSettings.ShowRes)
    if (flag != 0) return true;
  return false;
}

void TForm1::PickNextMolecule() {
  StopModelBuild();
  BallsCube1->DeleteChildren();
  JoinCube1->DeleteChildren();
  ModelReady = false;
  PendingUserMolecule.reset();
  UserMols.Update();
  // With only the user's molecules ticked, their names must be known before a choice.
  AwaitingUserNames = FirstMolecule.empty() && !AnyBuiltInEnabled() && !UserMols.Scanned();
  if (AwaitingUserNames) return;
  // A molecule read after its turn had passed goes now.
  if (const int ready = UserMols.ReadyIndex();
      ready >= 0 && FirstMolecule.empty() && kMoleculeCount + ready != LastMoleculeIndex) {
    LastMoleculeIndex = kMoleculeCount + ready;
    PendingUserMolecule = UserMols.Take(ready);
    return;
  }
  LastMoleculeIndex =
      ChooseNextMolecule(LastMoleculeIndex, SaverSettings, random, UserMols.Usable());
  if (!FirstMolecule.empty()) {
    MolLines = LoadMoleculeText(std::exchange(FirstMolecule, {}));
    LastMoleculeIndex = std::min(LastMoleculeIndex, kMoleculeCount - 1);
    return;
  }
  if (LastMoleculeIndex < kMoleculeCount) {
    MolLines = LoadMoleculeText(MoleculeNames[LastMoleculeIndex]);
    return;
  }
  // Read on the worker while the picture travels; Timer1 takes it in its turn.
  UserMols.Request(LastMoleculeIndex - kMoleculeCount);
}

bool TForm1::TakeMoleculeInTurn() {
  for (int tries = 0; tries < kPickTries; ++tries) {
    if (AwaitingUserNames) {
      UserMols.Update();
      if (!UserMols.Scanned()) return false;
      PickNextMolecule();
    }
    if (LastMoleculeIndex < kMoleculeCount) return TakeBuiltInMolecule(), true;
    const int user = LastMoleculeIndex - kMoleculeCount;
    UserMols.Update();
    if (!PendingUserMolecule) PendingUserMolecule = UserMols.Take(user);
    if (PendingUserMolecule) return TakeUserMolecule(), true;
    if (UserMols.Usable()[static_cast<std::size_t>(user)] == 0) {
      PickNextMolecule();  // its file failed and was reported: another one
      continue;
    }
    if (!AnyBuiltInEnabled()) return false;  // nothing else may be shown: wait for it
    log::Line("molecule-file: " + UserMols[user].name +
              " is not read yet; a built-in molecule goes first");
    LastMoleculeIndex = ChooseNextMolecule(LastMoleculeIndex, SaverSettings, random);
    MolLines = LoadMoleculeText(MoleculeNames[LastMoleculeIndex]);
    return TakeBuiltInMolecule(), true;
  }
  return false;
}

void TForm1::TakeBuiltInMolecule() {
  HUDTextMolName->Text = ReadMoleculeTitle(MolLines);
  ModelScale = 1;
  try {
    ReadMolecule(MolLines, Atoms, Bonds);
  } catch (const MolReadError&) {
    // Nothing of a half-read text may be built; the next pick replaces it.
    Atoms.clear();
    Bonds.clear();
    throw;
  }
}

void TForm1::TakeUserMolecule() {
  const UserMolecule& m = UserMols[LastMoleculeIndex - kMoleculeCount];
  HUDTextMolName->Text = m.name;
  Atoms = std::move(PendingUserMolecule->atoms);
  Bonds = std::move(PendingUserMolecule->bonds);
  PendingUserMolecule.reset();
  ModelScale = CentreAndFit(Atoms);
}

void TForm1::Timer1Timer() {
  Timer1.SetEnabled(false);
  if (!ModelReady) {
    if (!ModelBuilding) {
      if (!TakeMoleculeInTurn()) {
        Timer1.SetEnabled(true);  // nothing to show yet: asked again in 100 ms
        return;
      }
      StartModelBuild();
    }
    if (!BuildModelSlice(kModelBuildSlice)) {
      // A large model is built a slice a frame, so the window goes on drawing and
      // answering keys and signals meanwhile.
      Timer1.SetInterval(1);
      Timer1.SetEnabled(true);
      return;
    }
    Timer1.SetInterval(kTimer1Interval);
    FinishModel();
  }
  HUDTextMolName->ModulateColor.a = 0.99f;
  NameFadeState = 1;
  ApplyRandomEffect();
}

void TForm1::StartModelBuild() {
  ModelBuilding = true;
  BuiltAtoms = BuiltBonds = 0;
  AtomStride = Stride(Atoms.size(), kMaxModelSpheres);
  BondStride = Stride(Bonds.size(), kMaxModelTubes);
  BuildWatch = Stopwatch();
  BuildCpuSeconds = 0;
  MolCube->Scale = {kStartScale, kStartScale, kStartScale};  // what is built so far stays unseen
}

void TForm1::StopModelBuild() {
  if (!ModelBuilding) return;
  ModelBuilding = false;
  Timer1.SetEnabled(false);
  Timer1.SetInterval(kTimer1Interval);
}

void TForm1::FinishModel() {
  ModelBuilding = false;
  ApplyElementColours();
  ApplyMassRadii();
  const std::string build_time = BuildWatch.Text(BuildCpuSeconds);
  MolCube->Scale = {kStartScale, kStartScale, kStartScale};
  ScaleInEnd = static_cast<float>(GLCadencer1.CurrentTime() + kGrowInSeconds);
  GLCadencer1.SetEnabled(true);
  ModelReady = true;
  const bool share = SphereCount() != static_cast<int>(Atoms.size()) ||
                     TubeCount() != static_cast<int>(Bonds.size());
  log::Line("molecule: " + HUDTextMolName->Text + " (" + std::to_string(Atoms.size()) + " atoms, " +
            std::to_string(Bonds.size()) + " bonds)" +
            (share ? ", drawn as " + std::to_string(SphereCount()) + " spheres and " +
                         std::to_string(TubeCount()) + " tubes,"
                   : "") +
            " built in " + build_time +
            (MonitorIndex >= 0 ? " monitor " + std::to_string(MonitorIndex) : ""));
  ModelShownPending = true;
}

void TForm1::BuildModel() {
  BuiltAtoms = BuiltBonds = 0;
  AtomStride = Stride(Atoms.size(), kMaxModelSpheres);
  BondStride = Stride(Bonds.size(), kMaxModelTubes);
  while (!BuildModelSlice(Atoms.size() + Bonds.size())) {
  }
}

bool TForm1::BuildModelSlice(std::size_t objects) {
  const double cpu = Stopwatch::CpuSeconds();
  for (; BuiltAtoms < Atoms.size() && objects > 0; BuiltAtoms += AtomStride, --objects) {
    auto* sphere = BallsCube1->AddNewChild<TGLSphere>();
    sphere->Material.MaterialLibrary = &GLMaterialLibrary1;
    SetRandomColour(sphere->Material, random);
    const std::size_t atom = Pick(BuiltAtoms, AtomStride, Atoms.size());
    sphere->Position = AtomPosition(Atoms[atom]);
    sphere->Tag = static_cast<int>(atom);
  }
  for (; BuiltBonds < Bonds.size() && objects > 0; BuiltBonds += BondStride, --objects) {
    const std::size_t picked = Pick(BuiltBonds, BondStride, Bonds.size());
    const TBond& bond = Bonds[picked];
    auto* tube = JoinCube1->AddNewChild<TGLPipe>();
    tube->AddNode(AtomPosition(Atoms[bond.FromAtom]));
    tube->AddNode(AtomPosition(Atoms[bond.ToAtom]));
    tube->Radius = kBondRadius * ModelScale;
    SetRandomColour(tube->Material, random);
    tube->Tag = static_cast<int>(picked);
  }
  BuildCpuSeconds += Stopwatch::CpuSeconds() - cpu;
  return BuiltAtoms >= Atoms.size() && BuiltBonds >= Bonds.size();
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
    sphere.Radius =
        static_cast<float>(AtomRadiusFactor * std::pow(0.125 * mass, kRadiusExponent) * ModelScale);
  }
}

}  // namespace gd
