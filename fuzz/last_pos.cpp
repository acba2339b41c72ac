// The last occurrence of a pattern from byte 2 on, checked against the plain
// definition: the greatest start position 2 or later, or 1. The first input
// byte gives the pattern's length (at least 1).
#include "fuzz/harness.h"
#include "text/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    std::size_t n = 1 + data[0] % 8;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (rest.size() < n) return 0;
    std::string_view pattern = rest.substr(0, n);
    std::string_view s = rest.substr(n);
    if (s.size() > 255) s = s.substr(0, 255);

    std::size_t expected = 1;
    for (std::size_t at = 1; at + n <= s.size(); ++at)
        if (s.substr(at, n) == pattern) expected = at + 1;
    std::size_t got = last_pos(pattern, s);
    if (got != expected) fuzz::fail("position differs from the definition", s);
    return 0;
}
