#pragma once
// The value cell that the settings pages share: the value of the cursor's
// row from column 41, highlighted while the cursor stands on it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/prompt.h"
#include "editor/cell.h"
#include "text/text.h"

// What a cell shows: the row's value, cut to 36 bytes.
using CellText = Text<36>;

// "する　" or "しない".
std::string_view on_off_text(bool on);
// Draws the text at column 41 of the row; an empty text shows as 8 blanks
// (so a highlighted empty value is still a visible bar).
void draw_value_cell(std::int16_t row, CellMode mode, std::string_view text);
// Blanks `count` columns from column 41 of the row, to erase a longer old
// value before a new one is drawn.
void blank_value_cell(std::int16_t row, std::size_t count);
// Writes "しない" in normal mode at column 41 of a row whose setting was
// switched off as a consequence of another one.
void show_switched_off(std::int16_t row);

// A page's value of a screen row.
using RowValue = CellText (*)(std::int16_t row);

// Draws settings page 1 or 2 from row 3: each setting's label, the row's
// value and a line end, then the page's key help.
void draw_settings_rows(int page, RowValue value, Prompt help);
// Up and Down: the cursor leaves its cell in normal mode and goes one row
// up or down (delta -1 or +1), wrapping between first and last; the new
// row's value is loaded and highlighted.
void move_cell_cursor(std::int16_t& row, CellText& cell, int delta, std::int16_t first, std::int16_t last,
                      RowValue value);
