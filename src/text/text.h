#pragma once
// Fixed-capacity byte strings and the Shift-JIS aware text operations.
//
// A Text<N> holds at most N bytes of Shift-JIS text and never touches the
// heap. Whatever is assigned or appended beyond N bytes is dropped byte by
// byte, even when that splits a double-byte character: that is how every
// field of the launcher keeps to its limit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

template <std::size_t N>
struct Text {
    static constexpr std::size_t capacity = N;

    char bytes[N];
    std::size_t length = 0;

    Text() = default;
    Text(std::string_view s) { assign(s); }  // NOLINT: converts like a literal

    Text& operator=(std::string_view s) { assign(s); return *this; }

    void assign(std::string_view s) {
        length = s.size() < N ? s.size() : N;
        if (length != 0) std::memmove(bytes, s.data(), length);
    }
    void append(std::string_view s) {
        std::size_t room = N - length;
        std::size_t n = s.size() < room ? s.size() : room;
        if (n != 0) std::memmove(bytes + length, s.data(), n);
        length += n;
    }
    void push_back(char c) {
        if (length < N) bytes[length++] = c;
    }
    void clear() { length = 0; }
    void truncate(std::size_t n) {
        if (n < length) length = n;
    }
    void pop_back() {
        if (length != 0) --length;
    }

    std::string_view view() const { return {bytes, length}; }
    operator std::string_view() const { return view(); }  // NOLINT
    std::size_t size() const { return length; }
    bool empty() const { return length == 0; }
    bool full() const { return length == N; }
    unsigned char at(std::size_t i) const { return static_cast<unsigned char>(bytes[i]); }
    unsigned char back() const { return at(length - 1); }

    friend bool operator==(const Text& a, std::string_view b) { return a.view() == b; }
};

// One line of a text file, a value of the macro source, a DOS path.
using Line = Text<255>;

// A path as the host has it, as long as the host opens one (PATH_MAX on
// POSIX). A value that fills it did not fit: no host opens a path that
// long, so a full HostPath names nothing and is never cut into another.
using HostPath = Text<4096>;

// Appends the decimal form of a number, with no sign, zeros or blanks.
template <std::size_t N>
void append_decimal(Text<N>& out, unsigned long value) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n != 0) out.push_back(digits[--n]);
}

// Byte classes of code page 932.
constexpr bool is_sjis_lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool is_sjis_trail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
constexpr unsigned char lower_ascii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 0x20) : c; }

constexpr bool is_control_byte(unsigned char b) { return b < 0x20 || b == 0x7F; }

// Appends the text as the screen shows it: each control byte becomes ".",
// in its own column. A value read from a file (a board title from a host's
// capture log) keeps its bytes, but it cannot drive the user's terminal.
template <std::size_t N>
void append_shown(Text<N>& out, std::string_view s) {
    for (char c : s) out.push_back(is_control_byte(static_cast<unsigned char>(c)) ? '.' : c);
}

// True for a single byte that is a cp932 character: ASCII, 80h and the
// half-width katakana A1h-DFh; A0h and FDh-FFh are none.
constexpr bool is_cp932_single(unsigned char b) { return b <= 0x80 || (b >= 0xA1 && b <= 0xDF); }
// True for a lead and trail byte pair that cp932 assigns a character to,
// the user-defined rows F0h-F9h included.
bool is_cp932_pair(unsigned char lead, unsigned char trail);

// True when the byte at index i of s starts a double-byte character that is
// complete within s.
inline bool is_pair_at(std::string_view s, std::size_t i) {
    return i + 1 < s.size() && is_sjis_lead(static_cast<unsigned char>(s[i])) &&
           is_sjis_trail(static_cast<unsigned char>(s[i + 1]));
}

// True when the bytes of s before index i end in a lead byte that waits
// for its second byte: a trail byte put at i would pair with it. A byte
// that cannot lead a pair ends a character, so the lead bytes after it pair
// up among themselves: an odd run of them leaves one waiting.
inline bool lead_waits_before(std::string_view s, std::size_t i) {
    std::size_t leads = 0;
    while (leads < i && is_sjis_lead(static_cast<unsigned char>(s[i - 1 - leads]))) ++leads;
    return leads % 2 == 1;
}

// True when byte i of s is the second byte of a double-byte character (as
// the 5Ch of 83h 5Ch).
inline bool is_second_byte_at(std::string_view s, std::size_t i) {
    return is_sjis_trail(static_cast<unsigned char>(s[i])) && lead_waits_before(s, i);
}

