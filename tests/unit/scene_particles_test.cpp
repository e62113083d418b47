/*
 * Runs a particle source and its manager through hand-made time steps and checks births, motion,
 * colour and death against worked numbers. A step advances the scene first, where the source on
 * the group node adds particles to the manager, and then the manager, which moves the particles
 * and removes the old ones. Both get the same running time, because a particle's age is the
 * current time less its CreationTime. The last two tests need no fixture: they check a renderer
 * node's list of managers and the drawing order by depth.
 */
#include <gtest/gtest.h>

#include <vector>

#include "scene/objects.h"
#include "scene/particles.h"
#include "scripted_random.h"

namespace gd {
namespace {

// The saver's particle system: manager, source on a group node, renderer node.
class ParticlesTest : public testing::Test {
 protected:
  // The last LifeColors entry, at 1.0, also sets how long a particle lives. With one birth every
  // 0.02 s that gives 50 a second and about 50 alive at once.
  ParticlesTest() {
    manager_.Acceleration = {0, 1, 0};
    manager_.ParticleSize = 0.25f;
    manager_.LifeColors.push_back({0.5f, {0, 0, 1, 1}, {1, 1, 0, 0}, 1});
    manager_.LifeColors.push_back({1.0f, {0, 0, 0, 0}, {0, 0, 0, 0}, 1});
    snow_ = scene_.Objects().AddNewChild<TGLDummyCube>();
    source_ = snow_->AddEffect<TGLSourcePFXEffect>(random_);
    source_->Manager = &manager_;
    source_->ParticleInterval = 0.02f;
    source_->PositionDispersion = 25;
    source_->VelocityDispersion = 0.1f;
  }

  // One cadencer step: the scene, then the manager.
  void Step(double dt) {
    time_ += dt;
    scene_.Progress(dt, time_);
    manager_.Progress(dt, time_);
  }

