// The bytes of a molecule file, inflated through zlib when they are gzip (found by the
// content's magic, whatever the name says). Both the file and what it inflates to are
// capped, so a gzip bomb or a huge file costs a clear error instead of all memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace gd {

inline constexpr std::size_t kMaxMoleculeBytes = std::size_t{256} << 20;

bool IsGzip(std::string_view bytes);
// Every gzip member in turn (concatenated .gz files are one stream). Throws StructureError
// ("byte N: ...", N counted in the compressed bytes) when the data is corrupt, ends early
// or would inflate past `limit`.
std::string Inflate(std::string_view gz, std::size_t limit = kMaxMoleculeBytes);
// Throws StructureError when the file cannot be read or is too large.
std::string ReadMoleculeBytes(const std::filesystem::path& path,
                              std::size_t limit = kMaxMoleculeBytes);

}  // namespace gd
