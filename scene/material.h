// Materials of drawn objects: front-face colours and polygon mode, an optional texture
// (decal or modulate, user or sphere-mapped coordinates), the blending mode, and the link
// to a material library whose named entry, when named, replaces the object's own material.
//
// Not here: back-face properties (back faces are culled), texture formats other than
// 8-bit RGBA, mipmaps.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "scene/picture.h"
#include "scene/vector_math.h"

namespace gd {

enum class TPolygonMode { pmFill, pmLines, pmPoints };
// Decal shows the picture's colours as they are; modulate multiplies them by the lit colour.
enum class TGLTextureMode { tmDecal, tmModulate };
// tmmUser: the object's own texture coordinates; tmmSphere: generated from the normal as
// the camera sees it (the picture always faces the viewer).
enum class TGLTextureMappingMode { tmmUser, tmmSphere };
enum class TBlendingMode { bmOpaque, bmTransparency, bmAdditive };

struct TGLFaceProperties {
  Color4 Emission{0, 0, 0, 1};
  Color4 Diffuse{0.8f, 0.8f, 0.8f, 1};
  Color4 Ambient{0.2f, 0.2f, 0.2f, 1};
  Color4 Specular{0, 0, 0, 1};
  float Shininess = 0;
  TPolygonMode PolygonMode = TPolygonMode::pmFill;
};

struct TGLTexture {
  std::shared_ptr<const TGLPicture> Image;
  bool Enabled = false;
  TGLTextureMode TextureMode = TGLTextureMode::tmDecal;
  TGLTextureMappingMode MappingMode = TGLTextureMappingMode::tmmUser;
};

class TGLMaterialLibrary;

struct TGLMaterial {
  TGLFaceProperties FrontProperties;
  TGLTexture Texture;
  TBlendingMode BlendingMode = TBlendingMode::bmOpaque;
  TGLMaterialLibrary* MaterialLibrary = nullptr;
  // When it names an entry of MaterialLibrary, that entry's material is drawn instead.
  std::string LibMaterialName;

  // The material to draw with: the named library entry, or this one.
  const TGLMaterial& Effective() const;
};

struct TGLLibMaterial {
  std::string Name;
  TGLMaterial Material;
};

class TGLMaterialLibrary {
 public:
  // Adds an entry (names are matched exactly; the first of equal names wins).
  TGLLibMaterial& Add(std::string name);
  // Nothing when no entry has this name.
  const TGLLibMaterial* Find(std::string_view name) const;
  TGLLibMaterial* Find(std::string_view name);
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  // Entries are referred to by address: they never move once added.
  std::vector<std::unique_ptr<TGLLibMaterial>> entries_;
};

}  // namespace gd
