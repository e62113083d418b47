#include "platform/posix/reg_file_format.h"

#include <cstdio>
#include <vector>

namespace gd::regfile {
namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";

std::vector<std::string> LogicalLines(std::string_view text, std::vector<int>& line_numbers) {
  std::vector<std::string> lines;
  std::string current;
  int number = 1, start = 1;
  bool continued = false;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (continued) {
      while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    } else {
      start = number;
    }
    current.append(line);
    continued =
        !current.empty() && current.back() == '\\' && current.find("=hex") != std::string::npos;
    if (continued) {
      current.pop_back();
    } else {
      lines.push_back(current);
      line_numbers.push_back(start);
      current.clear();
    }
    ++number;
    pos = end + 1;
  }
  return lines;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::uint8_t> ParseHexList(std::string_view list, int line) {
  std::vector<std::uint8_t> bytes;
  std::size_t i = 0;
  while (i < list.size()) {
    if (i + 1 >= list.size() || HexDigit(list[i]) < 0 || HexDigit(list[i + 1]) < 0)
      throw ParseError(line, "bad hex byte list");
    bytes.push_back(static_cast<std::uint8_t>(HexDigit(list[i]) * 16 + HexDigit(list[i + 1])));
    i += 2;
    if (i < list.size() && list[i++] != ',') throw ParseError(line, "bad hex byte list");
  }
  return bytes;
}

// Reads a quoted string starting at text[pos] == '"'; pos ends after the closing quote.
std::string ParseQuoted(std::string_view text, std::size_t& pos, int line) {
  std::string out;
  for (++pos; pos < text.size(); ++pos) {
    if (text[pos] == '"') {
      ++pos;
      return out;
    }
    if (text[pos] == '\\' && pos + 1 < text.size()) ++pos;
    out.push_back(text[pos]);
  }
  throw ParseError(line, "unterminated string");
}

RegValue ParseData(std::string_view data, int line) {
  RegValue value;
  if (data.starts_with("\"")) {
    std::size_t pos = 0;
    const std::string s = ParseQuoted(data, pos, line);
    if (pos != data.size()) throw ParseError(line, "text after the string");
    value.type = kRegString;
    value.data.assign(s.begin(), s.end());
    value.data.push_back(0);
  } else if (data.starts_with("dword:")) {
    const std::string_view digits = data.substr(6);
    if (digits.size() != 8) throw ParseError(line, "a dword needs 8 hex digits");
    std::uint32_t v = 0;
    for (char c : digits) {
      if (HexDigit(c) < 0) throw ParseError(line, "bad dword");
      v = v * 16 + static_cast<std::uint32_t>(HexDigit(c));
    }
    value.type = kRegDword;
    for (int k = 0; k < 4; ++k) value.data.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  } else if (data.starts_with("hex:")) {
    value.type = kRegBinary;
    value.data = ParseHexList(data.substr(4), line);
  } else if (data.starts_with("hex(")) {
    const std::size_t close = data.find("):");
    if (close == std::string_view::npos || close == 4) throw ParseError(line, "bad hex type");
    std::uint32_t type = 0;
    for (char c : data.substr(4, close - 4)) {
      if (HexDigit(c) < 0) throw ParseError(line, "bad hex type");
      type = type * 16 + static_cast<std::uint32_t>(HexDigit(c));
    }
    value.type = type;
    value.data = ParseHexList(data.substr(close + 2), line);
  } else {
    throw ParseError(line, "unknown value data");
  }
  return value;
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

Values Parse(std::string_view text) {
  std::vector<int> numbers;
  const std::vector<std::string> lines = LogicalLines(text, numbers);
  Values values;
  bool header_seen = false, key_seen = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    const int number = numbers[i];
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (line.empty() || line.starts_with(";")) continue;
    if (!header_seen) {
      if (line != kHeader) throw ParseError(number, "expected \"" + std::string(kHeader) + "\"");
      header_seen = true;
    } else if (line.starts_with("[")) {
      if (key_seen || !line.ends_with("]")) throw ParseError(number, "unexpected key line");
      key_seen = true;
    } else if (line.starts_with("\"") && key_seen) {
      std::size_t pos = 0;
      const std::string name = ParseQuoted(line, pos, number);
      if (pos >= line.size() || line[pos] != '=')
        throw ParseError(number, "expected '=' after the name");
      values[name] = ParseData(line.substr(pos + 1), number);
    } else {
      throw ParseError(number, "not a value line");
    }
  }
  if (!header_seen) throw ParseError(1, "empty file");
  return values;
}

std::string Format(std::string_view key_path, const Values& values) {
  std::string out =
      std::string(kHeader) + "\n\n[HKEY_CURRENT_USER\\" + std::string(key_path) + "]\n";
  for (const auto& [name, value] : values)
    out += "\"" + Escape(name) + "\"=" + FormatData(value) + "\n";
  return out;
}

}  // namespace gd::regfile
