/*
 * Answers the platform console calls from state in memory: the script functions queue events and
 * set switches, read_console_input hands the queue out, and both write calls collect what the
 * program prints. The state is file-wide, so one test's settings reach the next unless
 * script::reset runs between them. Output feeds back into input in one case: a cursor query
 * written raw can queue a reply, which is read ahead of the scripted events. Ending the program is
 * an exception that call_catching_exit turns into a return value, so code that may exit has to run
 * inside that call.
 */
#include "support/console_script.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "output/console_text.h"
#include "platform/host.h"
#include "support/host_faults.h"
#include "support/sjis.h"
#include "text/text.h"

namespace {

enum class Kind { Keys, Line, Continued };

// A read too small for an event leaves it at the front of the queue: `bytes` then holds the rest
// and `pause_ms` drops to 0. A Continued event carries no bytes.
struct Event {
    std::string bytes;
    Kind kind;
    int pause_ms;
};

std::deque<Event> events;
std::string out;
std::vector<script::Write> write_log;
std::string restore_bytes;
bool transcript = false;
bool output_terminal = false;
bool keys_terminal = true;
int size_columns = 80, size_rows = 25;
// A screen that takes UTF-8, as a terminal under a UTF-8 locale does: how
// it answers where its cursor is, and how wide it draws an ambiguous
// character. The cursor's column counts what was written as text since.
bool utf8_screen = false;
// Reply makes a raw "\x1b[6n" queue an answer among the keys, Call makes console_cursor succeed,
// and with None neither happens.
platform::CursorAnswer cursor_answer = platform::CursorAnswer::None;
int ambiguous_columns = 1;
// Counted from 0, and nothing but reset takes it back: a line feed in the text adds a column like
// any other single byte, and raw writes add none.
int cursor_column = 0;
std::deque<std::string> replies;
bool keys_utf8 = false;
// The last line handed out, and where the output stood then: an echo is
// the first thing written after it.
std::string last_line;
// npos while there is no line whose echo could be checked.
std::size_t last_line_at = std::string::npos;
int calls_catching = 0;

// How the scripted host ends the program: the code goes to the
// call_catching_exit that runs it, and the program's frames are left the
// way a C++ test leaves them, their destructors run.
struct ProgramEnded {
    int code;
};

// Outside call_catching_exit nothing here would catch ProgramEnded, so the exit code is printed
// and the process aborted instead.
[[noreturn]] void leave(int code) {
    if (calls_catching == 0) {
        std::fprintf(stderr, "exit_program(%d) outside call_catching_exit\n", code);
        std::abort();
    }
    throw ProgramEnded{code};
}

// `out` holds both kinds of write joined in order, while write_log keeps each apart with its kind.
// The note puts console writes into the same trace as the file calls, which shows their order to
// each other.
void record(bool text, std::string_view bytes) {
    host_faults::note("console");
    out.append(bytes);
    write_log.push_back({text, std::string(bytes)});
}

}  // namespace

namespace script {

// calls_catching stays as it is: it belongs to calls still running, and zeroing it inside one
// would make the next exit abort.
void reset() {
    events.clear();
    out.clear();
    write_log.clear();
    restore_bytes.clear();
    transcript = false;
    output_terminal = false;
    keys_terminal = true;
    size_columns = 80;
    size_rows = 25;
    last_line.clear();
    last_line_at = std::string::npos;
    utf8_screen = false;
    cursor_answer = platform::CursorAnswer::None;
    ambiguous_columns = 1;
    cursor_column = 0;
    replies.clear();
    keys_utf8 = false;
    reset_console_text();
}
void keys(std::string_view bytes, int pause_ms) { events.push_back({std::string(bytes), Kind::Keys, pause_ms}); }
void key(char c) { keys(std::string_view(&c, 1)); }
// The return key is part of the event: "dir" is queued as the four bytes "dir\r".
void line(std::string_view text) { events.push_back({std::string(text) + "\r", Kind::Line, 1000}); }
void continued() { events.push_back({{}, Kind::Continued, 1000}); }
void set_transcript(bool present) { transcript = present; }
void set_console_terminal(bool terminal) { output_terminal = terminal; }
void set_keys_from_terminal(bool terminal) { keys_terminal = terminal; }
void set_console_size(int columns, int rows) {
    size_columns = columns;
    size_rows = rows;
}
// Also makes the output a terminal, so a set_console_terminal(false) has to come after this call
// to hold.
void set_utf8_screen(platform::CursorAnswer answer, int ambiguous) {
    utf8_screen = true;
    output_terminal = true;
    cursor_answer = answer;
    ambiguous_columns = ambiguous;
}
void set_keys_typed_in_utf8(bool utf8) { keys_utf8 = utf8; }
const std::string& output() { return out; }
void clear_output() {
    out.clear();
    write_log.clear();
    // An offset into `out` from before the clearing could lie past its end, where the compare in
    // last_line_echo throws std::out_of_range.
    last_line_at = std::string::npos;
}
const std::vector<Write>& writes() { return write_log; }
const std::string& restore() { return restore_bytes; }
bool input_left() { return !events.empty(); }

bool last_line_echo() {
    if (last_line_at == std::string::npos) return false;
    // The typed line ends in \r and its echo in \n: for "dir\r" the output from last_line_at must
    // begin with "dir\n". What follows the echo does not matter.
    std::string echo = last_line.substr(0, last_line.size() - 1) + "\n";
    return out.compare(last_line_at, echo.size(), echo) == 0;
}

// Calls may nest, and the innermost one catches the exit. An exit code of -1 would look the same
// as a normal return.
int call_catching_exit(const std::function<void()>& fn) {
    ++calls_catching;
    try {
        fn();
    } catch (const ProgramEnded& ended) {
        --calls_catching;
        return ended.code;
    }
    --calls_catching;
    return -1;
}

}  // namespace script

