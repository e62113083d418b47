// The diagnostic log: when GLIMMERDRIFT_LOG names a file, one line per event that matters
// is appended to it (tests and bug reports read it). Warnings also go to stderr.
#pragma once

#include <string_view>

namespace gd::log {

void Line(std::string_view text);
void Warning(std::string_view text);

}  // namespace gd::log
