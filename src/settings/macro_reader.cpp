// Reading a macro source back into the settings. Lines are recognised by
// the keys they contain, so hand-edited files (other indentation, extra
// lines) still read; the board block keeps what the variables do not.
#include "files/line_reader.h"
#include "files/paths.h"
#include "output/report.h"
#include "settings/derived.h"
#include "settings/macro_fields.h"
#include "settings/macro_source.h"
#include "settings/macro_source_texts.h"
#include "settings/setting_rows.h"
#include "settings/settings.h"

using namespace macro_source_text;

namespace {

files::TextReader reader;
FileReport failure;
ReadNotes* notes = nullptr;
long line_number = 0;

void note(ReadNoteKind kind, char name = 0) {
    if (notes == nullptr) return;
    if (notes->count == ReadNotes::kKept) {
        ++notes->more;
        return;
    }
    notes->notes[notes->count++] = {line_number, kind, name};
}

// Reads the next line; false at the end of the file, and after a failure.
bool next_line(Line& line) {
    if (!next_reported_line(reader, line, failure, read_failed)) return false;
    ++line_number;
    if (reader.cut) note(ReadNoteKind::LineCut);
    return true;
}

// A value of `given` bytes that its field holds as `stored`: what the
// field's limit cut off is noted, and so is a cut that leaves the first
// byte of a double-byte character.
void note_cut(std::string_view stored, std::size_t given, char name) {
    if (given <= stored.size()) return;
    note(ReadNoteKind::ValueCut, name);
    if (whole_characters(stored).size() != stored.size()) note(ReadNoteKind::HalfCharacter, name);
}

template <std::size_t N>
void take(Text<N>& field, std::string_view value, char name) {
    field = value;
    note_cut(field, value.size(), name);
}

bool is_launcher_variable(char name) {
    for (const MacroField& f : kMacroFields)
        if (f.name == name) return true;
    return false;
}

// A value line ("$Q = ...") of a letter no launcher sets: a typing slip the
// reader passes over without a word.
void note_unknown_name(std::string_view line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string_view::npos || line[at] != variable_mark[0] || at + 1 >= line.size()) return;
    char name = line[at + 1];
    if (!starts_with(line.substr(at + 2), key_equals)) return;
    if (!is_launcher_variable(name)) note(ReadNoteKind::UnknownName, name);
}

bool has_key(std::string_view line, char name) { return contains(line, variable_key(name)); }

// The codes are found anywhere in the value, in either case; the blanks the
// writer puts between them keep two codes from forming a third. The host
// settings and the board and user lists are one-off jobs: a regeneration
// from the command line must not repeat them.
void read_option_codes(std::string_view value) {
    Line codes = upper_sjis(value);
    for (const OptionCode& c : kOptionCodes) {
        if (!contains(codes, c.code)) continue;
        if (run_options.command_line_mode &&
            (c.flag == kBoardListUpdate || c.flag == kHostEnvironment || c.flag == kUserList))
            continue;
        if (c.flag == 0)
            settings.auto_message = true;
        else
            settings.options[c.flag] = true;
    }
    settings.download_protocol = kProtocolCodes[0].name;
    settings.upload_protocol = kProtocolCodes[0].name;
    for (int i = kProtocolCount - 1; i >= 1; --i) {
        if (contains(codes, kProtocolCodes[i].download)) settings.download_protocol = kProtocolCodes[i].name;
        if (contains(codes, kProtocolCodes[i].upload)) settings.upload_protocol = kProtocolCodes[i].name;
    }
}

// Splits at semicolons into further entries. Never more than the 9 entries
// the list has: pieces beyond them are ignored. A piece longer than a macro
// name before a semicolon is skipped; the last piece is cut to 12 bytes.
void read_external_macros(std::string_view value) {
    while (!value.empty()) {
        std::size_t semicolon = value.find(';');
        std::string_view piece = value.substr(0, semicolon);
        bool last = semicolon == std::string_view::npos;
        bool fits = last || piece.size() <= Text<12>::capacity;
        if (fits && settings.external_macro_count < kMaxExternalMacros)
            take(settings.external_macros[++settings.external_macro_count], piece, 'L');
        else
            note(ReadNoteKind::ValueCut, 'L');
        if (last) break;
        value.remove_prefix(semicolon + 1);
    }
}

