// The translation of console key events; see key_events.h.
#include "platform/windows/key_events.h"

#include "platform/windows/wide.h"

namespace windows_host {

namespace {

// Virtual-key codes (winuser.h), spelled out so that the translation needs
// no system header and its tests none either.
constexpr std::uint16_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr std::uint16_t kReturn = 0x0D;
constexpr std::uint16_t kAlt = 0x12;

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// One press: the bytes into one (at most kMaxKeyBytes), their count.
std::size_t one_press(const KeyEvent& event, char* one) {
    char arrow = 0;
    switch (event.virtual_key) {
        case kUp: arrow = 'A'; break;
        case kDown: arrow = 'B'; break;
        case kRight: arrow = 'C'; break;
        case kLeft: arrow = 'D'; break;
        default: break;
    }
    if (arrow != 0) {
        one[0] = '\x1b';
        one[1] = '[';
        one[2] = arrow;
        return 3;
    }
    // Ctrl-Return gives LF, which the program would take for the PC-98
    // cursor-down key: the return key is always CR, as from the DOS console.
    if (event.virtual_key == kReturn) {
        one[0] = '\r';
        return 1;
    }
    char16_t c = event.character;
    if (c == 0) return 0;
    // cp932 holds nothing beyond the Basic Multilingual Plane: such a
    // character comes as two events, one half each, and is one "?".
    if (is_high_surrogate(c)) return 0;
    if (is_low_surrogate(c)) {
        one[0] = '?';
        return 1;
    }
    wchar_t unit = static_cast<wchar_t>(c);
    std::size_t made = to_cp932_lossy({&unit, 1}, one, kMaxKeyBytes);
    if (made == 0) {
        one[0] = '?';
        made = 1;
    }
    return made;
}

}  // namespace

std::size_t key_event_bytes(const KeyEvent& event, char* out, std::size_t room) {
    // Characters come with the key going down, except one typed as Alt and
    // digits on the keypad, which comes as Alt goes up.
    bool alt_typed = !event.down && event.virtual_key == kAlt && event.character != 0;
    if (!event.down && !alt_typed) return 0;
    char one[kMaxKeyBytes];
    KeyEvent press = event;
    if (alt_typed) press.virtual_key = 0;
    std::size_t n = one_press(press, one);
    std::size_t total = 0;
    for (unsigned r = 0; n != 0 && r < (event.repeat == 0 ? 1u : event.repeat) && total + n <= room; ++r) {
        for (std::size_t i = 0; i < n; ++i) out[total + i] = one[i];
        total += n;
    }
    return total;
}

}  // namespace windows_host
