// The random look variations: colours, radii, drawing modes, the eye texture, grey or
// yellow light, a reversed spin, and the animations the dispatcher can start. Looks pile
// up; only the eye texture, the light colours and the name's font are restored each time.
#include <algorithm>

#include "app/form1.h"
#include "platform/log.h"

namespace gd {
namespace {

TPolygonMode NextSphereMode(TPolygonMode mode) {
  switch (mode) {
    case TPolygonMode::pmFill: return TPolygonMode::pmLines;
    case TPolygonMode::pmLines: return TPolygonMode::pmPoints;
    case TPolygonMode::pmPoints: return TPolygonMode::pmFill;
  }
  return mode;
}

// Tubes alternate between fill and lines; one already drawn as points stays so.
TPolygonMode NextTubeMode(TPolygonMode mode) {
  switch (mode) {
    case TPolygonMode::pmFill: return TPolygonMode::pmLines;
    case TPolygonMode::pmLines: return TPolygonMode::pmFill;
    case TPolygonMode::pmPoints: return TPolygonMode::pmPoints;
  }
  return mode;
}

float Draw(RandomSource& random) {
  return static_cast<float>(random.Random());
}

}  // namespace

// Puts back what some looks replace, then applies one look and shifts the spin by -3 to +2,
// whichever look it was. The restoring must come first, because the eye, grey and yellow looks set
// those same fields again.
void TForm1::ApplyRandomEffect() {
  for (int i = 0; i < SphereCount(); ++i) Sphere(i).Material.LibMaterialName.clear();
  GLLightSource1->Diffuse = SavedLightColours[0];
  GLLightSource2->Diffuse = SavedLightColours[1];
  GLLightSource3->Diffuse = SavedLightColours[2];
  HUDTextMolName->BitmapFont = DefaultNameFont;

  // Drawn even when FixedLook decides, so that the random sequence moves on by the same step
  // either way. A negative FixedLook leaves the choice to the draw.
  const int drawn = random.Random(33);
  const int look = FixedLook >= 0 ? FixedLook : drawn;
  log::Line("look: " + std::to_string(look));
  // clang-format off
  switch (look) {
    // Three numbers of the 33 lead here, two to each other look.
    case 0: case 11: case 12: ApplyUniformAtomRadius(); break;
    case 1: case 2: ApplyRandomAtomColours(); break;
    case 3: case 4: ApplyRandomBondColours(); break;
    case 5: case 6: ApplyElementColours(); break;
    case 7: case 8: ApplyElementRandomColours(); break;
    case 9: case 10: ApplyEyeTexture(); break;
    case 13: case 14: ReverseSpin(); break;
    case 15: case 16: ApplyMassRadii(); break;
    case 17: case 18: ApplyRandomBondRadius(); break;
    case 19: case 20: ApplyRandomPolygonModes(); break;
    case 21: case 22: ApplySolidFill(); break;
    // Here and in 29 to 32 only a state is set; the frame machines do the work over the following
    // frames.
    case 23: case 24: BurstState = 1; break;
    case 25: case 26: ApplyGreyLook(); break;
    case 27: case 28: ApplyYellowLook(); break;
    case 29: case 30: ZoomPulseState = 1; break;
    case 31: case 32: AtomPulseState = 1; break;
  }
  // clang-format on
  MolInertia().TurnSpeed += static_cast<float>(random.Random(6) - 3);
}

void TForm1::ApplyGreyLook() {
  HUDTextMolName->BitmapFont = &BitmapFont2;
  for (int i = 0; i < SphereCount(); ++i) {
    // One draw serves all three channels, which makes the colour a grey.
    const float v = Draw(random);
    Sphere(i).Material.FrontProperties.Emission = {v, v, v, 1};
  }
  for (int i = 0; i < TubeCount(); ++i) {
    const float v = Draw(random);
    Tube(i).Material.FrontProperties.Emission = {v, v, v, 1};
  }
  GLLightSource1->Diffuse = {0.25f, 0.25f, 0.25f, 1};
  GLLightSource2->Diffuse = {0.5f, 0.5f, 0.5f, 1};
  GLLightSource3->Diffuse = {0.75f, 0.75f, 0.75f, 1};
}

void TForm1::ApplyYellowLook() {
  HUDTextMolName->BitmapFont = &BitmapFont2;
  for (int i = 0; i < SphereCount(); ++i) {
    // Blue stays 0, so the colours range over red, green and the yellows between them.
    const float r = Draw(random), g = Draw(random);
    Sphere(i).Material.FrontProperties.Emission = {r, g, 0, 1};
  }
  for (int i = 0; i < TubeCount(); ++i) {
    const float r = Draw(random), g = Draw(random);
    Tube(i).Material.FrontProperties.Emission = {r, g, 0, 1};
  }
  GLLightSource1->Diffuse = {0.25f, 0.25f, 0, 1};
  GLLightSource2->Diffuse = {0.5f, 0.5f, 0, 1};
  GLLightSource3->Diffuse = {0.75f, 0.75f, 0, 1};
}

void TForm1::ReverseSpin() {
  // As a look, the random shift still follows: a speed of 10 becomes -10 and ends between -13 and
  // -8.
  MolInertia().TurnSpeed = -MolInertia().TurnSpeed;
}

void TForm1::ApplySolidFill() {
  for (int i = 0; i < SphereCount(); ++i)
    Sphere(i).Material.FrontProperties.PolygonMode = TPolygonMode::pmFill;
  for (int i = 0; i < TubeCount(); ++i)
    Tube(i).Material.FrontProperties.PolygonMode = TPolygonMode::pmFill;
}

void TForm1::ApplyRandomPolygonModes() {
  // The comparison below reads the first sphere and the first tube, so both must exist. A molecule
  // without bonds keeps its modes.
  if (SphereCount() == 0 || TubeCount() == 0) return;
  const auto sphere_mode = static_cast<TPolygonMode>(random.Random(3));
  const auto tube_mode = static_cast<TPolygonMode>(random.Random(2));
  // When the draw matches what the first sphere and tube already show, each object steps to its
  // next mode instead, so the call still changes something: fill drawn over fill gives lines.
  const bool unchanged = Sphere(0).Material.FrontProperties.PolygonMode == sphere_mode &&
                         Tube(0).Material.FrontProperties.PolygonMode == tube_mode;
  for (int i = 0; i < SphereCount(); ++i) {
    TPolygonMode& mode = Sphere(i).Material.FrontProperties.PolygonMode;
    mode = unchanged ? NextSphereMode(mode) : sphere_mode;
  }
  for (int i = 0; i < TubeCount(); ++i) {
    TPolygonMode& mode = Tube(i).Material.FrontProperties.PolygonMode;
    mode = unchanged ? NextTubeMode(mode) : tube_mode;
  }
}

void TForm1::ApplyUniformAtomRadius() {
  // Half the time 0.5, else 0.2 to 0.7 in tenths. ModelScale then shrinks the radii along with a
  // structure that was fitted to the view.
  const float radius = random.Random(2) == 0 ? 0.5f : random.Random(6) / 10.0f + 0.2f;
  for (int i = 0; i < SphereCount(); ++i) Sphere(i).Radius = radius * ModelScale;
}

void TForm1::ApplyRandomAtomColours() {
  for (int i = 0; i < SphereCount(); ++i) {
    // A reference, so only the three channels change and the alpha stays as it was.
    Color4& c = Sphere(i).Material.FrontProperties.Emission;
    c.r = Draw(random), c.g = Draw(random), c.b = Draw(random);
  }
}

void TForm1::ApplyRandomBondColours() {
  for (int i = 0; i < TubeCount(); ++i) {
    Color4& c = Tube(i).Material.FrontProperties.Emission;
    c.r = Draw(random), c.g = Draw(random), c.b = Draw(random);
  }
}

void TForm1::ApplyRandomBondRadius() {
  float radius = 0.1f;
  switch (random.Random(5)) {
    case 0: radius = 0; break;
    case 1: radius = 0.4f; break;
    // Gives 0 to 0.4 in tenths, so 0, 0.1 and 0.4 can come from here as well as from their own
    // cases. A radius of 0 leaves the bonds without thickness.
    case 2: radius = random.Random(5) / 10.0f; break;
    case 3: radius = 0.02f; break;
    case 4: radius = 0.1f; break;
  }
  for (int i = 0; i < TubeCount(); ++i) Tube(i).Radius = radius * ModelScale;
}

void TForm1::ApplyElementRandomColours() {
  // Lists the elements in the order first met; the place in this list is also the index of the
  // colour. Atoms C, H, H, O give three entries, and both H share the second colour.
  DistinctElements.clear();
  for (int i = 0; i < SphereCount(); ++i) {
    // Tag holds the atom's index. The sphere's own index would not do, since a large structure has
    // fewer spheres than atoms.
    const std::string& symbol = Atoms[Sphere(i).Tag].LowSymbol;
    if (std::find(DistinctElements.begin(), DistinctElements.end(), symbol) ==
        DistinctElements.end())
      DistinctElements.push_back(symbol);
  }
  ElementRandomColours.resize(DistinctElements.size());
  for (Color4& c : ElementRandomColours) {
    c.r = Draw(random), c.g = Draw(random), c.b = Draw(random);
    c.a = 1;
  }
  for (int i = 0; i < SphereCount(); ++i) {
    const std::string& symbol = Atoms[Sphere(i).Tag].LowSymbol;
    // Always found, because the first loop listed the symbol of every sphere.
    const auto at = std::find(DistinctElements.begin(), DistinctElements.end(), symbol);
    Sphere(i).Material.FrontProperties.Emission =
        ElementRandomColours[at - DistinctElements.begin()];
  }
}

void TForm1::ApplyEyeTexture() {
  // Fills the polygons first, as lines or points left by an earlier look would show little of the
  // texture. The bonds become solid too.
  ApplySolidFill();
  for (int i = 0; i < SphereCount(); ++i) Sphere(i).Material.LibMaterialName = kEyeMaterialName;
}

}  // namespace gd
