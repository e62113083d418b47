/*
 * Takes the saver's main window from construction to close and turns native window events into
 * calls on its handlers. Creating it loads the settings, picks the first molecule and enables the
 * timer that builds it; showing it clears the system's saver flag and starts the animation clock;
 * closing stops these and puts the flag back. Handlers run inside Guard, so a std::exception is
 * reported and the message loop goes on. Resize, paint, key-down and wheel events ask for a frame
 * through repaint_requested_.
 */
#include "app/form1.h"

#include <cstdio>
#include <exception>
#include <stdexcept>

#include "app/screen_saver.h"
#include "platform/log.h"
#include "settings/form2.h"

namespace gd {

// The timers refer to the queue `timers`, so it must stay declared before them in the class:
// members are constructed in declaration order.
TForm1::TForm1(Platform& p, RandomSource& r)
    : platform(p),
      random(r),
      timers([&p] { return p.Now(); }),
      Timer1(timers, kTimer1Interval, false, [this] { Guard([this] { Timer1Timer(); }); }),
      Timer2(timers, 30000, true, [this] { Guard([this] { Timer2Timer(); }); }),
      Timer3(timers, 1000, true, [this] { Guard([this] { Timer3Timer(); }); }),
      GLCadencer1([&p] { return p.Now(); }),
      GLSceneViewer1([&p] { return p.Now(); }) {
  // The scene pointers are null until this has run, and FormCreate dereferences them.
  CreateSceneObjects();
  GLCadencer1.OnProgress = [this](double dt, double t) {
    Guard([&] { GLCadencer1Progress(dt, t); });
  };
}

TForm1::~TForm1() = default;

void TForm1::ReportError(const char* message) {
  log::Line(std::string("error: ") + message);
  platform.ShowError(message);
}

void TForm1::FormCreate() {
  SavedLightColours = {GLLightSource1->Diffuse, GLLightSource2->Diffuse, GLLightSource3->Diffuse};
  DefaultNameFont = HUDTextMolName->BitmapFont;
  AttachParticleSource();
  for (TGLDummyCube* cube : {DummyCube4, DummyCube6, MolCube, JoinCube1, BallsCube1, SnowCube})
    cube->CubeSize = 0;
  try {
    LoadSettings(SaverSettings);
  } catch (const SettingsError& e) {
    // Shown, then the window goes on with what was read: fields after the bad value keep
    // their start values (no molecule flagged means any molecule may come).
    ReportError(e.what());
  }
  // After loading, so that the run's options win over the stored values, and before the first use
  // of ShowFPS and ShowRes below.
  ApplyRunOptions(CommandLineOptions, SaverSettings);
  LogSettings();
  HUDTextFPS->Visible = SaverSettings.ShowFPS != 0;
  int taking_part = 0;
  for (const std::uint8_t flag : SaverSettings.ShowRes) taking_part += flag != 0;
  log::Line("settings: show-fps " + std::to_string(HUDTextFPS->Visible ? 1 : 0) + ", molecules " +
            std::to_string(taking_part));
  HUDTextHelp->Text = HelpText();
  HUDTextHelp->Tag = 20;
  HUDTextHelp->TagFloat = static_cast<float>(GLCadencer1.CurrentTime());
  FindUserMolecules();
  PickNextMolecule();
  // Enabled last, because Timer1 builds the molecule picked just above.
  Timer1.SetEnabled(true);
}

void TForm1::LogSettings() const {
  int molecules = 0;
  for (const std::uint8_t flag : SaverSettings.ShowRes) molecules += flag != 0 ? 1 : 0;
  // Just these two options earn the "(command line)" tag: a run with only -seed 5 is logged
  // without it.
  const bool from_command_line = CommandLineOptions.show_fps || CommandLineOptions.molecules;
  log::Line("settings: fps " + std::to_string(SaverSettings.ShowFPS != 0 ? 1 : 0) + ", molecules " +
            std::to_string(molecules) + (from_command_line ? " (command line)" : ""));
}

void TForm1::FormShow() {
  const std::optional<bool> active =
      OwnsSaverFlag ? platform.GetScreenSaverActive() : std::optional<bool>();
  // Empty on purpose: a window that does not own the flag also has no value in `active`, and would
  // otherwise be logged as unable to read it.
  if (!OwnsSaverFlag) {
  } else if (!active) {
    log::Line("saver-flag: cannot be read; left alone");
  } else {
    SaverWasActive = *active ? 1 : 0;
    log::Line("saver-flag: read " + std::to_string(SaverWasActive));
    platform.SetScreenSaverActive(false);
    // Tells FormClose that SaverWasActive holds a value to put back; while this is 0 the system's
    // flag is not touched there.
    SaverFlagCleared = 1;
  }
  GLCadencer1.SetEnabled(true);
}

void TForm1::FormResize(int outer_width) {
  // The focal length grows in proportion to the outer width: 400 pixels give 40, 1920 give 192.
  GLCamera1->SetFocalLength(static_cast<float>((outer_width * 40) / 400.0));
  BaseFocalLength = GLCamera1->FocalLength();
  // The counter's corner is the screen's (the monitor's, with one window per monitor).
  const bool own_monitor = MonitorArea.width > 0;
  const int width = own_monitor ? MonitorArea.width : platform.ScreenWidth();
  const int height = own_monitor ? MonitorArea.height : platform.ScreenHeight();
  // At scale 2 on a 1920x1080 monitor the margin is 16, which puts the counter's corner at (1904,
  // 1064).
  const int margin = kCounterMargin * OverlayScale;
  HUDTextFPS->Position = {static_cast<float>(width - margin), static_cast<float>(height - margin),
                          0};
}

// Timers and cadencer stop before the model's children are deleted, since Timer1 adds spheres and
// tubes to those same cubes. A failed restore of the saver flag only beeps.
void TForm1::FormClose() {
  Timer1.SetEnabled(false);
  Timer2.SetEnabled(false);
  Timer3.SetEnabled(false);
  GLCadencer1.SetEnabled(false);
  BallsCube1->DeleteChildren();
  JoinCube1->DeleteChildren();
  if (SaverFlagCleared == 1) {
    if (platform.SetScreenSaverActive(SaverWasActive != 0)) {
      log::Line("saver-flag: restored " + std::to_string(SaverWasActive));
    } else {
      platform.Beep();
    }
  }
}

// The dialog runs modally here, before this window is complete; the process ends after it.
void TForm1::ScreenSaver1PropertiesRequested() {
  TForm2 dialog(platform);
  if (!dialog.Open()) {
    // Set before the throw, so the form still shows the failure after the exception has been
    // caught.
    DialogFailed = true;
    throw std::runtime_error("Cannot open the settings dialog: " + platform.LastError());
  }
  dialog.ShowModal();
  DialogStoreFailed = dialog.StoreFailed();
}

void TForm1::OnResize(int client_width, int client_height, int outer_width) {
  GLSceneViewer1.SetSize(client_width, client_height);
  Guard([&] { FormResize(outer_width); });
  repaint_requested_ = true;
}

void TForm1::OnPaint() {
  repaint_requested_ = true;
}

void TForm1::OnKeyDown(std::uint16_t key, ShiftState shift) {
  Guard([&] { FormKeyDown(key, shift); });
  repaint_requested_ = true;  // so a key's change shows also while paused
  char line[96];
  // Formatted after the handler has run, so focal and paused show what the key left behind. A line
  // longer than the buffer is cut, not overrun.
  std::snprintf(line, sizeof line, "key: %u%s%s%s focal %.2f paused %d", key,
                shift.shift ? " shift" : "", shift.alt ? " alt" : "", shift.ctrl ? " ctrl" : "",
                GLCamera1->FocalLength(), GLCadencer1.Enabled() ? 0 : 1);
  log::Line(line);
}

void TForm1::OnKeyPress(char) {
  // Which character was typed does not matter, and without an attached saver component the press
  // is ignored.
  if (screen_saver_ != nullptr) Guard([this] { screen_saver_->KeyPressed(); });
}

void TForm1::OnMouseWheel(int delta, ShiftState) {
  Guard([&] { FormMouseWheel(delta); });
  repaint_requested_ = true;
  char line[48];
  std::snprintf(line, sizeof line, "wheel: %d focal %.2f", delta, GLCamera1->FocalLength());
  log::Line(line);
}

void TForm1::DetachWindow() {
  if (window_ == nullptr) return;
  // GL objects can be freed only while their context is current. Clearing window_ afterwards makes
  // a second call return at once.
  window_->MakeCurrent();
  renderer_.ReleaseResources();
  window_ = nullptr;
  first_frame_drawn_ = false;  // the next window's context is made ready again
  repaint_requested_ = true;
}

void TForm1::OnClose() {
  // Guarded by itself, so an error while closing does not skip the release of the GL objects
  // below. After DetachWindow there is no window left and that release is passed over.
  Guard([this] { FormClose(); });
  if (window_ != nullptr) {
    window_->MakeCurrent();
    renderer_.ReleaseResources();
  }
}

}  // namespace gd
