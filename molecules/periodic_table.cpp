// Element symbols from hydrogen to oganesson with their single-bond covalent radii in
// ångström (Cordero et al., 2008; low-spin values for Mn, Fe, Co), for reading element
// columns and for finding bonds by distance.
#include <array>
#include <cstdint>

#include "molecules/bond_inference.h"
#include "molecules/structure.h"
#include "molecules/structure_text.h"

namespace gd {
namespace {

// An element's atomic number is its position in kElements plus one, so the struct holds no number
// itself.
struct Element {
  const char* symbol;
  float covalent_radius;
};

// Without a published radius the heaviest elements get a typical metal's.
constexpr float kUnmeasured = 1.5f;

// The order carries meaning: index 0 is hydrogen, index 25 is iron (26), and moving or inserting a
// row renumbers everything after it. The size is fixed at 118, so a dropped row would still
// compile and leave a null symbol at the end, from which SymbolTable would build a string_view.
constexpr std::array<Element, 118> kElements = {{
    {"H", 0.31f},        {"He", 0.28f},       {"Li", 1.28f},       {"Be", 0.96f},
    {"B", 0.84f},        {"C", 0.76f},        {"N", 0.71f},        {"O", 0.66f},
    {"F", 0.57f},        {"Ne", 0.58f},       {"Na", 1.66f},       {"Mg", 1.41f},
    {"Al", 1.21f},       {"Si", 1.11f},       {"P", 1.07f},        {"S", 1.05f},
    {"Cl", 1.02f},       {"Ar", 1.06f},       {"K", 2.03f},        {"Ca", 1.76f},
    {"Sc", 1.70f},       {"Ti", 1.60f},       {"V", 1.53f},        {"Cr", 1.39f},
    {"Mn", 1.39f},       {"Fe", 1.32f},       {"Co", 1.26f},       {"Ni", 1.24f},
    {"Cu", 1.32f},       {"Zn", 1.22f},       {"Ga", 1.22f},       {"Ge", 1.20f},
    {"As", 1.19f},       {"Se", 1.20f},       {"Br", 1.20f},       {"Kr", 1.16f},
    {"Rb", 2.20f},       {"Sr", 1.95f},       {"Y", 1.90f},        {"Zr", 1.75f},
    {"Nb", 1.64f},       {"Mo", 1.54f},       {"Tc", 1.47f},       {"Ru", 1.46f},
    {"Rh", 1.42f},       {"Pd", 1.39f},       {"Ag", 1.45f},       {"Cd", 1.44f},
    {"In", 1.42f},       {"Sn", 1.39f},       {"Sb", 1.39f},       {"Te", 1.38f},
    {"I", 1.39f},        {"Xe", 1.40f},       {"Cs", 2.44f},       {"Ba", 2.15f},
    {"La", 2.07f},       {"Ce", 2.04f},       {"Pr", 2.03f},       {"Nd", 2.01f},
    {"Pm", 1.99f},       {"Sm", 1.98f},       {"Eu", 1.98f},       {"Gd", 1.96f},
    {"Tb", 1.94f},       {"Dy", 1.92f},       {"Ho", 1.92f},       {"Er", 1.89f},
    {"Tm", 1.90f},       {"Yb", 1.87f},       {"Lu", 1.87f},       {"Hf", 1.75f},
    {"Ta", 1.70f},       {"W", 1.62f},        {"Re", 1.51f},       {"Os", 1.44f},
    {"Ir", 1.41f},       {"Pt", 1.36f},       {"Au", 1.36f},       {"Hg", 1.32f},
    {"Tl", 1.45f},       {"Pb", 1.46f},       {"Bi", 1.48f},       {"Po", 1.40f},
    {"At", 1.50f},       {"Rn", 1.50f},       {"Fr", 2.60f},       {"Ra", 2.21f},
    {"Ac", 2.15f},       {"Th", 2.06f},       {"Pa", 2.00f},       {"U", 1.96f},
    {"Np", 1.90f},       {"Pu", 1.87f},       {"Am", 1.80f},       {"Cm", 1.69f},
    {"Bk", kUnmeasured}, {"Cf", kUnmeasured}, {"Es", kUnmeasured}, {"Fm", kUnmeasured},
    {"Md", kUnmeasured}, {"No", kUnmeasured}, {"Lr", kUnmeasured}, {"Rf", kUnmeasured},
    {"Db", kUnmeasured}, {"Sg", kUnmeasured}, {"Bh", kUnmeasured}, {"Hs", kUnmeasured},
    {"Mt", kUnmeasured}, {"Ds", kUnmeasured}, {"Rg", kUnmeasured}, {"Cn", kUnmeasured},
    {"Nh", kUnmeasured}, {"Fl", kUnmeasured}, {"Mc", kUnmeasured}, {"Lv", kUnmeasured},
    {"Ts", kUnmeasured}, {"Og", kUnmeasured},
}};

// Gives 1 to 26 for a letter of either case. Zero stays free to mean "no second letter", and -1
// marks anything else, digits included.
int Letter(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  return -1;
}

// Atomic numbers by the letters of the symbol (0 for no second letter), any case: read
// for every atom of large files, so one look-up instead of a search.
const std::array<std::uint8_t, 27 * 27>& SymbolTable() {
  // Built on the first call and shared afterwards; C++ makes the initialisation of a local static
  // run once even when threads race to it.
  static const auto table = [] {
    std::array<std::uint8_t, 27 * 27> t{};
    for (std::size_t i = 0; i < kElements.size(); ++i) {
      const std::string_view e = kElements[i].symbol;
      // The two letters act as digits in base 27: "Fe" is 6 * 27 + 5 = 167, which holds 26, while
      // "F" is 6 * 27 + 0 = 162, which holds 9. Storing i + 1 leaves 0 for letter pairs that name
      // no element.
      t[Letter(e[0]) * 27 + (e.size() > 1 ? Letter(e[1]) : 0)] = static_cast<std::uint8_t>(i + 1);
    }
    return t;
  }();
  return table;
}

// Case-insensitive match of a one- or two-letter symbol.
int Find(std::string_view s) {
  if (s.empty() || s.size() > 2) return 0;
  const int first = Letter(s[0]), second = s.size() > 1 ? Letter(s[1]) : 0;
  // A -1 must not reach the index: as first letter it would point outside the table, and as second
  // letter it would land on another pair's slot ("C1" would give 80, the slot of "Bz").
  if (first < 0 || second < 0) return 0;
  return SymbolTable()[first * 27 + second];
}

}  // namespace

std::string ElementSymbol(std::string_view text) {
  text = structure_text::Trim(text);
  // Text that parses as an integer is settled here: "26" gives "Fe", while "0" and "119" give an
  // empty string.
  if (const auto number = structure_text::ParseInteger(text)) {
    if (*number >= 1 && *number <= static_cast<long long>(kElements.size()))
      return kElements[static_cast<std::size_t>(*number - 1)].symbol;
    return "";
  }
  // Only this function maps the isotopes to hydrogen. AtomicNumber("D") is 0, so callers should
  // normalise a symbol here before asking for its number or radius.
  if (text == "D" || text == "T" || text == "d" || text == "t") return "H";  // isotopes
  const int z = Find(text);
  return z ? kElements[static_cast<std::size_t>(z - 1)].symbol : "";
}

int AtomicNumber(std::string_view symbol) {
  return Find(structure_text::Trim(symbol));
}

// Goes through AtomicNumber, so blanks around the symbol and its case don't matter, but a numeric
// text such as "26" gets kUnknownCovalentRadius.
float CovalentRadius(std::string_view symbol) {
  const int z = AtomicNumber(symbol);
  return z ? kElements[static_cast<std::size_t>(z - 1)].covalent_radius : kUnknownCovalentRadius;
}

}  // namespace gd
