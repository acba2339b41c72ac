#pragma once
// The launcher as macro source text (<log_header>.MAC), written and read
// back. Besides the variable assignments the file keeps the whole board list
// in a comment block, so that nothing is lost between runs.
#include <string_view>

#include "files/output_file.h"
#include "output/report.h"
#include "settings/derived.h"
#include "text/text.h"

// Writes <macro_directory><log_header>.MAC; nothing at all when log_header
// is empty. A failure leaves any old file as it was.
FileReport write_macro_source();
// The same in two steps, for the launcher pair: the temporary file is made
// first (nothing is shown; nothing is made when log_header is empty), and
// the progress line, the text and the putting in place come later.
FileReport open_macro_source(files::OutputFile& file);
FileReport write_opened_macro_source(files::OutputFile& file);
// The first half of that: the progress line and the text, the temporary
// finished but not put in place ("Wait" stays on the console until it is);
// and the failure a rename of it that failed reports.
FileReport fill_macro_source(files::OutputFile& file);
FileReport macro_source_failure(const files::OutputFile& file);
// Fills the settings from a macro source; a failure comes back.
FileReport read_macro_source(std::string_view path);

// What the reader passed over or cut, by line, for check mode: a line
// longer than a line holds, a value line of a variable no launcher has, a
// value past its field's limit (a board title, an external macro), a value
// whose cut leaves half a double-byte character, a board past the table's
// 100 rows. Kept only while a record is given (nullptr: none).
enum class ReadNoteKind : unsigned char { LineCut, UnknownName, ValueCut, HalfCharacter, BoardBeyond };
struct ReadNote {
    long line;           // from 1
    ReadNoteKind kind;
    char name;           // the variable's letter; 0 for a board line
};
struct ReadNotes {
    static constexpr int kKept = 32;
    ReadNote notes[kKept];
    int count = 0;       // notes kept
    int more = 0;        // notes beyond those
};
void keep_read_notes(ReadNotes* notes);

// Doubles backslashes and puts a backslash before double quotes, leaving
// double-byte characters (whose second byte may be 5Ch) alone.
Line escape_macro_text(std::string_view text);
// Undoes escape_macro_text.
Line unescape_macro_text(std::string_view text);
// "1996/05/03 09:07:05" from the host clock.
Text<32> format_timestamp();
// "o" for a searched board, "x" for the others.
std::string_view search_mark(bool search);
// The bytes between the first and the last double quote; empty with fewer
// than two.
std::string_view quoted_value(std::string_view line);
// "$x = " for the letter x: how a value line is recognised.
Text<8> variable_key(char name);

// Writes the line and its CR LF; a failure stays with the file until its
// commit.
void write_source_line(files::OutputFile& file, std::string_view line);
