// Fuzz target: the MOL/SDF records (V2000 and V3000), bad records noted and passed over.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  [[maybe_unused]] gd::Problems problems;
  try {
    gd::ReadMolRecords(
        text,
        [](gd::Structure&& s) {
          gd::fuzz::Check(s);
          return true;
        },
        &problems);
  } catch (const gd::StructureError&) {
  }
  return 0;
}
