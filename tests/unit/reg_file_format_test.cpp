#ifndef _WIN32
#include "platform/posix/reg_file_format.h"

#include <gtest/gtest.h>

namespace gd::regfile {
namespace {

// Named without its root: Format puts HKEY_CURRENT_USER in front, which gives the section line
// spelled out in kOurs.
constexpr std::string_view kKey = "Software\\Glimmerdrift";
constexpr std::string_view kOurs = "[HKEY_CURRENT_USER\\Software\\Glimmerdrift]\r\n";

// Takes ASCII only, since each byte becomes a unit with a zero high byte: "A" gives FF FE 41 00.
// The mark comes first, so joining two results needs the second one's mark cut off.
std::string Utf16Le(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

std::vector<std::uint8_t> Bytes(std::initializer_list<int> list) {
  return {list.begin(), list.end()};
}

TEST(RegFileFormat, RoundTripsEveryKindOfValue) {
  Values values;
  values["isShowFPS"] = {kRegDword, {1, 0, 0, 0}};
  values["ArrayIsShowRes"] = {kRegBinary, {1, 0, 255}};
  // String data includes its closing zero, which has to survive the round trip as well.
  values["Quote \"me\""] = {kRegString, {'a', '\\', 'b', 0}};
  values["Two lines"] = {kRegString, {'a', '\n', 'b', 0}};
  values["Other"] = {7, {0x41, 0}};
  values[""] = {kRegString, {'d', 0}};
  const std::string text = Format(kKey, values);
  // The searches take in the line end, which pins Format to a bare \n. The dword is stored low
  // byte first, so 1, 0, 0, 0 is written as 00000001.
  EXPECT_NE(text.find("\"isShowFPS\"=dword:00000001\n"), std::string::npos);
  EXPECT_NE(text.find("\"ArrayIsShowRes\"=hex:01,00,ff\n"), std::string::npos);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Glimmerdrift]"), std::string::npos);
  EXPECT_NE(text.find("\n@=\"d\"\n"), std::string::npos);
  const Parsed back = Parse(text, kKey);
  EXPECT_TRUE(back.warnings.empty());
  // Equal sizes rule out extra values; a missing name would make at() throw in the loop below.
  ASSERT_EQ(back.values.size(), values.size());
  for (const auto& [name, value] : values) {
    EXPECT_EQ(back.values.at(name).type, value.type) << name;
    EXPECT_EQ(back.values.at(name).data, value.data) << name;
  }
}

struct ExportCase {
  const char* what;
  std::string text;
  const char* name;
  std::vector<std::uint8_t> data;  // empty: the value is absent
};

TEST(RegFileFormat, ReadsWhatRegeditWrites) {
  // The binary list runs over two lines, joined by the backslash, with the indent ignored. The
  // dword is hexadecimal: 0000000A is 10, stored as 0A 00 00 00.
  const std::string body = std::string(kOurs) +
                           "\"ArrayIsShowRes\"=hex:01,01,\\\r\n  00,01\r\n"
                           "\"MeshResolutions\"=dword:0000000A\r\n";
  // The surrogate case splices raw units D83D DE00 between two converted parts: 0x10000 + (0x3D <<
  // 10) + 0x200 = 0x1F600, expected back as four UTF-8 bytes and a zero. The explicit length 4
  // keeps the zero byte inside the literal, and substr(2) drops the second mark.
  const ExportCase cases[] = {
      {"UTF-8 with a mark", "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n" + body,
       "ArrayIsShowRes", Bytes({1, 1, 0, 1})},
      {"UTF-16 LE with a mark", Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n" + body),
       "MeshResolutions", Bytes({10, 0, 0, 0})},
      {"REGEDIT4", "REGEDIT4\r\n\r\n" + body, "ArrayIsShowRes", Bytes({1, 1, 0, 1})},
      {"UTF-16 surrogate pair",
       Utf16Le("Windows Registry Editor Version 5.00\r\n\r\n" + body + "\"Folder\"=\"") +
           std::string("\x3D\xD8\x00\xDE", 4) + Utf16Le("\"\r\n").substr(2),
       "Folder", Bytes({0xF0, 0x9F, 0x98, 0x80, 0})},  // U+1F600
      {"default value", "REGEDIT4\n" + std::string(kOurs) + "@=\"x\"\n", "", Bytes({'x', 0})},
      {"deletion", "REGEDIT4\n" + body + "\"MeshResolutions\"=-\r\n", "MeshResolutions", {}},
      {"names ignore case", "REGEDIT4\n" + body + "\"MESHRESOLUTIONS\"=dword:00000002\n",
       "meshResolutions", Bytes({2, 0, 0, 0})},
      {"another key is not merged",
       "REGEDIT4\n" + body +
           "[HKEY_CURRENT_USER\\Software\\Glimmerdrift\\Sub]\n"
           "\"MeshResolutions\"=dword:00000007\n",
       "MeshResolutions", Bytes({10, 0, 0, 0})},
      {"our key again after another",
       "REGEDIT4\n[HKEY_CURRENT_USER\\Other]\n\"a\"=dword:00000001\n"
       "[hkey_current_user\\software\\glimmerdrift]\n\"a\"=dword:00000002\n",
       "a", Bytes({2, 0, 0, 0})},
  };
  for (const ExportCase& c : cases) {
    const Parsed parsed = Parse(c.text, kKey);
    // The streamed message is evaluated only on failure, so warnings[0] is not touched while the
    // list is empty.
    EXPECT_TRUE(parsed.warnings.empty())
        << c.what << ": line " << parsed.warnings[0].line << " " << parsed.warnings[0].what;
    // The lookup itself ignores case: "meshResolutions" has to find the entry the file spells
    // "MeshResolutions".
    const auto it = parsed.values.find(c.name);
    if (c.data.empty()) {
      EXPECT_EQ(it, parsed.values.end()) << c.what;
    } else {
      ASSERT_NE(it, parsed.values.end()) << c.what;
      EXPECT_EQ(it->second.data, c.data) << c.what;
    }
  }
}

TEST(RegFileFormat, OneNameOfAnyCaseIsOneValueKeepingItsFirstSpelling) {
  const Parsed parsed = Parse("REGEDIT4\n" + std::string(kOurs) +
                                  "\"isShowFPS\"=dword:00000000\n\"ISSHOWFPS\"=dword:00000001\n",
                              kKey);
  ASSERT_EQ(parsed.values.size(), 1u);
  EXPECT_EQ(parsed.values.begin()->first, "isShowFPS");
  // The later line wins the data, 1 over 0, while the earlier one keeps the name.
  EXPECT_EQ(parsed.values.begin()->second.data[0], 1);
  EXPECT_EQ(Format(kKey, parsed.values).find("ISSHOWFPS"), std::string::npos);
}

// Each text holds one bad line (reported by its number) between two good values, which
// are both kept.
TEST(RegFileFormat, SkipsALineItCannotReadNamingItAndKeepsTheRest) {
  const struct {
    const char* bad;
    int line;
  } cases[] = {
      {"\"a\"=dword:1", 4},
      {"\"a\"=hex:0g", 4},
      {"\"a", 4},
      {"x=1", 4},
      {"\"a\"=hex(123456789):00", 4},
      {"\"a\"=\"x\" tail", 4},
      {"[broken", 4},
      {"Windows Registry Editor Version 5.00", 4},
  };
  for (const auto& c : cases) {
    const std::string text = "Windows Registry Editor Version 5.00\n" + std::string(kOurs) +
                             "\"first\"=dword:00000001\n" + c.bad + "\n\"last\"=dword:00000002\n";
    const Parsed parsed = Parse(text, kKey);
    ASSERT_EQ(parsed.warnings.size(), 1u) << c.bad;
    EXPECT_EQ(parsed.warnings[0].line, c.line) << c.bad;
    EXPECT_EQ(parsed.values.count("first"), 1u) << c.bad;
    EXPECT_EQ(parsed.values.count("last"), 1u) << c.bad;
  }
}

TEST(RegFileFormat, ReportsValuesOutsideAKeyAndAMissingHeader) {
  const Parsed no_key = Parse("REGEDIT4\n\"a\"=dword:00000001\n", kKey);
  ASSERT_EQ(no_key.warnings.size(), 1u);
  EXPECT_EQ(no_key.warnings[0].line, 2);
  EXPECT_TRUE(no_key.values.empty());

  const Parsed no_header = Parse(std::string(kOurs) + "\"a\"=dword:00000001\n", kKey);
  ASSERT_EQ(no_header.warnings.size(), 1u);
  EXPECT_EQ(no_header.warnings[0].line, 1);
  EXPECT_EQ(no_header.values.count("a"), 1u);  // the value is read all the same
}

TEST(RegFileFormat, AHexListCutAtTheEndIsReportedNotDropped) {
  for (const char* end : {"\\", "\\\r\n", "\\\n\n"}) {
    const Parsed parsed =
        Parse("REGEDIT4\n" + std::string(kOurs) + "\"ok\"=dword:00000001\n\"cut\"=hex:01,02," + end,
              kKey);
    ASSERT_EQ(parsed.warnings.size(), 1u) << end;
    EXPECT_EQ(parsed.warnings[0].line, 4);
    EXPECT_NE(parsed.warnings[0].what.find("end"), std::string::npos);
    EXPECT_EQ(parsed.values.count("ok"), 1u);
  }
}

// A file of junk: the first warnings are kept with their lines, all are counted, and the
// good value after them is read.
TEST(RegFileFormat, KeepsTheFirstWarningsAndCountsThemAll) {
  std::string text = "REGEDIT4\n" + std::string(kOurs);
  for (int i = 0; i < 1000; ++i) text += "junk\n";
  const Parsed parsed = Parse(text + "\"a\"=dword:00000001\n", kKey);
  ASSERT_EQ(parsed.warnings.size(), kMaxWarningsKept);
  EXPECT_EQ(parsed.warning_count, 1000u);
  EXPECT_EQ(parsed.warnings.front().line, 3);
  EXPECT_EQ(parsed.warnings.back().line, 2 + static_cast<int>(kMaxWarningsKept));
  EXPECT_EQ(parsed.values.count("a"), 1u);
}

// A long list continued over many lines, after a long name, is read whole, and the lines
// after it keep their numbers. (Joining once looked through the whole list again at each
// line: a 2.4 MB file took seconds.)
TEST(RegFileFormat, AListContinuedOverManyLinesIsReadWhole) {
  const std::string name(64 << 10, 'N');
  std::string text = "REGEDIT4\n" + std::string(kOurs) + "\"" + name + "\"=hex:";
  for (int i = 0; i < 20000; ++i) text += i % 2 ? "  02,\\\r\n" : "01,\\\n";
  text += "  03\nbad\n";
  const Parsed parsed = Parse(text, kKey);
  ASSERT_EQ(parsed.values.count(name), 1u);
  const std::vector<std::uint8_t>& data = parsed.values.at(name).data;
  ASSERT_EQ(data.size(), 20001u);
  EXPECT_EQ(data[0], 1);
  EXPECT_EQ(data[1], 2);
  EXPECT_EQ(data[20000], 3);
  ASSERT_EQ(parsed.warnings.size(), 1u);
  EXPECT_EQ(parsed.warnings[0].line, 20004);
}

}  // namespace
}  // namespace gd::regfile
#endif
