// Writing the macro source.
#include "settings/macro_source.h"

#include "output/report.h"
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

// A write that did not go through: the temporary file goes, the old launcher
// stays as it was.
[[noreturn]] void fail_written(platform::OutputFile& file) {
    platform::discard_output(file);
    report_error_mark();
    report_write_failure();
}

void write_piece(platform::OutputFile& file, std::string_view bytes) {
    if (!platform::write_output(file, bytes)) fail_written(file);
}

// A value line goes out in pieces: with a $U list it may be longer than a
// Line can hold.
void write_value_line(platform::OutputFile& file, const MacroVariable& variable) {
    write_piece(file, indent);
    write_piece(file, variable_key(variable.name));
    write_piece(file, quote);
    write_piece(file, variable.free_text ? escape_macro_text(variable.value).view() : variable.value);
    write_source_line(file, quote);
}

void write_board_line(platform::OutputFile& file, const BoardEntry& board) {
    Line line(";");
    line.append(search_mark(board.search));
    line.append(variable_mark);
    if (board.password.empty()) {
        line.append(no_password);
    } else {
        line.append(board.password);
        for (std::size_t i = board.password.size(); i < 8; ++i) line.push_back(' ');
    }
    line.append(board.title);
    write_source_line(file, line);
}

void write_header(platform::OutputFile& file) {
    Text<32> stamp = format_timestamp();
    write_source_line(file, rule);
    write_source_line(file, version_line);
    Line title(title_open);
    title.append(settings.log_header);
    title.append(title_close);
    write_source_line(file, title);
    Line made(made_at);
    made.append(stamp);
    write_source_line(file, made);
    write_source_line(file, rule);
    write_source_line(file, macro_start);
    write_source_line(file, main_label);
}

void write_body(platform::OutputFile& file) {
    static LauncherValues values;
    collect_launcher_values(values);
    for (const MacroVariable& variable : values.variables) {
        write_value_line(file, variable);
        // An empty line sets off the board lists and the login pair.
        if (variable.name == 'Z' || variable.name == 'P') write_source_line(file, {});
    }
    if (settings.options[kReverseConnection]) write_source_line(file, send_escape);
    write_source_line(file, call_main);
    write_source_line(file, macro_end);
}

void write_board_block(platform::OutputFile& file) {
    if (settings.board_count <= 0) return;
    write_source_line(file, board_start);
    for (int i = 1; i <= settings.board_count; ++i)
        if (!settings.boards[i].title.empty()) write_board_line(file, settings.boards[i]);
    write_source_line(file, board_end);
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

void write_source_line(platform::OutputFile& file, std::string_view line) {
    write_piece(file, line);
    write_piece(file, "\r\n");
}

void report_write_failure() {
    console_line(write_failed);
    fail_with(check_cause);
}

void write_macro_source() {
    if (settings.log_header.empty()) return;
    static platform::OutputFile file;
    Line path = launcher_path(file_extension);
    // The console shows the extension in lower case.
    Line shown = launcher_path(shown_extension);
    if (!log_header_names_a_file() || !platform::create_output(file, path)) report_write_failure();
    report_start(writing, shown);
    write_header(file);
    write_body(file);
    write_board_block(file);
    // Only a complete file replaces the old one.
    if (!platform::commit_output(file)) {
        report_error_mark();
        report_write_failure();
    }
    report_completed();
}
