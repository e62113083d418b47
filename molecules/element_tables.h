// Atomic masses (size of the spheres) and default colours of the elements.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace gd {

struct ElementMass {
  const char* symbol;  // lower case
  float mass;
};

struct ElementColour {
  const char* symbol;  // as stored: "BR", "He", ...
  float red, green, blue;
};

// Hydrogen to xenon, row i holding atomic number i + 1. Older standard weights, kept as
// the saver has always sized its atoms with them.
extern const std::array<ElementMass, 54> ElementMasses;
// The first eight rows hold components of 255, 128, 64 and 1: they are meant to saturate
// when used as emission colours, and are not divided by 255.
extern const std::array<ElementColour, 19> ElementColours;

// First row whose symbol equals the lowered symbol exactly.
std::optional<float> FindElementMass(std::string_view low_symbol);
// First row whose symbol matches without regard to letter case.
std::optional<ElementColour> FindElementColour(std::string_view low_symbol);

}  // namespace gd
