// The text form of one registry key, as regedit exports it:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_CURRENT_USER\Software\Glimmerdrift]
//   "isShowFPS"=dword:00000001
//   "ArrayIsShowRes"=hex:01,01,00
//   "Name"="text"            (hex(2): expandable string, hex(N): any other type)
//
// Long hex lists may continue on the next line after a trailing backslash.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/registry.h"

namespace gd::regfile {

using Values = std::map<std::string, RegValue>;

class ParseError : public std::runtime_error {
 public:
  ParseError(int line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

Values Parse(std::string_view text);
std::string Format(std::string_view key_path, const Values& values);

}  // namespace gd::regfile
