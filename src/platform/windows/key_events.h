#pragma once
// Console key events to the bytes a terminal would send, so that the core's
// one key decoder serves both hosts: the cursor keys as ESC [ A..D, typed
// characters (an input method's too) as cp932.
#include <cstddef>
#include <cstdint>

namespace windows_host {

// The fields of a KEY_EVENT_RECORD that matter here.
struct KeyEvent {
    bool down = true;
    std::uint16_t virtual_key = 0;
    char16_t character = 0;  // one UTF-16 unit, 0 for none
    std::uint16_t repeat = 1;
};

// The most bytes one key press makes.
constexpr std::size_t kMaxKeyBytes = 3;

// The bytes the event stands for, written to out (room bytes); a repeat
// count is honoured as far as the room allows. Returns the count.
std::size_t key_event_bytes(const KeyEvent& event, char* out, std::size_t room);

}  // namespace windows_host
