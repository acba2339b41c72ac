#pragma once
// Keys as the editor and the questionnaire read them.
#include <cstdint>

// A key: its first byte low, a second byte that arrived with it high.
using KeyCode = std::uint16_t;

enum class KeyCommand : std::uint8_t {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
    Select = 4,
    Quit = 5,
    Insert = 6,
    Delete = 7,
    Password = 8,
    None = 255,
};

// The arrow codes of the tool configuration (its defaults are the PC-98
// codes); none until set, as no key reads as 0.
struct KeyMap {
    KeyCode left = 0;
    KeyCode right = 0;
    KeyCode up = 0;
    KeyCode down = 0;
};
void set_key_map(const KeyMap& keys);

// Waits for a key. A 0 byte ahead of a key (a DOS/V cursor or function key)
// is dropped; the key's second byte (see rest_of_key_waiting) becomes the
// high byte. False when the input ended first.
[[nodiscard]] bool read_key(KeyCode& key);
// The configured arrow codes first, then the built-in keys.
KeyCommand key_command(KeyCode key);
