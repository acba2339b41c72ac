#pragma once
// Double-byte characters that a screen may draw one column wide.
//
// The program lays out its screens in the DOS way, where every double-byte
// character takes two columns. Many of those characters are of ambiguous
// width in Unicode (Greek, box drawing, arrows ...), and many terminals and
// consoles draw them one column wide; a host that finds its screen doing so
// puts a blank after each, so that whatever stands to its right keeps its
// column.

namespace platform {

// Code points of the double-byte cp932 characters that the East Asian Width
// data counts as ambiguous. Below U+3000 cp932 holds nothing else, so one
// range covers them all: § ¨ ° ± ´ ¶ × ÷, Greek, Cyrillic, ‐ ― ‘ ’ “ ” † ‡ ‥ …
// ‰ ′ ″ ※, ℃ № ℡ Å, Roman numerals, arrows, mathematical signs, ⌒, circled
// numbers, box drawing, ■ □ ▲ △ ▼ ▽ ◆ ◇ ○ ◎ ● ◯, ★ ☆, ♀ ♂ ♪ ♭ ♯. Then the
// user-defined area F040h-F9FCh. Everything cp932 holds from U+3000 on
// (ideographic space and punctuation, kana, kanji, full-width forms) is wide
// already; half-width katakana are single bytes, one column on either screen.
constexpr bool is_ambiguous_width(char32_t c) { return (c >= 0x00A7 && c <= 0x266F) || (c >= 0xE000 && c <= 0xE757); }

}  // namespace platform
