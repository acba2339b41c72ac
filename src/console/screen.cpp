/*
 * Turns screen requests into escape sequences written to the console. Only the cursor switch
 * depends on the machine setting; only the size and Transcript checks ask the platform.
 */
#include "console/screen.h"

#include "console/machine.h"
#include "console/screen_texts.h"
#include "output/console_output.h"
#include "output/escapes.h"
#include "platform/host.h"
#include "text/text.h"

void clear_screen(int mode) {
    switch (mode) {
        case 0: console_write(esc::kEraseBelow); break;
        case 1: console_write(esc::kEraseAbove); break;
        case 2: console_write(esc::kEraseScreen); break;
        default: break;
    }
}

// The sequence takes the row first: goto_xy(1, 22) puts "22;1" between its lead and its end.
// Negating happens in int, so even -32768 has a magnitude that fits.
void goto_xy(std::int16_t x, std::int16_t y) {
    Text<24> seq(esc::kCursorTo);
    if (y < 0) seq.push_back('-');
    append_decimal(seq, static_cast<unsigned long>(y < 0 ? -y : y));
    seq.push_back(';');
    if (x < 0) seq.push_back('-');
    append_decimal(seq, static_cast<unsigned long>(x < 0 ? -x : x));
    seq.push_back(esc::kCursorToEnd);
    console_write(seq);
}

void save_cursor() { console_write(esc::kSaveCursor); }
void restore_cursor() { console_write(esc::kRestoreCursor); }

void set_cursor_visible(bool on) {
    if (console_machine() == ConsoleMachine::PC98) {
        console_write(on ? esc::kShowCursorPc98 : esc::kHideCursorPc98);
    } else {
        console_terminal_cursor(on);
    }
}

bool screen_fits_pages() {
    // Both dimensions must suffice: 100 columns by 24 rows is refused. The sizes are compared only
    // when the console told them.
    int columns = 0, rows = 0;
    // A console that tells no size is taken to fit, as when the editor starts.
    if (!platform::console_size(columns, rows) || (columns >= 80 && rows >= 25)) return true;
    clear_screen(2);
    console_write(screen_text::too_small);
    return false;
}

bool detect_transcript() { return platform::transcript_present(); }
