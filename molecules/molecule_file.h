// The bytes of a molecule file, inflated through zlib when they are gzip (found by the
// content's magic, whatever the name says). Both the file and what it inflates to are
// capped, so a gzip bomb or a huge file costs a clear error instead of all memory: the
// inflating stops at the first block past the limit. The file is opened without blocking
// and must be a regular file (platform/limited_file.h). Reading and inflating poll the
// stop flag (StopRequested).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace gd {

// The largest molecule text read, as a file and inflated: some 800,000 atoms of PDB.
inline constexpr std::size_t kMaxMoleculeBytes = std::size_t{64} << 20;

bool IsGzip(std::string_view bytes);
// Every gzip member in turn (concatenated .gz files are one stream). Throws StructureError
// ("byte N: ...", N counted in the compressed bytes) when the data is corrupt, ends early
// or would inflate past `limit`.
std::string Inflate(std::string_view gz, std::size_t limit = kMaxMoleculeBytes);
// Throws StructureError when the file cannot be read, is no regular file or is too large.
std::string ReadMoleculeBytes(const std::filesystem::path& path,
                              std::size_t limit = kMaxMoleculeBytes);
// The same for `folder`/`relative`, no part of `relative` followed if it is a link
// (ReadLimitedFileBeneath).
std::string ReadMoleculeBytesBeneath(const std::filesystem::path& folder,
                                     const std::filesystem::path& relative,
                                     std::size_t limit = kMaxMoleculeBytes);

}  // namespace gd