// True when the last character of s is the single byte c: a 5Ch that is the
// second byte of a double-byte character (83h 5Ch) is no backslash.
inline bool last_character_is(std::string_view s, char c) {
    return !s.empty() && s.back() == c && !is_second_byte_at(s, s.size() - 1);
}

// True when a and b are the same name without regard to ASCII case, as DOS
// compares names: the second byte of a double-byte character is no letter
// (83h 41h and 83h 61h are two different characters).
inline bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (is_pair_at(a, i)) {
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
            ++i;
        } else if (lower_ascii(static_cast<unsigned char>(a[i])) != lower_ascii(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Bytes of the UTF-8 character that starts with b; 1 for a byte that starts
// none.
constexpr std::size_t utf8_length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

// The code point of one UTF-8 character of n bytes (1 to 4), as a
// converter made it: the bytes are taken to be well formed.
inline char32_t code_point(const char* utf8, std::size_t n) {
    auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i])); };
    if (n == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
    if (n == 3) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
    if (n == 4) return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
    return b(0);
}

// A name made of whole UTF-8 characters with at least one beyond ASCII and
// no control byte: one the host spells in UTF-8 and the program does not.
bool is_utf8_name(std::string_view name);

// Whether the value of a locale variable names UTF-8 as the character set:
// "UTF-8" or "utf8" anywhere in it, in any letter case ("ja_JP.UTF-8",
// "C.utf8"), whether or not that locale is installed.
inline bool locale_value_names_utf8(std::string_view value) {
    for (std::string_view name : {std::string_view("UTF-8"), std::string_view("utf8")})
        for (std::size_t at = 0; at + name.size() <= value.size(); ++at)
            if (equal_ignoring_ascii_case(value.substr(at, name.size()), name)) return true;
    return false;
}

// The text without a last byte that is the lead byte of a double-byte
// character cut off from its second byte. Such a byte is no character: in the
// terminal it would pair with whatever follows (a closing quote, a ";").
std::string_view whole_characters(std::string_view s);

// Removes blanks, tabs and full-width blanks (81h 40h) everywhere.
Line strip_blanks(std::string_view s);
// s without its 00h bytes: the compiled macro ends a value at 00h, so none
// may stand in a value the program takes from a file.
Line without_nul_bytes(std::string_view s);
// Single-byte letters only; double-byte characters stay as they are.
Line upper_sjis(std::string_view s);
Line lower_sjis(std::string_view s);
HostPath lower_sjis_path(std::string_view s);
// Removes the colour and erase sequences that a capture log carries.
Line strip_ansi(std::string_view s);
// The last bytes of what strip_ansi removes: what it leaves of a line begins
// at the line's first byte or right after one of these.
inline constexpr std::string_view kStripAnsiEnds = "mJ*";
// The top bit of each of the 8 bytes of `word` (the first byte lowest) that
// is `b`, and maybe of bytes above the first such one: the lowest bit set
// marks the first.
constexpr std::uint64_t bytes_equal_bits(std::uint64_t word, unsigned char b) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    std::uint64_t x = word ^ (kOnes * b);
    return (x - kOnes) & ~x & (kOnes << 7);
}
// The end of the colour sequence ("\e[", digits and ";", "m") that begins at
// `at`, or `at` when none does (also when the text ends inside one).
inline std::size_t colour_sequence_end(std::string_view s, std::size_t at) {
    if (at + 2 > s.size() || s[at] != '\x1b' || s[at + 1] != '[') return at;
    std::size_t m = at + 2;
    while (m < s.size() && (static_cast<unsigned char>(s[m] - '0') < 10 || s[m] == ';')) ++m;
    return m < s.size() && s[m] == 'm' ? m + 1 : at;
}
// Where strip_ansi's result begins, read off the escape sequences s opens
// with and nothing removed: the result begins with the bytes from there up
// to the next ESC after that place (or the end), as they stand. kUnclear
// when the opening is too tangled to tell without the removal.
inline constexpr std::size_t kUnclear = ~std::size_t{0};
// The same, for a text that opens with colour sequences up to `from`.
std::size_t cleaned_start_from(std::string_view s, std::size_t from);
// Colour sequences alone are the usual opening: read off here.
inline std::size_t cleaned_start(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == '\x1b') {
        std::size_t end = colour_sequence_end(s, i);
        if (end == i || end > Line::capacity) return cleaned_start_from(s, i);
        i = end;
    }
    return i < Line::capacity ? i : cleaned_start_from(s, i);
}
// 1-based position of the last occurrence of pattern starting at byte 2 or
// later; 1 when there is none.
std::size_t last_pos(std::string_view pattern, std::string_view s);

inline bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
inline bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }
