#include "console/key_input.h"
#include "output/console_output.h"
#include "output/escapes.h"
#include "platform/host.h"

namespace {

// Where the last character of the line starts, a double-byte one included.
std::size_t last_character(const Line& line) {
    std::size_t start = 0, last = 0;
    while (start < line.size()) {
        last = start;
        start += is_pair_at(line, start) ? 2 : 1;
    }
    return last;
}

// The line being typed lives here, not on the stack, so that a repaint
// while it is typed can show it.
struct Typing {
    Line line;
    bool active = false;
};

Typing typing;

// The keys of one line into typing.line, up to the return key; false when
// the input ended first.
bool type_line(bool echo, std::size_t limit) {
    // Keys from a pipe are not typed: nothing to show, no bell to ring.
    bool at_terminal = platform::keys_from_terminal();
    bool show = echo && at_terminal;
    if (limit > Line::capacity) limit = Line::capacity;
    Line& line = typing.line;
    // Once a character does not fit, nothing more goes in until an erase:
    // the line is then what the field shows, the same as all that was typed
    // cut at the limit.
    bool full = false;
    // The second byte of a double-byte character comes with its first.
    bool trail_due = false;
    for (;;) {
        std::uint8_t b = 0;
        if (!read_raw_key(b)) return false;
        // A cursor key moves nothing in a one-line field; made into the
        // PC-98's 0Ah or 08h it would end the line or erase.
        if (last_key_was_cursor()) {
            trail_due = false;
            continue;
        }
        bool is_trail = trail_due && is_sjis_trail(b);
        trail_due = false;
        if (is_trail) {
            if (full) continue;  // the bell rang for its first byte
            line.push_back(static_cast<char>(b));
            if (show) console_write(std::string_view(reinterpret_cast<const char*>(&b), 1));
            continue;
        }
        if (b == '\r' || b == '\n') {
            if (show) console_write("\n");
            return true;
        }
        if (b == 0x08 || b == 0x7F) {
            if (line.empty()) continue;
            std::size_t last = last_character(line);
            std::size_t width = line.size() - last;
            line.truncate(last);
            full = false;
            if (show) {
                for (std::size_t i = 0; i < width; ++i) console_write("\b \b");
            }
            continue;
        }
        if (b == 0x00) {  // a DOS/V cursor or function key: its code follows
            if (!read_raw_key(b)) return false;
            continue;
        }
        if (b < 0x20) continue;
        trail_due = is_sjis_lead(b);
        std::size_t needed = trail_due ? 2 : 1;
        if (full || line.size() + needed > limit) {
            full = true;
            if (at_terminal) console_write(esc::kBell);
            continue;
        }
        line.push_back(static_cast<char>(b));
        if (show) console_write(std::string_view(reinterpret_cast<const char*>(&b), 1));
    }
}

}  // namespace

std::string_view line_being_typed() { return typing.active ? typing.line.view() : std::string_view{}; }

bool read_console_line(Line& line, bool echo, std::size_t limit) {
    typing.line.clear();
    typing.active = true;
    bool typed = type_line(echo, limit);
    typing.active = false;
    line = typing.line;
    return typed;
}
