// ZOR.CFG as a whole file: the reader completes on any bytes and gives what
// the lines applied one by one give, stopping as soon as both directories
// are known (a 00h is no part of a line); each directory ends in "\" unless
// it was cut to 67 bytes.
#include "config/config.h"
#include "fuzz/harness.h"
#include "settings/settings.h"

namespace {

// ZOR.CFG names a folder in at most 67 bytes, also the macro folder, which a
// settings file's own folder may later stand in for.
template <std::size_t N>
void check_directory(const Text<N>& dir) {
    if (dir.empty()) return;
    if (dir.size() < 67 && dir.back() != '\\') fuzz::fail("directory without a final backslash", dir);
    if (dir.size() > 67) fuzz::fail("directory longer than ZOR.CFG may name", dir);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    init_settings();
    for (const std::string& line : fuzz::model_lines(bytes)) {
        if (!settings.text_directory.empty() && !settings.macro_directory.empty()) break;
        apply_terminal_config_line(without_nul_bytes(line));  // as the reader takes a line
    }
    std::string send(settings.text_directory.view()), macro(settings.macro_directory.view());

    const std::string& path = fuzz::scratch_file(data, size);
    init_settings();
    int code = fuzz::call_catching_exit([&] { return read_terminal_config(path); });
    if (code != -1) fuzz::fail("the reader ended the program on a readable file");
    if (settings.text_directory.view() != send) fuzz::fail("send directory differs", settings.text_directory);
    if (settings.macro_directory.view() != macro) fuzz::fail("macro directory differs", settings.macro_directory);
    check_directory(settings.text_directory);
    check_directory(settings.macro_directory);
    return 0;
}
