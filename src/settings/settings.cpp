#include "settings/settings.h"

#include "settings/settings_texts.h"

PilotSettings settings;
ToolConfig tool_config;
RunOptions run_options;

void init_settings() {
    tool_config = ToolConfig{};
    tool_config.version.clear();

    run_options = RunOptions{};
    clear_launcher();
}

void clear_launcher() {
    settings = PilotSettings{};
    settings.download_protocol = kYmodem;
    settings.upload_protocol = kYmodem;
}

SearchedBoards count_searched_boards() {
    SearchedBoards searched;
    // Row 0 is unused. Three rows, two searched and one of those with a password, give all 2 and
    // with_password 1.
    for (int i = 1; i <= settings.board_count; ++i) {
        const BoardEntry& board = settings.boards[i];
        if (!board.search) continue;
        ++searched.all;
        if (!board.password.empty()) ++searched.with_password;
    }
    return searched;
}

void new_macro_defaults() {
    // Flags not named here keep their value.
    settings.options[kUnreadBoards] = true;
    settings.options[kNewFileSearch] = true;
    settings.options[kBulletinCorner] = true;
    settings.options[kAutoLogin] = true;
    settings.options[kHostEnvironment] = true;
    settings.memo_running = settings_text::default_memo_running;
    settings.memo_done = settings_text::default_memo_done;
    settings.reply_message.clear();
}
