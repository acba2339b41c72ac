#include "output/report.h"

#include "output/console_output.h"
#include "output/report_texts.h"
#include "text/text.h"

namespace {

bool progress_held = false;

}  // namespace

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

void show_report(const FileReport& report) {
    if (report.ok()) return;
    if (report.unopened) console_line();
    console_write(report.message);
    if (!report.path.empty()) console_write_name(report.path);
    console_line(report.message_end);
    if (!report.cause.empty()) console_line(report.cause);
}

namespace {

bool took_line(files::TextReader& reader, files::ReadResult r, FileReport& failure, std::string_view message) {
    if (r == files::ReadResult::Failed) failure = stop_reported_read(reader, message);
    return r == files::ReadResult::Line;
}

}  // namespace

bool next_reported_line(files::TextReader& reader, Line& line, FileReport& failure, std::string_view message) {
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

FileReport report_written(bool placed, const FileReport& failure) {
    if (!placed) {
        report_error_mark();
        return failure;
    }
    report_completed();
    return {};
}
