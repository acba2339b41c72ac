#include "console/screen.h"

#include "platform/platform.h"
#include "settings/settings.h"

void clear_screen(int mode) {
    switch (mode) {
        case 0: platform::console_write("\x1b[0J"); break;
        case 1: platform::console_write("\x1b[1J"); break;
        case 2: platform::console_write("\x1b[2J"); break;
        default: break;
    }
}

void goto_xy(std::int16_t x, std::int16_t y) {
    Text<24> seq("\x1b[");
    if (y < 0) seq.push_back('-');
    append_decimal(seq, static_cast<unsigned long>(y < 0 ? -y : y));
    seq.push_back(';');
    if (x < 0) seq.push_back('-');
    append_decimal(seq, static_cast<unsigned long>(x < 0 ? -x : x));
    seq.push_back('H');
    platform::console_write(seq);
}

void save_cursor() { platform::console_write("\x1b[s"); }
void restore_cursor() { platform::console_write("\x1b[u"); }

void set_cursor_visible(bool on) {
    if (tool_config.machine != MachineType::PC98) return;
    platform::console_write(on ? "\x1b[>5l" : "\x1b[>5h");
}

bool detect_transcript() { return platform::transcript_present(); }
