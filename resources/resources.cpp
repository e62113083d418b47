/*
 * Looks up embedded data by a linear walk over the entry table; the first entry matching both keys
 * wins.
 */
#include "resources/resources.h"

#include <algorithm>
#include <cctype>

namespace gd::resources {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Sizes are compared first because this form of std::equal reads as many characters of b as a
  // has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::optional<std::span<const unsigned char>> Find(std::string_view type, std::string_view name) {
  for (std::size_t i = 0; i < kEntryCount; ++i) {
    const Entry& e = kEntries[i];
    if (SameIgnoringCase(e.type, type) && SameIgnoringCase(e.name, name))
      return std::span<const unsigned char>(e.data, e.size);
  }
  return std::nullopt;
}

}  // namespace gd::resources
