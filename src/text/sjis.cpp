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

// Position of the first "\e[" at or after `from`, or npos.
std::size_t find_csi(const Line& s, std::size_t from) {
    while (from + 1 < s.size()) {
        const void* hit = std::memchr(s.bytes + from, 0x1b, s.size() - 1 - from);
        if (hit == nullptr) return std::string_view::npos;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - s.bytes);
        if (s.bytes[at + 1] == '[') return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

// Whether one of the erase sequences "\e[*", "\e[0J", "\e[1J", "\e[2J"
// stands anywhere in the text. Colour sequences are far more common; when
// none of these is there, the four removals that look for them can be
// passed over.
bool has_erase_sequence(const Line& s) {
    for (std::size_t at = find_csi(s, 0); at != std::string_view::npos; at = find_csi(s, at + 1)) {
        std::string_view rest = s.view().substr(at + 2);
        if (starts_with(rest, "*") || starts_with(rest, "0J") || starts_with(rest, "1J") || starts_with(rest, "2J"))
            return true;
    }
    return false;
}

bool is_erase_sequence_at(const Line& s, std::size_t at) {
    std::string_view rest = s.view().substr(at);
    return starts_with(rest, "\x1b[*") || starts_with(rest, "\x1b[0J") || starts_with(rest, "\x1b[1J") ||
           starts_with(rest, "\x1b[2J");
}

// Removes from the first "\e[" at or after `from` up to and including the
// next "m"; the position of the removal, or npos.
std::size_t remove_csi_m(Line& s, std::size_t from) {
    std::size_t at = find_csi(s, from);
    if (at == std::string_view::npos) return at;
    const void* hit = std::memchr(s.bytes + at, 'm', s.size() - at);
    if (hit == nullptr) return std::string_view::npos;
    std::size_t m = static_cast<std::size_t>(static_cast<const char*>(hit) - s.bytes);
    std::memmove(s.bytes + at, s.bytes + m + 1, s.size() - m - 1);
    s.truncate(s.size() - (m + 1 - at));
    return at;
}

// Removes from the first "\e[" up to and including the next "m".
bool remove_first_csi_m(Line& s) {
    std::size_t at = find_csi(s, 0);
    if (at == std::string_view::npos) return false;
    const void* hit = std::memchr(s.bytes + at, 'm', s.size() - at);
    if (hit == nullptr) return false;
    std::size_t m = static_cast<std::size_t>(static_cast<const char*>(hit) - s.bytes);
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
    // A capture mostly holds colour sequences only. With no erase sequence
    // in the text, each pass below just removes the first "\e[" ... "m"; no
    // "\e[" can stand before the last removal but one closed up across it,
    // and an erase sequence can only appear where the text closed up.
    if (!has_erase_sequence(out)) {
        std::size_t from = 0;
        for (;;) {
            std::size_t at = remove_csi_m(out, from);
            if (at == std::string_view::npos) return out;
            std::size_t first = at < 3 ? 0 : at - 3;
            bool formed = false;
            for (std::size_t i = first; i <= at && i < out.size(); ++i) formed |= is_erase_sequence_at(out, i);
            if (formed) break;  // go on with the full passes
            from = at == 0 ? 0 : at - 1;
        }
    }
    for (;;) {
        bool removed = false;
        if (has_erase_sequence(out)) {
            removed |= remove_first(out, "\x1b[*");
            removed |= remove_first(out, "\x1b[0J");
            removed |= remove_first(out, "\x1b[1J");
            removed |= remove_first(out, "\x1b[2J");
        }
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
