/*
 * Converts test texts between UTF-8 and cp932 through iconv, and aborts when a conversion cannot
 * be opened or completed.
 */
#include "support/sjis.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>

namespace {

std::string convert(std::string_view in, const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::fprintf(stderr, "iconv cannot convert %s to %s\n", from, to);
        std::abort();
    }
    // Room for the worst growth: a one-byte half-width katakana becomes three bytes in UTF-8.
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1)) {
        std::fprintf(stderr, "iconv failed on a test text\n");
        std::abort();
    }
    iconv_close(cd);
    // dst_left counts the unused bytes, so this drops the zero padding.
    out.resize(out.size() - dst_left);
    return out;
}

}  // namespace

std::string sjis(std::string_view text) { return convert(text, "CP932", "UTF-8"); }
std::string utf8(std::string_view text) { return convert(text, "UTF-8", "CP932"); }
