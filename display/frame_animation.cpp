// The per-frame state machines, advanced once per cadencer step in a fixed order, the
// travelling picture between two molecules, and the 30-second change timer. A state set
// during a frame is acted on in the next one; every speed follows the step's length.
#include <cmath>

#include "app/form1.h"

namespace gd {
namespace {

constexpr float kBurstReach = 150;     // the first atom's x at which the burst turns back
constexpr float kZoomSwing = 1.1f;     // the zoom pulse swings between B / 1.1 and B * 1.1
constexpr float kAtomSwellTop = 1.2f;  // the atom pulse swings between these scales
constexpr float kAtomShrinkBottom = 0.2f;
constexpr float kSpriteTurnX = 0;          // the picture turns back here
constexpr float kSpriteEndX = 10;          // and leaves the view here
constexpr float kPulseEndBeforeTick = 20;  // a pulse may stop 10 s after it starts

// How long a pulse runs before it may stop: the change timer's interval less 20 s.
double PulseLength(const TTimer& timer2) {
  return static_cast<std::uint32_t>(timer2.Interval()) / 1000.0 - kPulseEndBeforeTick;
}

}  // namespace

void TForm1::GLCadencer1Progress(double delta_time, double new_time) {
  repaint_requested_ = true;
  GrowIn(new_time);
  FadeHelp(new_time);
  RunNameMachine(delta_time);
  RunBurstMachine(delta_time);
  RunZoomPulse(delta_time, new_time);
  RunAtomPulse(delta_time, new_time);
}

void TForm1::GrowIn(double new_time) {
  if (ScaleInEnd > new_time) {
    const auto s = static_cast<float>(1.0 / (ScaleInEnd - new_time + 1) - 0.1);
    MolCube->Scale = {s, s, s};
  } else if (ScaleInEnd > 0) {
    ScaleInEnd = -1.0f;
    HUDTextMolName->ModulateColor.a = 0.91f;
    NameFadeState = 2;
  }
}

void TForm1::FadeHelp(double new_time) {
  // Not clamped: past its time the text keeps fading below 0, which draws nothing.
  const int seconds = HUDTextHelp->Tag;
  HUDTextHelp->ModulateColor.a =
      seconds > 0 ? static_cast<float>(1 - (new_time - HUDTextHelp->TagFloat) / seconds) : 0;
}

void TForm1::RunNameMachine(double dt) {
  float& a = HUDTextMolName->ModulateColor.a;
  switch (NameFadeState) {
    case 1:
      a = std::min(1.0f, static_cast<float>(a * (1 + 0.4 * dt)));
      if (a > 0.9f) NameFadeState = 2;
      break;
    case 2:
      a = std::min(1.0f, static_cast<float>(a * (1 + 0.005 * dt)));
      if (a > 0.99f) NameFadeState = 3;
      break;
    case 3:
      a = std::max(0.0f, static_cast<float>(a * (1 - 0.4 * dt)));
      if (a < 0.01f) NameFadeState = 1;
      break;
  }
}

void TForm1::RunBurstMachine(double dt) {
  const double f = 1 + dt;
  switch (BurstState) {
    case 1:
      for (int i = 0; i < TubeCount(); ++i) Tube(i).Visible = false;
      BurstState = 2;
      break;
    case 2: {
      if (SphereCount() == 0) break;
      for (int i = 0; i < SphereCount(); ++i) Sphere(i).Position *= static_cast<float>(f);
      Vec3& first = Sphere(0).Position;
      if (std::nearbyint(first.x) == 0) first.x = 1.0f;  // an atom near x = 0 must still fly out
      if (std::fabs(first.x) <= kBurstReach) break;
      if (ReloadAfterBurst) {
        ReloadAfterBurst = false;
        PickNextMolecule();
        SpriteState = 1;
        BurstState = 0;
      } else {
        BurstState = 3;
      }
      break;
    }
    case 3: {
      if (SphereCount() == 0) break;
      for (int i = 0; i < SphereCount(); ++i) Sphere(i).Position *= static_cast<float>(1 / f);
      const Vec3& first = Sphere(0).Position;
      const auto home_atom = static_cast<std::size_t>(Sphere(0).Tag);
      if (home_atom >= Atoms.size()) {
        BurstState = 4;
        break;
      }
      const TAtom1& home = Atoms[home_atom];
      bool back = std::fabs(first.x) < std::fabs(home.X) || std::fabs(first.y) < std::fabs(home.Y);
      // A first atom at x = y = 0 would never pass those tests: stop once it is as close
      // to the centre as its home (or within one unit of it).
      if (home.X == 0 && home.Y == 0)
        back = back || Length(first) <= std::max(std::fabs(home.Z), 1.0f);
      if (back) BurstState = 4;
      break;
    }
    case 4:
      for (int i = 0; i < SphereCount(); ++i) {
        const auto atom = static_cast<std::size_t>(Sphere(i).Tag);
        if (atom < Atoms.size()) Sphere(i).Position = {Atoms[atom].X, Atoms[atom].Y, Atoms[atom].Z};
      }
      for (int i = 0; i < TubeCount(); ++i) Tube(i).Visible = true;
      BurstState = 0;
      break;
  }
}

void TForm1::RunZoomPulse(double dt, double new_time) {
  const float base = BaseFocalLength;
  const float focal = GLCamera1->FocalLength();
  switch (ZoomPulseState) {
    case 1:
      if (PulseEndTime > 0) {
        ZoomPulseState = 4;
      } else {
        PulseEndTime = static_cast<float>(new_time + PulseLength(Timer2));
        ZoomPulseState = 2;
      }
      break;
    case 2:
      GLCamera1->SetFocalLength(static_cast<float>(focal - base / 8 * dt));
      if (base / kZoomSwing >= GLCamera1->FocalLength()) ZoomPulseState = 3;
      break;
    case 3:
      GLCamera1->SetFocalLength(static_cast<float>(focal + base / 8 * dt));
      if (GLCamera1->FocalLength() > base * kZoomSwing) ZoomPulseState = 2;
      if (new_time > PulseEndTime && GLCamera1->FocalLength() > base) ZoomPulseState = 4;
      break;
    case 4:
      PulseEndTime = -1.0f;
      GLCamera1->SetFocalLength(base);
      ZoomPulseState = 0;
      break;
  }
}

void TForm1::RunAtomPulse(double dt, double new_time) {
  const double g = 1 + dt;
  switch (AtomPulseState) {
    case 1:
      if (PulseEndTime > 0 || AtomPulseRadius > 0 || SphereCount() == 0) {
        AtomPulseState = 4;
      } else {
        PulseEndTime = static_cast<float>(new_time + PulseLength(Timer2));
        AtomPulseRadius = Sphere(0).Radius;
        AtomPulseState = 2;
      }
      break;
    case 2:
    case 3: {
      if (SphereCount() == 0) {
        AtomPulseState = 4;
        break;
      }
      const bool swell = AtomPulseState == 2;
      for (int i = 0; i < SphereCount(); ++i) {
        const auto s = static_cast<float>(swell ? Sphere(i).Scale.x * g : Sphere(i).Scale.x / g);
        Sphere(i).Scale = {s, s, s};
      }
      const float sx = Sphere(0).Scale.x;
      if (swell) {
        if (sx > kAtomSwellTop) AtomPulseState = 3;
      } else {
        if (sx < kAtomShrinkBottom) AtomPulseState = 2;
        if (new_time > PulseEndTime && sx < 1.0f) AtomPulseState = 4;
      }
      break;
    }
    case 4:
      PulseEndTime = -1.0f;
      AtomPulseRadius = -1.0f;
      for (int i = SphereCount() - 1; i >= 0; --i) Sphere(i).Scale = {1, 1, 1};
      AtomPulseState = 0;
      break;
  }
}

void TForm1::Sprite1Progress(double delta_time, double) {
  float& x = Sprite1->Position.x;
  switch (SpriteState) {
    case 1:
      if (!Sprite1->Visible) Sprite1->Visible = true;
      x -= static_cast<float>(SpriteSpeed * delta_time);
      if (x < kSpriteTurnX) SpriteState = 2;
      break;
    case 2:
      x += static_cast<float>(SpriteSpeed * delta_time);
      if (x > kSpriteEndX) {
        Sprite1->Visible = false;
        Timer1.SetEnabled(true);
        SpriteState = 0;
      }
      break;
  }
}

void TForm1::Timer2Timer() {
  if (!ModelReady) return;
  if (random.Random(17) > 14) {
    if (random.Random(5) <= 3) {
      BurstState = 1;
      ReloadAfterBurst = true;
    } else {
      PickNextMolecule();
      SpriteState = 1;
    }
  } else {
    ApplyRandomEffect();
  }
}

}  // namespace gd
