// The macro source reader on any bytes: it reads the file or refuses it with
// exit code 1, and whatever it read stays within the tables: at most 100
// boards and 9 external macros.
// The first input byte chooses command-line mode, which changes what the
// option codes switch on.
#include "fuzz/harness.h"
#include "settings/macro_source.h"
#include "settings/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& path = fuzz::scratch_file(data + 1, size - 1);
    init_settings();
    run_options.command_line_mode = (data[0] & 1) != 0;
    int code = fuzz::call_catching_exit([&] { return read_macro_source(path); });
    if (code != -1 && code != 1) fuzz::fail("unexpected exit code");
    if (code == -1 && settings.source_version.empty()) fuzz::fail("accepted without a version line");

    if (settings.board_count < 0 || settings.board_count > kMaxBoards) fuzz::fail("board count out of range");
    for (int i = 1; i <= settings.board_count; ++i) {
        const BoardEntry& b = settings.boards[i];
        if (b.password.view().find(' ') != std::string_view::npos) fuzz::fail("blank in a board password", b.password);
    }
    if (settings.external_macro_count < 0 || settings.external_macro_count > kMaxExternalMacros)
        fuzz::fail("external macro count out of range");
    return 0;
}
