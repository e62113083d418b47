/*
 * Checks the scene graph: progress order, tree handling, transforms, materials, inertia, camera
 * control and the frame rate counter. Scene objects are created through their parent with
 * AddNewChild, and Progress carries the time step down the tree to behaviours, effects and event
 * handlers. The inertia and camera tests read the outcome from directions and absolute positions,
 * which also fixes the rotation signs as seen on the screen. Time is passed in by the tests, so no
 * result depends on the real clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/inertia.h"
#include "scene/objects.h"
#include "scene/viewer.h"

namespace gd {
namespace {

void ExpectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Records the order in which behaviours of the objects run.
class Recorder : public TGLBehaviour {
 public:
  // The log is held by reference and shared by the recorders, which is what makes their relative
  // order visible. It must exist whenever DoProgress runs.
  Recorder(TGLBaseSceneObject& owner, std::vector<std::string>& log, std::string what)
      : TGLBehaviour(owner), log_(log), what_(std::move(what)) {}
  void DoProgress(double, double) override { log_.push_back(Owner().Name + ":" + what_); }

 private:
  std::vector<std::string>& log_;
  std::string what_;
};

// Writes to the same log from the effect stage, so its place between behaviours and the progress
// event can be checked.
class RecordingEffect : public TGLObjectEffect {
 public:
  RecordingEffect(TGLBaseSceneObject& owner, std::vector<std::string>& log)
      : TGLObjectEffect(owner), log_(log) {}
  void DoProgress(double, double) override { log_.push_back(Owner().Name + ":effect"); }

 private:
  std::vector<std::string>& log_;
};

TEST(SceneProgress, VisitsChildrenLastToFirstAndEachObjectsChildrenFirst) {
  TGLScene scene;
  std::vector<std::string> log;
  // Gives a new object one recorder for each of the three stages, so a single Progress call logs
  // three entries per object.
  auto add = [&](TGLBaseSceneObject& parent, const char* name) {
    auto* o = parent.AddNewChild<TGLDummyCube>();
    o->Name = name;
    o->AddBehaviour<Recorder>(log, "behaviour");
    o->AddEffect<RecordingEffect>(log);
    // The pointer is captured by value because the local variable is gone once add returns, while
    // the log is captured by reference so that entries reach the test's vector.
    o->OnProgress = [&log, o](double, double) { log.push_back(o->Name + ":event"); };
    return o;
  };
  auto* a = add(scene.Objects(), "a");
  add(*a, "a1");
  add(*a, "a2");
  auto* b = add(scene.Objects(), "b");
  b->Visible = false;  // invisible objects progress too

  scene.Progress(0.01, 0.01);
  // b was added last and runs first. Then a is reached, but its children go before it, a2 ahead of
  // a1. Within one object the order is behaviour, effect, event.
  const std::vector<std::string> expected = {
      "b:behaviour",  "b:effect",  "b:event",  "a2:behaviour", "a2:effect", "a2:event",
      "a1:behaviour", "a1:effect", "a1:event", "a:behaviour",  "a:effect",  "a:event"};
  EXPECT_EQ(log, expected);
}

TEST(SceneProgress, PassesStepAndTime) {
  TGLScene scene;
  double seen_dt = 0, seen_t = 0;
  scene.Objects().AddNewChild<TGLSprite>()->OnProgress = [&](double dt, double t) {
    seen_dt = dt;
    seen_t = t;
  };
  // The two values differ so that swapped arguments would show, and the exact comparison holds
  // because they are passed on unchanged.
  scene.Progress(0.05, 3.25);
  EXPECT_EQ(seen_dt, 0.05);
  EXPECT_EQ(seen_t, 3.25);
}

TEST(SceneTree, AddsInOrderAndDeletesAllChildren) {
  TGLScene scene;
  auto* group = scene.Objects().AddNewChild<TGLDummyCube>();
  auto* s0 = group->AddNewChild<TGLSphere>();
  auto* p1 = group->AddNewChild<TGLPipe>();
  ASSERT_EQ(group->Count(), 2);
  EXPECT_EQ(group->Children(0), s0);
  EXPECT_EQ(group->Children(1), p1);
  EXPECT_EQ(s0->Parent(), group);
  EXPECT_EQ(As<TGLSphere>(group->Children(0)), s0);
  // A cast to the wrong kind gives null, so callers can use As as a type test.
  EXPECT_EQ(As<TGLPipe>(group->Children(0)), nullptr);
  EXPECT_EQ(&RootOf(*s0), &scene.Objects());
  // The child pointers taken above must not be used after this; only the group itself is asked
  // again.
  group->DeleteChildren();
  EXPECT_EQ(group->Count(), 0);
}

TEST(SceneTree, DefaultsOfTheKinds) {
  TGLSphere sphere;
  EXPECT_EQ(sphere.Radius, 0.5f);
  EXPECT_EQ(sphere.Slices, 16);
  EXPECT_EQ(sphere.Stacks, 16);
  const TGLFaceProperties& front = sphere.Material.FrontProperties;
  EXPECT_EQ(front.Ambient, (Color4{0.2f, 0.2f, 0.2f, 1}));
  EXPECT_EQ(front.Diffuse, (Color4{0.8f, 0.8f, 0.8f, 1}));
  EXPECT_EQ(front.Emission, (Color4{0, 0, 0, 1}));
  EXPECT_EQ(front.Specular, (Color4{0, 0, 0, 1}));
  EXPECT_EQ(front.PolygonMode, TPolygonMode::pmFill);
  EXPECT_FALSE(sphere.Material.Texture.Enabled);
  TGLPipe pipe;
  EXPECT_EQ(pipe.Radius, 1.0f);
  EXPECT_EQ(pipe.Slices, 16);
  TGLLightSource light;
  EXPECT_EQ(light.SpotCutOff, 180.0f);
  EXPECT_EQ(light.ConstAttenuation, 1.0f);
  EXPECT_TRUE(light.Shining);
}

TEST(SceneTransform, GroupTransformAppliesToChildren) {
  TGLScene scene;
  auto* group = scene.Objects().AddNewChild<TGLDummyCube>();
  group->Position = {1, 2, 3};
  group->Scale = {2, 2, 2};
  group->Turn(90);  // local +x now points along world -z
  auto* child = group->AddNewChild<TGLSphere>();
  child->Position = {1, 0, 0};
  // Scale applies first, then the turn, then the position: (1, 0, 0) becomes (2, 0, 0), then (0,
  // 0, -2), and adding (1, 2, 3) gives (1, 2, 1).
  ExpectNear(child->AbsolutePosition(), {1, 2, 1});
  ExpectNear(child->AbsoluteMatrix().TransformPoint({0, 1, 0}), {1, 4, 1});
}

TEST(SceneTransform, DirectionAndUpStayOrthonormal) {
  TGLDummyCube o;
  o.SetDirection({0.5f, 0.612372f, 0.612372f});
  // This up vector is already perpendicular to the direction, so setting it must leave the
  // direction as it was.
  o.SetUp({0, 0.707107f, -0.707107f});
  ExpectNear(o.Direction(), {0.5f, 0.612372f, 0.612372f}, 1e-5f);
  ExpectNear(o.Up(), {0, 0.707107f, -0.707107f}, 1e-5f);
  // The length of 3 has to be normalised away. The up vector held so far has a dot product of
  // about 0.707 with +y, so it must change to stay perpendicular.
  o.SetDirection({0, 3, 0});  // along the old up: up must bend away
  EXPECT_NEAR(Length(o.Direction()), 1, 1e-6);
  EXPECT_NEAR(Length(o.Up()), 1, 1e-6);
  EXPECT_NEAR(Dot(o.Direction(), o.Up()), 0, 1e-6);
}

TEST(SceneMaterial, NamedLibraryEntryReplacesTheOwnMaterial) {
  TGLMaterialLibrary library;
  TGLLibMaterial& eye = library.Add("EyeOnBall");
  eye.Material.Texture.Enabled = true;
  TGLSphere sphere;
  sphere.Material.MaterialLibrary = &library;
  // A library without an entry name changes nothing. The own material also serves as the fallback
  // when the name is not found or is cleared again.
  EXPECT_EQ(&sphere.Material.Effective(), &sphere.Material);
  sphere.Material.LibMaterialName = "EyeOnBall";
  EXPECT_EQ(&sphere.Material.Effective(), &eye.Material);
  sphere.Material.LibMaterialName = "NoSuchEntry";
  EXPECT_EQ(&sphere.Material.Effective(), &sphere.Material);
  sphere.Material.LibMaterialName.clear();
  EXPECT_EQ(&sphere.Material.Effective(), &sphere.Material);
}

TEST(Inertia, TurnsByItsSpeedTimesTheStep) {
  // The saver's model: a 0.05 s step at 30 degrees per second turns it by 1.5 degrees.
  TGLScene scene;
  auto* mol = scene.Objects().AddNewChild<TGLDummyCube>();
  GetOrCreateInertia(*mol).TurnSpeed = 30;
  // The second call must return the existing behaviour. A duplicate would leave the speed set on
  // one and later changes on the other.
  EXPECT_EQ(&GetOrCreateInertia(*mol), mol->Behaviours(0));
  EXPECT_EQ(mol->BehaviourCount(), 1);
  scene.Progress(0.05, 0.05);
  // The direction starts at +z, and a positive turn takes it towards +x. The negated x makes that
  // a negative angle, hence -1.5.
  const double angle = std::atan2(-mol->Direction().x, mol->Direction().z) * 180 / kPi;
  EXPECT_NEAR(angle, -1.5, 1e-4);
  ExpectNear(mol->Up(), {0, 1, 0});
}

TEST(Inertia, PositiveTurnMovesTheSideFacingTheCameraToTheScreensRight) {
  // Camera at (10, 0, 0) looking at the origin: screen right is world -z.
  TGLScene scene;
  auto* mol = scene.Objects().AddNewChild<TGLDummyCube>();
  auto* atom = mol->AddNewChild<TGLSphere>();
  atom->Position = {1, 0, 0};
  GetOrCreateInertia(*mol).TurnSpeed = 30;
  scene.Progress(0.05, 0.05);
  // The atom at radius 1 moves to z = -sin(1.5 degrees), about -0.026, so the limit of -0.02
  // checks the sign with a little room.
  EXPECT_LT(atom->AbsolutePosition().z, -0.02f);
}

TEST(Inertia, TranslatesThenTurnsRollsAndPitchesAboutOwnAxes) {
  TGLDummyCube o;
  // The behaviour is built on the stack and stepped by hand, without a scene. One-second steps
  // make the speeds equal to the distances and angles moved.
  TGLBInertia inertia(o);
  inertia.TranslationSpeed = {1, 0, -2};
  inertia.RollSpeed = 90;  // about the direction (+z): up turns towards -x
  inertia.DoProgress(1, 1);
  ExpectNear(o.Position, {1, 0, -2});
  ExpectNear(o.Up(), {-1, 0, 0});
  inertia.RollSpeed = 0;
  // The roll left up at -x, and (-1, 0, 0) x (0, 0, 1) is +y. The pitch therefore follows the
  // turned axes; about the original ones it would go around x.
  inertia.PitchSpeed = 90;  // about up x direction, now +y: direction turns to +x
  inertia.DoProgress(1, 2);
  ExpectNear(o.Direction(), {1, 0, 0});
  ExpectNear(o.Up(), {0, 0, 1});
}

// Sets up a camera on the +x axis aimed at a target at the origin, with an atom one unit off on
// the near side. The objects belong to the scene's tree and the pointers only refer to them. Each
// test gets a fresh fixture, so changes to the target do not carry over.
class CameraTest : public testing::Test {
 protected:
  CameraTest() {
    mol_ = scene_.Objects().AddNewChild<TGLDummyCube>();
    atom_ = mol_->AddNewChild<TGLSphere>();
    atom_->Position = {1, 0, 0};
    camera_ = scene_.Objects().AddNewChild<TGLCamera>();
    camera_->Position = {10, 0, 0};
    camera_->TargetObject = mol_;
  }
  TGLScene scene_;
  TGLDummyCube* mol_;
  TGLSphere* atom_;
  TGLCamera* camera_;
};

TEST_F(CameraTest, FocalLengthOfZeroOrLessBecomesOne) {
  // 0.5 stays as it is, so 1 is a replacement for zero and negative values and not a lower limit.
  const struct { float set, expected; } cases[] = {{50, 50}, {0.5f, 0.5f}, {0, 1}, {-3, 1}};
  for (const auto& c : cases) {
    camera_->SetFocalLength(c.set);
    EXPECT_EQ(camera_->FocalLength(), c.expected) << c.set;
  }
}

TEST_F(CameraTest, LeftAndRightTurnTheTargetOppositeWaysAboutTheScreenVertical) {
  // Away from the origin, a turn about the world's centre would also move the target. The checks
  // at the end catch that, and a rotation that loses the scale.
  mol_->Position = {-2, 0, 0};  // on the line of sight, off the origin
  mol_->Scale = {0.9f, 0.9f, 0.9f};
  const Vec3 before = atom_->AbsolutePosition();
  camera_->RotateTarget(0, 1, 0);  // Left
  const Vec3 left = atom_->AbsolutePosition();
  EXPECT_NEAR(left.y, before.y, 1e-6);  // about the vertical axis
  // Measured around the target's own centre, in the horizontal plane. The z difference is taken as
  // before minus left, so movement towards -z counts as positive.
  const double angle = std::atan2(before.z - left.z, left.x - mol_->Position.x) * 180 / kPi;
  EXPECT_NEAR(angle, 1, 1e-3);      // one degree, the near side towards screen right (-z)
  camera_->RotateTarget(0, -1, 0);  // Right
  ExpectNear(atom_->AbsolutePosition(), before);
  ExpectNear(mol_->Position, {-2, 0, 0});
  ExpectNear(mol_->Scale, {0.9f, 0.9f, 0.9f});
}

TEST_F(CameraTest, UpAndDownTurnAboutTheScreenHorizontal) {
  atom_->Position = {0, 1, 0};
  camera_->RotateTarget(1, 0, 0);  // Up
  const Vec3 up = atom_->AbsolutePosition();
  EXPECT_NEAR(up.z, 0, 1e-6);  // the screen's horizontal axis is world z
  // With x over y this is the tilt from the vertical, positive towards the camera at +x.
  EXPECT_NEAR(std::atan2(up.x, up.y) * 180 / kPi, 1, 1e-3);  // top tips towards the camera
  camera_->RotateTarget(-1, 0, 0);
  ExpectNear(atom_->AbsolutePosition(), {0, 1, 0});
}

TEST_F(CameraTest, RotateTargetWorksOnTopOfATurnedTarget) {
  // The turn and pitch tilt the target's own up axis away from world +y, so a rotation about its
  // own axes would give a different position.
  mol_->Turn(40);
  mol_->Pitch(25);
  const Vec3 before = atom_->AbsolutePosition();
  camera_->RotateTarget(0, 90, 0);
  // A quarter turn about world +y, whatever the target's own orientation.
  ExpectNear(atom_->AbsolutePosition(), {before.z, before.y, -before.x}, 1e-5f);
}

TEST(SceneViewer, FramesPerSecondSinceTheLastReset) {
  double now = 100;
  // The clock is a callback reading the local variable by reference, so assigning to now moves the
  // viewer's time.
  TGLSceneViewer viewer([&] { return now; });
  // No time has passed and no frame was drawn, and the rate must then be 0 and not the result of 0
  // / 0.
  EXPECT_EQ(viewer.FramesPerSecond(), 0);
  for (int i = 0; i < 30; ++i) viewer.FrameRendered();
  now = 100.5;
  EXPECT_DOUBLE_EQ(viewer.FramesPerSecond(), 60);
  viewer.ResetPerformanceMonitor();
  EXPECT_EQ(viewer.FramesSinceReset(), 0);
  viewer.FrameRendered();
  now = 101.5;
  // The reset restarts the time as well as the count: one frame from 100.5 to 101.5 is 1 per
  // second.
  EXPECT_DOUBLE_EQ(viewer.FramesPerSecond(), 1);
}

}  // namespace
}  // namespace gd
