// The main window on the headless platform, created and shown as in run mode, with every
// draw scripted and the clock moved by hand, for the tests of the saver's display logic.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/form1.h"
#include "molecules/catalogue.h"
#include "molecules/mol_reader.h"
#include "platform/headless/headless_platform.h"
#include "scripted_random.h"
#include "temp_dir.h"

namespace gd::test {

inline constexpr int kEthanol = 20;    // 9 atoms (C, C, O, 6 H), 8 bonds
inline constexpr int kMelatonin = 23;  // no hydrogen, 17 atoms, 18 bonds

// A molecule text in the reader's layout. The reader centres the atoms on the middle of
// their bounding box, so give boxes centred on 0 to keep the positions written here.
struct TestAtom {
  float x, y, z;
  const char* symbol;
};
inline std::vector<std::string> MolText(const std::vector<TestAtom>& atoms,
                                        const std::vector<std::pair<int, int>>& bonds) {
  std::vector<std::string> lines = {
      "test molecule", "", "",
      std::to_string(atoms.size()) + " " + std::to_string(bonds.size()) + " 0 0 0"};
  for (const TestAtom& a : atoms)
    lines.push_back(std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.z) +
                    " " + a.symbol + " 0 0");
  for (const auto& [from, to] : bonds)
    lines.push_back(std::to_string(from + 1) + " " + std::to_string(to + 1) + " 1");
  return lines;
}

class Saver {
 public:
  // The user's own molecules stay out: their folder is an empty one of the tests.
  Saver() : form(platform, random) {
    form.MoleculeFilesOption = PathText(no_user_molecules_.path());
  }
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  // FormCreate and FormShow as the program runs them, every molecule enabled. The first
  // pick takes ethanol when the stored settings allow it; tests load what they need.
  void Start() {
    random.RepeatInt(kEthanol);
    form.FormCreate();
    random.RepeatInt(-1);
    form.SaverSettings.ShowRes.fill(1);
    form.FormShow();
  }

  // As PickNextMolecule, but with the molecule chosen by the test.
  void LoadText(std::vector<std::string> lines) {
    form.BallsCube1->DeleteChildren();
    form.JoinCube1->DeleteChildren();
    form.ModelReady = false;
    form.MolLines = std::move(lines);
  }
  void LoadMolecule(int index) {
    form.LastMoleculeIndex = index;
    LoadText(LoadMoleculeText(MoleculeNames[index]));
  }

  // Runs Timer1Timer on the loaded text with no channel swaps and a look that changes
  // nothing visible (solid fill, spin + 0).
  void BuildPlain() {
    std::vector<TAtom1> atoms;
    std::vector<TBond> bonds;
    ReadMolecule(form.MolLines, atoms, bonds);
    for (std::size_t i = 0; i < atoms.size(); ++i) random.PushInts({1, 1, 1});
    ScriptNeutralLook();
    form.Timer1Timer();
  }
  void BuildPlain(int index) {
    LoadMolecule(index);
    BuildPlain();
  }
  void BuildPlain(const std::vector<TestAtom>& atoms,
                  const std::vector<std::pair<int, int>>& bonds) {
    LoadText(MolText(atoms, bonds));
    BuildPlain();
  }

  // The draws of ApplyRandomEffect that pick solid fill and leave the spin as it is.
  void ScriptNeutralLook() { random.PushInts({21, 3}); }

  // One cadencer step of `dt` seconds on the hand-driven clock.
  void Frame(double dt = 0.02) {
    platform.now += dt;
    form.GLCadencer1.Advance();
  }
  void Frames(int count, double dt = 0.02) {
    for (int i = 0; i < count; ++i) Frame(dt);
  }
  // Steps until `done` holds, at most `limit` steps; false when it never held.
  template <class Done>
  bool FramesUntil(Done done, int limit, double dt = 0.02) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frame(dt);
    }
    return done();
  }
  // Steps and the form's timers, as the message loop runs them.
  void RunFor(double seconds, double dt = 0.02) {
    const double end = platform.now + seconds;
    while (platform.now < end) {
      platform.now += dt;
      form.timers.FireDue();
      form.GLCadencer1.Advance();
    }
  }

  void Key(std::uint16_t key, ShiftState shift = ShiftState::None()) {
    form.FormKeyDown(key, shift);
  }

  HeadlessPlatform platform;
  ScriptedRandom random;
  TForm1 form;

 private:
  ScopedTempDir no_user_molecules_{"gd-no-user-molecules-"};
};

class SaverFixture : public ::testing::Test, public Saver {};

}  // namespace gd::test
