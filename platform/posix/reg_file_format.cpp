#include "platform/posix/reg_file_format.h"

#include <algorithm>
#include <cstdio>

#include "platform/utf8.h"

namespace gd::regfile {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kHeader4 = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER\\";
constexpr std::size_t kMaxTypeDigits = 8;

// A line that cannot be read: it is skipped, and the reason kept.
struct Unreadable {
  std::string what;
};

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// UTF-16 LE (after its byte-order mark) as UTF-8; a lone surrogate or an odd last byte
// becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  const auto unit = [&](std::size_t i) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 static_cast<unsigned char>(bytes[i + 1]) << 8);
  };
  std::size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
      const char16_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
  }
  if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
  return out;
}

std::string Decode(std::string_view text) {
  if (text.starts_with("\xFF\xFE")) return Utf16ToUtf8(text.substr(2));
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return std::string(text);
}

struct LogicalLine {
  std::string text;
  int number;  // of its first physical line
  bool cut;    // continued past the end of the file
};

// Physical lines joined where a hex list continues after a trailing backslash. A list
// that goes on into an empty line or past the end of the file is marked cut.
std::vector<LogicalLine> LogicalLines(std::string_view text) {
  std::vector<LogicalLine> lines;
  std::string current;
  int start = 1;
  bool continued = false;
  int number = 1;
  for (std::size_t pos = 0; pos <= text.size(); ++number) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (continued) {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
      if (line.empty()) {
        lines.push_back({std::move(current), start, true});
        current.clear();
        continued = false;
        continue;
      }
    } else {
      start = number;
    }
    current.append(line);
    continued =
        !current.empty() && current.back() == '\\' && current.find("=hex") != std::string::npos;
    if (continued) {
      current.pop_back();
    } else {
      lines.push_back({std::move(current), start, false});
      current.clear();
    }
  }
  if (continued) lines.push_back({std::move(current), start, true});
  return lines;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::uint8_t> ParseHexList(std::string_view list) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (i < list.size()) {
    if (i + 1 >= list.size() || HexDigit(list[i]) < 0 || HexDigit(list[i + 1]) < 0)
      throw Unreadable{"bad hex byte list"};
    bytes.push_back(static_cast<std::uint8_t>(HexDigit(list[i]) * 16 + HexDigit(list[i + 1])));
    i += 2;
    if (i < list.size() && list[i++] != ',') throw Unreadable{"bad hex byte list"};
  }
  return bytes;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
std::string ParseQuoted(std::string_view text, std::size_t& pos) {
  std::string out;
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] == '"') {
      ++pos;
      return out;
    }
    if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
    out.push_back(text[pos]);
  }
  throw Unreadable{"unterminated string"};
}

RegValue ParseData(std::string_view data) {
  RegValue value;
  if (data.starts_with("\"")) {
    std::size_t pos = 0;
    const std::string s = ParseQuoted(data, pos);
    if (pos != data.size()) throw Unreadable{"text after the string"};
    value.type = kRegString;
    value.data.assign(s.begin(), s.end());
    value.data.push_back(0);
  } else if (data.starts_with("dword:")) {
    const std::string_view digits = data.substr(6);
    if (digits.size() != 8) throw Unreadable{"a dword needs 8 hex digits"};
    std::uint32_t v = 0;
    for (char c : digits) {
      if (HexDigit(c) < 0) throw Unreadable{"bad dword"};
      v = v * 16 + static_cast<std::uint32_t>(HexDigit(c));
    }
    value.type = kRegDword;
    for (int k = 0; k < 4; ++k) value.data.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  } else if (data.starts_with("hex:")) {
    value.type = kRegBinary;
    value.data = ParseHexList(data.substr(4));
  } else if (data.starts_with("hex(")) {
    const std::size_t close = data.find("):");
    if (close == std::string_view::npos || close == 4 || close - 4 > kMaxTypeDigits)
      throw Unreadable{"bad hex type"};
    std::uint32_t type = 0;
    for (char c : data.substr(4, close - 4)) {
      if (HexDigit(c) < 0) throw Unreadable{"bad hex type"};
      type = type * 16 + static_cast<std::uint32_t>(HexDigit(c));
    }
    value.type = type;
    value.data = ParseHexList(data.substr(close + 2));
  } else {
    throw Unreadable{"unknown value data"};
  }
  return value;
}

