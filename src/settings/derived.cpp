/*
 * Computes the values the launcher's variables carry from the global settings, which it reads and
 * never changes. collect_launcher_values first builds the option codes, both board list families
 * and the macro list into the caller's LauncherValues. It then walks kMacroFields and gives each
 * row a view of its value, taken from those lists, from a settings field or from a constant. The
 * lists are therefore a snapshot: after a change of the settings they must be collected again.
 */
#include "settings/derived.h"

#include "files/dos_names.h"
#include "settings/derived_texts.h"

using namespace derived_text;

const ProtocolCode kProtocolCodes[kProtocolCount] = {
    {kYmodem, code_yy, code_zy},
    {kYmodemG, code_yg, code_zg},
    {kZmodem, code_yz, code_zz},
    {kMlink, code_ym, code_zm},
};

namespace {

// The board number: the first 4 bytes of the host's row.
std::string_view board_number(const BoardEntry& board) { return board.title.view().substr(0, 4); }

// A protocol that matches no row adds no code, and the reader then falls back to entry 0.
void append_protocol_code(Line& list, const Protocol& protocol, bool download) {
    for (const ProtocolCode& p : kProtocolCodes)
        if (protocol == p.name) append_code(list, download ? p.download : p.upload);
}

}  // namespace

void append_code(Line& list, std::string_view code) {
    list.push_back(' ');
    list.append(code);
}

Line build_option_codes() {
    Line list;
    for (const OptionCode& c : kOptionCodes) {
        // Flag 0 stands for auto_message, which is kept outside the options array.
        bool on = c.flag == 0 ? settings.auto_message : settings.options[c.flag];
        if (on) append_code(list, c.code);
    }
    append_protocol_code(list, settings.download_protocol, true);
    append_protocol_code(list, settings.upload_protocol, false);
    // Drops the blank append_code put before the first code; an empty list has none, and substr(1)
    // would be out of range there.
    return Line(list.view().substr(list.empty() ? 0 : 1));
}

BoardLists build_password_board_lists() {
    BoardLists lists;
    Line* order[] = {&lists.first, &lists.second, &lists.third};
    for (int i = 1; i <= settings.board_count; ++i) {
        const BoardEntry& board = settings.boards[i];
        if (!board.search || board.password.empty()) continue;
        // Each entry goes into the first list it still fits in; a board that
        // fits in none is left out.
        std::string_view password = whole_characters(board.password);
        bool placed = false;
        for (Line* list : order) {
            // The 6 bytes are the board number (4), the semicolon and the blank, so an 8-byte
            // password needs 14. Every list is tried again for each board, so a short entry may
            // still go into an earlier list than the one before it.
            if (list->size() + password.size() + 6 > Line::capacity) continue;
            list->append(board_number(board));
            list->push_back(';');
            list->append(password);
            list->push_back(' ');
            placed = true;
            break;
        }
        if (!placed) ++lists.left_out;
    }
    for (Line* list : order) list->pop_back();
    return lists;
}

BoardLists build_board_number_lists() {
    BoardLists lists;
    int counter = 0;
    for (int i = 1; i <= settings.board_count; ++i) {
        const BoardEntry& board = settings.boards[i];
        if (!board.search || !board.password.empty()) continue;
        // Counts only the boards taken, not the rows passed: with 31 to a list, the 32nd goes to
        // the second and the 63rd to the third.
        ++counter;
        // The third list also takes what a read file or an import brings
        // beyond the board list's limit.
        Line& list = counter <= kBoardNumbersPerList       ? lists.first
                     : counter <= 2 * kBoardNumbersPerList ? lists.second
                                                           : lists.third;
        list.append(board_number(board));
    }
    return lists;
}

Line build_macro_list() {
    Line list;
    for (int i = 1; i <= settings.external_macro_count; ++i) {
        if (i > 1) list.push_back(';');
        // A half character at the end of an entry is left off, so that its lead byte never stands
        // before the semicolon.
        list.append(whole_characters(settings.external_macros[i]));
    }
    return list;
}

bool log_header_names_a_file() { return files::names_a_dos_file(settings.log_header); }

// The parts are joined as they are: the directory must end in its separator and the extension must
// bring its dot.
HostPath launcher_path(std::string_view extension) {
    HostPath path(settings.macro_directory);
    path.append(settings.log_header);
    path.append(extension);
    return path;
}

namespace {

std::string_view list_of(const BoardLists& lists, BoardListPart part) {
    switch (part) {
        case BoardListPart::First: return lists.first;
        case BoardListPart::Second: return lists.second;
        case BoardListPart::Third: return lists.third;
        case BoardListPart::None: break;
    }
    return {};
}

// The result is a view, so v is taken by reference and its lists must be filled before the call.
std::string_view value_of(const MacroField& field, const LauncherValues& v) {
    switch (field.value) {
        case MacroValue::Text: return field.text.get();
        case MacroValue::OptionCodes: return v.option_codes;
        case MacroValue::PasswordBoards: return list_of(v.passwords, field.list);
        case MacroValue::NumberBoards: return list_of(v.numbers, field.list);
        case MacroValue::MacroList: return v.macros;
        case MacroValue::Connection:
            return settings.options[kReverseConnection] ? connection_reverse : connection_telephone;
    }
    return {};
}

}  // namespace

void collect_launcher_values(LauncherValues& v) {
    v.option_codes = build_option_codes();
    v.passwords = build_password_board_lists();
    v.numbers = build_board_number_lists();
    v.macros = build_macro_list();
    for (int i = 0; i < kMacroFieldCount; ++i)
        v.variables[i] = {&kMacroFields[i], whole_characters(value_of(kMacroFields[i], v))};
}
