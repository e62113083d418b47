// Any bytes as a settings file: parsing never crashes, and what it reads survives a save
// exactly: parse -> format -> parse gives the same values (names, types, bytes) without a
// warning, and formatting those again gives the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/posix/reg_file_format.h"

namespace {

constexpr std::string_view kKey = "Software\\Glimmerdrift";

bool Same(const gd::regfile::Values& a, const gd::regfile::Values& b) {
  if (a.size() != b.size()) return false;
  for (auto x = a.begin(), y = b.begin(); x != a.end(); ++x, ++y)
    if (x->first != y->first || x->second.type != y->second.type ||
        x->second.data != y->second.data)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const gd::regfile::Parsed first = gd::regfile::Parse(text, kKey);
  const std::string saved = gd::regfile::Format(kKey, first.values);
  const gd::regfile::Parsed second = gd::regfile::Parse(saved, kKey);
  if (!second.warnings.empty() || !Same(first.values, second.values)) std::abort();
  if (gd::regfile::Format(kKey, second.values) != saved) std::abort();
  return 0;
}
