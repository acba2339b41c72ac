/*
 * Builds a cell's text and its video sequences in one buffer before writing it at its place, and
 * finds the row a cursor move leads to.
 */
#include "editor/cell.h"

#include "console/screen.h"
#include "output/console_output.h"
#include "output/escapes.h"
#include "text/text.h"

void draw_cell(std::int16_t column, std::int16_t row, CellMode mode, std::string_view text, const CellLook& look) {
    bool highlighted = mode == CellMode::Highlighted;
    Text<64> cell;
    if (highlighted) cell.append(look.highlight);
    append_shown(cell, text);
    if (highlighted || look.always_close) cell.append(esc::kNormal);
    goto_xy(column, row);
    console_write(cell);
}

std::int16_t step_row(std::int16_t row, int delta, std::int16_t first, std::int16_t last) {
    // With rows 3 to 11, up from 3 gives 11.
    if (delta < 0) return row == first ? last : static_cast<std::int16_t>(row - 1);
    return row == last ? first : static_cast<std::int16_t>(row + 1);
}
