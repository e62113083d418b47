// The main window of the saver and the state its handlers share. Its methods live in the
// file of their concern:
//   app/form1.cpp              the window's life: create, show, resize, close, errors
//   app/screen_saver.cpp       the saver modes and closing on input (TScreenSaver)
//   display/model_builder.cpp  choosing the next molecule, reading it, building the model
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "molecules/mol_reader.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/timer.h"
#include "scene/cadencer.h"
#include "settings/settings_store.h"

namespace gd {

class TScreenSaver;

class TForm1 final : public WindowEvents {
 public:
  TForm1(Platform& platform, RandomSource& random);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // [SECTION] The window's life
  void FormCreate();
  void FormShow();
  void FormResize(int outer_width);
  void FormClose();
  // The screen-saver component asks for the settings dialog (configure mode).
  void ScreenSaver1PropertiesRequested();
  // Ties the form to its native window once it exists, and to the saver component.
  void AttachWindow(Window* window) { window_ = window; }
  void AttachScreenSaver(TScreenSaver* saver) { screen_saver_ = saver; }
  Window* NativeWindow() const { return window_; }

  // [SECTION] Molecules
  void PickNextMolecule();
  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();
  void GLCadencer1Progress(double delta_time, double new_time);

  // [SECTION] Drawing
  // Draws a frame when one was asked for since the last.
  void RenderIfNeeded();

  // [SECTION] Window events
  void OnResize(int client_width, int client_height, int outer_width) override;
  void OnPaint() override;
  void OnKeyDown(std::uint16_t key, ShiftState shift) override;
  void OnKeyPress(char ch) override;
  void OnMouseWheel(int delta, ShiftState shift) override;
  void OnClose() override;

  // Runs a handler as the form library runs an event: an error escaping it is shown to
  // the user and logged, and the message loop goes on.
  void Guard(const std::function<void()>& handler);

  Platform& platform;
  RandomSource& random;

  // [SECTION] Components
  TimerQueue timers;
  TTimer Timer1;  // 100 ms, one-shot: reads the molecule and builds the model
  TTimer Timer2;  // 30 s: a new look or the next molecule
  TTimer Timer3;  // 1 s: the frame counter
  TGLCadencer GLCadencer1;

  // [SECTION] Shared state
  std::int32_t SaverWasActive = 0;
  int SaverFlagCleared = 0;
  TSaverSettings SaverSettings;
  float BaseFocalLength = 0;
  int LastMoleculeIndex = -1;
  std::vector<std::string> MolLines;
  std::vector<TAtom1> Atoms;
  std::vector<TBond> Bonds;
  std::string MoleculeTitle;
  bool ModelReady = false;

 private:
  Window* window_ = nullptr;
  TScreenSaver* screen_saver_ = nullptr;
  bool repaint_requested_ = true;
  bool first_frame_drawn_ = false;
  int client_width_ = 0, client_height_ = 0;
};

}  // namespace gd
