// The capture-log import on any log: it completes or stops with exit code 1
// (too many boards, or not one board line), and the list it leaves has at
// most 100 rows, no two with the same board number, each a non-empty title;
// and it ends exactly as the same import ends when it examines every line of
// the log (the reference) instead of passing over the lines that look as if
// they cannot matter and the copies of listing lines it has just read. The first input byte gives the number of boards
// already in the list (some searched, some with a password) and the NAVO
// mode; the rest is the log.
#include <cstdio>

#include "boardlog/board_import.h"
#include "fuzz/harness.h"
#include "settings/settings.h"

namespace {

// The reference: the import's own steps, every line examined.
FileReport import_every_line(std::string_view log_name) {
    FileReport opened = begin_board_import(log_name);
    if (!opened.ok()) return opened;
    std::string_view raw;
    while (next_log_line(raw)) examine_log_line(raw);
    return end_board_import();
}

void existing_boards(int count) {
    for (int i = 1; i <= count; ++i) {
        char title[64];
        std::snprintf(title, sizeof title, "#%03d BOARD%03d old title %d", i * 7 % 1000, i, i);
        settings.boards[i].title = title;
        settings.boards[i].search = i % 3 == 0;
        settings.boards[i].password = i % 2 == 0 ? "pw" : "";
    }
    settings.board_count = static_cast<std::int16_t>(count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& path = fuzz::scratch_file(data + 1, size - 1);
    init_settings();
    existing_boards((data[0] >> 1) % (kMaxBoards + 1));
    run_options.navo_mode = (data[0] & 1) != 0;
    bool navo = run_options.navo_mode;
    static PilotSettings before;
    before = settings;
    int plain_code = fuzz::call_catching_exit([&] { return import_every_line(path); });
    static PilotSettings plain;
    plain = settings;
    bool plain_navo = run_options.navo_mode;
    settings = before;
    run_options.navo_mode = navo;
    int code = fuzz::call_catching_exit([&] { return import_board_list(path); });
    if (code != -1 && code != 1) fuzz::fail("unexpected exit code");
    if (code != plain_code || run_options.navo_mode != plain_navo) fuzz::fail("not as when every line is examined");
    if (settings.board_count != plain.board_count) fuzz::fail("board count not as when every line is examined");
    for (int i = 1; i <= settings.board_count; ++i) {
        const BoardEntry& a = settings.boards[i];
        const BoardEntry& b = plain.boards[i];
        if (a.title.view() != b.title.view() || a.search != b.search || a.password.view() != b.password.view())
            fuzz::fail("a row not as when every line is examined", a.title);
    }

    if (code == 1) {
        // A refused log leaves the list as it was.
        if (settings.board_count != before.board_count) fuzz::fail("a refused log changed the board list");
        for (int i = 1; i <= settings.board_count; ++i)
            if (settings.boards[i].title.view() != before.boards[i].title.view())
                fuzz::fail("a refused log changed a row", settings.boards[i].title);
    }
    if (settings.board_count < 0 || settings.board_count > kMaxBoards) fuzz::fail("board count out of range");
    for (int i = 1; i <= settings.board_count; ++i) {
        const BoardEntry& b = settings.boards[i];
        if (b.title.empty()) fuzz::fail("a board without a title");
        if (code == -1) {
            for (int j = 1; j < i; ++j)
                if (settings.boards[j].title.view().substr(0, 4) == b.title.view().substr(0, 4))
                    fuzz::fail("one board number in two rows", b.title);
        }
    }
    return 0;
}
