#pragma once
// The one-line progress report of a file operation and the failure endings
// that every reader and writer shares.
#include <string_view>

// Writes label + path + "\" ... Wait", without a line end; the path as the
// host names it (console_write_name).
void report_start(std::string_view label, std::string_view path);
// Puts "Completed" over "Wait" and ends the line.
void report_completed();
// Puts "Error" over "Wait" and ends the line.
void report_error_mark();
// Writes the text and a line end.
void console_line(std::string_view text = {});
// Writes the message line and ends the program with exit code 1.
[[noreturn]] void fail_with(std::string_view message);
// An empty line, then the message line; exit code 1 (a file that cannot be
// opened).
[[noreturn]] void fail_open(std::string_view message);
// As fail_open, for a message that names the file: the path whole, as the
// host names it (console_write_name).
[[noreturn]] void fail_open_naming(std::string_view before, std::string_view path, std::string_view after);
