#include "console/key_input.h"
#include "output/console_output.h"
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

}  // namespace

Line read_console_line(bool echo) {
    // Keys from a pipe are not typed: nothing to show.
    bool show = echo && platform::keys_from_terminal();
    Line line;
    for (;;) {
        unsigned char b = read_raw_key();
        if (b == '\r' || b == '\n') {
            if (show) console_write("\n");
            return line;
        }
        if (b == 0x08 || b == 0x7F) {
            if (line.empty()) continue;
            std::size_t last = last_character(line);
            std::size_t width = line.size() - last;
            line.truncate(last);
            if (show) {
                for (std::size_t i = 0; i < width; ++i) console_write("\b \b");
            }
            continue;
        }
        if (b == 0x00) {  // a DOS/V cursor or function key: its code follows
            read_raw_key();
            continue;
        }
        if (b < 0x20) continue;
        if (line.full()) continue;
        line.push_back(static_cast<char>(b));
        if (show) console_write(std::string_view(reinterpret_cast<const char*>(&b), 1));
    }
}
