// Escape removal from a capture line, checked against the plain form of the
// rule: passes until one removes nothing, each removing the first "\e[*",
// "\e[0J", "\e[1J", "\e[2J", then the first "\e[" with everything up to the
// next "m". The fast paths of the real one must give the same bytes, and
// where cleaned_start reads off how the result begins, it must begin so.
#include "fuzz/harness.h"
#include "text/text.h"

namespace {

bool remove_first(std::string& s, std::string_view seq) {
    std::size_t at = s.find(seq);
    if (at == std::string::npos) return false;
    s.erase(at, seq.size());
    return true;
}

std::string plain_strip(std::string s) {
    for (;;) {
        bool removed = remove_first(s, "\x1b[*");
        removed |= remove_first(s, "\x1b[0J");
        removed |= remove_first(s, "\x1b[1J");
        removed |= remove_first(s, "\x1b[2J");
        std::size_t at = s.find("\x1b[");
        std::size_t m = at == std::string::npos ? at : s.find('m', at);
        if (m != std::string::npos) {
            s.erase(at, m + 1 - at);
            removed = true;
        }
        if (!removed) return s;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    Line out = strip_ansi(in);
    std::string expected = plain_strip(std::string(in.substr(0, 255)));
    if (out.view() != expected) fuzz::fail("differs from the plain rule", in);
    std::string_view cut = in.substr(0, 255);
    std::size_t at = cleaned_start(in);
    if (at != kUnclear) {
        if (at > cut.size()) fuzz::fail("cleaned start past the end", in);
        std::size_t next_esc = cut.find('\x1b', at + 1);
        std::string_view known = cut.substr(at, next_esc == std::string_view::npos ? next_esc : next_esc - at);
        if (expected.compare(0, known.size(), known) != 0) fuzz::fail("the result does not begin as read off", in);
    }
    return 0;
}
