#pragma once
// The 35 settings of the two settings pages as one table: the page and row
// each stands on, what it edits, the option flag it switches and the code
// that carries that flag in $z. The pages draw and edit from it, the writers
// take the order of $z from it, and the reader turns $z back into flags
// through it.
#include <array>
#include <cstdint>
#include <string_view>

#include "settings/setting_rows_texts.h"
#include "settings/settings.h"

// What a setting edits: an option flag, or a field of its own.
enum class SettingValue : std::uint8_t {
    Flag,
    LogHeader,
    TextDirectory,
    TransferFile,
    MemoRunning,
    MemoDone,  // with auto_message
    UploadProtocol,
    DownloadProtocol,
};

struct SettingRow {
    std::uint8_t page;  // 1 or 2
    std::int16_t row;   // its screen row there
    SettingValue value;
    int flag;               // the option flag of a Flag setting, else 0
    std::string_view code;  // what carries it in $z; empty: nothing
    int code_position;      // where that code stands in $z, from 1; 0: nowhere
    std::string_view label;
};

inline constexpr std::int16_t kFirstSettingRow = 3;
inline constexpr int kSettingCount = 35;
inline constexpr int kOptionCodeCount = 28;

// Setting n is entry n - 1. The reverse connection has no code: $J carries
// it. The automatic message, which setting 5 chooses instead of a memo
// text, is the code AT.
inline constexpr SettingRow kSettingRows[kSettingCount] = {
    {1,  3, SettingValue::LogHeader,     0, {}, 0, setting_rows_text::label_1},
    {1,  4, SettingValue::TextDirectory, 0, {}, 0, setting_rows_text::label_2},
    {1,  5, SettingValue::TransferFile,  0, {}, 0, setting_rows_text::label_3},
    {1,  6, SettingValue::MemoRunning,   0, {}, 0, setting_rows_text::label_4},
    {1,  7, SettingValue::MemoDone,      0, setting_rows_text::code_at, 28, setting_rows_text::label_5},
    {1,  8, SettingValue::Flag, kReceiveMail,       setting_rows_text::code_rm,  5, setting_rows_text::label_6},
    {1,  9, SettingValue::Flag, kDeleteMail,        setting_rows_text::code_dm,  6, setting_rows_text::label_7},
    {1, 10, SettingValue::Flag, kUnreadBoards,      setting_rows_text::code_bn,  7, setting_rows_text::label_8},
    {1, 11, SettingValue::Flag, kUnreadByBoard,     setting_rows_text::code_bs,  8, setting_rows_text::label_9},
    {1, 12, SettingValue::Flag, kNewFileSearch,     setting_rows_text::code_fn,  9, setting_rows_text::label_10},
    {1, 13, SettingValue::Flag, kBulletinCorner,    setting_rows_text::code_gn, 10, setting_rows_text::label_11},
    {1, 14, SettingValue::Flag, kAccessLog,         setting_rows_text::code_rl, 11, setting_rows_text::label_12},
    {1, 15, SettingValue::Flag, kAutoLogin,         setting_rows_text::code_ai,  1, setting_rows_text::label_13},
    {1, 16, SettingValue::Flag, kAutoLogoff,        setting_rows_text::code_of,  2, setting_rows_text::label_14},
    {1, 17, SettingValue::Flag, kCloseLogAtLogoff,  setting_rows_text::code_cl,  4, setting_rows_text::label_15},
    {1, 18, SettingValue::Flag, kHostEnvironment,   setting_rows_text::code_ev, 19, setting_rows_text::label_16},
    {1, 19, SettingValue::Flag, kBoardListUpdate,   setting_rows_text::code_bl, 18, setting_rows_text::label_17},
    {1, 20, SettingValue::Flag, kUserList,          setting_rows_text::code_ul, 20, setting_rows_text::label_18},
    {2,  3, SettingValue::Flag, kSimfile,           setting_rows_text::code_ds, 12, setting_rows_text::label_19},
    {2,  4, SettingValue::Flag, kGenfile,           setting_rows_text::code_dg, 13, setting_rows_text::label_20},
    {2,  5, SettingValue::Flag, kPadfile,           setting_rows_text::code_dp, 14, setting_rows_text::label_21},
    {2,  6, SettingValue::Flag, kTxtfile,           setting_rows_text::code_dt, 15, setting_rows_text::label_22},
    {2,  7, SettingValue::Flag, kNoBacklog,         setting_rows_text::code_nr, 16, setting_rows_text::label_23},
    {2,  8, SettingValue::Flag, kStopDisplay,       setting_rows_text::code_df, 17, setting_rows_text::label_24},
    {2,  9, SettingValue::Flag, kLogPerAccess,      setting_rows_text::code_al, 25, setting_rows_text::label_25},
    {2, 10, SettingValue::Flag, kSplitMail,         setting_rows_text::code_lm, 21, setting_rows_text::label_26},
    {2, 11, SettingValue::Flag, kSplitNewFiles,     setting_rows_text::code_lf, 22, setting_rows_text::label_27},
    {2, 12, SettingValue::Flag, kSplitBulletin,     setting_rows_text::code_lg, 23, setting_rows_text::label_28},
    {2, 13, SettingValue::Flag, kSplitAccessLog,    setting_rows_text::code_ll, 24, setting_rows_text::label_29},
    {2, 14, SettingValue::Flag, kTelegramReply,     setting_rows_text::code_tl,  3, setting_rows_text::label_30},
    {2, 15, SettingValue::Flag, kReverseConnection, {},                          0, setting_rows_text::label_31},
    {2, 16, SettingValue::Flag, kExternalMacros,    setting_rows_text::code_mc, 26, setting_rows_text::label_32},
    {2, 17, SettingValue::Flag, kChainMacro,        setting_rows_text::code_oo, 27, setting_rows_text::label_33},
    {2, 18, SettingValue::UploadProtocol,   0, {}, 0, setting_rows_text::label_34},
    {2, 19, SettingValue::DownloadProtocol, 0, {}, 0, setting_rows_text::label_35},
};

