/*
 * Draws the value column for both settings pages. The pages pass in a function that gives a row's
 * value, so drawing and cursor movement here need no knowledge of the settings behind it. Every
 * single-cell change goes through draw_value_cell, which fixes column and look.
 */
#include "editor/value_cell.h"

#include "console/prompt.h"
#include "console/screen.h"
#include "editor/pages.h"
#include "editor/value_cell_texts.h"
#include "output/console_output.h"
#include "output/escapes.h"
#include "settings/setting_rows.h"

namespace {

// Wide enough for the longest value a page can show.
constexpr std::string_view kBlanks = "                                    ";
// Blanks are cut from this string, so a shorter one could leave the tail of a full 36-byte value
// on screen.
static_assert(kBlanks.size() == CellText::capacity);

constexpr CellLook kValueLook{esc::kWhiteReverse, false};

}  // namespace

std::string_view on_off_text(bool on) { return on ? value_cell_text::on : value_cell_text::off; }

void draw_value_cell(std::int16_t row, CellMode mode, std::string_view text) {
    draw_cell(kValueColumn, row, mode, text.empty() ? value_cell_text::empty_cell : text, kValueLook);
}

void blank_value_cell(std::int16_t row, std::size_t count) {
    // Counts above 36 are cut to 36.
    draw_value_cell(row, CellMode::Normal, kBlanks.substr(0, count < kBlanks.size() ? count : kBlanks.size()));
}

void show_switched_off(std::int16_t row) { draw_value_cell(row, CellMode::Normal, value_cell_text::off); }

void draw_settings_rows(int page, RowValue value, Prompt help) {
    goto_xy(1, kFirstSettingRow);
    clear_screen(0);  // the banner of row 1 stays
    goto_xy(1, kFirstSettingRow);
    for (const SettingRow& setting : kSettingRows) {
        if (setting.page != page) continue;
        Line line(setting.label);
        append_shown(line, value(setting.row));
        line.push_back('\n');
        console_write(line);
    }
    show_prompt(help);
}

void move_cell_cursor(std::int16_t& row, CellText& cell, int delta, std::int16_t first, std::int16_t last,
                      RowValue value) {
    // The old cell must be redrawn before row and cell are overwritten.
    draw_value_cell(row, CellMode::Normal, cell);
    row = step_row(row, delta, first, last);
    cell = value(row);
    draw_value_cell(row, CellMode::Highlighted, cell);
}
