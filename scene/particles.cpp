/*
 * New particles go to the end of the manager's vector, Progress thins and moves that vector, and
 * the sorter reads it to produce indices without moving a particle. Manager and renderer point at
 * each other without ownership; SetRenderer changes both sides, and both destructors go through it
 * so that neither keeps a pointer to a dead partner. A source holds a bare pointer to its manager,
 * which must stay alive while the source emits. Sorted indices refer to positions in the vector,
 * so adding or removing particles makes them stale.
 */
#include "scene/particles.h"

#include <algorithm>
#include <cmath>

namespace gd {

//-----------------------------------------------------------------------------------------
// [SECTION] Manager
//-----------------------------------------------------------------------------------------
TGLPointLightPFXManager::TGLPointLightPFXManager(std::size_t capacity) {
  particles_.reserve(capacity);
}

TGLPointLightPFXManager::~TGLPointLightPFXManager() {
  SetRenderer(nullptr);
}

void TGLPointLightPFXManager::SetRenderer(TGLParticleFXRenderer* renderer) {
  // Unlinking first keeps one entry per manager, even when the same renderer is set twice.
  if (renderer_) std::erase(renderer_->managers_, this);
  renderer_ = renderer;
  if (renderer_) renderer_->managers_.push_back(this);
}

// The reference lasts only until the vector next grows or Progress removes particles, so fill it
// in at once, as Emit does.
TGLParticle& TGLPointLightPFXManager::CreateParticle(double time) {
  TGLParticle& p = particles_.emplace_back();
  p.CreationTime = time;
  return p;
}

void TGLPointLightPFXManager::Progress(double dt, double t) {
  current_time_ = t;
  const bool ages = !LifeColors.empty();
  // The last entry alone decides the lifetime, so LifeColors must be in ascending LifeTime order;
  // with no entries particles never expire.
  const double life = ages ? LifeColors.back().LifeTime : 0;
  if (ages)
    std::erase_if(particles_, [&](const TGLParticle& p) { return t - p.CreationTime >= life; });
  const auto step = static_cast<float>(dt);
  // Raising to dt makes the damping independent of step length: Friction 0.5 gives 0.25 over one
  // step of 2 or two steps of 1.
  const float friction = Friction == 1 ? 1 : static_cast<float>(std::pow(Friction, dt));
  for (TGLParticle& p : particles_) {
    // The position moves with the old velocity: velocity 1, acceleration 2 and dt 0.5 move it by
    // 0.5 and leave velocity 2.
    p.Position += p.Velocity * step;
    p.Velocity += Acceleration * step;
    if (friction != 1) p.Velocity *= friction;
  }
}

Color4 TGLPointLightPFXManager::ColorAt(double age) const {
  float from_time = 0;
  Color4 from = ColorInner;
  for (const TPFXLifeColor& lc : LifeColors) {
    if (age < lc.LifeTime) {
      const float span = lc.LifeTime - from_time;
      // With ColorInner at 0 and a first LifeTime of 2, age 0.5 gives f = 0.25. Two entries at the
      // same time would make span 0, hence the guard.
      const float f = span > 0 ? static_cast<float>((age - from_time) / span) : 1;
      return Lerp(from, lc.ColorInner, std::clamp(f, 0.0f, 1.0f));
    }
    from_time = lc.LifeTime;
    from = lc.ColorInner;
  }
  return from;
}

//-----------------------------------------------------------------------------------------
// [SECTION] Source
//-----------------------------------------------------------------------------------------
void TGLSourcePFXEffect::DoProgress(double dt, double t) {
  if (!Enabled || !Manager || ParticleInterval <= 0) return;
  account_ += dt;
  if (account_ <= ParticleInterval) return;
  // One interval always stays in the account: 0.35 at interval 0.1 emits 2 and leaves 0.15.
  const int n = static_cast<int>((account_ - ParticleInterval) / ParticleInterval);
  account_ -= n * static_cast<double>(ParticleInterval);
  for (int i = 0; i < n; ++i) Emit(t);
}

void TGLSourcePFXEffect::Emit(double time) {
  auto spread = [this](float range) {
    // A draw of 0.75 with range 2 gives an offset of 1.
    return static_cast<float>((random_.Random() * 2 - 1) * range);
  };
  const Vec3 origin = Owner().AbsolutePosition() + InitialPosition;
  const Vec3 range = PositionDispersionRange * PositionDispersion;
  TGLParticle& p = Manager->CreateParticle(time);
  p.Position.x = origin.x + spread(range.x);
  p.Position.y = origin.y + spread(range.y);
  p.Position.z = origin.z + spread(range.z);
  p.Velocity.x = InitialVelocity.x + spread(VelocityDispersion);
  p.Velocity.y = InitialVelocity.y + spread(VelocityDispersion);
  p.Velocity.z = InitialVelocity.z + spread(VelocityDispersion);
}

//-----------------------------------------------------------------------------------------
// [SECTION] Renderer
//-----------------------------------------------------------------------------------------
TGLParticleFXRenderer::~TGLParticleFXRenderer() {
  // Each SetRenderer(nullptr) takes that manager off the list.
  while (!managers_.empty()) managers_.back()->SetRenderer(nullptr);
}

//-----------------------------------------------------------------------------------------
// [SECTION] Sort
//-----------------------------------------------------------------------------------------
std::span<const int> TParticleDepthSorter::Sort(std::span<const TGLParticle> particles,
                                                const Mat4& view, float znear, float zfar) {
  const auto count = particles.size();
  if (bucket_of_.size() < count) {
    // Grow to the manager's whole reserve at once, so a rising count costs one allocation.
    const std::size_t size = std::max(count, TGLPointLightPFXManager::kDefaultCapacity);
    bucket_of_.resize(size);
    order_.resize(size);
  }
  int counts[kBuckets] = {};
  // For depths 1 to 129 the scale is 1, so depth 3.5 falls in bucket 2; depth 129 would give 128
  // and is clamped to 127. An empty depth range puts what remains in bucket 0.
  const float scale = zfar > znear ? kBuckets / (zfar - znear) : 0;
  for (std::size_t i = 0; i < count; ++i) {
    const float depth = -view.TransformPoint(particles[i].Position).z;
    int bucket = -1;
    if (depth >= znear && depth <= zfar)
      bucket = std::min(kBuckets - 1, static_cast<int>((depth - znear) * scale));
    bucket_of_[i] = bucket;
    if (bucket >= 0) ++counts[bucket];
  }
  // Start of each bucket in the output, the farthest bucket first.
  int start[kBuckets];
  int total = 0;
  for (int b = kBuckets - 1; b >= 0; --b) {
    start[b] = total;
    total += counts[b];
  }
  // Each start advances as its bucket fills, so particles sharing a bucket keep their input order,
  // not their exact depth order.
  for (std::size_t i = 0; i < count; ++i) {
    if (bucket_of_[i] >= 0) order_[start[bucket_of_[i]]++] = static_cast<int>(i);
  }
  return {order_.data(), static_cast<std::size_t>(total)};
}

}  // namespace gd
