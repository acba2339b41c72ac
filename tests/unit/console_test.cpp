// The console's own logic on the scripted host: the cursor-key decoder of
// both machines, line input, and the framing of terminal output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_input.h"
#include "console/keys.h"
#include "console/machine.h"
#include "console/screen.h"
#include "output/console_output.h"
#include "support/console_script.h"
#include "support/sjis.h"

namespace {

struct Arrival {
    std::string bytes;
    int pause_ms = 1000;  // a new key press unless less
};

// Every key byte the program reads, up to the end of input.
std::string all_keys_read() {
    std::string got;
    std::uint8_t key = 0;
    while (read_raw_key(key)) got.push_back(static_cast<char>(key));
    return got;
}

std::string keys_read(ConsoleMachine machine, const std::vector<Arrival>& arrivals) {
    script::reset();
    set_console_machine(machine);
    for (const Arrival& a : arrivals) script::keys(a.bytes, a.pause_ms);
    std::string got = all_keys_read();
    set_console_machine(ConsoleMachine::PC98);
    return got;
}

TEST(KeyDecoder, TerminalSequencesBecomeTheKeysOfTheMachine) {
    using M = ConsoleMachine;
    const std::string long_csi = "\x1b[" + std::string(40, '1') + "A";
    struct Case {
        M machine;
        std::vector<Arrival> arrivals;
        std::string keys;
    } cases[] = {
        {M::PC98, {{"\x1b[A"}, {"\x1b[B"}, {"\x1b[C"}, {"\x1b[D"}}, "\x0b\x0a\x0c\x08"},
        {M::PC98, {{"\x1bOA\x1bOB\x1bOC\x1bOD"}}, "\x0b\x0a\x0c\x08"},
        {M::PC98, {{"\x1b[1;5A"}, {"\x1b[1;2D"}}, "\x0b\x08"},
        {M::DOSV, {{"\x1b[A\x1b[B"}, {"\x1bOC"}, {"\x1b[1;5D"}}, std::string("\0\x48\0\x50\0\x4d\0\x4b", 8)},
        // Other sequences go whole, also ones that end in A to D.
        {M::PC98, {{"x\x1b[3~y"}, {"\x1b[?1A"}, {"\x1bOP"}, {"\x1b[200~z"}}, "xyz"},
        // A sequence too long for any key goes whole up to its final byte,
        // also when its rest comes later; a byte no sequence holds ends it.
        {M::PC98, {{long_csi + "x"}}, "x"},
        {M::PC98, {{"\x1b[" + std::string(30, '1') + "6~6"}}, "6"},
        {M::PC98, {{long_csi.substr(0, 35)}, {long_csi.substr(35) + "6"}}, "6"},
        {M::PC98, {{long_csi.substr(0, 35)}, {"\r6"}}, "\r6"},
        {M::PC98, {{long_csi}, {"\x1b[B"}}, "\x0a"},
        // A lone ESC: nothing follows within the pause, or no sequence does.
        {M::PC98, {{"\x1b"}, {"x"}}, "\x1bx"},
        {M::PC98, {{"\x1bx"}}, "\x1bx"},
        {M::PC98, {{"\x1b"}}, "\x1b"},
        // A sequence split across reads, its rest arriving within the pause.
        {M::PC98, {{"\x1b"}, {"[A", 10}}, "\x0b"},
        {M::DOSV, {{"\x1b["}, {"1;5", 10}, {"B", 10}}, std::string("\0\x50", 2)},
        // ... and one whose rest comes too late: what came is dropped.
        {M::PC98, {{"\x1b[1"}, {"A"}}, "A"},
        {M::PC98, {{"\x1bO"}, {"A"}}, "A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keys_read(c.machine, c.arrivals), c.keys) << "case " << (&c - cases);
    }
}

// Typed UTF-8 becomes cp932 one whole character at a time: the rest of one
// that a read cut off comes within moments; one whose rest does not come,
// or that is broken, is "?".
TEST(KeyDecoder, TypedUtf8IsPutTogetherAcrossReads) {
    struct Case {
        std::vector<Arrival> arrivals;
        std::string keys;
    } cases[] = {
        {{{"a\xe3\x81"}, {"\x82", 10}}, "a" + sjis("あ")},
        {{{"\xe3"}, {"\x81", 10}, {"\x82" "b", 10}}, sjis("あ") + "b"},
        {{{"\xe3\x81"}, {"\x82"}}, "??"},  // the rest came too late
        {{{"\xc3" "a"}}, "?a"},
        {{{"x\xe3\x81"}}, "x?"},         // the input ended
    };
    for (const Case& c : cases) {
        script::reset();
        script::set_keys_typed_in_utf8(true);
        for (const Arrival& a : c.arrivals) script::keys(a.bytes, a.pause_ms);
        EXPECT_EQ(all_keys_read(), c.keys) << "case " << (&c - cases);
    }
}

TEST(KeyDecoder, KeyWaitingSeesOnlyWhatHasArrived) {
    script::reset();
    script::keys("ab");
    script::key('c');
    std::uint8_t key = 0;
    ASSERT_TRUE(read_raw_key(key));
    EXPECT_TRUE(key_waiting());  // 'b' came with 'a'
    ASSERT_TRUE(read_raw_key(key));
    EXPECT_FALSE(key_waiting());  // 'c' is a later key press
}

// Where a key begins: from a terminal each key stands alone however fast
// they come; from a pipe a byte already waiting is the second byte.
TEST(KeyDecoder, KeysThatArriveTogether) {
    using M = ConsoleMachine;
    const std::string hyo = sjis("表");
    const KeyCode hyo_code = static_cast<KeyCode>(0x95 + 256 * 0x5C);
    struct Case {
        M machine;
        bool terminal;
        std::vector<Arrival> arrivals;
        std::vector<KeyCode> keys;
    } cases[] = {
        {M::PC98, true, {{"\x1b[B\x1b[B"}}, {0x0A, 0x0A}},
        {M::PC98, true, {{"22"}}, {'2', '2'}},
        {M::PC98, true, {{"1x" + hyo + "y"}}, {'1', 'x', hyo_code, 'y'}},
        {M::DOSV, true, {{"\x1b[B\x1b[A2"}}, {0x50, 0x48, '2'}},
        {M::DOSV, true, {{std::string("\0\x3b" "a", 3)}}, {0x3B, 'a'}},
        // A trail byte that comes a moment after its lead byte is still its
        // own; a lead byte without one is a key of its own.
        {M::PC98, true, {{hyo.substr(0, 1)}, {hyo.substr(1), 10}}, {hyo_code}},
        {M::PC98, true, {{hyo.substr(0, 1) + "2"}}, {0x95, '2'}},
        // The DOS keyboard's rule, kept for keys that come through a pipe.
        {M::PC98, false, {{"22"}}, {'2' + 256 * '2'}},
        {M::PC98, false, {{"\x1b[B\x1b[B"}}, {0x0A + 256 * 0x0A}},
    };
    for (const Case& c : cases) {
        script::reset();
        script::set_keys_from_terminal(c.terminal);
        set_console_machine(c.machine);
        for (const Arrival& a : c.arrivals) script::keys(a.bytes, a.pause_ms);
        std::vector<KeyCode> got;
        KeyCode key = 0;
        while (read_key(key)) got.push_back(key);
        EXPECT_EQ(got, c.keys) << "case " << (&c - cases);
    }
    set_console_machine(ConsoleMachine::PC98);
}

TEST(LineInput, EchoEraseAndLimits) {
    const std::string hyo = sjis("表");  // 95h 5Ch
    const std::string erase = "\b \b";
    struct Case {
        std::string typed;
        bool echo, from_terminal;
        std::string line, shown;
        ConsoleMachine machine = ConsoleMachine::PC98;
    } cases[] = {
        {"ab\r", true, true, "ab", "ab\n"},
        {"a" + hyo + "\b\r", true, true, "a", "a" + hyo + erase + erase + "\n"},
        {"ab\x7f" "c\r", true, true, "ac", "ab" + erase + "c\n"},
        {"\b\x7f" "a\r", true, true, "a", "a\n"},
        {std::string("\0\x4b", 2) + "ab\x01\r", true, true, "ab", "ab\n"},  // DOS/V key and control skipped
        {"secret\r", false, true, "secret", ""},
        {"piped\r", true, false, "piped", ""},
        {"x\n", true, true, "x", "x\n"},
        // Cursor keys typed at a terminal do nothing; piped, the PC-98's
        // cursor codes 0Ah and 08h end the line and erase.
        {"ke\x1b[B\x1b[D\x1b[A\x1b[Cep\r", true, true, "keep", "keep\n"},
        {"ke\x1b[Dp\x1b[B", true, false, "kp", ""},
        {"ke\x1b[B\x1b[Dep\r", true, true, "keep", "keep\n", ConsoleMachine::DOSV},
        // A line holds 255 bytes; the bell rings for each key more.
        {std::string(300, 'x') + "\r", false, true, std::string(255, 'x'), std::string(45, '\a')},
        {std::string(300, 'x') + "\r", true, false, std::string(255, 'x'), ""},
    };
    for (const Case& c : cases) {
        script::reset();
        script::set_keys_from_terminal(c.from_terminal);
        set_console_machine(c.machine);
        script::keys(c.typed);
        Line got;
        EXPECT_TRUE(read_console_line(got, c.echo));
        EXPECT_EQ(got.view(), c.line) << utf8(c.typed);
        EXPECT_EQ(script::output(), c.shown) << utf8(c.typed);
    }
    set_console_machine(ConsoleMachine::PC98);
}

TEST(LineInput, FieldTakesNoMoreThanItsWidth) {
    const std::string kana = sjis("あ");
    struct Case {
        std::string typed;
        bool from_terminal;
        std::string line, shown;
    } cases[] = {
        {"abcde\r", true, "abcd", "abcd\a\n"},
        // A double-byte character that would straddle the width does not go
        // in, nor anything after it: the line is what the field shows.
        {"abc" + kana + "d\r", true, "abc", "abc\a\a\n"},
        {"ab" + kana + "c\r", true, "ab" + kana, "ab" + kana + "\a\n"},
        // An erase makes room again.
        {"abcde\bf\r", true, "abcf", "abcd\a\b \bf\n"},
        // Keys from a pipe: the same line, no echo and no bell.
        {"abc" + kana + "d\r", false, "abc", ""},
    };
    for (const Case& c : cases) {
        script::reset();
        script::set_keys_from_terminal(c.from_terminal);
        script::keys(c.typed);
        Line got;
        EXPECT_TRUE(read_console_line(got, true, 4));
        EXPECT_EQ(got.view(), c.line) << utf8(c.typed);
        EXPECT_EQ(script::output(), c.shown) << utf8(c.typed);
    }
}

// The end comes back to the caller, also in the middle of a DOS/V key, and
// the next line starts afresh.
TEST(LineInput, EndOfInputComesBack) {
    for (const std::string& typed : {std::string("ab"), std::string("ab\0", 3)}) {
        script::reset();
        script::keys(typed);
        Line got;
        EXPECT_FALSE(read_console_line(got, true));
        EXPECT_EQ(line_being_typed(), "");
        script::line("cd");
        EXPECT_TRUE(read_console_line(got, true));
        EXPECT_EQ(got.view(), "cd");
    }
}

std::string describe(const std::vector<script::Write>& writes) {
    std::string s;
    for (const script::Write& w : writes) s += (w.text ? "text[" : "raw[") + w.bytes + "]";
    return s;
}

TEST(TerminalOutput, TextGoesOutAsWholeCharactersAndSequencesRaw) {
    const std::string hyo = sjis("表");
    struct Case {
        std::vector<std::string> writes;
        std::string host;  // what the host was given, call by call
        std::string restore;
    } cases[] = {
        {{"ab\x1b[7m" + hyo + "\a\n"}, "text[ab]raw[\x1b[7m]text[" + hyo + "]raw[\a\n]", ""},
        // A lead byte at the end of a write waits for its trail byte.
        {{"a" + hyo.substr(0, 1), hyo.substr(1) + "x"}, "text[a]text[" + hyo + "]text[x]", ""},
        // One that lost it is no character: the terminal gets "?".
        {{hyo.substr(0, 1), "\n"}, "text[?]raw[\n]", ""},
        // No resident program listens on a terminal: ESC 0 and ESC 1 go nowhere.
        {{"\x1b[2J\x1b" "0", "\x1b" "1"}, "raw[\x1b[2J]raw[\x1b[H]", ""},
        {{"\x1b[>5h"}, "raw[\x1b[?25l]", "\x1b[?25h"},
        {{"\x1b[>5h", "\x1b[>5l"}, "raw[\x1b[?25l]raw[\x1b[?25h]", ""},
        // The PC-98's white is the terminal's default foreground.
        {{"\x1b[37;7mx\x1b[m\x1b[33;7m\x1b[7;37m\x1b[1;37;7m\x1b[137m"},
         "raw[\x1b[39;7m]text[x]raw[\x1b[m]raw[\x1b[33;7m]raw[\x1b[7;39m]raw[\x1b[1;39;7m]raw[\x1b[137m]", ""},
    };
    for (const Case& c : cases) {
        script::reset();
        script::set_console_terminal(true);
        for (const std::string& w : c.writes) console_write(w);
        EXPECT_EQ(describe(script::writes()), c.host) << "case " << (&c - cases);
        EXPECT_EQ(script::restore(), c.restore) << "case " << (&c - cases);
    }
}

// A screen that takes UTF-8 gets each character converted; one of ambiguous
// width gets a blank after it where the screen draws it one column wide,
// which the first one shows, between two looks at the cursor: a host call
// (Windows) or the terminal's replies among the keys.
TEST(TerminalOutput, AmbiguousCharactersKeepTheirTwoColumns) {
    const std::string up = sjis("↑"), kana = sjis("あ");
    struct Case {
        platform::CursorAnswer answer;
        int ambiguous;  // the columns the screen draws one in
        std::string shown;
        int requests;   // cursor-position requests written
    } cases[] = {
        {platform::CursorAnswer::Call, 1, "a↑ あ↑ b", 0},
        {platform::CursorAnswer::Call, 2, "a↑あ↑b", 0},
        {platform::CursorAnswer::Reply, 1, "a↑ あ↑ b", 2},
        {platform::CursorAnswer::Reply, 2, "a↑あ↑b", 2},
        // No way to look: taken as narrow.
        {platform::CursorAnswer::None, 2, "a↑ あ↑ b", 0},
    };
    for (const Case& c : cases) {
        script::reset();
        script::set_utf8_screen(c.answer, c.ambiguous);
        script::key('x');
        console_write("a" + up + kana);
        console_write(up + "b");
        std::string text, raw;
        for (const script::Write& w : script::writes()) (w.text ? text : raw) += w.bytes;
        EXPECT_EQ(text, c.shown) << "case " << (&c - cases);
        EXPECT_EQ(raw, c.requests == 2 ? "\x1b[6n\x1b[6n" : "") << "case " << (&c - cases);
        // The replies are the probe's; the key typed meanwhile is still there.
        std::uint8_t key = 0;
        EXPECT_TRUE(read_raw_key(key));
        EXPECT_EQ(key, 'x') << "case " << (&c - cases);
    }
}

// What the screen cannot show is "?", a column each: a byte that starts no
// cp932 character, on any terminal.
TEST(TerminalOutput, BytesThatAreNoCharacterAreQuestionMarks) {
    for (bool utf8_screen : {false, true}) {
        script::reset();
        script::set_console_terminal(true);
        if (utf8_screen) script::set_utf8_screen(platform::CursorAnswer::None, 2);
        console_write("a\xfd\xa0" + sjis("表") + "\x82 b");
        std::string text;
        for (const script::Write& w : script::writes()) text += w.bytes;
        EXPECT_EQ(text, utf8_screen ? "a??表? b" : "a??" + sjis("表") + "? b") << utf8_screen;
    }
}

TEST(TerminalOutput, APipeGetsTheProgramsBytesInOneWrite) {
    script::reset();
    const std::string bytes = "\x1b[>5h\x1b[37;7m" + sjis("表") + "\x1b[2J\n";
    console_write(bytes);
    ASSERT_EQ(script::writes().size(), 1u);
    EXPECT_FALSE(script::writes()[0].text);
    EXPECT_EQ(script::writes()[0].bytes, bytes);
    EXPECT_EQ(script::restore(), "");
}

TEST(TerminalOutput, FullScreenAndCursorAreUndoneOnEveryWayOut) {
    script::reset();
    script::set_console_terminal(true);
    console_enter_full_screen();
    EXPECT_EQ(script::restore(), "\x1b[?1049l");
    console_write("\x1b[>5h");
    EXPECT_EQ(script::restore(), "\x1b[?25h\x1b[?1049l");
    console_write("\x1b[>5l");
    console_terminal_cursor(false);  // a DOS/V console on a terminal
    console_leave_full_screen();
    EXPECT_EQ(script::restore(), "\x1b[?25h");
    console_terminal_cursor(true);
    EXPECT_EQ(script::restore(), "");
    EXPECT_EQ(describe(script::writes()),
              "raw[\x1b[?1049h]raw[\x1b[?25l]raw[\x1b[?25h]raw[\x1b[?25l]raw[\x1b[?1049l]raw[\x1b[?25h]");

    // A pipe or a file gets none of it.
    script::reset();
    console_enter_full_screen();
    console_terminal_cursor(false);
    console_leave_full_screen();
    EXPECT_EQ(script::output(), "");
    EXPECT_EQ(script::restore(), "");
}

int repaints = 0;
bool count_repaint() {
    ++repaints;
    return true;
}

TEST(TerminalOutput, ContinuedAfterAStopPutsBackWhatTheTerminalLost) {
    script::reset();
    script::set_console_terminal(true);
    console_enter_full_screen();
    console_write("\x1b[>5h");
    script::clear_output();
    repaints = 0;
    Repaint outer = set_repaint(count_repaint);
    script::continued();
    script::key('a');
    std::uint8_t key = 0;
    EXPECT_TRUE(read_raw_key(key));
    EXPECT_EQ(describe(script::writes()), "raw[\x1b[?1049h]raw[\x1b[?25l]");
    EXPECT_EQ(repaints, 1);
    set_repaint(outer);
    console_write("\x1b[>5l");
    console_leave_full_screen();
}

// A repaint that cannot draw (the screen too small) holds the keys typed
// after it until one that can.
bool repaint_once_small() { return ++repaints > 1; }

TEST(KeyDecoder, KeysWaitWhileTheScreenIsTooSmall) {
    script::reset();
    repaints = 0;
    Repaint outer = set_repaint(repaint_once_small);
    script::continued();
    script::key('a');
    script::key('b');
    script::continued();
    script::key('c');
    int repaints_at_a = -1;
    std::uint8_t first = 0, second = 0;
    EXPECT_TRUE(read_raw_key(first));
    repaints_at_a = repaints;
    EXPECT_TRUE(read_raw_key(second));
    EXPECT_EQ(first, 'a');
    EXPECT_EQ(second, 'b');
    EXPECT_EQ(repaints_at_a, 2);
    EXPECT_TRUE(script::input_left());  // the keys that waited came first
    set_repaint(outer);
}

TEST(Screen, PagesNeedEightyByTwentyFive) {
    struct Case {
        int columns, rows;
        bool fits;
    } cases[] = {{80, 25, true}, {120, 40, true}, {79, 25, false}, {80, 24, false}, {60, 20, false},
                 {0, 0, true}};  // a console that tells no size is taken to fit
    for (const Case& c : cases) {
        script::reset();
        script::set_console_size(c.columns, c.rows);
        EXPECT_EQ(screen_fits_pages(), c.fits) << c.columns << "x" << c.rows;
        bool notice = script::output().find("80x25") != std::string::npos;
        EXPECT_EQ(notice, !c.fits) << c.columns << "x" << c.rows;
    }
}

}  // namespace
