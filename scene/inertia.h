// The inertia behaviour: turns and moves its owner at constant speeds in every scene step.
// Per step of dt seconds, in this order: position += TranslationSpeed * dt, then
// Turn(TurnSpeed * dt), Roll(RollSpeed * dt), Pitch(PitchSpeed * dt) (degrees, about the
// owner's own axes; see TGLBaseSceneObject). Speeds may change at any time and act from
// the next step.
//
// Not here: damping. The saver's dampings are all zero, so DampingEnabled is kept as a
// setting but slows nothing.
#pragma once

#include "scene/scene_object.h"

namespace gd {

class TGLBInertia : public TGLBehaviour {
 public:
  using TGLBehaviour::TGLBehaviour;

  float Mass = 1;
  float TurnSpeed = 0;             // degrees per second
  float RollSpeed = 0;             // degrees per second
  float PitchSpeed = 0;            // degrees per second
  Vec3 TranslationSpeed{0, 0, 0};  // units per second
  bool DampingEnabled = true;

  void DoProgress(double dt, double t) override;
};

// The object's first inertia behaviour, added when it has none.
TGLBInertia& GetOrCreateInertia(TGLBaseSceneObject& object);

}  // namespace gd
