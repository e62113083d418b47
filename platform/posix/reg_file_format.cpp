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

// Why a line cannot be read (it is skipped, and the reason kept), or nullptr when it can.
// Returned rather than thrown: a file of junk has millions of such lines.
using Problem = const char*;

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

// Physical lines joined where a hex list continues after a trailing backslash, each
// handed to `take` as it is complete. A list that goes on into an empty line or past the
// end of the file is marked cut. Each physical line is looked at once and only the line
// being joined is held, so a file costs time and memory in proportion to its size.
template <class Take>
void ForEachLogicalLine(std::string_view text, Take take) {
  LogicalLine current{{}, 1, false};
  bool continued = false;
  bool hex = false;  // the logical line holds a hex list, which alone may continue
  const auto hand_over = [&](bool cut) {
    current.cut = cut;
    take(current);
    current.text.clear();
    continued = false;
  };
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
        hand_over(true);
        continue;
      }
    } else {
      current.number = number;
      hex = line.find("=hex") != std::string_view::npos;
    }
    current.text.append(line);
    continued = hex && !line.empty() && line.back() == '\\';
    if (continued)
      current.text.pop_back();
    else
      hand_over(false);
  }
  if (continued) hand_over(true);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

Problem ParseHexList(std::string_view list, std::vector<std::uint8_t>& bytes) {
  bytes.reserve(list.size() / 3 + 1);
  std::size_t i = 0;
  while (i < list.size()) {
    if (i + 1 >= list.size() || HexDigit(list[i]) < 0 || HexDigit(list[i + 1]) < 0)
      return "bad hex byte list";
    bytes.push_back(static_cast<std::uint8_t>(HexDigit(list[i]) * 16 + HexDigit(list[i + 1])));
    i += 2;
    if (i < list.size() && list[i++] != ',') return "bad hex byte list";
  }
  return nullptr;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
Problem ParseQuoted(std::string_view text, std::size_t& pos, std::string& out) {
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] == '"') {
      ++pos;
      return nullptr;
    }
    if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
    out.push_back(text[pos]);
  }
  return "unterminated string";
}

Problem ParseHexNumber(std::string_view digits, std::uint32_t& n) {
  n = 0;
  for (char c : digits) {
    if (HexDigit(c) < 0) return "bad hex digit";
    n = n * 16 + static_cast<std::uint32_t>(HexDigit(c));
  }
  return nullptr;
}

Problem ParseData(std::string_view data, RegValue& value) {
  if (data.starts_with("\"")) {
    std::size_t pos = 0;
    std::string s;
    if (const Problem p = ParseQuoted(data, pos, s)) return p;
    if (pos != data.size()) return "text after the string";
    value.type = kRegString;
    value.data.assign(s.begin(), s.end());
    value.data.push_back(0);
    return nullptr;
  }
  if (data.starts_with("dword:")) {
    const std::string_view digits = data.substr(6);
    std::uint32_t v = 0;
    if (digits.size() != 8) return "a dword needs 8 hex digits";
    if (ParseHexNumber(digits, v)) return "bad dword";
    value.type = kRegDword;
    for (int k = 0; k < 4; ++k) value.data.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    return nullptr;
  }
  if (data.starts_with("hex:")) {
    value.type = kRegBinary;
    return ParseHexList(data.substr(4), value.data);
  }
  if (data.starts_with("hex(")) {
    const std::size_t close = data.find("):");
    if (close == std::string_view::npos || close == 4 || close - 4 > kMaxTypeDigits ||
        ParseHexNumber(data.substr(4, close - 4), value.type))
      return "bad hex type";
    return ParseHexList(data.substr(close + 2), value.data);
  }
  return "unknown value data";
}

// "name"=data, @=data, "name"=- (deletion: nothing).
Problem ParseValueLine(std::string_view line, Values& values) {
  std::string name;
  std::size_t pos = 1;
  if (line.front() == '"') {
    pos = 0;
    if (const Problem p = ParseQuoted(line, pos, name)) return p;
  }
  if (pos >= line.size() || line[pos] != '=') return "expected '=' after the name";
  const std::string_view data = line.substr(pos + 1);
  if (data == "-") {
    values.erase(name);
    return nullptr;
  }
  RegValue value;
  if (const Problem p = ParseData(data, value)) return p;
  if (const auto it = values.find(name); it != values.end()) {
    it->second = std::move(value);  // the registry keeps the name as first written
  } else {
    values.emplace(std::move(name), std::move(value));
  }
  return nullptr;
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

enum class Section { kNone, kOurs, kOther };

void Note(Parsed& parsed, int line, std::string what) {
  if (parsed.warnings.size() < kMaxWarningsKept) parsed.warnings.push_back({line, std::move(what)});
  ++parsed.warning_count;
}

// One logical line of the file: the header, a key line, a value of our key.
Problem ReadLine(const LogicalLine& logical, std::string_view our_section, bool& header_seen,
                 Section& section, Parsed& parsed) {
  const std::string_view line = logical.text;
  if (logical.cut) return "the hex list goes on past the end of the file";
  if (line == kHeader || line == kHeader4) {
    if (header_seen) return "a second header";
    header_seen = true;
    return nullptr;
  }
  if (!header_seen) {
    header_seen = true;  // reported once; the line is read all the same
    Note(parsed, logical.number, "no \"" + std::string(kHeader) + "\" header");
  }
  if (line.starts_with("[")) {
    if (!line.ends_with("]") || line.size() < 3) return "bad key line";
    section =
        SameName(line.substr(1, line.size() - 2), our_section) ? Section::kOurs : Section::kOther;
    return nullptr;
  }
  if (section == Section::kOther) return nullptr;  // another key's values are not ours
  if (!line.starts_with("\"") && !line.starts_with("@")) return "not a value line";
  if (section == Section::kNone) return "a value before any key line";
  return ParseValueLine(line, parsed.values);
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
  Section section = Section::kNone;
  ForEachLogicalLine(text, [&](const LogicalLine& logical) {
    const std::string_view line = logical.text;
    if (line.empty() || line.starts_with(";")) return;
    if (const Problem p = ReadLine(logical, our_section, header_seen, section, parsed))
      Note(parsed, logical.number, p);
  });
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
