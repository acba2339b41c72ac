#pragma once
// Double-byte characters that a screen may draw one column wide.
//
// The program lays out its screens in the DOS way, where every double-byte
// character takes two columns. Many of those characters are of ambiguous
// width in Unicode (Greek, box drawing, arrows ...), and many terminals and
// consoles draw them one column wide; on a screen found doing so each gets a
// blank after it, so that whatever stands to its right keeps its column.
#include <cstddef>

// Code points of the double-byte cp932 characters that the East Asian Width
// data counts as ambiguous. Below U+3000 cp932 holds nothing else, so one
// range covers them all: § ¨ ° ± ´ ¶ × ÷, Greek, Cyrillic, ‐ ― ‘ ’ “ ” † ‡ ‥ …
// ‰ ′ ″ ※, ℃ № ℡ Å, Roman numerals, arrows, mathematical signs, ⌒, circled
// numbers, box drawing, ■ □ ▲ △ ▼ ▽ ◆ ◇ ○ ◎ ● ◯, ★ ☆, ♀ ♂ ♪ ♭ ♯. Then the
// user-defined area F040h-F9FCh. Everything cp932 holds from U+3000 on
// (ideographic space and punctuation, kana, kanji, full-width forms) is wide
// already; half-width katakana are single bytes, one column on either screen.
constexpr bool is_ambiguous_width(char32_t c) { return (c >= 0x00A7 && c <= 0x266F) || (c >= 0xE000 && c <= 0xE757); }

// What the program has learned of how the screen draws those characters: the
// first one is drawn between two looks at the cursor (output/console_text.h).
struct AmbiguousWidth {
    enum class State { Unknown, Narrow, Wide };
    State state = State::Unknown;
    // A probe whose cursor positions tell nothing is tried again on a later
    // character, this many times at most.
    int probes_left = 3;

    bool unknown() const { return state == State::Unknown; }
    bool narrow() const { return state == State::Narrow; }
    // The screen cannot tell (no answer in time, no cursor to look at): the
    // characters are taken to be narrow from now on, and this one needs its
    // blank.
    bool assume_narrow() {
        state = State::Narrow;
        return true;
    }
    // The columns the cursor moved over the character on its row (0 when it
    // wrapped at the margin). True when the character needs its blank.
    bool learn(int moved) {
        --probes_left;
        if (moved == 2) {
            state = State::Wide;
            return false;
        }
        // One that wrapped tells nothing: a later one is tried.
        if (moved == 1 || probes_left <= 0) state = State::Narrow;
        return true;
    }
};
