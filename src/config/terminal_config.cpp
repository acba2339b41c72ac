// ZOR.CFG: only the send and macro directories are read from it.
#include "config/config_texts.h"
#include "config/config.h"
#include "files/line_reader.h"
#include "files/paths.h"
#include "output/report.h"
#include "settings/settings.h"

namespace {

// The value with a backslash appended unless it already ends in one; the
// test is on the last byte, not the last character.
Text<67> directory_value(std::string_view rest) {
    Text<67> dir(first_word(rest));
    if (dir.empty() || dir.back() != '\\') dir.push_back('\\');
    return dir;
}

}  // namespace

void apply_terminal_config_line(std::string_view line) {
    if (starts_with(line, "senddirectory")) {
        settings.text_directory = directory_value(line.substr(13));
    } else if (starts_with(line, "macrodirectory")) {
        settings.macro_directory = directory_value(line.substr(14));
    }
}

FileReport read_terminal_config(std::string_view path) {
    using namespace config_text;
    static files::TextReader reader;
    static HostPath shown;
    shown = files::shown_path(path);
    if (!files::open_text(reader, path))
        return naming_file(open_failure_naming(zor_open_prefix, shown, zor_open_suffix), shown, reader);
    report_start(zor_reading, shown);
    Line line;
    FileReport failure;
    while ((settings.text_directory.empty() || settings.macro_directory.empty()) &&
           next_reported_line(reader, line, failure, zor_read_failed)) {
        // The send directory goes into the compiled macro's $y.
        apply_terminal_config_line(without_nul_bytes(line));
    }
    if (!failure.ok()) return naming_file(failure, shown, reader);
    finish_reported_read(reader);
    return {};
}
