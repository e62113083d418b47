#include "platform/log.h"

#include <cstdio>
#include <cstdlib>

namespace gd::log {
namespace {

// One event, one line: a control character in a file name or a title is written as an
// escape, so no text can end a line early or forge the next one.
void WriteEscaped(std::FILE* f, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      std::fputs("\\n", f);
    } else if (c == '\r') {
      std::fputs("\\r", f);
    } else if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
      std::fprintf(f, "\\x%02x", byte);
    } else {
      std::fputc(c, f);
    }
  }
  std::fputc('\n', f);
}

}  // namespace

void Line(std::string_view text) {
  const char* path = std::getenv("GLIMMERDRIFT_LOG");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* f = std::fopen(path, "ab")) {
    WriteEscaped(f, text);
    std::fclose(f);
  }
}

void Warning(std::string_view text) {
  std::fputs("glimmerdrift: ", stderr);
  WriteEscaped(stderr, text);
  Line(text);
}

}  // namespace gd::log
