// A torus about the object's direction axis (it lies in the plane across the direction),
// faceted as its rings and sides say. Its mesh is made when first asked for and again
// only after a setting changed.
#pragma once

#include <memory>

#include "scene/mesh.h"
#include "scene/objects.h"

namespace gd {

class TGLTorus : public TGLCustomSceneObject {
 public:
  static constexpr SceneKind kKind = SceneKind::kTorus;
  TGLTorus() : TGLCustomSceneObject(kKind) {}

  float MajorRadius = 0.4f;
  float MinorRadius = 0.1f;
  int Rings = 25;  // segments around the axis
  int Sides = 15;  // segments around the tube

  const TriangleMesh& Mesh() const;

 private:
  struct Key {
    float major, minor;
    int rings, sides;
    bool operator==(const Key&) const = default;
  };
  mutable Key key_{};
  mutable std::shared_ptr<const TriangleMesh> mesh_;
};

}  // namespace gd
