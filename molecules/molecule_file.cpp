/*
 * Reads a molecule file into memory and unpacks it when its first two bytes are gzip's. Both read
 * functions pass what the platform reader returned to Unwrapped, which turns a missing or failed
 * read into a StructureError and applies the same limit again to the inflated text. Inflate works
 * in rounds of one 64 KiB buffer, checking the stop flag and the limit in each.
 */
#include "molecules/molecule_file.h"

#include <zlib.h>

#include <cstring>

#include "molecules/structure.h"
#include "molecules/structure_text.h"
#include "platform/limited_file.h"
#include "platform/stop_flag.h"

namespace gd {

bool IsGzip(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1f &&
         static_cast<unsigned char>(bytes[1]) == 0x8b;
}

std::string Inflate(std::string_view gz, std::size_t limit) {
  z_stream z;
  std::memset(&z, 0, sizeof z);
  if (inflateInit2(&z, 15 + 16) != Z_OK) throw StructureError("zlib cannot start");
  std::string out;
  char buffer[1 << 16];
  // Bytes of the members already finished. inflateReset sets total_in back to zero, so while a
  // member is being inflated the sum of the two is the place reached in gz.
  std::size_t consumed = 0;
  int rc = Z_OK;
  const auto fail = [&](const std::string& what) {
    inflateEnd(&z);
    structure_text::FailAtByte(consumed + z.total_in, what);
  };
  while (consumed + z.total_in < gz.size() || rc != Z_STREAM_END) {
    if (StopWasRequested()) {
      inflateEnd(&z);
      throw StopRequested();
    }
    if (rc == Z_STREAM_END) {
      // Another member follows, unless what is left is padding.
      consumed += z.total_in;
      const std::string_view rest = gz.substr(consumed);
      if (rest.find_first_not_of('\0') == std::string_view::npos) break;
      if (!IsGzip(rest)) fail("data after the gzip stream that is not gzip");
      inflateReset(&z);
    }
    const std::string_view rest = gz.substr(consumed + z.total_in);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(rest.data()));
    // avail_in may be narrower than size_t, so a round offers at most 1 GiB; what zlib left unread
    // is offered again in the next.
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(rest.size(), 1u << 30));
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    rc = inflate(&z, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
      fail(std::string("corrupt gzip data (") + (z.msg ? z.msg : "zlib error") + ")");
    const std::size_t produced = sizeof buffer - z.avail_out;
    // Tested before appending, so out never grows past limit; exactly limit bytes still pass.
    if (out.size() + produced > limit)
      fail("inflates to more than " + SizeText(limit) + "; left out");
    out.append(buffer, produced);
    // Z_BUF_ERROR alone means no progress was possible; with no input left and nothing produced,
    // the member can't be finished. Empty input ends here too.
    if (rc == Z_BUF_ERROR && produced == 0 && z.avail_in == 0)
      fail("the gzip data ends early (truncated file)");
  }
  inflateEnd(&z);
  return out;
}

namespace {

std::string Unwrapped(LimitedFile&& file, std::size_t limit) {
  switch (file.outcome) {
    case LimitedFile::Outcome::kMissing: throw StructureError("cannot be read (no such file)");
    case LimitedFile::Outcome::kFailed: throw StructureError(file.error);
    case LimitedFile::Outcome::kRead: break;
  }
  return IsGzip(file.bytes) ? Inflate(file.bytes, limit) : std::move(file.bytes);
}

}  // namespace

std::string ReadMoleculeBytes(const std::filesystem::path& path, std::size_t limit) {
  return Unwrapped(ReadLimitedFile(path, limit, StopPolling::kYes), limit);
}

std::string ReadMoleculeBytesBeneath(const std::filesystem::path& folder,
                                     const std::filesystem::path& relative, std::size_t limit) {
  return Unwrapped(ReadLimitedFileBeneath(folder, relative, limit, StopPolling::kYes), limit);
}

}  // namespace gd
