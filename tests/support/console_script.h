#pragma once
// A scripted console for unit tests: keys arrive as scripted events (the
// bytes of one event arrive together), typed lines come from the script,
// and everything written to the console is collected.
#include <functional>
#include <string>
#include <string_view>

namespace script {

void reset();                       // no input, no output, no transcript
void keys(std::string_view bytes);  // one event: these bytes arrive together
void key(char c);                   // an event of one byte
void line(std::string_view text);   // a line typed at a line prompt
void set_transcript(bool present);

const std::string& output();        // all console output since the last clear
void clear_output();
bool input_left();                  // unread events remain
bool last_line_echo();              // the echo flag of the last line read

// Runs fn; returns -1 when it returned normally, otherwise the exit code it
// passed to platform::exit_program (or 2 for fatal_host_error). Running out
// of scripted input while a key or line is awaited ends with code 1, as on
// the real console.
int call_catching_exit(const std::function<void()>& fn);

}  // namespace script
