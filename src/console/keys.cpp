#include "console/keys.h"

#include "console/key_input.h"
#include "console/machine.h"
#include "platform/host.h"

namespace {

KeyMap key_map;
// The key read last when it is a letter typed at a terminal that the DOS/V
// codes would take for a cursor key; 0 otherwise.
KeyCode typed_letter = 0;

// On DOS/V the cursor keys are 00h and H, P, M or K, and the DOS console
// cannot tell them from the letters once the 00h is dropped. A terminal can:
// its cursor keys come as sequences, so what it sends as a letter is one.
bool is_letter_not_cursor(KeyCode key) {
    if (console_machine() != ConsoleMachine::DOSV || !platform::keys_from_terminal() || last_key_was_cursor())
        return false;
    return key == 'H' || key == 'P' || key == 'M' || key == 'K';
}

// The keys every machine has, whatever the arrow codes.
KeyCommand built_in_command(KeyCode key) {
    switch (key) {
        case 0x34: return KeyCommand::Left;
        case 0x36: return KeyCommand::Right;
        case 0x38: return KeyCommand::Up;
        case 0x32: return KeyCommand::Down;
        case 0x0D:
        case 0x20: return KeyCommand::Select;
        case 0x51:
        case 0x71: return KeyCommand::Quit;
        case 0x49:
        case 0x69: return KeyCommand::Insert;
        case 0x44:
        case 0x64: return KeyCommand::Delete;
        case 0x50:
        case 0x70: return KeyCommand::Password;
        default: return KeyCommand::None;
    }
}

}  // namespace

void set_key_map(const KeyMap& keys) { key_map = keys; }

bool read_key(KeyCode& key) {
    std::uint8_t low = 0, high = 0;
    while (low == 0)
        if (!read_raw_key(low)) return false;
    if (rest_of_key_waiting() && !read_raw_key(high)) return false;
    key = static_cast<KeyCode>(low + 256 * high);
    typed_letter = is_letter_not_cursor(key) ? key : 0;
    return true;
}

KeyCommand key_command(KeyCode key) {
    if (typed_letter != 0 && key == typed_letter) return built_in_command(key);
    if (key == key_map.left) return KeyCommand::Left;
    if (key == key_map.right) return KeyCommand::Right;
    if (key == key_map.up) return KeyCommand::Up;
    if (key == key_map.down) return KeyCommand::Down;
    return built_in_command(key);
}
