#pragma once
// The three records that live for the whole run: the launcher being edited,
// the tool's own configuration and what the command line asked for. Every
// part of the program reads and writes their fields directly.
#include <cstdint>

#include "text/text.h"

inline constexpr int kMaxBoards = 100;
inline constexpr int kMaxExternalMacros = 9;
inline constexpr int kOptionFlags = 28;

// Option flag i is setting i + 5: the on/off settings 6 to 33 (the table
// of settings/setting_rows.h places each on its page).
enum OptionFlag : int {
    kReceiveMail = 1,
    kDeleteMail = 2,
    kUnreadBoards = 3,
    kUnreadByBoard = 4,
    kNewFileSearch = 5,
    kBulletinCorner = 6,
    kAccessLog = 7,
    kAutoLogin = 8,
    kAutoLogoff = 9,
    kCloseLogAtLogoff = 10,
    kHostEnvironment = 11,
    kBoardListUpdate = 12,
    kUserList = 13,
    kSimfile = 14,
    kGenfile = 15,
    kPadfile = 16,
    kTxtfile = 17,
    kNoBacklog = 18,
    kStopDisplay = 19,
    kLogPerAccess = 20,
    kSplitMail = 21,
    kSplitNewFiles = 22,
    kSplitBulletin = 23,
    kSplitAccessLog = 24,
    kTelegramReply = 25,
    kReverseConnection = 26,
    kExternalMacros = 27,
    kChainMacro = 28,
};
static_assert(kChainMacro == kOptionFlags);

struct BoardEntry {
    Text<46> title;      // the host's row; its first 4 bytes are the board number
    Text<8> password;    // empty: the board has none
    bool search = false;
};

using Protocol = Text<8>;

struct PilotSettings {
    Text<4> source_version;
    bool options[kOptionFlags + 1] = {};  // index 1 to 28
    Text<4> log_header;
    Text<67> text_directory;
    Text<12> transfer_file;
    HostPath macro_directory;  // ZOR.CFG's (at most 67 bytes) or the settings file's folder
    Text<32> memo_running;
    Text<32> memo_done;
    bool auto_message = false;
    Text<79> reply_message;
    Text<8> login_id;
    Text<8> login_password;
    Protocol download_protocol;
    Protocol upload_protocol;
    Text<12> chain_macro;
    BoardEntry boards[kMaxBoards + 1];  // rows 1 to 100
    std::int16_t board_count = 0;
    Text<12> external_macros[kMaxExternalMacros + 1];  // entries 1 to 9
    std::int16_t external_macro_count = 0;
};

enum class MachineType : std::uint8_t { PC98 = 0, DOSV = 1 };

// Until VELMIR.CFG says otherwise: a PC-98 and its cursor keys.
struct ToolConfig {
    Text<4> version;
    std::uint16_t key_left = 8;
    std::uint16_t key_right = 12;
    std::uint16_t key_up = 11;
    std::uint16_t key_down = 10;
    MachineType machine = MachineType::PC98;
};

struct RunOptions {
    bool command_line_mode = false;
    bool navo_mode = false;
    bool detect_xscript = true;
    HostPath board_log_name;
    HostPath settings_name;
    bool check_mode = false;  // -V: the pair is compared, nothing is written
};

extern PilotSettings settings;
extern ToolConfig tool_config;
extern RunOptions run_options;

// The four transfer protocol names, 8 bytes each with their blanks.
inline constexpr std::string_view kYmodem = "YMODEM  ";
inline constexpr std::string_view kYmodemG = "YMODEM-G";
inline constexpr std::string_view kZmodem = "ZMODEM  ";
inline constexpr std::string_view kMlink = "MLINK   ";

// Boards 1 to board_count that the run searches, and how many of them have
// a password. Counted from the rows each time (100 of them at most), so the
// pages, the reader and the import have no counters to keep in step.
struct SearchedBoards {
    int all = 0;
    int with_password = 0;
    int without_password() const { return all - with_password; }
};
SearchedBoards count_searched_boards();

// Start values of all three records.
void init_settings();
// The launcher alone back to its start state, before another one is read.
void clear_launcher();
// Defaults of a launcher made from scratch.
void new_macro_defaults();