  // With no script pushed, each draw answers 0.5, the middle of the range, so particles are born
  // at the owner's position with no velocity. Members are destroyed in reverse order, so the scene
  // goes before the manager its source points to.
  test::ScriptedRandom random_;
  TGLPointLightPFXManager manager_;
  TGLScene scene_;
  TGLDummyCube* snow_;
  TGLSourcePFXEffect* source_;
  double time_ = 0;
};

TEST_F(ParticlesTest, NothingBeforeTwoIntervalsThenFiftyPerSecond) {
  // Three steps reach 0.03 s, short of two intervals (0.04). The next brings 0.0425, which pays
  // for one birth and leaves 0.0225 on the account.
  for (int i = 0; i < 3; ++i) Step(0.01);
  EXPECT_EQ(manager_.Particles().size(), 0u);
  Step(0.0125);
  EXPECT_EQ(manager_.Particles().size(), 1u);
  int emitted = 1;
  for (int i = 0; i < 200; ++i) {
    const auto before = manager_.Particles().size();
    Step(0.0125);
    emitted += static_cast<int>(manager_.Particles().size() - before);  // none dies before 1 s
    if (time_ >= 0.99) break;
  }
  EXPECT_NEAR(emitted, 48, 1);  // (1.0 - 0.04) / 0.02
  EXPECT_GE(source_->TimeAccount(), 0.02);
  EXPECT_LT(source_->TimeAccount(), 0.04);
}

TEST_F(ParticlesTest, SteadyStateHoldsAboutFiftyParticles) {
  for (int i = 0; i < 300; ++i) Step(0.01);  // 3 s at 100 frames per second
  EXPECT_NEAR(static_cast<double>(manager_.Particles().size()), 50, 2);
}

TEST_F(ParticlesTest, BirthDrawsPositionThenVelocityPerAxisAroundTheOwner) {
  snow_->Position = {1, 2, 3};
  // A draw r becomes (2r - 1) times the dispersion: 0.0 gives -25, 0.75 gives +12.5, and for
  // velocity 0.25 gives -0.05.
  random_.PushFloats({0.0, 0.5, 0.75, 1.0, 0.5, 0.25});
  // 0.041 is just over two intervals, so exactly one particle is born. The manager is not stepped,
  // so the birth values are still unmoved.
  source_->DoProgress(0.041, 7.0);
  ASSERT_EQ(manager_.Particles().size(), 1u);
  const TGLParticle& p = manager_.Particles()[0];
  EXPECT_FLOAT_EQ(p.Position.x, 1 - 25);
  EXPECT_FLOAT_EQ(p.Position.y, 2);
  EXPECT_FLOAT_EQ(p.Position.z, 3 + 12.5f);
  EXPECT_FLOAT_EQ(p.Velocity.x, 0.1f);
  EXPECT_FLOAT_EQ(p.Velocity.y, 0);
  EXPECT_FLOAT_EQ(p.Velocity.z, -0.05f);
  EXPECT_EQ(p.CreationTime, 7.0);
}

TEST_F(ParticlesTest, MovesByVelocityThenAccelerates) {
  TGLParticle& p = manager_.CreateParticle(0);
  p.Velocity = {0.1f, -0.1f, 0};
  manager_.Progress(0.05, 0.05);
  const TGLParticle& q = manager_.Particles()[0];
  EXPECT_FLOAT_EQ(q.Position.x, 0.005f);
  EXPECT_FLOAT_EQ(q.Position.y, -0.005f);
  EXPECT_FLOAT_EQ(q.Velocity.y, -0.1f + 0.05f);
  // The first step moved by the old velocity and then raised it from -0.1 to -0.05, so this one
  // adds -0.05 * 0.05 = -0.0025.
  manager_.Progress(0.05, 0.1);
  EXPECT_FLOAT_EQ(manager_.Particles()[0].Position.y, -0.005f - 0.0025f);
}

TEST_F(ParticlesTest, DiesAtTheLastLifeTime) {
  manager_.CreateParticle(0);
  manager_.CreateParticle(0.5);
  // The ages here are 0.999 and 0.499; at 1.0 the first reaches the limit exactly, and that
  // already removes it.
  manager_.Progress(0.05, 0.999);
  EXPECT_EQ(manager_.Particles().size(), 2u);
  manager_.Progress(0.05, 1.0);
  ASSERT_EQ(manager_.Particles().size(), 1u);
  EXPECT_EQ(manager_.Particles()[0].CreationTime, 0.5);
}

TEST_F(ParticlesTest, ColourByAge) {
  // Ages between two entries blend linearly: 0.25 is halfway from the starting yellow to the blue
  // at 0.5, and 0.75 halfway from that blue to nothing.
  const struct {
    double age;
    Color4 colour;
  } cases[] = {
      {0, {1, 1, 0, 1}},          {0.25, {0.5f, 0.5f, 0.5f, 1}}, {0.5, {0, 0, 1, 1}},
      {0.75, {0, 0, 0.5f, 0.5f}}, {1.0, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    const Color4 got = manager_.ColorAt(c.age);
    EXPECT_NEAR(got.r, c.colour.r, 1e-6) << c.age;
    EXPECT_NEAR(got.g, c.colour.g, 1e-6) << c.age;
    EXPECT_NEAR(got.b, c.colour.b, 1e-6) << c.age;
    EXPECT_NEAR(got.a, c.colour.a, 1e-6) << c.age;
  }
}

TEST_F(ParticlesTest, EmitsWhileItsOwnerIsInvisible) {
  snow_->Visible = false;
  for (int i = 0; i < 10; ++i) Step(0.01);
  EXPECT_GT(manager_.Particles().size(), 0u);
}

TEST_F(ParticlesTest, StepsAllocateNothingOnceWarm) {
  const TGLParticle* storage = nullptr;
  for (int i = 0; i < 500; ++i) {
    Step(0.01);
    // At 1.01 s the list is near its steady size; if it had to grow later, its storage would move
    // and the pointers would differ.
    if (i == 100) storage = manager_.Particles().data();
  }
  EXPECT_EQ(manager_.Particles().data(), storage);
}

TEST(ParticleRenderer, KnowsItsManagersForTheirLifetime) {
  TGLParticleFXRenderer node;
  {
    TGLPointLightPFXManager manager;
    manager.SetRenderer(&node);
    ASSERT_EQ(node.Managers().size(), 1u);
    EXPECT_EQ(node.Managers()[0], &manager);
  }
  EXPECT_TRUE(node.Managers().empty());
}

TEST(ParticleDepthSorter, FarthestFirstAndOutsideTheDepthRangeLeftOut) {
  // Camera at (10, 0, 0) looking at the origin: depth is 10 - x.
  const Mat4 view = Mat4::LookAt({10, 0, 0}, {0, 0, 0}, {0, 1, 0});
  std::vector<TGLParticle> particles(6);
  const float xs[] = {5, -20, 9, 0, 10.5f, -95};
  for (int i = 0; i < 6; ++i) particles[i].Position = {xs[i], 0, 0};
  TParticleDepthSorter sorter;
  // The depths are 5, 30, 1, 10, -0.5 and 105. Those within 0.75 to 100.75, from far to near, are
  // 30, 10, 5 and 1.
  const auto order = sorter.Sort(particles, view, 0.75f, 100.75f);
  const std::vector<int> got(order.begin(), order.end());
  // x = 10.5 is behind the camera, x = -95 beyond the far plane.
  EXPECT_EQ(got, (std::vector<int>{1, 3, 0, 2}));
}

}  // namespace
}  // namespace gd
