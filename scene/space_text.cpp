/*
 * Keeps the built mesh in the object and hands back the advance.
 */
#include "scene/space_text.h"

namespace gd {

float TGLSpaceText::BuildMesh(OutlineFont& font) {
  ExtrudedText built = BuildExtrudedText(Text, font, Extrusion, CharacterRange);
  mesh_ = std::make_shared<const TriangleMesh>(std::move(built.mesh));
  return built.advance;
}

}  // namespace gd
