#pragma once
// The program's text on its way to the console: whole cp932 characters
// (a byte that starts none is shown as "?"), each in the console's own form
// where it has one ("?" for each column of what it cannot show), and a blank
// after a double-byte character of ambiguous width when the screen draws
// those one column wide (output/east_asian_width.h). The first such
// character is drawn between two looks at the cursor, to learn which.
#include <cstddef>
#include <string_view>

#include "output/typed_text.h"

// Writes text: no control bytes, no escape sequences (console_write sorts
// them out).
void write_console_text(std::string_view cp932);

// What the keyboard brought while a width probe waited for the terminal's
// answers. The keys come before anything read afterwards.
struct KeysDuringProbe {
    TypedAhead typed;
    bool ended = false;   // the input ended meanwhile
    bool redraw = false;  // the program was continued or resized meanwhile
};
KeysDuringProbe& keys_during_probe();

// Forgets what was learned of the screen, and the keys kept (a new console,
// as in a test).
void reset_console_text();
