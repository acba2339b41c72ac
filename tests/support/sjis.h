#pragma once
// Test texts are written in UTF-8 and compared as the program's cp932 bytes.
#include <string>
#include <string_view>

// The cp932 bytes of a UTF-8 text (iconv); aborts on a character cp932 lacks.
std::string sjis(std::string_view utf8);
// The UTF-8 form of cp932 bytes, for readable failure messages.
std::string utf8(std::string_view cp932);
