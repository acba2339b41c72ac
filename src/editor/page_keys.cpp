#include "console/key_input.h"
#include "console/prompt.h"
#include "editor/pages.h"

Answer read_yes_no() {
    std::uint8_t key = 0;
    if (!read_raw_key(key)) return Answer::Ended;
    return key == 'Y' || key == 'y' || key == ' ' ? Answer::Yes : Answer::No;
}

bool next_command(KeyCommand& command, bool& message_shown, Prompt help) {
    KeyCode key = 0;
    if (!read_key(key)) return false;
    if (message_shown) {
        show_prompt(help);
        message_shown = false;
    }
    command = key_command(key);
    return true;
}
