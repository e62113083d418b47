#ifndef _WIN32
#include "platform/posix/reg_file_format.h"

#include <gtest/gtest.h>

namespace gd::regfile {
namespace {

TEST(RegFileFormat, RoundTripsEveryKindOfValue) {
  Values values;
  values["isShowFPS"] = {kRegDword, {1, 0, 0, 0}};
  values["ArrayIsShowRes"] = {kRegBinary, {1, 0, 255}};
  values["Quote \"me\""] = {kRegString, {'a', '\\', 'b', 0}};
  values["Other"] = {7, {0x41, 0}};
  const std::string text = Format("Software\\Glimmerdrift", values);
  EXPECT_NE(text.find("\"isShowFPS\"=dword:00000001\n"), std::string::npos);
  EXPECT_NE(text.find("\"ArrayIsShowRes\"=hex:01,00,ff\n"), std::string::npos);
  EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Glimmerdrift]"), std::string::npos);
  const Values back = Parse(text);
  ASSERT_EQ(back.size(), values.size());
  for (const auto& [name, value] : values) {
    EXPECT_EQ(back.at(name).type, value.type) << name;
    EXPECT_EQ(back.at(name).data, value.data) << name;
  }
}

TEST(RegFileFormat, AcceptsWhatRegeditWrites) {
  const Values v = Parse(
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\Glimmerdrift]\r\n"
      "\"ArrayIsShowRes\"=hex:01,01,\\\r\n  00,01\r\n"
      "\"MeshResolutions\"=dword:0000000A\r\n");
  EXPECT_EQ(v.at("ArrayIsShowRes").data, (std::vector<std::uint8_t>{1, 1, 0, 1}));
  EXPECT_EQ(v.at("MeshResolutions").data[0], 10);
}

TEST(RegFileFormat, ReportsTheLineOfAFault) {
  const struct {
    const char* text;
    int line;
  } cases[] = {
      {"", 1},
      {"garbage\n", 1},
      {"Windows Registry Editor Version 5.00\n\n[k]\n\"a\"=dword:1\n", 4},
      {"Windows Registry Editor Version 5.00\n[k]\n\"a\"=hex:0g\n", 3},
      {"Windows Registry Editor Version 5.00\n[k]\n\"a\n", 3},
      {"Windows Registry Editor Version 5.00\n[k]\nx=1\n", 3},
      {"Windows Registry Editor Version 5.00\n\"a\"=dword:00000001\n", 2},
  };
  for (const auto& c : cases) {
    try {
      Parse(c.text);
      ADD_FAILURE() << "parsed: " << c.text;
    } catch (const ParseError& e) {
      EXPECT_EQ(e.line(), c.line) << c.text;
    }
  }
}

}  // namespace
}  // namespace gd::regfile
#endif
