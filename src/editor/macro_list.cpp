// The list of external macros the run starts: nine rows, no gaps.
#include "console/keys.h"
#include "console/prompt.h"
#include "console/screen.h"
#include "editor/cell.h"
#include "editor/macro_list_texts.h"
#include "editor/pages.h"
#include "output/escapes.h"
#include "output/report.h"
#include "settings/settings.h"

namespace {

constexpr std::int16_t kFirstRow = 3;
constexpr std::int16_t kLastRow = kFirstRow + kMaxExternalMacros - 1;
constexpr std::int16_t kCellColumn = 32;
constexpr std::uint16_t kNameWidth = 12;

constexpr CellLook kCellLook{esc::kReverse, true};

std::int16_t cursor_row = kFirstRow;

// Entries count from 1, so row 3 is entry 1. The result may lie past external_macro_count, which
// the callers have to check.
int cursor_entry() { return cursor_row - kFirstRow + 1; }

void draw_macro_list() {
    using namespace macro_list_text;
    goto_xy(1, kFirstRow);
    clear_screen(0);
    goto_xy(1, kFirstRow);
    for (int n = 1; n <= kMaxExternalMacros; ++n) {
        Text<64> row(label);
        // A single digit is enough only while kMaxExternalMacros is at most 9.
        row.push_back(static_cast<char>('0' + n));
        row.append(after_number);
        append_shown(row, settings.external_macros[n]);
        console_line(row);
    }
    show_prompt(Prompt::MacroListHelp);
}

void draw_macro_cell(CellMode mode) {
    using namespace macro_list_text;
    const Text<12>& name = settings.external_macros[cursor_entry()];
    Text<32> cell(name);
    // The blanks start at the name's length, so a 5-character name skips the first 5 and the cell
    // always covers the same columns. cell_blanks must not be shorter than the name.
    cell.append(cell_blanks.substr(name.size()));
    draw_cell(kCellColumn, cursor_row, mode, cell, kCellLook);
}

void draw_macro_list_whole() {
    draw_macro_list();
    draw_macro_cell(CellMode::Highlighted);
}

// False when the input ended while the name was typed.
bool ask_name(Line& name) { return prompt_line(name, kNameWidth, macro_list_text::name_label); }

// A name given on a row past the last entry goes after the last entry, so
// the list keeps no gaps.
PageStep select_entry(int n) {
    Line name;
    if (!ask_name(name)) return PageStep::Ended;
    if (!name.empty()) {
        std::int16_t& count = settings.external_macro_count;
        if (n > count) {
            ++count;
            settings.external_macros[count] = name;
        } else {
            settings.external_macros[n] = name;
        }
    }
    draw_macro_list_whole();
    return PageStep::Stay;
}

// A full list refuses it: the limit message then stands.
PageStep insert_entry(int n, bool& message_shown) {
    std::int16_t& count = settings.external_macro_count;
    if (count >= kMaxExternalMacros) {
        show_prompt(Prompt::MacroLimit);
        message_shown = true;
        return PageStep::Stay;
    }
    Line name;
    if (!ask_name(name)) return PageStep::Ended;
    if (!name.empty()) {
        ++count;
        if (n > count) {
            settings.external_macros[count] = name;
        } else {
            for (int k = count - 1; k >= n; --k) settings.external_macros[k + 1] = settings.external_macros[k];
            settings.external_macros[n] = name;
        }
    }
    draw_macro_list_whole();
    return PageStep::Stay;
}

PageStep delete_entry(int n) {
    std::int16_t& count = settings.external_macro_count;
    if (n > count) return PageStep::Stay;
    show_prompt(Prompt::AskDeleteMacro);
    Answer remove = read_yes_no();
    if (remove == Answer::Ended) return PageStep::Ended;
    if (remove == Answer::No) {
        show_prompt(Prompt::MacroListHelp);
        return PageStep::Stay;
    }
    for (int k = n; k < count; ++k) settings.external_macros[k] = settings.external_macros[k + 1];
    settings.external_macros[count].clear();
    --count;
    draw_macro_list_whole();
    return PageStep::Stay;
}

void open_macro_list(Arrival) { cursor_row = kFirstRow; }

PageStep macro_list_command(KeyCommand command, bool& message_shown) {
    switch (command) {
        case KeyCommand::Up:
        case KeyCommand::Down:
            draw_macro_cell(CellMode::Normal);
            cursor_row = step_row(cursor_row, command == KeyCommand::Up ? -1 : +1, kFirstRow, kLastRow);
            draw_macro_cell(CellMode::Highlighted);
            break;
        case KeyCommand::Select: return select_entry(cursor_entry());
        case KeyCommand::Insert: return insert_entry(cursor_entry(), message_shown);
        case KeyCommand::Delete: return delete_entry(cursor_entry());
        case KeyCommand::Quit: return PageStep::Quit;
        // The list leads back to page 2 only.
        case KeyCommand::Left:
        case KeyCommand::Right:
        case KeyCommand::Password:
        case KeyCommand::None: break;
    }
    return PageStep::Stay;
}

}  // namespace

const PageEntry kMacroList = {open_macro_list, draw_macro_list_whole, macro_list_command, Prompt::MacroListHelp};
