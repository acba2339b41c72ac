// support/sjis.h on Windows, which has no iconv: UTF-8 is decoded here and
// cp932 goes through the host's own conversions.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/windows/wide.h"
#include "support/sjis.h"

namespace {

// Ends the whole test program, since the converters return plain strings and have no other way to
// report a bad text.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

std::wstring utf16_of(std::string_view utf8) {
    std::wstring out;
    for (std::size_t i = 0; i < utf8.size();) {
        auto b = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length of the sequence; 0 marks 80h to BFh, which cannot start
        // one. The size check that follows keeps the inner loop from reading past the end.
        std::size_t n = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (n == 0 || i + n > utf8.size()) fail("a test text is no UTF-8");
        // The mask strips the length bits: 1Fh for two bytes, 0Fh for three, 07h for four. E3h 81h
        // 82h gives 3, then C1h, then U+3042.
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        // wchar_t has 16 bits on Windows, so U+1F600 is split: F600h remains, giving D83Dh and
        // DE00h.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<wchar_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(c));
        }
        i += n;
    }
    return out;
}

std::string utf8_of(std::wstring_view wide) {
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        // The inverse of the split above: D83Dh DE00h gives F400h + 200h + 10000h = U+1F600. The
        // ++i consumes the second half, so the loop does not see it again.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

std::string sjis(std::string_view text) {
    std::wstring wide = utf16_of(text);
    // The extra byte keeps the buffer from being empty when the text is.
    std::string out(wide.size() * 5 + 1, '\0');
    std::size_t n = 0;
    if (!windows_host::to_program_bytes(wide, out.data(), out.size(), n)) fail("a test text does not convert");
    out.resize(n);
    // A conversion can succeed and still leave this mark in the output, so it needs its own check.
    // It comes after the resize, to search only the bytes written.
    if (out.find(static_cast<char>(windows_host::kKeptMark)) != std::string::npos)
        fail("a test text has a character cp932 lacks");
    return out;
}

std::string utf8(std::string_view cp932) {
    // A cp932 character of one or two bytes becomes one UTF-16 unit, so the byte count is room
    // enough; the resize then cuts to the units written.
    std::wstring wide(cp932.size() + 1, L'\0');
    wide.resize(windows_host::text_to_wide(cp932, wide.data(), wide.size()));
    return utf8_of(wide);
}