namespace platform {

bool console_is_terminal() { return output_terminal; }
bool console_takes_sequences() { return true; }
// The write is compared whole, so a query joined with other bytes gets no reply. At cursor_column
// 5 the reply is "\x1b[1;6R", since the sequence counts columns from 1.
void console_write_raw(std::string_view bytes) {
    record(false, bytes);
    if (cursor_answer == CursorAnswer::Reply && bytes == "\x1b[6n")
        replies.push_back("\x1b[1;" + std::to_string(cursor_column + 1) + "R");
}
bool console_converts() { return utf8_screen; }
// Returns the cp932 bytes taken, not the UTF-8 bytes made. A form too long for c.bytes is dropped
// whole, with size and code 0, rather than cut inside a character.
std::size_t console_encode(std::string_view text, ConsoleChar& c) {
    std::size_t n = text.size() >= 2 && is_pair_at(text, 0) ? 2 : 1;
    std::string form = utf8(text.substr(0, n));
    c.size = form.size() <= sizeof c.bytes ? form.size() : 0;
    form.copy(c.bytes, c.size);
    c.code = c.size != 0 ? code_point(c.bytes, c.size) : 0;
    return n;
}
void console_write_text(std::string_view form) {
    record(true, form);
    if (!utf8_screen) return;
    for (std::size_t i = 0; i < form.size();) {
        std::size_t n = utf8_length(static_cast<unsigned char>(form[i]));
        char32_t c = code_point(form.data() + i, n);
        // Width goes by code point alone: an ASCII byte takes 1 column, U+03B1 lies in the range
        // and takes ambiguous_columns, U+3042 lies above it and takes 2.
        cursor_column += n == 1 ? 1 : (c >= 0xA7 && c <= 0x266F) ? ambiguous_columns : 2;
        i += n;
    }
}
// The script console holds names as the program does: all of them are text.
// The fuzz targets link the host's own file calls, which answer this.
#ifndef VELMIR_SCRIPT_WITH_HOST_FILES
bool host_names_utf8() { return false; }
#endif
std::size_t host_name_form_length(std::string_view) { return 0; }
CursorAnswer console_cursor_answer() { return cursor_answer; }
// Both values are filled in whatever the result. The column counts from 0, one less than in a
// queued reply.
bool console_cursor(int& row, int& column) {
    row = 0;
    column = cursor_column;
    return cursor_answer == CursorAnswer::Call;
}
// The clock stands still: pauses exist only as pause_ms, compared with the timeout of a read.
std::int64_t milliseconds() { return 0; }
void console_set_restore(std::string_view bytes) { restore_bytes = bytes; }
// The script's console never fails.
void console_keep_going(bool) {}
bool console_size(int& columns, int& rows) {
    columns = size_columns;
    rows = size_rows;
    return columns != 0 || rows != 0;
}
bool keys_from_terminal() { return keys_terminal; }
bool keys_typed_in_utf8() { return keys_utf8; }
// An empty result, one of more than two bytes and a lone "?" count as no character, and `dest` and
// `made` are then left untouched. `dest` needs room for two bytes.
bool typed_to_cp932(const unsigned char* utf8, std::size_t n, char* dest, std::size_t& made) {
    std::string cp932 = sjis(std::string_view(reinterpret_cast<const char*>(utf8), n));
    if (cp932.empty() || cp932.size() > 2 || cp932 == "?") return false;
    made = cp932.copy(dest, cp932.size());
    return true;
}
bool key_mode(bool) { return true; }

// Cursor replies go first, whatever the pause of the next event. A negative timeout waits without
// limit, so it takes the next event at any pause and gives End once the script is empty. With a
// pause of 1000, a timeout of 500 gives Timeout and leaves the event queued.
InputResult read_console_input(char* buffer, std::size_t size, std::size_t& got, int timeout_ms) {
    got = 0;
    if (!replies.empty()) {
        std::string& reply = replies.front();
        got = reply.size() < size ? reply.size() : size;
        std::memcpy(buffer, reply.data(), got);
        reply.erase(0, got);
        if (reply.empty()) replies.pop_front();
        return InputResult::Bytes;
    }
    if (events.empty()) return timeout_ms < 0 ? InputResult::End : InputResult::Timeout;
    Event& next = events.front();
    if (timeout_ms >= 0 && next.pause_ms > timeout_ms) return InputResult::Timeout;
    if (next.kind == Kind::Continued) {
        events.pop_front();
        return InputResult::Redraw;
    }
    if (next.kind == Kind::Line) {
        // Taken before the erase below shortens the event and before the program can write its
        // echo.
        last_line = next.bytes;
        last_line_at = out.size();
    }
    got = next.bytes.size() < size ? next.bytes.size() : size;
    std::memcpy(buffer, next.bytes.data(), got);
    next.bytes.erase(0, got);
    // The rest of a long event follows at once.
    next.pause_ms = 0;
    if (next.bytes.empty()) events.pop_front();
    return InputResult::Bytes;
}

bool transcript_present() { return transcript; }

void exit_program(int code) { leave(code); }
// The report's text is dropped: a test sees the exit code but not the words.
void exit_with_report(int code, std::string_view) { leave(code); }
void fatal_host_error(std::string_view) { leave(2); }

}  // namespace platform
