// Writing the macro source.
#include "settings/macro_source.h"

#include "output/report.h"
#include "platform/host.h"
#include "settings/derived.h"
#include "settings/macro_source_texts.h"
#include "settings/settings.h"

using namespace macro_source_text;

namespace {

// Two digits with a leading zero below 10.
void append_two_digits(Text<32>& out, int value) {
    if (value < 10) out.push_back('0');
    append_decimal(out, static_cast<unsigned long>(value));
}

// The output file remembers a failed write, and every later one does
// nothing; the commit at the end sees it and keeps the old file.
void write_piece(files::OutputFile& file, std::string_view bytes) { files::write_output(file, bytes); }

// A value line goes out in pieces: with a $U list it may be longer than a
// Line can hold.
void write_value_line(files::OutputFile& file, const MacroVariable& variable) {
    write_piece(file, indent);
    write_piece(file, variable_key(variable.field->name));
    write_piece(file, quote);
    write_piece(file, variable.field->free_text ? escape_macro_text(variable.value).view() : variable.value);
    write_source_line(file, quote);
}

void write_board_line(files::OutputFile& file, const BoardEntry& board) {
    Line line(";");
    line.append(search_mark(board.search));
    line.append(variable_mark);
    std::string_view password = whole_characters(board.password);
    if (password.empty()) {
        line.append(no_password);
    } else {
        line.append(password);
        for (std::size_t i = password.size(); i < 8; ++i) line.push_back(' ');
    }
    line.append(whole_characters(board.title));
    write_source_line(file, line);
}

void write_header(files::OutputFile& file) {
    Text<32> stamp = format_timestamp();
    Line title(title_open);
    title.append(settings.log_header);
    title.append(title_close);
    Line made(made_at);
    made.append(stamp);
    write_source_line(file, rule);
    write_source_line(file, version_line);
    write_source_line(file, title);
    write_source_line(file, made);
    write_source_line(file, rule);
    write_source_line(file, macro_start);
    write_source_line(file, main_label);
}

void write_body(files::OutputFile& file) {
    static LauncherValues values;
    collect_launcher_values(values);
    for (const MacroVariable& variable : values.variables) {
        write_value_line(file, variable);
        if (variable.field->blank_line_after) write_source_line(file, {});
    }
    if (settings.options[kReverseConnection]) write_source_line(file, send_escape);
    write_source_line(file, call_main);
    write_source_line(file, macro_end);
}

void write_board_block(files::OutputFile& file) {
    if (settings.board_count <= 0) return;
    write_source_line(file, board_start);
    for (int i = 1; i <= settings.board_count; ++i)
        if (!settings.boards[i].title.empty()) write_board_line(file, settings.boards[i]);
    write_source_line(file, board_end);
}

FileReport source_failure() { return write_failure(write_failed, check_cause); }

// A failure of the host's: the report names the file and the cause.
FileReport source_failure(const files::OutputFile& file) {
    return naming_file(source_failure(), launcher_path(shown_extension), file.cause);
}

}  // namespace

Line escape_macro_text(std::string_view text) {
    Line out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_pair_at(text, i)) {
            out.push_back(text[i]);
            out.push_back(text[++i]);
        } else if (is_sjis_lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() && text[i + 1] == '"') {
            // A lead byte that starts no character, right before a quote:
            // with the escape's backslash after it, it would pair with that
            // backslash and leave the quote bare, ending the string early in
            // the terminal's macro. It is no character; it is dropped.
            continue;
        } else if (text[i] == '\\' || text[i] == '"') {
            out.push_back('\\');
            out.push_back(text[i]);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

Text<32> format_timestamp() {
    platform::DateTime now = platform::local_time();
    Text<32> out;
    append_decimal(out, static_cast<unsigned long>(now.year));
    out.push_back('/');
    append_two_digits(out, now.month);
    out.push_back('/');
    append_two_digits(out, now.day);
    out.push_back(' ');
    append_two_digits(out, now.hour);
    out.push_back(':');
    append_two_digits(out, now.minute);
    out.push_back(':');
    append_two_digits(out, now.second);
    return out;
}

std::string_view search_mark(bool search) { return search ? search_on : search_off; }

Text<8> variable_key(char name) {
    Text<8> key(variable_mark);
    key.push_back(name);
    key.append(key_equals);
    return key;
}

void write_source_line(files::OutputFile& file, std::string_view line) {
    write_piece(file, line);
    write_piece(file, "\r\n");
}

FileReport open_macro_source(files::OutputFile& file) {
    files::discard_output(file);
    if (settings.log_header.empty()) return {};
    if (!log_header_names_a_file()) return source_failure();
    if (!files::create_output(file, launcher_path(file_extension))) return source_failure(file);
    return {};
}

FileReport fill_macro_source(files::OutputFile& file) {
    if (!files::output_pending(file)) return {};
    // The console shows the extension in lower case.
    report_start(writing, launcher_path(shown_extension));
    write_header(file);
    write_body(file);
    write_board_block(file);
    if (files::finish_output(file)) return {};
    report_error_mark();
    return source_failure(file);
}

FileReport macro_source_failure(const files::OutputFile& file) { return source_failure(file); }

FileReport write_opened_macro_source(files::OutputFile& file) {
    FileReport report = fill_macro_source(file);
    if (!report.ok() || !files::output_pending(file)) return report;
    // Only a complete file replaces the old one.
    bool placed = files::place_output(file);
    return report_written(placed, source_failure(file));
}

FileReport write_macro_source() {
    static files::OutputFile file;
    FileReport report = open_macro_source(file);
    if (report.ok()) report = write_opened_macro_source(file);
    return report;
}
