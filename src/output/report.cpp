#include "output/report.h"

#include "output/console_output.h"
#include "output/report_texts.h"
#include "platform/host.h"

void report_start(std::string_view label, std::string_view path) {
    console_write(label);
    console_write_name(path);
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
