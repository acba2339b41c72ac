#pragma once
// What the pages share about the cell under the cursor: its two modes, how
// it is drawn in each, and where the cursor goes when it moves.
#include <cstdint>
#include <string_view>

enum class CellMode : std::uint8_t { Normal, Highlighted };

// How a page draws its cell: the reverse-video sequence of the highlighted
// mode, and whether normal video is written after the text in both modes
// (the list pages) or only after a highlighted one (the settings pages).
struct CellLook {
    std::string_view highlight;
    bool always_close;
};

// Writes the cell's text at column, row in the given mode.
void draw_cell(std::int16_t column, std::int16_t row, CellMode mode, std::string_view text, const CellLook& look);

// The row one up (delta -1) or one down (+1) from row, wrapping between the
// first and the last row.
std::int16_t step_row(std::int16_t row, int delta, std::int16_t first, std::int16_t last);
