#include "platform/log.h"

#include <cstdio>
#include <cstdlib>

namespace gd::log {

void Line(std::string_view text) {
  const char* path = std::getenv("GLIMMERDRIFT_LOG");
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* f = std::fopen(path, "ab")) {
    std::fprintf(f, "%.*s\n", static_cast<int>(text.size()), text.data());
    std::fclose(f);
  }
}

void Warning(std::string_view text) {
  std::fprintf(stderr, "glimmerdrift: %.*s\n", static_cast<int>(text.size()), text.data());
  Line(text);
}

}  // namespace gd::log
