/*
 * Turns key bytes from the console queue into 16-bit key codes, and those codes into commands.
 * read_key waits for a code; key_command looks one up without reading further.
 */
#include "console/keys.h"

#include "console/key_input.h"

namespace {

KeyMap key_map;

}  // namespace

void set_key_map(const KeyMap& keys) { key_map = keys; }

KeyCode read_key() {
    unsigned low = 0;
    while (low == 0) low = read_raw_key();
    unsigned high = rest_of_key_waiting() ? read_raw_key() : 0;
    // The double-byte character 82h A0h gives 0xA082: lead byte low, trail byte high.
    return static_cast<KeyCode>(low + 256 * high);
}

KeyCommand key_command(KeyCode key) {
    // Configured arrows win over built-in keys: with down set to 0x50, that code gives Down, not
    // Password.
    if (key == key_map.left) return KeyCommand::Left;
    if (key == key_map.right) return KeyCommand::Right;
    if (key == key_map.up) return KeyCommand::Up;
    if (key == key_map.down) return KeyCommand::Down;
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
