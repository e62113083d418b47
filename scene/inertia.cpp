/*
 * Moves the owner by speed times dt, then turns, rolls and pitches it in that fixed order, because
 * rotations about the owner's own axes do not commute.
 */
#include "scene/inertia.h"

namespace gd {

void TGLBInertia::DoProgress(double dt, double /*t*/) {
  TGLBaseSceneObject& owner = Owner();
  owner.Position += TranslationSpeed * static_cast<float>(dt);
  if (TurnSpeed != 0) owner.Turn(TurnSpeed * dt);
  if (RollSpeed != 0) owner.Roll(RollSpeed * dt);
  if (PitchSpeed != 0) owner.Pitch(PitchSpeed * dt);
}

TGLBInertia& GetOrCreateInertia(TGLBaseSceneObject& object) {
  if (auto* existing = object.FindBehaviour<TGLBInertia>()) return *existing;
  return *object.AddBehaviour<TGLBInertia>();
}

}  // namespace gd
