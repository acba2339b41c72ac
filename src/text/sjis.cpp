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

Line without_nul_bytes(std::string_view s) {
    if (s.empty() || std::memchr(s.data(), 0, s.size()) == nullptr) return Line(s);
    Line out;
    for (char c : s)
        if (c != '\0') out.push_back(c);
    return out;
}

std::string_view whole_characters(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        if (is_pair_at(s, i)) {
            i += 2;
        } else if (i + 1 == s.size() && is_sjis_lead(static_cast<unsigned char>(s[i]))) {
            return s.substr(0, i);
        } else {
            ++i;
        }
    }
    return s;
}

namespace {

template <unsigned char (*Map)(unsigned char), typename Out = Line>
Out map_single_bytes(std::string_view s) {
    Out out;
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

// Which erase sequence s begins with: 0 for "\e[*", 1 to 3 for "\e[0J",
// "\e[1J" and "\e[2J"; -1 for none.
int erase_kind(std::string_view s) {
    if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[') return -1;
    if (s[2] == '*') return 0;
    if (s.size() < 4 || s[3] != 'J' || s[2] < '0' || s[2] > '2') return -1;
    return s[2] - '0' + 1;
}

std::size_t erase_length(int kind) { return kind == 0 ? 3 : 4; }

// Removes the first occurrence of seq from s; true when it did.
bool remove_first(Line& s, std::string_view seq) {
    std::size_t at = s.view().find(seq);
    if (at == std::string_view::npos) return false;
    std::memmove(s.bytes + at, s.bytes + at + seq.size(), s.size() - at - seq.size());
    s.truncate(s.size() - seq.size());
    return true;
}

// Position of the first "\e[" at or after `from`, or npos.
std::size_t find_csi(std::string_view s, std::size_t from) {
    while (from + 1 < s.size()) {
        const void* hit = std::memchr(s.data() + from, 0x1b, s.size() - 1 - from);
        if (hit == nullptr) return std::string_view::npos;
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
        if (s[at + 1] == '[') return at;
        from = at + 1;
    }
    return std::string_view::npos;
}

// Whether one of the erase sequences "\e[*", "\e[0J", "\e[1J", "\e[2J"
// stands anywhere in the text.
bool has_erase_sequence(std::string_view s) {
    for (std::size_t at = find_csi(s, 0); at != std::string_view::npos; at = find_csi(s, at + 1))
        if (erase_kind(s.substr(at)) >= 0) return true;
    return false;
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

// The removal as the rules state it: pass after pass, each taking out the
// first of each erase sequence and then the first "\e[" ... "m".
Line strip_ansi_in_passes(Line out) {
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

}  // namespace

bool is_cp932_pair(unsigned char lead, unsigned char trail) {
    // Leads first to last, their trail ranges (7Fh is no trail byte); a lead
    // missing from the table (85h, 86h, EBh, ECh, EFh) has no characters.
    struct Rows {
        unsigned char first_lead, last_lead, first_trail, last_trail;
    };
    static constexpr Rows kAssigned[] = {
        {0x81, 0x81, 0x40, 0xAC}, {0x81, 0x81, 0xB8, 0xBF}, {0x81, 0x81, 0xC8, 0xCE}, {0x81, 0x81, 0xDA, 0xE8},
        {0x81, 0x81, 0xF0, 0xF7}, {0x81, 0x81, 0xFC, 0xFC}, {0x82, 0x82, 0x4F, 0x58}, {0x82, 0x82, 0x60, 0x79},
        {0x82, 0x82, 0x81, 0x9A}, {0x82, 0x82, 0x9F, 0xF1}, {0x83, 0x83, 0x40, 0x96}, {0x83, 0x83, 0x9F, 0xB6},
        {0x83, 0x83, 0xBF, 0xD6}, {0x84, 0x84, 0x40, 0x60}, {0x84, 0x84, 0x70, 0x91}, {0x84, 0x84, 0x9F, 0xBE},
        {0x87, 0x87, 0x40, 0x5D}, {0x87, 0x87, 0x5F, 0x75}, {0x87, 0x87, 0x7E, 0x9C}, {0x88, 0x88, 0x9F, 0xFC},
        {0x89, 0x97, 0x40, 0xFC}, {0x98, 0x98, 0x40, 0x72}, {0x98, 0x98, 0x9F, 0xFC}, {0x99, 0x9F, 0x40, 0xFC},
        {0xE0, 0xE9, 0x40, 0xFC}, {0xEA, 0xEA, 0x40, 0xA4}, {0xED, 0xED, 0x40, 0xFC}, {0xEE, 0xEE, 0x40, 0xEC},
        {0xEE, 0xEE, 0xEF, 0xFC}, {0xF0, 0xFB, 0x40, 0xFC}, {0xFC, 0xFC, 0x40, 0x4B},
    };
    if (!is_sjis_lead(lead) || !is_sjis_trail(trail)) return false;
    for (const Rows& r : kAssigned)
        if (lead >= r.first_lead && lead <= r.last_lead && trail >= r.first_trail && trail <= r.last_trail)
            return true;
    return false;
}

Line upper_sjis(std::string_view s) { return map_single_bytes<upper_ascii>(s); }
Line lower_sjis(std::string_view s) { return map_single_bytes<lower_ascii>(s); }
HostPath lower_sjis_path(std::string_view s) { return map_single_bytes<lower_ascii, HostPath>(s); }

Line strip_ansi(std::string_view s) {
    s = s.substr(0, Line::capacity);
    // Most lines of a capture carry no escape at all, and most others only
    // colour sequences ("\e[", digits and ";", "m"). When every ESC opens
    // one, every pass takes out the first of them and nothing else: what
    // stays holds no ESC, and no ESC left on the way starts anything new.
    // Cutting them out in one walk gives the same; anything else takes the
    // passes.
    const void* hit = std::memchr(s.data(), 0x1b, s.size());
    if (hit == nullptr) return Line(s);
    Line out;
    std::size_t i = 0;
    for (;; hit = std::memchr(s.data() + i, 0x1b, s.size() - i)) {
        if (hit == nullptr) {
            out.append(s.substr(i));
            return out;
        }
        std::size_t at = static_cast<std::size_t>(static_cast<const char*>(hit) - s.data());
        std::size_t end = colour_sequence_end(s, at);
        if (end == at) return strip_ansi_in_passes(Line(s));
        out.append(s.substr(i, at - i));
        i = end;
    }
}

// The removal's passes, seen from the front of the text. Every pass first
// takes out the first of each erase sequence, then the first "\e[" up to the
// next "m". The sequences a line opens with therefore go, one a pass, with
// nothing else of the line: a colour sequence up to its own "m"; any other
// "\e[" (a cursor position, an erase to the end of the line) together with
// everything up to the next "m" behind it, or, with no "m" left, not at all;
// an erase sequence in an erase step, at the latest in the pass after
// everything in front of it went, since the erase sequences of its kind in
// front of it can only stand in such runs up to an "m", which go whole.
// What could upset that is left unclear: a second erase sequence of a kind
// among the opening ones (taking out the first may bring the second to the
// front, where the "m" step meets it), an ESC not followed by "[", and an
// erase sequence in a run right behind "\e", "[" or a digit 0 to 2, where
// taking it out could close up a new erase sequence. Removals behind the
// opening all begin at an ESC, so the text from the opening's end up to the
// next ESC stays as it is.
std::size_t cleaned_start_from(std::string_view s, std::size_t i) {
    s = s.substr(0, Line::capacity);
    unsigned seen = 0;  // a bit for each kind of erase sequence met
    while (i < s.size() && s[i] == '\x1b') {
        if (i + 1 == s.size() || s[i + 1] != '[') return kUnclear;
        if (std::size_t end = colour_sequence_end(s, i); end != i) {
            i = end;
            continue;
        }
        if (int kind = erase_kind(s.substr(i)); kind >= 0) {
            if (seen & (1u << kind)) return kUnclear;
            seen |= 1u << kind;
            i += erase_length(kind);
            continue;
        }
        // The run up to the next "m" (an erase sequence holds none).
        std::size_t m = s.find('m', i + 2);
        std::size_t run_end = m == std::string_view::npos ? s.size() : m;
        for (std::size_t at = find_csi(s.substr(0, run_end), i + 2); at != std::string_view::npos;
             at = find_csi(s.substr(0, run_end), at + 1)) {
            if (erase_kind(s.substr(at)) < 0) continue;
            char before = s[at - 1];
            if (before == '\x1b' || before == '[' || (before >= '0' && before <= '2')) return kUnclear;
        }
        if (m == std::string_view::npos) return i;  // the "\e[" stays, and the line opens with it
        i = m + 1;
    }
    return i;
}

// The 1-based position of the last match that starts at byte 2 or later,
// or 1 when there is none: what searching on from byte 2, each time one byte
// past the last match, ends with. The search runs from the end, where the
// match usually is.
std::size_t last_pos(std::string_view pattern, std::string_view s) {
    if (pattern.empty()) return s.size() + 1;
    if (s.size() <= pattern.size()) return 1;
    for (std::size_t at = s.size() - pattern.size(); at >= 1; --at) {
        if (s[at] == pattern[0] && s.substr(at, pattern.size()) == pattern) return at + 1;
    }
    return 1;
}

bool is_utf8_name(std::string_view name) {
    bool beyond_ascii = false;
    for (std::size_t i = 0; i < name.size();) {
        unsigned char b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) {
            if (is_control_byte(b)) return false;
            ++i;
            continue;
        }
        std::size_t len = utf8_length(b);
        if (len == 1 || i + len > name.size()) return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(name[i + k]) & 0xC0) != 0x80) return false;
        beyond_ascii = true;
        i += len;
    }
    return beyond_ascii;
}
