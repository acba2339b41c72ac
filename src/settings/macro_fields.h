#pragma once
// The launcher's variables: one row for each "$" letter that both files
// set, in the order both carry them. The row says where the value comes
// from, whether the macro source escapes it, and how the reader takes it
// back. The macro source writer, its reader, the compiled macro and any
// comparison of a launcher with the settings go through this table only;
// a variable is added or moved here and nowhere else.
#include <cstdint>
#include <string_view>

#include "settings/settings.h"

// Where a variable's value comes from.
enum class MacroValue : std::uint8_t {
    Text,            // a text field of the settings, copied
    OptionCodes,     // $z: build_option_codes; read back into the flags and protocols
    PasswordBoards,  // $U $V $W: one list of build_password_board_lists
    NumberBoards,    // $X $Y $Z: one list of build_board_number_lists
    MacroList,       // $L: build_macro_list; read back into the entries
    Connection,      // $J: "REV" with the reverse connection on, else "TEL"
};

// A text field of the settings, whatever its limit.
struct SettingsText {
    std::string_view (*get)();
    void (*set)(std::string_view value);  // cuts to the field's limit
};

template <auto Field>
std::string_view get_settings_text() {
    return settings.*Field;
}
template <auto Field>
void set_settings_text(std::string_view value) {
    (settings.*Field).assign(value);
}
template <auto Field>
inline constexpr SettingsText kSettingsText{get_settings_text<Field>, set_settings_text<Field>};

// Which of the three lists of a board list family a variable carries.
enum class BoardListPart : std::uint8_t { None, First, Second, Third };

struct MacroField {
    char name;  // the letter after "$"
    MacroValue value;
    SettingsText text;  // the field of a Text variable
    BoardListPart list;    // the list of a PasswordBoards or NumberBoards variable
    // Typed by the user: escaped in the macro source, unescaped when read.
    bool free_text;
    // The reader tests a line for the keys in this order, from 1, and takes
    // it for the first key it contains; 0: the reader passes over the line
    // (the board block carries the boards).
    int read_order;
    // The macro source sets off the board lists and the login pair with an
    // empty line after them.
    bool blank_line_after;
};

inline constexpr int kMacroFieldCount = 18;
inline constexpr int kMacroReadCount = 12;

// $Z, not $X, starts the board numbers: $X takes the third list.
inline constexpr MacroField kMacroFields[kMacroFieldCount] = {
    {'x', MacroValue::Text, kSettingsText<&PilotSettings::log_header>, BoardListPart::None, false, 1, false},
    {'y', MacroValue::Text, kSettingsText<&PilotSettings::text_directory>, BoardListPart::None, true, 2, false},
    {'z', MacroValue::OptionCodes, {}, BoardListPart::None, false, 3, false},
    {'A', MacroValue::Text, kSettingsText<&PilotSettings::memo_running>, BoardListPart::None, true, 8, false},
    {'B', MacroValue::Text, kSettingsText<&PilotSettings::memo_done>, BoardListPart::None, true, 9, false},
    {'C', MacroValue::Text, kSettingsText<&PilotSettings::reply_message>, BoardListPart::None, true, 10, false},
    {'U', MacroValue::PasswordBoards, {}, BoardListPart::First, false, 0, false},
    {'V', MacroValue::PasswordBoards, {}, BoardListPart::Second, false, 0, false},
    {'W', MacroValue::PasswordBoards, {}, BoardListPart::Third, false, 0, false},
    {'X', MacroValue::NumberBoards, {}, BoardListPart::Third, false, 0, false},
    {'Y', MacroValue::NumberBoards, {}, BoardListPart::Second, false, 0, false},
    {'Z', MacroValue::NumberBoards, {}, BoardListPart::First, false, 0, true},
    {'I', MacroValue::Text, kSettingsText<&PilotSettings::login_id>, BoardListPart::None, false, 5, false},
    {'P', MacroValue::Text, kSettingsText<&PilotSettings::login_password>, BoardListPart::None, false, 6, true},
    {'k', MacroValue::Text, kSettingsText<&PilotSettings::transfer_file>, BoardListPart::None, false, 4, false},
    {'L', MacroValue::MacroList, {}, BoardListPart::None, false, 12, false},
    {'M', MacroValue::Text, kSettingsText<&PilotSettings::chain_macro>, BoardListPart::None, false, 11, false},
    {'J', MacroValue::Connection, {}, BoardListPart::None, false, 7, false},
};

// The rows in the order the reader tests them.
struct MacroReadOrder {
    const MacroField* rows[kMacroReadCount];
};

constexpr MacroReadOrder macro_read_order() {
    MacroReadOrder order{};
    for (const MacroField& f : kMacroFields)
        if (f.read_order > 0) order.rows[f.read_order - 1] = &f;
    return order;
}

inline constexpr MacroReadOrder kMacroReadOrder = macro_read_order();

// Every letter once; a text row names its field and a list row its list;
// the read orders are 1 to kMacroReadCount once each, and only the board
// lists go unread.
constexpr bool macro_fields_are_consistent() {
    int at_order[kMacroReadCount + 1] = {};
    for (int i = 0; i < kMacroFieldCount; ++i) {
        const MacroField& f = kMacroFields[i];
        for (int j = 0; j < i; ++j)
            if (kMacroFields[j].name == f.name) return false;
        bool text = f.value == MacroValue::Text;
        if (text != (f.text.get != nullptr) || text != (f.text.set != nullptr)) return false;
        bool list = f.value == MacroValue::PasswordBoards || f.value == MacroValue::NumberBoards;
        if (list != (f.list != BoardListPart::None)) return false;
        if (list != (f.read_order == 0)) return false;
        if (f.read_order < 0 || f.read_order > kMacroReadCount) return false;
        if (f.read_order > 0 && at_order[f.read_order]++ != 0) return false;
        if (f.free_text && !text) return false;
    }
    return true;
}
static_assert(macro_fields_are_consistent());
