// Fuzz target: a whole molecule file as the saver reads it: gzip inflated under a small
// cap when the bytes say gzip, the format found from the content, bonds inferred.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "molecules/molecule_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    if (gd::IsGzip(text)) text = gd::Inflate(text, std::size_t{1} << 20);
    gd::Problems problems;
    gd::ReadStructures(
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