// Each page's rows follow one another from row 3, in the order of the
// settings; every option flag has one row; the codes are distinct and fill
// the positions 1 to 28 of $z once each.
constexpr bool setting_rows_are_consistent() {
    std::int16_t next_row[3] = {0, kFirstSettingRow, kFirstSettingRow};
    int flag_rows[kOptionFlags + 1] = {};
    int at_position[kOptionCodeCount + 1] = {};
    for (int i = 0; i < kSettingCount; ++i) {
        const SettingRow& s = kSettingRows[i];
        if (s.page < 1 || s.page > 2 || (i > 0 && s.page < kSettingRows[i - 1].page)) return false;
        if (s.row != next_row[s.page]++) return false;
        if ((s.value == SettingValue::Flag) != (s.flag != 0)) return false;
        if (s.flag < 0 || s.flag > kOptionFlags || (s.flag != 0 && flag_rows[s.flag]++ != 0)) return false;
        if (s.code.empty() != (s.code_position == 0) || s.code_position < 0 || s.code_position > kOptionCodeCount)
            return false;
        if (s.code_position != 0 && at_position[s.code_position]++ != 0) return false;
        for (int j = 0; j < i; ++j)
            if (!s.code.empty() && s.code == kSettingRows[j].code) return false;
    }
    for (int flag = 1; flag <= kOptionFlags; ++flag)
        if (flag_rows[flag] != 1) return false;
    for (int position = 1; position <= kOptionCodeCount; ++position)
        if (at_position[position] != 1) return false;
    return true;
}

// The setting on a row of a page. The pages move their cursor over their
// own rows only; a row outside them gives the page's first setting.
constexpr const SettingRow& setting_on_row(int page, std::int16_t row) {
    for (const SettingRow& s : kSettingRows)
        if (s.page == page && s.row == row) return s;
    for (const SettingRow& s : kSettingRows)
        if (s.page == page) return s;
    return kSettingRows[0];
}

constexpr std::int16_t last_setting_row(int page) {
    std::int16_t last = kFirstSettingRow;
    for (const SettingRow& s : kSettingRows)
        if (s.page == page && s.row > last) last = s.row;
    return last;
}

// The row of the setting that switches an option flag, on that setting's
// page.
constexpr std::int16_t row_of_flag(int flag) {
    for (const SettingRow& s : kSettingRows)
        if (s.flag == flag) return s.row;
    return kFirstSettingRow;
}

// One code of $z and the flag it carries; flag 0 is auto_message.
struct OptionCode {
    std::string_view code;
    int flag;
};

constexpr std::array<OptionCode, kOptionCodeCount> option_codes_in_order() {
    std::array<OptionCode, kOptionCodeCount> codes{};
    for (const SettingRow& s : kSettingRows)
        if (s.code_position > 0) codes[static_cast<std::size_t>(s.code_position - 1)] = {s.code, s.flag};
    return codes;
}

// The codes in the order $z carries them.
inline constexpr std::array<OptionCode, kOptionCodeCount> kOptionCodes = option_codes_in_order();
static_assert(setting_rows_are_consistent());
