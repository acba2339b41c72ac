#include "console/prompt.h"
#include "editor/pages.h"
#include "platform/platform.h"

bool read_yes_no() {
    unsigned char key = platform::read_raw_key();
    return key == 'Y' || key == 'y' || key == ' ';
}

KeyCommand next_command(bool& message_shown, int help_entry) {
    KeyCode key = read_key();
    if (message_shown) {
        show_prompt(help_entry);
        message_shown = false;
    }
    return key_command(key);
}
