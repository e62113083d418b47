// Fuzz target: the XYZ: counts, comment, atom lines.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    gd::fuzz::Check(gd::ReadXyz(text));
  } catch (const gd::StructureError&) {
  }
  return 0;
}
