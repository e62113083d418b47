// Keys and mouse wheel while the saver runs, the help text, and the frame counter. The
// controls use only keys that yield no character: those never run the close check.
#include <algorithm>
#include <cstdio>

#include "app/form1.h"
#include "platform/cp1251.h"

namespace gd {
namespace {

constexpr double kRadiusStep = 1.07;
constexpr int kWheelNotch = 120;
// Goes into the help text's Tag, which FadeHelp reads as the length of the fade: with 5, the text
// is half faded after 2.5 s.
constexpr int kHelpAgainSeconds = 5;

bool IsArrow(std::uint16_t key) {
  return key == kVkLeft || key == kVkRight || key == kVkUp || key == kVkDown;
}

}  // namespace

std::string TForm1::HelpText() {
  // The size must match the list: with fewer strings the last entries would be null pointers,
  // which the loop below would pass on.
  static const char* const kLines[23] = {
      "",
      "<< Glimmerdrift лошарик >>",
      "",
      "",
      "F1                 -> Help",
      "",
      "Delete             -> Next Molecule",
      "",
      "End                -> Next FX",
      "",
      "Shift              -> Pause",
      "",
      "PageUp PageDown    -> Zoom",
      "",
      "Up Down Left Right -> Rotate",
      "",
      "",
      "",
      "",
      "Author -> The Glimmerdrift project",
      "",
      "Site -> glimmerdrift.example.org",
      "",
  };
  std::string text;
  for (const char* line : kLines) text += cp1251::FromUtf8(line) + "\r\n";
  return text;
}

void TForm1::FormKeyDown(std::uint16_t key, ShiftState shift) {
  if (key == kVkF1) {
    HUDTextHelp->Tag = kHelpAgainSeconds;
    HUDTextHelp->TagFloat = static_cast<float>(GLCadencer1.CurrentTime());
    HUDTextMolName->ModulateColor.a = 0.9f;
    // State 2 raises the alpha by only 0.5% a second, so from 0.9 the name stays bright for about
    // 19 s before it fades.
    NameFadeState = 2;
  }
  if (key == kVkPrior) GLCamera1->SetFocalLength(GLCamera1->FocalLength() + 1);
  if (key == kVkNext) GLCamera1->SetFocalLength(GLCamera1->FocalLength() - 1);
  if (shift == ShiftState::OnlyShift()) {
    // Both timers follow the cadencer's state, not their own, so that they stop and resume
    // together.
    const bool resume = !GLCadencer1.Enabled();
    GLCadencer1.SetEnabled(resume);
    Timer2.SetEnabled(resume);
  }
  if (IsArrow(key) && shift == ShiftState::None()) {
    // Left and right only turn, up and down only pitch; the other angle stays 0.
    const double turn = key == kVkLeft ? 1 : key == kVkRight ? -1 : 0;
    const double pitch = key == kVkUp ? 1 : key == kVkDown ? -1 : 0;
    GLCamera1->RotateTarget(pitch, turn, 0);
  }
  if (IsArrow(key) && shift == ShiftState::OnlyAlt()) {
    // Left and right choose the atoms, up and down the bonds; right and up grow them, left and
    // down shrink them.
    const bool spheres = key == kVkLeft || key == kVkRight;
    const bool grow = key == kVkRight || key == kVkUp;
    ScaleRadii(spheres, grow);
  }
  if (key == kVkDelete) {
    Timer2.SetEnabled(false);
    PickNextMolecule();
    // Must follow PickNextMolecule, which switches Timer1 off when it breaks off a model being
    // built.
    Timer1.SetEnabled(true);
  }
  if (key == kVkF2) {
    PickNextMolecule();
    // Timer1 is not started here: Sprite1Progress does it once the picture has left the view.
    SpriteState = 1;
  }
  if (key == kVkF3) ApplyRandomPolygonModes();
  if (key == kVkF4) BurstState = 1;
  if (key == kVkF5) HUDTextFPS->Visible = !HUDTextFPS->Visible;
  if (key == kVkF6) {
    // With ReloadAfterBurst set, the atoms do not fly back: RunBurstMachine picks the next
    // molecule when they are far enough out.
    BurstState = 1;
    ReloadAfterBurst = true;
  }
  if (key == kVkF7) ApplyEyeTexture();
  if (key == kVkEnd) ApplyRandomEffect();
}

// Works on the current radii, so steps add up: three up give about 1.225 times the size. A radius
// of 0 stays 0.
void TForm1::ScaleRadii(bool spheres, bool grow) {
  // In extended precision, so that three steps up and three down come back.
  const long double f = grow ? static_cast<long double>(kRadiusStep) : 1.0L / kRadiusStep;
  if (spheres) {
    for (int i = 0; i < SphereCount(); ++i)
      Sphere(i).Radius = static_cast<float>(Sphere(i).Radius * f);
  } else {
    for (int i = 0; i < TubeCount(); ++i) Tube(i).Radius = static_cast<float>(Tube(i).Radius * f);
  }
}

void TForm1::FormMouseWheel(int wheel_delta) {
  // Integer division counts whole notches: 240 adds 2, -120 takes 1 away, and less than 120
  // changes nothing.
  GLCamera1->SetFocalLength(GLCamera1->FocalLength() + wheel_delta / kWheelNotch);
}

int OverlayScaleForDpi(int dpi) {
  // Tested from the top down: 120 gives 1, 144 and 239 give 2, 240 gives 3.
  if (dpi >= 240) return 3;
  if (dpi >= 144) return 2;
  return 1;
}

void TForm1::SetOverlayScale(int scale) {
  OverlayScale = std::max(scale, 1);
  const auto s = static_cast<float>(OverlayScale);
  HUDTextMolName->Position = {kNameMargin * s, kNameMargin * s, 0};
  HUDTextHelp->Position = {kHelpLeft * s, kHelpTop * s, 0};
  for (TGLHUDText* text : {HUDTextMolName, HUDTextHelp, HUDTextFPS})
    text->PixelScale = OverlayScale;
  // The counter's corner follows at the next resize, which showing the window brings.
}

void TForm1::Timer3Timer() {
  char text[48];
  std::snprintf(text, sizeof text, "%.1f FPS", GLSceneViewer1.FramesPerSecond());
  // The text holds one '.', the decimal point, so the loop changes nothing else.
  const char separator = platform.DecimalSeparator();
  for (char* c = text; *c != '\0'; ++c)
    if (*c == '.') *c = separator;
  HUDTextFPS->Text = text;
  GLSceneViewer1.ResetPerformanceMonitor();
}

}  // namespace gd