// ";o$password title" or ";x" and the title directly; the offsets are the
// writer's: mark at 1, "$" at 2, password 3 to 10, title from 11.
void read_board_line(std::string_view line) {
    // The table has 100 rows; board lines beyond them are ignored.
    if (settings.board_count >= kMaxBoards) {
        note(ReadNoteKind::BoardBeyond);
        return;
    }
    BoardEntry& board = settings.boards[++settings.board_count];
    board = BoardEntry{};
    board.search = line[1] == search_on[0];
    // The columns stand as written; a 00h is taken out of the values.
    if (line.size() > 2 && line[2] == variable_mark[0]) {
        std::string_view password = line.substr(3, 8);
        if (password != no_password) board.password = without_nul_bytes(strip_blanks(password));
        take(board.title, without_nul_bytes(line.size() > 11 ? line.substr(11) : std::string_view{}), 0);
    } else {
        take(board.title, without_nul_bytes(line.substr(2)), 0);
    }
}

bool is_board_line(std::string_view line) {
    return line.size() >= 2 && line[0] == ';' && (line[1] == search_on[0] || line[1] == search_off[0]);
}

void read_board_block() {
    Line line;
    while (next_line(line) && !starts_with(line, board_end))
        if (is_board_line(line)) read_board_line(line);
}

void read_field(const MacroField& field, std::string_view value) {
    switch (field.value) {
        case MacroValue::Text: {
            Line taken(field.free_text ? unescape_macro_text(value).view() : value);
            field.text.set(taken);
            note_cut(field.text.get(), taken.size(), field.name);
            return;
        }
        case MacroValue::OptionCodes: read_option_codes(value); return;
        case MacroValue::MacroList: read_external_macros(value); return;
        case MacroValue::Connection: settings.options[kReverseConnection] = true; return;
        case MacroValue::PasswordBoards:
        case MacroValue::NumberBoards: return;
    }
}

// A line is taken for the first key it contains; "$J = " counts only with
// "REV", and any other $J line goes on to the keys after it.
const MacroField* field_of_line(std::string_view line) {
    for (const MacroField* field : kMacroReadOrder.rows) {
        if (!has_key(line, field->name)) continue;
        if (field->value == MacroValue::Connection && !contains(line, reverse_value)) continue;
        return field;
    }
    return nullptr;
}

void read_source_line(std::string_view line) {
    if (starts_with(line, version_prefix)) {
        std::size_t at = line.find(version_word);
        settings.source_version = strip_blanks(line.substr(at + version_word.size()));
    } else if (const MacroField* field = field_of_line(line)) {
        // The compiled macro would end the value at a 00h byte.
        read_field(*field, without_nul_bytes(quoted_value(line)));
    } else if (starts_with(line, board_start)) {
        read_board_block();
    } else {
        note_unknown_name(line);
    }
}

}  // namespace

std::string_view quoted_value(std::string_view line) {
    std::size_t first = line.find('"');
    std::size_t last = line.rfind('"');
    if (first == std::string_view::npos || first == last) return {};
    return line.substr(first + 1, last - first - 1);
}

Line unescape_macro_text(std::string_view text) {
    Line out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (is_pair_at(text, i)) {
            out.push_back(text[i]);
            out.push_back(text[++i]);
        } else if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            out.push_back(text[++i]);
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

void keep_read_notes(ReadNotes* kept) { notes = kept; }

FileReport read_macro_source(std::string_view path) {
    if (!files::open_text(reader, path)) return naming_file(open_failure(open_failed), files::shown_path(path), reader);
    report_start(reading, files::shown_path(path));
    failure = {};
    line_number = 0;
    Line line;
    while (next_line(line)) read_source_line(line);
    if (!failure.ok()) return naming_file(failure, files::shown_path(path), reader);
    if (settings.source_version.empty()) return stop_reported_read(reader, not_settings);
    finish_reported_read(reader);
    return {};
}
