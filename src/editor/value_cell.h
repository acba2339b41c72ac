#pragma once
// The value cell that the settings pages share: the value of the cursor's
// row from column 41, highlighted while the cursor stands on it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/text.h"

// What a cell shows: the row's value, cut to 36 bytes.
using CellText = Text<36>;

// "する　" or "しない".
std::string_view on_off_text(bool on);
// Draws the text at column 41 of the row; an empty text shows as 8 blanks
// (so a highlighted empty value is still a visible bar).
void draw_value_cell(std::int16_t row, bool highlighted, std::string_view text);
// Blanks `count` columns from column 41 of the row, to erase a longer old
// value before a new one is drawn.
void blank_value_cell(std::int16_t row, std::size_t count);
// Writes "しない" in normal mode at column 41 of a row whose setting was
// switched off as a consequence of another one.
void show_switched_off(std::int16_t row);
