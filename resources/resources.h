// Files built into the program: the molecule texts (type "txt") and the pictures
// (type "picture"). Names are the file names without extension, stored in upper case
// and found without regard to letter case.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace gd::resources {

struct Entry {
  const char* type;
  const char* name;
  const unsigned char* data;
  std::size_t size;
};

extern const Entry kEntries[];
extern const std::size_t kEntryCount;

// The bytes of the resource of this type and name, or nothing when there is none.
std::optional<std::span<const unsigned char>> Find(std::string_view type, std::string_view name);

}  // namespace gd::resources
