#include "support/console_script.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <deque>

#include "platform/platform.h"

namespace {

struct Event {
    std::string bytes;
    bool is_line;
};

std::deque<Event> events;
std::string current;  // what is left of the key event being read
std::string out;
bool transcript = false;
bool echo_of_last_line = true;
std::jmp_buf* armed = nullptr;
int exit_code = 0;

[[noreturn]] void leave(int code) {
    if (armed == nullptr) {
        std::fprintf(stderr, "exit_program(%d) outside call_catching_exit\n", code);
        std::abort();
    }
    exit_code = code;
    std::longjmp(*armed, 1);
}

}  // namespace

namespace script {

void reset() {
    events.clear();
    current.clear();
    out.clear();
    transcript = false;
}
void keys(std::string_view bytes) { events.push_back({std::string(bytes), false}); }
void key(char c) { keys(std::string_view(&c, 1)); }
void line(std::string_view text) { events.push_back({std::string(text), true}); }
void set_transcript(bool present) { transcript = present; }
const std::string& output() { return out; }
void clear_output() { out.clear(); }
bool input_left() { return !events.empty() || !current.empty(); }
bool last_line_echo() { return echo_of_last_line; }

int call_catching_exit(const std::function<void()>& fn) {
    std::jmp_buf here;
    std::jmp_buf* outer = armed;
    armed = &here;
    if (setjmp(here) != 0) {
        armed = outer;
        return exit_code;
    }
    fn();
    armed = outer;
    return -1;
}

}  // namespace script

namespace platform {

void console_write(std::string_view bytes) { out.append(bytes); }
void set_arrow_style(ArrowStyle) {}

bool key_waiting() { return !current.empty(); }

std::uint8_t read_raw_key() {
    if (current.empty()) {
        if (events.empty() || events.front().is_line) leave(1);
        current = events.front().bytes;
        events.pop_front();
        if (current.empty()) leave(1);
    }
    unsigned char b = static_cast<unsigned char>(current.front());
    current.erase(0, 1);
    return b;
}

Line read_console_line(bool echo) {
    echo_of_last_line = echo;
    if (events.empty() || !events.front().is_line) leave(1);
    Line typed(events.front().bytes);
    events.pop_front();
    return typed;
}

bool transcript_present() { return transcript; }

void exit_program(int code) { leave(code); }
void fatal_host_error(std::string_view) { leave(2); }

}  // namespace platform
