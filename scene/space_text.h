// Extruded 3D text: the text's glyphs with an em of one unit, from the origin on the
// baseline to the right, the front face at z = 0 towards +z, Extrusion units deep. The
// mesh comes from the mesh builder (scene/extruded_text.h) when BuildMesh is given a font,
// once; the renderer keeps it in a display list.
#pragma once

#include <memory>
#include <string>

#include "scene/extruded_text.h"
#include "scene/objects.h"

namespace gd {

class TGLSpaceText : public TGLCustomSceneObject {
 public:
  static constexpr SceneKind kKind = SceneKind::kSpaceText;
  TGLSpaceText() : TGLCustomSceneObject(kKind) {}

  std::string Text;
  std::string FontName = "Arial";
  float Extrusion = 0;
  TSpaceTextCharRange CharacterRange = TSpaceTextCharRange::stcrDefault;

  // Builds the mesh of Text with `font`; the text's advance width in em units.
  float BuildMesh(OutlineFont& font);
  // Nothing until BuildMesh ran.
  const TriangleMesh* Mesh() const { return mesh_.get(); }

 private:
  std::shared_ptr<const TriangleMesh> mesh_;
};

}  // namespace gd
