/*
 * Writes progress and failure messages to the platform console. report_start adds no line end of
 * its own, so a result can follow on the same line; fail_open therefore writes a line end before
 * its message and exit code 1.
 */
#include "console/report.h"

#include "console/report_texts.h"
#include "platform/platform.h"

void report_start(std::string_view label, std::string_view path) {
    platform::console_write(label);
    platform::console_write(path);
    platform::console_write(report_text::wait_suffix);
}

void report_completed() { console_line(report_text::completed); }

void report_error_mark() { console_line(report_text::error_mark); }

void console_line(std::string_view text) {
    platform::console_write(text);
    platform::console_write("\n");
}

void fail_with(std::string_view message) {
    console_line(message);
    platform::exit_program(1);
}

void fail_open(std::string_view message) {
    console_line();
    fail_with(message);
}
