/*
 * Shows a file operation on the console: its progress line first, then the lines of a failure if
 * there is one. report_start leaves the line open, and report_completed or report_error_mark ends
 * it. A reader calls next_reported_line until it gives false and then looks at the failure: after
 * a failed read the file is already closed and the line ended, otherwise finish_reported_read does
 * both.
 */
#include "output/report.h"

#include "output/console_output.h"
#include "output/report_texts.h"
#include "files/line_reader.h"
#include "files/paths.h"
#include "text/text.h"

namespace {

// show_report and console_line do not look at this, so a failure is shown even while progress
// lines are held.
bool progress_held = false;

}  // namespace

// To be changed between files only: switched on after report_start, it would leave that line
// without its ending.
void hold_progress_lines(bool on) { progress_held = on; }

void report_start(std::string_view label, std::string_view path) {
    if (progress_held) return;
    console_write(label);
    console_write_name(path);
    console_write(report_text::wait_suffix);
}

void report_completed() {
    if (!progress_held) console_line(report_text::completed);
}

void report_error_mark() {
    if (!progress_held) console_line(report_text::error_mark);
}

void console_line(std::string_view text) {
    console_write(text);
    console_write("\n");
}

FileReport naming_file(FileReport report, std::string_view path, platform::HostCause cause) {
    if (cause == platform::HostCause::None) return report;
    report.file = path;
    report.host_cause = cause;
    return report;
}

FileReport naming_file(FileReport report, std::string_view path, const files::TextReader& reader) {
    return naming_file(report, path, reader.cause);
}

std::string_view cause_text(platform::HostCause cause) {
    using platform::HostCause;
    using namespace report_text;
    struct Entry {
        HostCause cause;
        std::string_view text;
    };
    static constexpr Entry kTexts[] = {
        {HostCause::NoEntry, cause_no_entry},       {HostCause::NoPermission, cause_no_permission},
        {HostCause::ReadOnlySystem, cause_read_only}, {HostCause::DiskFull, cause_disk_full},
        {HostCause::IsFolder, cause_is_folder},     {HostCause::NotFolder, cause_not_folder},
        {HostCause::NameTooLong, cause_name_too_long}, {HostCause::TooManyLinks, cause_too_many_links},
        {HostCause::FileTooLarge, cause_too_large}, {HostCause::Device, cause_device},
        {HostCause::InUse, cause_in_use},           {HostCause::InputOutput, cause_input_output},
        {HostCause::Other, cause_other},
    };
    for (const Entry& entry : kTexts)
        if (entry.cause == cause) return entry.text;
    // None has no row in the table and ends here, as would a cause added without one.
    return {};
}

namespace {

// The file and why it failed; a drive letter that no variable maps names
// a folder of that name on this host, which is seldom what the user meant.
void show_host_cause(const FileReport& report) {
    if (report.host_cause == platform::HostCause::None) return;
    console_write_name(report.file);
    console_write(report_text::cause_separator);
    console_line(cause_text(report.host_cause));
    char letter = files::unmapped_drive(report.file);
    if (letter == 0) return;
    console_write(report_text::drive_hint_before);
    console_write(std::string_view(&letter, 1));
    console_write(report_text::drive_hint_variable);
    console_write(std::string_view(&letter, 1));
    console_line(report_text::drive_hint_after);
}

}  // namespace

void show_report(const FileReport& report) {
    if (report.ok()) return;
    if (report.unopened) console_line();
    // Only console_line writes a line end, so message, path and message_end share one line, which
    // is ended even when message_end is empty.
    console_write(report.message);
    if (!report.path.empty()) console_write_name(report.path);
    console_line(report.message_end);
    if (!report.cause.empty()) console_line(report.cause);
    show_host_cause(report);
}

namespace {

// False comes both at the end of the file and after a failure; `failure`, filled only by a failed
// read, tells them apart. The message must not be empty, or FileReport::ok() would take the
// failure for success.
bool took_line(files::TextReader& reader, files::ReadResult r, FileReport& failure, std::string_view message) {
    if (r == files::ReadResult::Failed) failure = stop_reported_read(reader, message);
    return r == files::ReadResult::Line;
}

}  // namespace

bool next_reported_line(files::TextReader& reader, Line& line, FileReport& failure, std::string_view message) {
    // failure.ok() is tested first, so that a reader closed by an earlier failure is not read
    // again.
    return failure.ok() && took_line(reader, files::read_line(reader, line), failure, message);
}

bool next_reported_line(files::TextReader& reader, std::string_view& line, FileReport& failure,
                        std::string_view message) {
    return failure.ok() && took_line(reader, files::read_line_view(reader, line), failure, message);
}

FileReport stop_reported_read(files::TextReader& reader, std::string_view message) {
    files::close_text(reader);
    report_error_mark();
    return one_line_failure(message);
}

void finish_reported_read(files::TextReader& reader) {
    files::close_text(reader);
    report_completed();
}

// The caller hands in the failure beforehand; it is returned only when `placed` is false, else the
// report is empty and counts as ok.
FileReport report_written(bool placed, const FileReport& failure) {
    if (!placed) {
        report_error_mark();
        return failure;
    }
    report_completed();
    return {};
}
