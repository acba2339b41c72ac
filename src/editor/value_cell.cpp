#include "editor/value_cell.h"

#include "console/prompt.h"
#include "console/screen.h"
#include "editor/pages.h"
#include "editor/value_cell_texts.h"
#include "platform/platform.h"

namespace {

// Wide enough for the longest value a page can show.
constexpr std::string_view kBlanks = "                                    ";
static_assert(kBlanks.size() == CellText::capacity);

}  // namespace

std::string_view on_off_text(bool on) { return on ? value_cell_text::on : value_cell_text::off; }

void draw_value_cell(std::int16_t row, bool highlighted, std::string_view text) {
    using namespace value_cell_text;
    if (text.empty()) text = empty_cell;
    goto_xy(kValueColumn, row);
    if (!highlighted) {
        platform::console_write(text);
        return;
    }
    platform::console_write(highlight_on);
    platform::console_write(text);
    platform::console_write(highlight_off);
}

void blank_value_cell(std::int16_t row, std::size_t count) {
    draw_value_cell(row, false, kBlanks.substr(0, count < kBlanks.size() ? count : kBlanks.size()));
}

void show_switched_off(std::int16_t row) { draw_value_cell(row, false, value_cell_text::off); }

void draw_settings_rows(const std::string_view* labels, std::int16_t count, RowValue value, int help_entry) {
    constexpr std::int16_t kFirstRow = 3;
    goto_xy(1, kFirstRow);
    clear_screen(0);  // the banner of row 1 stays
    goto_xy(1, kFirstRow);
    for (std::int16_t i = 0; i < count; ++i) {
        Line line(labels[i]);
        line.append(value(static_cast<std::int16_t>(kFirstRow + i)));
        line.push_back('\n');
        platform::console_write(line);
    }
    show_prompt(help_entry);
}

void move_cell_cursor(std::int16_t& row, CellText& cell, int delta, std::int16_t first, std::int16_t last,
                      RowValue value) {
    draw_value_cell(row, false, cell);
    if (delta < 0) {
        row = row == first ? last : static_cast<std::int16_t>(row - 1);
    } else {
        row = row == last ? first : static_cast<std::int16_t>(row + 1);
    }
    cell = value(row);
    draw_value_cell(row, true, cell);
}
