/*
 * Joins the payload bits of one UTF-8 character's bytes into its code point: E2h 96h A0h gives
 * U+25A0.
 */
#include "console/east_asian_width.h"

char32_t code_point(const char* utf8, std::size_t n) {
    auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i])); };
    if (n == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (n == 3) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    if (n == 4) return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    return b(0);
}
