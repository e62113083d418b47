// Windows-1251, the code page every text of the saver is held in, on every system:
// its case mapping, its character types and the conversion of UTF-8 literals into it.
#pragma once

#include <string>
#include <string_view>

namespace gd::cp1251 {

unsigned char ToUpper(unsigned char c);
unsigned char ToLower(unsigned char c);
bool IsUpper(unsigned char c);
bool IsLower(unsigned char c);
bool IsPunctuation(unsigned char c);

// Converts UTF-8 text to Windows-1251; a character the code page lacks becomes '?'.
std::string FromUtf8(std::string_view utf8);

}  // namespace gd::cp1251
