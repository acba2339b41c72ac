// Escaping and unescaping of the free texts of the macro source: both stay
// within 255 bytes, and a text whose escaped form fits comes back unchanged,
// but for lead bytes that start no pair right before a double quote: those
// are no characters and escaping drops them (a backslash after such a byte
// would pair with it and leave the quote bare).
#include <string>

#include "fuzz/harness.h"
#include "settings/macro_source.h"

namespace {

struct Escaping {
    std::size_t length = 0;  // of the escaped form before any cut
    std::string kept;        // the text without the dropped lead bytes
};

Escaping walk(std::string_view s) {
    Escaping e;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (is_pair_at(s, i)) {
            e.length += 2;
            e.kept += s.substr(i, 2);
            ++i;
            continue;
        }
        if (is_sjis_lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() && s[i + 1] == '"') continue;
        e.length += (s[i] == '\\' || s[i] == '"') ? 2 : 1;
        e.kept += s[i];
    }
    return e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view x(reinterpret_cast<const char*>(data), size < 255 ? size : 255);
    Line escaped = escape_macro_text(x);
    Line back = unescape_macro_text(escaped);
    if (escaped.size() > 255 || back.size() > 255) fuzz::fail("longer than 255 bytes");
    Escaping e = walk(x);
    if (e.length <= 255 && back.view() != e.kept) fuzz::fail("unescape(escape(x)) differs from x", x);
    return 0;
}
