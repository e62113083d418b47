// Particles: a source effect that emits them, a point-light manager that moves, ages,
// colours and removes them, the renderer node that draws them, and the depth sort.
//
// [SECTION] Manager   TGLPointLightPFXManager: per progress of dt at clock time t, every
//                     particle of age a = t - birth with a >= the last LifeTime is removed;
//                     the others move by velocity * dt, then velocity += Acceleration * dt
//                     (times Friction^dt when Friction is not 1). Colour by age: linear from
//                     ColorInner at 0 through each LifeColors[i].ColorInner at its LifeTime.
//                     Storage is reserved up front: no allocation per step.
// [SECTION] Source    TGLSourcePFXEffect: keeps a time account; per scene step it adds dt
//                     and, once the account exceeds ParticleInterval, emits
//                     n = floor((account - interval) / interval) particles and takes
//                     n * interval off. Each is born at the owner's world position plus
//                     InitialPosition plus, per axis, a uniform offset in
//                     +-PositionDispersion * PositionDispersionRange, with velocity
//                     InitialVelocity plus per axis +-VelocityDispersion; draws come from the
//                     injected random source (position x, y, z, then velocity x, y, z).
// [SECTION] Renderer  TGLParticleFXRenderer: the tree node at which the managers' particles
//                     are drawn (in world coordinates, whatever its parent's transform).
// [SECTION] Sort      TParticleDepthSorter: far to near by 128 depth buckets across the
//                     camera's depth range; particles outside it are left out.
//
// Not here: drawing (scene/gl_renderer), rotation dispersion, colour modes other than
// the inner colour, sphere dispersion.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "platform/random.h"
#include "scene/scene_object.h"

namespace gd {

class TGLParticleFXRenderer;

struct TGLParticle {
  Vec3 Position;
  Vec3 Velocity;
  double CreationTime = 0;
};

struct TPFXLifeColor {
  float LifeTime = 1;
  Color4 ColorInner{0, 0, 0, 0};
  Color4 ColorOuter{0, 0, 0, 0};
  float SizeScale = 1;
};

//-----------------------------------------------------------------------------------------
// [SECTION] Manager
//-----------------------------------------------------------------------------------------
class TGLPointLightPFXManager {
 public:
  static constexpr std::size_t kDefaultCapacity = 1024;
  explicit TGLPointLightPFXManager(std::size_t capacity = kDefaultCapacity);
  ~TGLPointLightPFXManager();
  TGLPointLightPFXManager(const TGLPointLightPFXManager&) = delete;
  TGLPointLightPFXManager& operator=(const TGLPointLightPFXManager&) = delete;

  Vec3 Acceleration{0, 0, 0};
  float Friction = 1;
  float ParticleSize = 1;  // the drawn square's corners lie this far from its centre
  Color4 ColorInner{1, 1, 0, 1};
  Color4 ColorOuter{0, 0, 1, 0};
  std::vector<TPFXLifeColor> LifeColors;

  // Draws this manager's particles at that node (nothing: not drawn).
  void SetRenderer(TGLParticleFXRenderer* renderer);
  TGLParticleFXRenderer* Renderer() const { return renderer_; }

  // A new particle born at `time`, to be filled in by the caller.
  TGLParticle& CreateParticle(double time);
  void Progress(double dt, double t);

  // Clock time of the last progress.
  double CurrentTime() const { return current_time_; }
  Color4 ColorAt(double age) const;
  std::span<const TGLParticle> Particles() const { return particles_; }

 private:
  std::vector<TGLParticle> particles_;
  TGLParticleFXRenderer* renderer_ = nullptr;
  double current_time_ = 0;
};

//-----------------------------------------------------------------------------------------
// [SECTION] Source
//-----------------------------------------------------------------------------------------
class TGLSourcePFXEffect : public TGLObjectEffect {
 public:
  TGLSourcePFXEffect(TGLBaseSceneObject& owner, RandomSource& random)
      : TGLObjectEffect(owner), random_(random) {}

  TGLPointLightPFXManager* Manager = nullptr;
  float ParticleInterval = 0.1f;
  float PositionDispersion = 0;
  float VelocityDispersion = 0;
  Vec3 InitialPosition{0, 0, 0};
  Vec3 InitialVelocity{0, 0, 0};
  Vec3 PositionDispersionRange{1, 1, 1};
  bool Enabled = true;  // emits whether the owner is visible or not

  void DoProgress(double dt, double t) override;
  double TimeAccount() const { return account_; }

 private:
  void Emit(double time);

  RandomSource& random_;
  double account_ = 0;
};

//-----------------------------------------------------------------------------------------
// [SECTION] Renderer
//-----------------------------------------------------------------------------------------
class TGLParticleFXRenderer : public TGLBaseSceneObject {
 public:
  static constexpr SceneKind kKind = SceneKind::kParticleFXRenderer;
  TGLParticleFXRenderer() : TGLBaseSceneObject(kKind) {}
  ~TGLParticleFXRenderer() override;

  bool ZTest = true;
  bool ZWrite = false;

  std::span<TGLPointLightPFXManager* const> Managers() const { return managers_; }

 private:
  friend class TGLPointLightPFXManager;
  std::vector<TGLPointLightPFXManager*> managers_;
};

//-----------------------------------------------------------------------------------------
// [SECTION] Sort
//-----------------------------------------------------------------------------------------
class TParticleDepthSorter {
 public:
  static constexpr int kBuckets = 128;

  // Indices into `particles`, farthest first; depth is the distance along the view
  // direction of `view` (world to eye). Particles nearer than znear or beyond zfar are left
  // out. The span stays valid until the next call.
  std::span<const int> Sort(std::span<const TGLParticle> particles, const Mat4& view, float znear,
                            float zfar);

 private:
  std::vector<int> bucket_of_;
  std::vector<int> order_;
};

}  // namespace gd
