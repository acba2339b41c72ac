// Console key events as the bytes the core's key decoder reads.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/key_events.h"

namespace {

using windows_host::KeyEvent;

// Runs the converter into a local buffer and keeps exactly the n bytes it reports, so a key that
// sends nothing compares equal to "". room may be less than 64 to force a cut, but must not exceed
// it, as out has no more.
std::string bytes_of(const KeyEvent& event, std::size_t room = 64) {
    char out[64];
    std::size_t n = windows_host::key_event_bytes(event, out, room);
    return {out, n};
}

// Never sets e.down, so the cases count on KeyEvent starting out as pressed; up() is the one that
// clears it.
KeyEvent down(std::uint16_t vk, char16_t c = 0, std::uint16_t repeat = 1) {
    KeyEvent e;
    e.virtual_key = vk;
    e.character = c;
    e.repeat = repeat;
    return e;
}

KeyEvent up(std::uint16_t vk, char16_t c = 0) {
    KeyEvent e = down(vk, c);
    e.down = false;
    return e;
}

struct Case {
    const char* what;
    KeyEvent event;
    std::string bytes;
};

TEST(KeyEvents, EachEventBecomesTheBytesATerminalSends) {
    // The arrow rows carry no character, so their bytes must come from the virtual key alone; the
    // input method rows have virtual key 0 and depend on the character alone.
    const Case cases[] = {
        {"up", down(0x26), "\x1b[A"},
        {"down", down(0x28), "\x1b[B"},
        {"right", down(0x27), "\x1b[C"},
        {"left", down(0x25), "\x1b[D"},
        {"arrow released", up(0x26), ""},
        {"letter", down('A', u'a'), "a"},
        {"letter released", up('A', u'a'), ""},
        {"return", down(0x0D, u'\r'), "\r"},
        {"ctrl-return is still CR, not the PC-98 cursor-down LF", down(0x0D, u'\n'), "\r"},
        {"backspace", down(0x08, u'\b'), "\b"},
        {"escape", down(0x1B, u'\x1b'), "\x1b"},
        {"shift alone", down(0x10), ""},
        {"function key", down(0x70), ""},
        {"delete", down(0x2E), ""},
        {"input method composing", down(0xE5), ""},
        {"kanji from the input method", down(0, u'\u8868'), "\x95\x5c"},
        {"full-width space", down(0, u'\u3000'), "\x81\x40"},
        {"half-width katakana", down(0, u'\uff71'), "\xb1"},
        {"yen sign", down(0, u'\u00a5'), "?"},
        {"a letter cp932 lacks", down(0, u'\u00e9'), "?"},
        {"Alt and keypad digits: the character comes as Alt goes up", up(0x12, u'\u3042'), "\x82\xa0"},
        {"repeat", down('X', u'x', 3), "xxx"},
        {"repeated arrow", down(0x28, 0, 2), "\x1b[B\x1b[B"},
        // Beyond the Basic Multilingual Plane: two events, one character.
        {"first half of an emoji", down(0, u'\xd83d'), ""},
        {"second half of an emoji", down(0, u'\xde00'), "?"},
    };
    for (const Case& c : cases) EXPECT_EQ(bytes_of(c.event), c.bytes) << c.what;
}

TEST(KeyEvents, RepeatsStopAtTheRoomGiven) {
    // Each arrow takes 3 bytes: two make 6, and a third would need 9. The seventh byte stays
    // unused, as a sequence is written whole or left out.
    EXPECT_EQ(bytes_of(down(0x26, 0, 5), 7), "\x1b[A\x1b[A");
    EXPECT_EQ(bytes_of(down(0x26, 0, 1), 2), "");
}

}  // namespace
