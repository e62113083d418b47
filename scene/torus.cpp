/*
 * Rebuilds the torus mesh when a setting differs from those it was last built with.
 */
#include "scene/torus.h"

namespace gd {

const TriangleMesh& TGLTorus::Mesh() const {
  const Key key{MajorRadius, MinorRadius, Rings, Sides};
  if (!mesh_ || !(key == key_)) {
    mesh_ = std::make_shared<const TriangleMesh>(TorusMesh(MajorRadius, MinorRadius, Rings, Sides));
    key_ = key;
  }
  return *mesh_;
}

}  // namespace gd
