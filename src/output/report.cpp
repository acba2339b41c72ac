#include "output/report.h"

#include "output/console_output.h"
#include "output/report_texts.h"
#include "platform/host.h"
#include "text/text.h"

void report_start(std::string_view label, std::string_view path) {
    console_write(label);
    // A host whose separator is "\" shows no other: a "/" typed or joined
    // is shown as "\", unless it follows a lead byte that lost its second
    // byte (the two would show as one character). Elsewhere the path is
    // shown as it was given.
    const char separator = platform::path_separator();
    std::size_t from = 0;
    for (std::size_t i = 0; separator != '/' && i < path.size(); ++i) {
        if (path[i] != '/' || lead_waits_before(path, i)) continue;
        console_write(path.substr(from, i - from));
        console_write(std::string_view(&separator, 1));
        from = i + 1;
    }
    if (from == 0) {
        console_write_name(path);
    } else {
        console_write(path.substr(from));
    }
    console_write(report_text::wait_suffix);
}

void report_completed() { console_line(report_text::completed); }

void report_error_mark() { console_line(report_text::error_mark); }

void console_line(std::string_view text) {
    console_write(text);
    console_write("\n");
}

void fail_with(std::string_view message) {
    console_line(message);
    platform::exit_program(1);
}

void fail_open(std::string_view message) {
    console_line();
    fail_with(message);
}

void fail_open_naming(std::string_view before, std::string_view path, std::string_view after) {
    console_line();
    console_write(before);
    console_write_name(path);
    fail_with(after);
}
