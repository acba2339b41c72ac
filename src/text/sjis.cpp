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
        if (is_erase_sequence(s.substr(at))) return true;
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

// Whether an erase sequence stands across the point where `kept` and `rest`
// meet: after a removal, the bytes on both sides may close up into one. It
// would begin with an ESC among the last three kept bytes.
bool erase_sequence_across(const Line& kept, std::string_view rest) {
    std::size_t left = kept.size() < 3 ? kept.size() : 3;
    if (left == 0 || std::memchr(kept.bytes + kept.size() - left, 0x1b, left) == nullptr) return false;
    char joint[6];
    std::size_t right = rest.size() < 3 ? rest.size() : 3;
    std::memcpy(joint, kept.bytes + kept.size() - left, left);
    std::memcpy(joint + left, rest.data(), right);
    std::string_view both(joint, left + right);
    for (std::size_t i = 0; i < left; ++i)
        if (is_erase_sequence(both.substr(i))) return true;
    return false;
}

}  // namespace

bool is_erase_sequence(std::string_view s) {
    // "\e[*", "\e[0J", "\e[1J" or "\e[2J".
    if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[') return false;
    if (s[2] == '*') return true;
    return s.size() >= 4 && s[3] == 'J' && (s[2] == '0' || s[2] == '1' || s[2] == '2');
}

Line upper_sjis(std::string_view s) { return map_single_bytes<upper_ascii>(s); }
Line lower_sjis(std::string_view s) { return map_single_bytes<lower_ascii>(s); }

namespace {

// The end of the colour sequence whose "\e[" ends right before `from`: the
// next "m", or npos. False in `plain` when an erase sequence starts anywhere
// on the way (or after, when there is no "m").
std::size_t colour_end(std::string_view s, std::size_t from, bool& plain) {
    for (std::size_t j = from; j < s.size(); ++j) {
        if (s[j] == 'm') return j;
        if (s[j] == '\x1b' && is_erase_sequence(s.substr(j))) {
            plain = false;
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

}  // namespace

Line strip_ansi(std::string_view s) {
    s = s.substr(0, Line::capacity);
    // Most lines of a capture carry no escape at all.
    const void* first = std::memchr(s.data(), 0x1b, s.size());
    if (first == nullptr) return Line(s);
    // Colour sequences only: every pass then just takes out the first
    // "\e[" ... "m", and one walk from the left does the same, as long as no
    // erase sequence stands anywhere (taken out first, it may join the bytes
    // around it into new sequences) or closes up where something was taken
    // out. No "\e[" stands in what is kept, but a kept ESC may meet a "["
    // after a removal. The walk looks at every ESC on its way; at the first
    // sign of an erase sequence the passes take over.
    Line out;
    std::size_t i = static_cast<std::size_t>(static_cast<const char*>(first) - s.data());
    out.append(s.substr(0, i));
    for (;;) {
        std::size_t run = i;
        while (i < s.size()) {
            if (s[i] == '\x1b') {
                if (is_erase_sequence(s.substr(i))) return strip_ansi_in_passes(Line(s));
                if (i + 1 < s.size() && s[i + 1] == '[') break;
            }
            ++i;
        }
        out.append(s.substr(run, i - run));
        if (i >= s.size()) return out;
        std::size_t open = i;  // where the kept bytes go on when no "m" follows
        std::size_t from = i + 2;
        bool joined = false;   // the sequence opens with the ESC last kept
        for (;;) {
            bool plain = true;
            std::size_t m = colour_end(s, from, plain);
            if (!plain) return strip_ansi_in_passes(Line(s));
            if (m == std::string_view::npos) {
                out.append(s.substr(open));
                return out;
            }
            if (joined) out.pop_back();
            i = m + 1;
            if (erase_sequence_across(out, s.substr(i))) {
                // The walk has looked at every ESC before i, not yet after.
                if (has_erase_sequence(s.substr(i))) return strip_ansi_in_passes(Line(s));
                out.append(s.substr(i));
                return strip_ansi_in_passes(out);
            }
            // A kept ESC and a "[" that now meet open the next sequence.
            if (out.empty() || out.back() != 0x1b || i >= s.size() || s[i] != '[') break;
            joined = true;
            open = i;
            from = i + 1;
        }
    }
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
