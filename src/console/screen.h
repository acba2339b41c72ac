#pragma once
// Screen control through the console's ANSI driver.
#include <cstdint>

// 0: from the cursor to the end, 1: from the start to the cursor, 2: all.
void clear_screen(int mode);
// Column x, row y, both from 1.
void goto_xy(std::int16_t x, std::int16_t y);
void save_cursor();
void restore_cursor();
// PC-98 consoles take their own hide/show sequences; a DOS/V console gets
// none, but a terminal hides the cursor for either machine.
void set_cursor_visible(bool on);
// The pages are drawn for 80 columns and 25 rows. On a smaller console this
// says so in one line on a blank screen and answers false.
bool screen_fits_pages();
// Whether the resident Transcript program is present.
bool detect_transcript();
