#include "text/text.h"

Line strip_blanks(std::string_view s) {
    Line out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        if (b == ' ' || b == '\t') continue;
        // The full-width blank is tested at every position, pair or not.
        if (b == 0x81 && i + 1 < s.size() && s[i + 1] == 0x40) {
            ++i;
            continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

namespace {

template <unsigned char (*Map)(unsigned char)>
Line map_single_bytes(std::string_view s) {
    Line out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (is_pair_at(s, i)) {
            out.push_back(s[i]);
            out.push_back(s[++i]);
        } else {
            out.push_back(static_cast<char>(Map(static_cast<unsigned char>(s[i]))));
        }
    }
    return out;
}

constexpr unsigned char upper_ascii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 0x20) : c;
}

// Removes the first occurrence of seq from s; true when it did.
bool remove_first(Line& s, std::string_view seq) {
    std::size_t at = s.view().find(seq);
    if (at == std::string_view::npos) return false;
    std::memmove(s.bytes + at, s.bytes + at + seq.size(), s.size() - at - seq.size());
    s.truncate(s.size() - seq.size());
    return true;
}

// Removes from the first "\e[" up to and including the next "m".
bool remove_first_csi_m(Line& s) {
    std::size_t at = s.view().find("\x1b[");
    if (at == std::string_view::npos) return false;
    std::size_t m = s.view().find('m', at);
    if (m == std::string_view::npos) return false;
    std::memmove(s.bytes + at, s.bytes + m + 1, s.size() - m - 1);
    s.truncate(s.size() - (m + 1 - at));
    return true;
}

}  // namespace

Line upper_sjis(std::string_view s) { return map_single_bytes<upper_ascii>(s); }
Line lower_sjis(std::string_view s) { return map_single_bytes<lower_ascii>(s); }

Line strip_ansi(std::string_view s) {
    Line out(s);
    // Most lines of a capture carry no escape at all.
    if (std::memchr(out.bytes, 0x1b, out.size()) == nullptr) return out;
    for (;;) {
        bool removed = remove_first(out, "\x1b[*");
        removed |= remove_first(out, "\x1b[0J");
        removed |= remove_first(out, "\x1b[1J");
        removed |= remove_first(out, "\x1b[2J");
        removed |= remove_first_csi_m(out);
        if (!removed) return out;
    }
}

std::size_t last_pos(std::string_view pattern, std::string_view s) {
    std::size_t p = 1;
    while (p <= s.size()) {
        std::size_t at = s.find(pattern, p);  // search from byte p + 1 (1-based)
        if (at == std::string_view::npos) break;
        p = at + 1;
    }
    return p;
}
