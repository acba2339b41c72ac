#pragma once
// The macro variables that are computed from the settings rather than copied
// from one field: the option codes ($z), the board lists ($U to $Z) and the
// external macro list ($L). Both writers take them from here; the option
// codes come from the settings table, and the reader turns $z back into
// flags through that table and the protocol codes here.
#include <string_view>

#include "settings/macro_fields.h"
#include "settings/setting_rows.h"
#include "settings/settings.h"
#include "text/text.h"

// The transfer protocols, in the order Select on settings 34 and 35 walks
// them, with their codes in $z. Entry 0 (YMODEM) is what a $z without a code
// of its kind means, and where the walk starts again.
struct ProtocolCode {
    std::string_view name;
    std::string_view download;
    std::string_view upload;
};
inline constexpr int kProtocolCount = 4;
extern const ProtocolCode kProtocolCodes[kProtocolCount];

// $Z, $Y and $X take 31 board numbers each (124 bytes): the board list
// lets no more searched boards without a password be chosen than the three
// hold. Of searched boards with a password it lets 27 be chosen: entries of
// the longest kind (14 bytes with their blank) fill one and a half of $U, $V
// and $W.
inline constexpr int kBoardNumbersPerList = 31;
inline constexpr int kMaxSearchedWithoutPassword = 3 * kBoardNumbersPerList;
inline constexpr int kMaxSearchedWithPassword = 27;

// Three lists that share out one family of boards.
struct BoardLists {
    Line first;
    Line second;
    Line third;
    int left_out = 0;  // boards that fitted in none of the three
};

void append_code(Line& list, std::string_view code);
Line build_option_codes();
// $U, $V, $W: "number;password" entries separated by blanks.
BoardLists build_password_board_lists();
// $Z, $Y, $X (first, second, third): runs of 4-byte board numbers.
BoardLists build_board_number_lists();
// $L: the external macros joined by semicolons.
Line build_macro_list();

// One variable of the launcher and the value it carries now.
struct MacroVariable {
    const MacroField* field;
    std::string_view value;
};

struct LauncherValues {
    Line option_codes;
    BoardLists passwords;
    BoardLists numbers;
    Line macros;
    MacroVariable variables[kMacroFieldCount];  // in the order of kMacroFields
};

// <macro_directory><log_header><extension>: where both launcher files go.
HostPath launcher_path(std::string_view extension);
// The log header names a file DOS can carry (files::names_a_dos_file).
bool log_header_names_a_file();

// Fills `values` from the settings; the variables point into `values` and
// into the settings, so both must stay put while they are used.
void collect_launcher_values(LauncherValues& values);
