/*
 * Holds the mass and colour tables and looks up rows in them by symbol. Both lookups go from the
 * first row down and return no value for a symbol that is not listed, so the caller needs a
 * fallback. The tables are constant and the lookups keep no state.
 */
#include "molecules/element_tables.h"

#include "molecules/text_helpers.h"

namespace gd {

// clang-format off
const std::array<ElementMass, 54> ElementMasses = {{
    {"h", 1.0079f},    {"he", 4.0026f},  {"li", 6.939f},    {"be", 9.0122f},  {"b", 10.81f},
    {"c", 12.01115f},  {"n", 14.0067f},  {"o", 15.9994f},   {"f", 18.9984f},  {"ne", 20.183f},
    {"na", 22.9898f},  {"mg", 24.305f},  {"al", 26.98154f}, {"si", 28.086f},  {"p", 30.97376f},
    {"s", 32.064f},    {"cl", 35.453f},  {"ar", 39.948f},   {"k", 39.102f},   {"ca", 40.08f},
    {"sc", 44.956f},   {"ti", 47.9f},    {"v", 50.942f},    {"cr", 51.996f},  {"mn", 54.938f},
    {"fe", 55.847f},   {"co", 58.9332f}, {"ni", 58.71f},    {"cu", 63.54f},   {"zn", 65.37f},
    {"ga", 69.72f},    {"ge", 72.59f},   {"as", 74.9216f},  {"se", 78.96f},   {"br", 79.909f},
    {"kr", 83.8f},     {"rb", 85.467f},  {"sr", 87.62f},    {"y", 88.905f},   {"zr", 91.22f},
    {"nb", 92.906f},   {"mo", 95.94f},   {"tc", 98.9062f},  {"ru", 101.07f},  {"rh", 102.905f},
    {"pd", 106.4f},    {"ag", 107.87f},  {"cd", 112.4f},    {"in", 114.82f},  {"sn", 118.69f},
    {"sb", 121.75f},   {"te", 127.6f},   {"i", 126.9044f},  {"xe", 131.3f},
}};

// Symbols are in mixed letter case, so they are best compared through FindElementColour. Iron,
// among others, has a mass but no colour row.
const std::array<ElementColour, 19> ElementColours = {{
    {"C", 0, 0, 255},        {"H", 0, 255, 0},      {"N", 255, 0, 0},     {"O", 255, 255, 0},
    {"BR", 128, 255, 1},     {"CL", 255, 128, 0},   {"NA", 1, 128, 128},  {"P", 0, 64, 255},
    {"He", 0.1f, 0.2f, 0.5f}, {"Li", 0.7f, 0, 0.7f}, {"Be", 0.5f, 0, 0.3f}, {"B", 0.2f, 0.2f, 0.9f},
    {"F", 0.2f, 0.9f, 0.2f}, {"Ne", 0.5f, 0, 0.3f}, {"Mg", 0.9f, 0.2f, 0.9f},
    {"Al", 0.5f, 0.2f, 0.3f}, {"Si", 0.4f, 0.3f, 0.1f}, {"S", 0.9f, 0.9f, 0.3f},
    {"Ar", 0.5f, 0.1f, 0.3f},
}};
// clang-format on

std::optional<float> FindElementMass(std::string_view low_symbol) {
  // Compares the characters with no change of case: "fe" gives 55.847, "Fe" gives nothing.
  for (const ElementMass& row : ElementMasses)
    if (low_symbol == row.symbol) return row.mass;
  return std::nullopt;
}

std::optional<ElementColour> FindElementColour(std::string_view low_symbol) {
  // "he" becomes "HE" and meets the row stored as "He", raised the same way. The row is returned
  // as stored, so "br" gives 128, 255, 1.
  const std::string key = UpperCopy(low_symbol);
  for (const ElementColour& row : ElementColours)
    if (key == UpperCopy(row.symbol)) return row;
  return std::nullopt;
}

}  // namespace gd
