/*
 * Turns raw keys into answers and commands; a standing message stays until a key arrives, then
 * yields to the help.
 */
#include "console/key_input.h"
#include "console/prompt.h"
#include "editor/pages.h"

bool read_yes_no() {
    unsigned char key = read_raw_key();
    return key == 'Y' || key == 'y' || key == ' ';
}

KeyCommand next_command(bool& message_shown, Prompt help) {
    KeyCode key = read_key();
    if (message_shown) {
        show_prompt(help);
        message_shown = false;
    }
    return key_command(key);
}
