#pragma once
// The one-line progress report of a file operation, and how reading or
// writing a file ended: every reader and writer returns that, and the
// driver (or the editor, for a save) shows it.
#include <string_view>

#include "platform/host_cause.h"
#include "text/text.h"

namespace files {
struct TextReader;
}

// How reading or writing a file ended: empty when it went well, else the
// lines of its failure report, for the caller to show where it fits (the
// console, or the editor's prompt area). The progress line already stands
// on the console, with "Error" over "Wait" when it got that far.
struct FileReport {
    // A file that could not be opened has no progress line: an empty line
    // comes before the report.
    bool unopened = false;
    std::string_view message;
    // A message that names the file: message, the path as the host names
    // it (console_write_name), then message_end, on one line.
    std::string_view path;
    std::string_view message_end;
    std::string_view cause;  // a second line, when there is one
    // When a host call failed: a last line of the program's own, the file
    // (as the program shows it) and the host's cause, and for an unmapped
    // drive letter the variable that maps it.
    HostPath file;
    platform::HostCause host_cause = platform::HostCause::None;
    bool ok() const { return message.empty(); }
};

inline FileReport open_failure(std::string_view message) { return {true, message, {}, {}, {}, {}, {}}; }
inline FileReport open_failure_naming(std::string_view before, std::string_view path, std::string_view after) {
    return {true, before, path, after, {}, {}, {}};
}
// A failure after the progress line: its one line.
inline FileReport one_line_failure(std::string_view message) { return {false, message, {}, {}, {}, {}, {}}; }
inline FileReport write_failure(std::string_view message, std::string_view cause) {
    return {false, message, {}, {}, cause, {}, {}};
}
// The report with its file and the host's cause (nothing more when the
// cause is None: the program refused on its own).
FileReport naming_file(FileReport report, std::string_view path, platform::HostCause cause);
FileReport naming_file(FileReport report, std::string_view path, const files::TextReader& reader);
// The short text of a cause (empty for None).
std::string_view cause_text(platform::HostCause cause);
// Writes the report's lines.
void show_report(const FileReport& report);

// While on, the progress lines (report_start, report_completed,
// report_error_mark) are left out: check mode shows one line of its own for
// each file it reads.
void hold_progress_lines(bool on);
// Writes label + path + "\" ... Wait", without a line end; the path as the
// host names it (console_write_name).
void report_start(std::string_view label, std::string_view path);
// Puts "Completed" over "Wait" and ends the line.
void report_completed();
// Puts "Error" over "Wait" and ends the line.
void report_error_mark();
// Writes the text and a line end.
void console_line(std::string_view text = {});

// The next line of a text file whose progress line stands on the console;
// false at its end, and false once a line could not be read: then the file
// is closed, "Error" stands over "Wait", and `failure` says `message`. A
// failure already in `failure` reads nothing more.
bool next_reported_line(files::TextReader& reader, Line& line, FileReport& failure, std::string_view message);
bool next_reported_line(files::TextReader& reader, std::string_view& line, FileReport& failure,
                        std::string_view message);
// Closes a file whose reading fails after its progress line, puts "Error"
// over "Wait" and returns the failure's one line.
FileReport stop_reported_read(files::TextReader& reader, std::string_view message);
// Closes a file read to its end and puts "Completed" over "Wait".
void finish_reported_read(files::TextReader& reader);
// Ends the progress line of a written file: "Completed" when it was put in
// place, else "Error" and `failure`.
FileReport report_written(bool placed, const FileReport& failure);