// "name"=data, @=data, "name"=- (deletion: nothing).
void ParseValueLine(std::string_view line, Values& values) {
  std::string name;
  std::size_t pos = 1;
  if (line.front() == '"') {
    pos = 0;
    name = ParseQuoted(line, pos);
  }
  if (pos >= line.size() || line[pos] != '=') throw Unreadable{"expected '=' after the name"};
  const std::string_view data = line.substr(pos + 1);
  if (data == "-") {
    values.erase(name);
    return;
  }
  RegValue value = ParseData(data);
  if (const auto it = values.find(name); it != values.end()) {
    it->second = std::move(value);  // the registry keeps the name as first written
  } else {
    values.emplace(std::move(name), std::move(value));
  }
}

std::string Escape(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string HexList(const std::vector<std::uint8_t>& data) {
  std::string out;
  char byte[4];
  for (std::size_t i = 0; i < data.size(); ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02x" : ",%02x", data[i]);
    out += byte;
  }
  return out;
}

std::string FormatData(const RegValue& v) {
  if (v.type == kRegDword && v.data.size() == 4) {
    char text[16];
    const std::uint32_t n =
        v.data[0] | v.data[1] << 8 | v.data[2] << 16 | static_cast<std::uint32_t>(v.data[3]) << 24;
    std::snprintf(text, sizeof text, "dword:%08x", n);
    return text;
  }
  if (v.type == kRegString && !v.data.empty() && v.data.back() == 0) {
    const std::string s(v.data.begin(), v.data.end() - 1);
    if (s.find('\0') == std::string::npos && s.find('\n') == std::string::npos)
      return "\"" + Escape(s) + "\"";
  }
  if (v.type == kRegBinary) return "hex:" + HexList(v.data);
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "hex(%x):", v.type);
  return prefix + HexList(v.data);
}

}  // namespace

bool NameLess::operator()(std::string_view a, std::string_view b) const {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
  });
}

Parsed Parse(std::string_view raw, std::string_view key_path) {
  const std::string text = Decode(raw);
  const std::string our_section = std::string(kRoot) + std::string(key_path);
  Parsed parsed;
  bool header_seen = false;
  enum class Section { kNone, kOurs, kOther } section = Section::kNone;
  for (const LogicalLine& logical : LogicalLines(text)) {
    const std::string_view line = logical.text;
    if (line.empty() || line.starts_with(";")) continue;
    try {
      if (logical.cut) throw Unreadable{"the hex list goes on past the end of the file"};
      if (line == kHeader || line == kHeader4) {
        if (header_seen) throw Unreadable{"a second header"};
        header_seen = true;
        continue;
      }
      if (!header_seen) {
        header_seen = true;  // reported once; the line is read all the same
        parsed.warnings.push_back({logical.number, "no \"" + std::string(kHeader) + "\" header"});
      }
      if (line.starts_with("[")) {
        if (!line.ends_with("]") || line.size() < 3) throw Unreadable{"bad key line"};
        section = SameName(line.substr(1, line.size() - 2), our_section) ? Section::kOurs
                                                                         : Section::kOther;
      } else if (section == Section::kOther) {
        continue;  // another key's values are not ours
      } else if (line.starts_with("\"") || line.starts_with("@")) {
        if (section == Section::kNone) throw Unreadable{"a value before any key line"};
        ParseValueLine(line, parsed.values);
      } else {
        throw Unreadable{"not a value line"};
      }
    } catch (const Unreadable& e) {
      parsed.warnings.push_back({logical.number, e.what});
    }
  }
  return parsed;
}

std::string Format(std::string_view key_path, const Values& values) {
  std::string out =
      std::string(kHeader) + "\n\n[" + std::string(kRoot) + std::string(key_path) + "]\n";
  for (const auto& [name, value] : values)
    out += (name.empty() ? "@" : "\"" + Escape(name) + "\"") + "=" + FormatData(value) + "\n";
  return out;
}

}  // namespace gd::regfile
