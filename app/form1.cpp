#include "app/form1.h"

#include <exception>

#include "app/screen_saver.h"
#include "platform/log.h"
#include "scene/gl.h"

namespace gd {

TForm1::TForm1(Platform& p, RandomSource& r)
    : platform(p),
      random(r),
      timers([&p] { return p.Now(); }),
      Timer1(timers, 100, false, [this] { Guard([this] { Timer1Timer(); }); }),
      Timer2(timers, 30000, true, [this] { Guard([this] { Timer2Timer(); }); }),
      Timer3(timers, 1000, true, [this] { Guard([this] { Timer3Timer(); }); }),
      GLCadencer1([&p] { return p.Now(); }) {
  GLCadencer1.OnProgress = [this](double dt, double t) {
    Guard([&] { GLCadencer1Progress(dt, t); });
  };
}

TForm1::~TForm1() = default;

void TForm1::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    log::Line(std::string("error: ") + e.what());
    platform.ShowError(e.what());
  }
}

void TForm1::FormCreate() {
  LoadSettings(SaverSettings);
  PickNextMolecule();
  Timer1.SetEnabled(true);
}

void TForm1::FormShow() {
  const std::optional<bool> active = platform.GetScreenSaverActive();
  if (!active) {
    log::Line("saver-flag: cannot be read; left alone");
  } else {
    SaverWasActive = *active ? 1 : 0;
    log::Line("saver-flag: read " + std::to_string(SaverWasActive));
    platform.SetScreenSaverActive(false);
    SaverFlagCleared = 1;
  }
  GLCadencer1.SetEnabled(true);
}

void TForm1::FormResize(int outer_width) {
  const float focal = static_cast<float>((outer_width * 40) / 400.0);
  BaseFocalLength = focal > 0 ? focal : 1.0f;
}

void TForm1::FormClose() {
  Timer1.SetEnabled(false);
  Timer2.SetEnabled(false);
  Timer3.SetEnabled(false);
  GLCadencer1.SetEnabled(false);
  if (SaverFlagCleared == 1) {
    if (platform.SetScreenSaverActive(SaverWasActive != 0)) {
      log::Line("saver-flag: restored " + std::to_string(SaverWasActive));
    } else {
      platform.Beep();
    }
  }
}

void TForm1::ScreenSaver1PropertiesRequested() {}

void TForm1::Timer2Timer() {}

void TForm1::Timer3Timer() {}

void TForm1::GLCadencer1Progress(double, double) { repaint_requested_ = true; }

void TForm1::RenderIfNeeded() {
  if (!repaint_requested_ || window_ == nullptr || window_->IsClosed()) return;
  repaint_requested_ = false;
  window_->MakeCurrent();
  glViewport(0, 0, client_width_, client_height_);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  window_->SwapBuffers();
  if (!first_frame_drawn_) {
    first_frame_drawn_ = true;
    log::Line("first-frame: " + window_->RendererName());
  }
}

void TForm1::OnResize(int client_width, int client_height, int outer_width) {
  client_width_ = client_width;
  client_height_ = client_height;
  Guard([&] { FormResize(outer_width); });
  repaint_requested_ = true;
}

void TForm1::OnPaint() { repaint_requested_ = true; }

void TForm1::OnKeyDown(std::uint16_t, ShiftState) {}

void TForm1::OnKeyPress(char) {
  if (screen_saver_ != nullptr) Guard([this] { screen_saver_->KeyPressed(); });
}

void TForm1::OnMouseWheel(int, ShiftState) {}

void TForm1::OnClose() { Guard([this] { FormClose(); }); }

}  // namespace gd
