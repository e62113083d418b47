// The node of the scene tree: a transform (position, direction, up, scale), visibility,
// the tags the saver keeps on objects, ordered owned children, behaviours (inertia),
// effects (particle source) and a per-step progress event.
//
// The local matrix maps the object's own axes to its parent's frame: x = up x direction
// (scaled by Scale.x), y = up (Scale.y), z = direction (Scale.z), origin = Position.
// Direction and up are kept unit length and perpendicular; direction is the master.
//
// Progress(dt, t) runs one scene step over a subtree: the children from the last to the
// first, each child's own children first, then the behaviours, then the effects, then
// OnProgress. Invisible objects progress too.
//
// Not here: drawing (scene/gl_renderer), the concrete kinds (scene/objects.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scene/vector_math.h"

namespace gd {

// What a node is: the renderer draws by kind, and picking tests exact kinds. A new kind
// (torus, extruded text) adds a value here and a case in the renderer.
enum class SceneKind {
  kDummyCube,
  kLightSource,
  kSphere,
  kPipe,
  kSprite,
  kHUDText,
  kCamera,
  kParticleFXRenderer,
  kTorus,      // scene/torus.h
  kSpaceText,  // scene/space_text.h
};

class TGLBaseSceneObject;

// Something attached to an object that acts on it in every scene step.
class TGLBehaviour {
 public:
  explicit TGLBehaviour(TGLBaseSceneObject& owner) : owner_(owner) {}
  virtual ~TGLBehaviour() = default;
  TGLBehaviour(const TGLBehaviour&) = delete;
  TGLBehaviour& operator=(const TGLBehaviour&) = delete;

  TGLBaseSceneObject& Owner() const { return owner_; }
  virtual void DoProgress(double dt, double t) = 0;

 private:
  TGLBaseSceneObject& owner_;
};

// An effect attached to an object (the particle source); progresses after the behaviours.
class TGLObjectEffect : public TGLBehaviour {
 public:
  using TGLBehaviour::TGLBehaviour;
};

class TGLBaseSceneObject {
 public:
  virtual ~TGLBaseSceneObject();
  TGLBaseSceneObject(const TGLBaseSceneObject&) = delete;
  TGLBaseSceneObject& operator=(const TGLBaseSceneObject&) = delete;

  SceneKind Kind() const { return kind_; }

  // [Transform]
  Vec3 Position{0, 0, 0};
  Vec3 Scale{1, 1, 1};
  const Vec3& Direction() const { return direction_; }
  const Vec3& Up() const { return up_; }
  // Normalised; the up vector is then bent to stay perpendicular.
  void SetDirection(const Vec3& direction);
  // Normalised and made perpendicular to the direction.
  void SetUp(const Vec3& up);

  Mat4 LocalMatrix() const;
  Mat4 AbsoluteMatrix() const;  // local to world
  Vec3 AbsolutePosition() const;
  Vec3 AbsoluteUp() const;  // unit length

  // Rotations in degrees about the object's own axes, counter-clockwise seen from the
  // axis' tip: Turn about up, Roll about direction, Pitch about the side axis (up x dir).
  void Turn(double degrees);
  void Roll(double degrees);
  void Pitch(double degrees);
  // Turns direction and up about an axis given in the parent's frame; position and scale
  // stay.
  void RotateInParent(const Vec3& axis, double radians);

  // [Tags and state]
  bool Visible = true;  // false hides the whole subtree
  int Tag = 0;
  float TagFloat = 0;
  std::string Name;
  std::function<void(double dt, double t)> OnProgress;

  // [Children]
  TGLBaseSceneObject* Parent() const { return parent_; }
  int Count() const { return static_cast<int>(children_.size()); }
  TGLBaseSceneObject* Children(int index) const { return children_[index].get(); }
  // A new object of kind T as the last child.
  template <class T>
  T* AddNewChild() {
    auto child = std::make_unique<T>();
    T* raw = child.get();
    Adopt(std::move(child));
    return raw;
  }
  // The same, named (the forms find their objects by these names).
  template <class T>
  T* AddNewChild(const char* name) {
    T* child = AddNewChild<T>();
    child->Name = name;
    return child;
  }
  void DeleteChildren();
  // Depth first, this object included; nothing when no object has that name.
  TGLBaseSceneObject* FindChild(std::string_view name);

  // [Behaviours and effects]
  int BehaviourCount() const { return static_cast<int>(behaviours_.size()); }
  TGLBehaviour* Behaviours(int index) const { return behaviours_[index].get(); }
  template <class T, class... Args>
  T* AddBehaviour(Args&&... args) {
    auto b = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T* raw = b.get();
    behaviours_.push_back(std::move(b));
    return raw;
  }
  // The first behaviour of kind T, or nothing.
  template <class T>
  T* FindBehaviour() const {
    for (const auto& b : behaviours_) {
      if (auto* t = dynamic_cast<T*>(b.get())) return t;
    }
    return nullptr;
  }
  int EffectCount() const { return static_cast<int>(effects_.size()); }
  TGLObjectEffect* Effects(int index) const { return effects_[index].get(); }
  template <class T, class... Args>
  T* AddEffect(Args&&... args) {
    auto e = std::make_unique<T>(*this, std::forward<Args>(args)...);
    T* raw = e.get();
    effects_.push_back(std::move(e));
    return raw;
  }

  // One scene step over this subtree (order in the header comment).
  void Progress(double dt, double t);

 protected:
  explicit TGLBaseSceneObject(SceneKind kind) : kind_(kind) {}

 private:
  void Adopt(std::unique_ptr<TGLBaseSceneObject> child);

  SceneKind kind_;
  Vec3 direction_{0, 0, 1};
  Vec3 up_{0, 1, 0};
  TGLBaseSceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<TGLBaseSceneObject>> children_;
  std::vector<std::unique_ptr<TGLBehaviour>> behaviours_;
  std::vector<std::unique_ptr<TGLObjectEffect>> effects_;
};

// The object as kind T when it is exactly that kind, else nothing.
template <class T>
T* As(TGLBaseSceneObject* object) {
  return object && object->Kind() == T::kKind ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* As(const TGLBaseSceneObject* object) {
  return object && object->Kind() == T::kKind ? static_cast<const T*>(object) : nullptr;
}

}  // namespace gd
