/*
 * Resolves which material an object is drawn with: its own, or the library entry it names, found
 * by a linear search in order of adding.
 */
#include "scene/material.h"

#include <utility>

namespace gd {

// Follows one link only: the entry's own library name is not looked up in turn, and an unknown
// name falls back to this material.
const TGLMaterial& TGLMaterial::Effective() const {
  if (MaterialLibrary && !LibMaterialName.empty()) {
    if (const TGLLibMaterial* entry = MaterialLibrary->Find(LibMaterialName))
      return entry->Material;
  }
  return *this;
}

TGLLibMaterial& TGLMaterialLibrary::Add(std::string name) {
  entries_.push_back(std::make_unique<TGLLibMaterial>());
  entries_.back()->Name = std::move(name);
  return *entries_.back();
}

const TGLLibMaterial* TGLMaterialLibrary::Find(std::string_view name) const {
  for (const auto& e : entries_) {
    if (e->Name == name) return e.get();
  }
  return nullptr;
}

TGLLibMaterial* TGLMaterialLibrary::Find(std::string_view name) {
  return const_cast<TGLLibMaterial*>(std::as_const(*this).Find(name));
}

}  // namespace gd
