// The text form of one registry key, as regedit exports it:
//
//   Windows Registry Editor Version 5.00         (or REGEDIT4)
//
//   [HKEY_CURRENT_USER\Software\Glimmerdrift]
//   "isShowFPS"=dword:00000001
//   "ArrayIsShowRes"=hex:01,01,00
//   "Name"="text"            (hex(2): expandable string, hex(N): any other type)
//   @="default value"        (the value without a name)
//   "Gone"=-                 (a deletion: the value is absent)
//
// Long hex lists may continue on the next line after a trailing backslash. Files may be
// UTF-16 LE with a byte-order mark (regedit's default export) or UTF-8 / ANSI; Format
// writes UTF-8 without a mark. Value names compare without regard to letter case, as the
// registry does. Sections for other keys are skipped; a line that cannot be read is
// skipped too, with a warning naming it, and every other value is kept. Parsing takes
// time and memory in proportion to the text's size.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry.h"

namespace gd::regfile {

// Orders names as the registry compares them: ASCII letters without regard to case.
struct NameLess {
  bool operator()(std::string_view a, std::string_view b) const;
};
using Values = std::map<std::string, RegValue, NameLess>;

struct Warning {
  int line;  // counted from 1, as an editor shows it
  std::string what;
};

// A file of junk gives millions of warnings: the first few are kept, all are counted.
inline constexpr std::size_t kMaxWarningsKept = 20;

struct Parsed {
  Values values;
  std::vector<Warning> warnings;  // the first kMaxWarningsKept
  std::size_t warning_count = 0;  // all of them
};

// `key_path` is the key below HKEY_CURRENT_USER whose section is read.
Parsed Parse(std::string_view text, std::string_view key_path);
std::string Format(std::string_view key_path, const Values& values);

}  // namespace gd::regfile
