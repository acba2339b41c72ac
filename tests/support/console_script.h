#pragma once
// A scripted console for unit tests and fuzz targets: it stands in for the
// host's console calls, so the program's own key decoder and line input run
// on it. Keys arrive as scripted events (the bytes of one event arrive
// together in one read), a typed line is its bytes and the return key, and
// everything written to the console is collected.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host.h"

namespace script {

void reset();  // no input, no output, no transcript; a pipe for output, keys typed
// One event: these bytes arrive together. An event comes after a pause
// longer than any the program waits for (a new key press), unless
// `pause_ms` says less (the rest of a sequence that the terminal split).
void keys(std::string_view bytes, int pause_ms = 1000);
void key(char c);                   // an event of one byte
void line(std::string_view text);   // a line typed at a line prompt, then return
// An event that tells the program it was continued after a stop.
void continued();
void set_transcript(bool present);
// Standard output a terminal (the output is then framed for it), and the
// keys typed at a terminal (then line input echoes).
void set_console_terminal(bool terminal);
void set_keys_from_terminal(bool terminal);
// A terminal that takes UTF-8 (the program's text converted on the way),
// answers where its cursor is the way `answer` says (a host call, as on
// Windows, or a reply among the keys, as a terminal does) and draws a
// character of ambiguous width `ambiguous` columns wide.
void set_utf8_screen(platform::CursorAnswer answer, int ambiguous);
// Keys typed in UTF-8, as at a terminal under a UTF-8 locale.
void set_keys_typed_in_utf8(bool utf8);
// The size the console reports (80x25 until set; 0x0 for none).
void set_console_size(int columns, int rows);

const std::string& output();        // all console output since the last clear
void clear_output();
// The console writes one by one: raw bytes, or text (whole characters).
struct Write {
    bool text;
    std::string bytes;
};
const std::vector<Write>& writes();
// What the host would write on the way out (console_set_restore).
const std::string& restore();
bool input_left();                  // unread events remain
bool last_line_echo();              // the last scripted line was echoed as typed

// Runs fn; returns -1 when it returned normally, otherwise the exit code it
// passed to platform::exit_program (or 2 for fatal_host_error). Running out
// of scripted input while a key or line is awaited is the end of the input,
// as on the real console: the read returns it, and nothing ends.
int call_catching_exit(const std::function<void()>& fn);

}  // namespace script
