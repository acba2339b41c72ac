/*
 * Checks how the two configuration files and the key questionnaire fill the global tool_config and
 * settings. The apply functions take one line at a time and are tested with tables; the read
 * functions are tested on real files in a TempDir, for line ends, early stops and error messages.
 * Because lines change shared state and a rejected line leaves the earlier value, init_settings
 * must come before each case. The questionnaire reaches the same tool_config from scripted keys,
 * whose grouping depends on whether they come from a terminal or a pipe.
 */
#include <gtest/gtest.h>

#include "config/config.h"
#include "driver/questionnaire.h"
#include "settings/settings.h"
#include "support/console_script.h"
#include "support/sjis.h"
#include "support/temp_dir.h"
#include "support/write_report.h"

namespace {

// Leading blanks and tabs are skipped, then the word runs to the next separator. A semicolon at
// the front therefore gives an empty word. The full-width blank is 81h 40h in Shift-JIS, and
// neither byte is a separator.
TEST(FirstWord, StopsAtBlankTabOrSemicolon) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  \tPC98 rest", "PC98"}, {"11 ; up", "11"}, {"11;x", "11"}, {";x", ""}, {"   ", ""},
        {"", ""}, {sjis("全角　空白 x"), sjis("全角　空白")},  // the full-width blank is no separator
    };
    for (const Case& c : cases) EXPECT_EQ(first_word(c.in).view(), c.out) << c.in;
}

// Each case names the complete expected state, so a line that changes a field it should not touch
// is noticed too. Without a valid line the keys are 8, 12, 11 and 10 and the machine is PC98.
struct ToolLines {
    std::vector<std::string> lines;
    MachineType machine;
    std::uint16_t left, right, up, down;
    // Blanks inside the version are dropped and four characters are kept: "3. 5" gives "3.5" and
    // "3.500000" gives "3.50".
    std::string version;
};

// A key name must match in case from the first byte, but its value may follow without a blank, and
// the machine value matches in any case. "machine FMR" is no known machine, so the DOS/V set
// before it stays.
TEST(ToolConfigLines, KeysOnlyAtFirstByteExactCaseLastValidWins) {
    // Numbers are decimal, or hexadecimal after "$", with an optional sign. They are read as
    // signed 32-bit values and cut to 16 bits: 65536 becomes 0 and -1 becomes 65535. 2147483648 is
    // out of range, and "1x" or "$1G" is malformed; such lines change nothing.
    const ToolLines cases[] = {
        {{}, MachineType::PC98, 8, 12, 11, 10, ""},
        {{"; Velmir.exe version 3.5"}, MachineType::PC98, 8, 12, 11, 10, "3.5"},
        {{"; Velmir.exe version 3. 5"}, MachineType::PC98, 8, 12, 11, 10, "3.5"},
        {{"; Velmir.exe version 3.50"}, MachineType::PC98, 8, 12, 11, 10, "3.50"},
        {{"; Velmir.exe version 3.500000"}, MachineType::PC98, 8, 12, 11, 10, "3.50"},
        {{" machine DOS/V", "Machine DOS/V", "machine FMR"}, MachineType::PC98, 8, 12, 11, 10, ""},
        {{"machine dos/v"}, MachineType::DOSV, 8, 12, 11, 10, ""},
        {{"machineDOS/V", "machinePC98"}, MachineType::PC98, 8, 12, 11, 10, ""},
        {{"machine DOS/V", "machine FMR"}, MachineType::DOSV, 8, 12, 11, 10, ""},
        {{"key_up 11 ; up", "key_down 3;x"}, MachineType::PC98, 8, 12, 11, 3, ""},
        {{"key_up =11"}, MachineType::PC98, 8, 12, 11, 10, ""},
        {{"key_left $08", "key_right 65536", "key_up -1", "key_down +$0a"}, MachineType::PC98, 8, 0, 65535, 10, ""},
        {{"key_left 2147483647", "key_right 2147483648", "key_up -2147483648"}, MachineType::PC98, 65535, 12, 0, 10,
         ""},
        {{"key_left 5", "key_left x", "key_left"}, MachineType::PC98, 5, 12, 11, 10, ""},
        {{"key_left 5", "key_left 7"}, MachineType::PC98, 7, 12, 11, 10, ""},
        {{"key_left $", "key_right -", "key_up 1x", "key_down $1G"}, MachineType::PC98, 8, 12, 11, 10, ""},
        {{"key_down $0F", "key_up $fA"}, MachineType::PC98, 8, 12, 250, 15, ""},
        {{"\tkey_left 1", "KEY_LEFT 1", "; key_left 1"}, MachineType::PC98, 8, 12, 11, 10, ""},
    };
    for (const ToolLines& c : cases) {
        init_settings();
        std::string all;
        for (const auto& l : c.lines) {
            apply_tool_config_line(l);
            all += l + " | ";
        }
        EXPECT_EQ(tool_config.machine, c.machine) << all;
        EXPECT_EQ(tool_config.key_left, c.left) << all;
        EXPECT_EQ(tool_config.key_right, c.right) << all;
        EXPECT_EQ(tool_config.key_up, c.up) << all;
        EXPECT_EQ(tool_config.key_down, c.down) << all;
        EXPECT_EQ(tool_config.version.view(), c.version) << all;
    }
}

TEST(ToolConfigFile, WrittenAsSevenCrLfLinesAndReadBack) {
    TempDir dir;
    script::reset();
    init_settings();
    tool_config.machine = MachineType::DOSV;
    tool_config.key_left = 65535;
    std::string path = dir.file("VELMIR.CFG");
    // A new file is shown under the name it is made with; a found one with
    // its name lower-cased, as ever.
    const std::string shown = dir.file("velmir.cfg");
    EXPECT_EQ(shown_as_run(write_tool_config(path)), -1);
    // The raw bytes are compared, with the tabs and the empty second line. The version line says
    // 3.5 although init_settings leaves tool_config.version empty, so it does not come from there.
    EXPECT_EQ(dir.read("VELMIR.CFG"),
              "; Velmir.exe version 3.5\r\n\r\nmachine\t\tDOS/V\r\nkey_left\t65535\r\nkey_right\t12\r\n"
              "key_up\t\t11\r\nkey_down\t10\r\n");
    // Four backspaces move back over "Wait", and "Completed" is written in its place.
    EXPECT_EQ(script::output(), sjis("VELMIR.CFG の書き込み : \"") + path + "\" ... Wait\b\b\b\bCompleted\n");

    // Puts the defaults back, so that DOS/V and 65535 below can only come from the file.
    init_settings();
    script::clear_output();
    EXPECT_EQ(shown_as_run(read_tool_config(path)), -1);
    EXPECT_EQ(tool_config.machine, MachineType::DOSV);
    EXPECT_EQ(tool_config.key_left, 65535);
    EXPECT_EQ(tool_config.version.view(), "3.5");
    EXPECT_EQ(script::output(), sjis("VELMIR.CFG の読み込み : \"") + shown + "\" ... Wait\b\b\b\bCompleted\n");
}

TEST(ToolConfigFile, LoneLfAndLoneCrEndLinesAnd1AhEndsTheFile) {
    TempDir dir;
    script::reset();
    init_settings();
    // A lone LF ends the version line, a lone CR the machine line, and CR LF counts as one end.
    // The 1Ah comes before key_down, so that line is not applied and the key keeps its default of
    // 10.
    dir.write("a.cfg", "; Velmir.exe version 3.5\nmachine DOS/V\rkey_up 1\r\n\x1akey_down 2\n");
    EXPECT_EQ(shown_as_run(read_tool_config(dir.file("a.cfg"))), -1);
    EXPECT_EQ(tool_config.version.view(), "3.5");
    EXPECT_EQ(tool_config.machine, MachineType::DOSV);
    EXPECT_EQ(tool_config.key_up, 1);
    EXPECT_EQ(tool_config.key_down, 10);
}

TEST(ToolConfigFile, MissingFileIsReported) {
    TempDir dir;
    script::reset();
    const std::string path = dir.file("none.cfg");
    EXPECT_EQ(shown_as_run(read_tool_config(path)), 1);
    // The first line names VELMIR.CFG although none.cfg was asked for; the path that was tried
    // stands in the second.
    EXPECT_EQ(script::output(),
              sjis("\n\aError: VELMIR.CFG をオープン出来ません.\n") + path + sjis(" : ファイルまたはフォルダがありません.\n"));
}

TEST(Questionnaire, RepeatsTheMachineQuestionThenTakesAnyFourKeys) {
    script::reset();
    // Makes the keys count as piped, where two bytes that arrive together form one key code.
    script::set_keys_from_terminal(false);
    init_settings();
    script::key('3');
    script::keys("12");  // piped together, two bytes form one code, not the key 1
    script::key('2');
    // The length is given because the string starts with a NUL, which would otherwise end it at
    // once.
    script::keys(std::string("\0\x4b", 2));  // DOS/V left: 0 byte dropped
    // The same key may answer two questions: right and up both become 'x'.
    script::key('x');
    script::key('x');
    script::keys("\x0a");
    EXPECT_TRUE(ask_tool_config());
    EXPECT_EQ(tool_config.machine, MachineType::DOSV);
    EXPECT_EQ(tool_config.key_left, 0x4b);
    EXPECT_EQ(tool_config.key_right, 'x');
    EXPECT_EQ(tool_config.key_up, 'x');
    EXPECT_EQ(tool_config.key_down, 10);
    std::string q = sjis("\n使用機種は？  (1) PC98/EPSON  (2) DOS/V\n");
    // The question appears three times: at first, after '3' and after the two-byte code from "12".
    // Key codes are shown right-aligned in six columns.
    std::string expected = sjis("\nVELMIR.CFG 作成のため、次の質問にお答え下さい.\n") + q + q + q +
                           sjis("機種: DOS/V\n") + sjis("\n左矢印キーを押して下さい.\nキーコード:    75\n") +
                           sjis("\n右矢印キーを押して下さい.\nキーコード:   120\n") +
                           sjis("\n上矢印キーを押して下さい.\nキーコード:   120\n") +
                           sjis("\n下矢印キーを押して下さい.\nキーコード:    10\n") + "\n";
    EXPECT_EQ(script::output(), expected);
}

// At a terminal each key stands alone however fast they come.
TEST(Questionnaire, KeysTypedTogetherAtATerminalAreEachAnAnswer) {
    script::reset();
    init_settings();
    script::keys("1x");
    // The first key after the machine answer was 'x', so these arrows answer right, up and down in
    // turn. They are stored as the PC-98 codes 08h, 0Ch and 0Bh, whichever arrow was asked for.
    script::keys("\x1b[D\x1b[C\x1b[A");
    EXPECT_TRUE(ask_tool_config());
    EXPECT_EQ(tool_config.machine, MachineType::PC98);
    EXPECT_EQ(tool_config.key_left, 'x');
    EXPECT_EQ(tool_config.key_right, 0x08);
    EXPECT_EQ(tool_config.key_up, 0x0C);
    EXPECT_EQ(tool_config.key_down, 0x0B);
}

// The end of the input comes back at once, before any answer it cut off is
// shown, whichever question waited.
TEST(Questionnaire, EndOfInputComesBackAtOnce) {
    const std::string machine_question = sjis("使用機種は？  (1) PC98/EPSON  (2) DOS/V\n");
    const std::string left_question = sjis("左矢印キーを押して下さい.\n");
    const std::string down_question = sjis("下矢印キーを押して下さい.\n");
    // In the last case '2' answers the machine question and x, y and z the first three keys, so
    // the input ends at the down question. After "3" the machine question has been shown again.
    struct Case {
        std::string keys;
        const std::string& last_shown;
    } cases[] = {{"", machine_question}, {"3", machine_question}, {"1", left_question}, {"2xyz", down_question}};
    for (const Case& c : cases) {
        script::reset();
        init_settings();
        for (char k : c.keys) script::key(k);
        EXPECT_FALSE(ask_tool_config()) << c.keys;
        const std::string& out = script::output();
        // Without this check the subtraction below could wrap around, and substr would throw
        // instead of reporting a failure.
        ASSERT_GE(out.size(), c.last_shown.size());
        EXPECT_EQ(out.substr(out.size() - c.last_shown.size()), c.last_shown) << c.keys;
    }
}

struct ZorCase {
    std::vector<std::string> lines;
    std::string send, macro;
};

// A backslash is added unless the last byte already is one, so a name without a value gives just
// "\". As in the tool configuration, the key name must start the line and match in case.
TEST(TerminalConfigLines, DirectoriesGetOneBackslash) {
    // These lengths lie around the limit of 67 bytes. The value is cut to 67 first and gets its
    // backslash only if there is room: 67 letters stay without one, and 66 letters and "zz" become
    // 66 letters and one "z".
    const std::string long67(67, 'a');
    const std::string long66 = std::string(66, 'b');
    const ZorCase cases[] = {
        {{"senddirectory A:\\TERM\\SEND", "macrodirectory  D:\\TERM\\MAC"}, "A:\\TERM\\SEND\\", "D:\\TERM\\MAC\\"},
        {{"macrodirectory\tD:\\MAC\\", "senddirectory\tS:\\"}, "S:\\", "D:\\MAC\\"},
        {{"senddirectory", "macrodirectory"}, "\\", "\\"},
        {{"senddirectory a:\\x ; comment", "macrodirectory m:\\y;"}, "a:\\x\\", "m:\\y\\"},
        {{"SendDirectory a:\\", " macrodirectory m:\\"}, "", ""},
        {{"senddirectory " + long67 + "zz", "macrodirectory " + long66 + "\\"}, long67, long66 + "\\"},
        {{"senddirectory " + long66 + "zz"}, long66 + "z", ""},
        // The macro folder as ZOR.CFG names it is a DOS path: 67 bytes at most.
        {{"macrodirectory " + long67 + "zz"}, "", long67},
        // The test is on the last byte: "ソ" ends in 5Ch.
        {{"senddirectory " + sjis("ソ")}, sjis("ソ"), ""},
    };
    for (const ZorCase& c : cases) {
        init_settings();
        for (const auto& l : c.lines) apply_terminal_config_line(l);
        EXPECT_EQ(settings.text_directory.view(), c.send) << c.lines[0];
        EXPECT_EQ(settings.macro_directory.view(), c.macro) << c.lines[0];
    }
}

// In the first case Q replaces P because the macro folder is still unset. In the second both are
// set after two lines, so the later Q is not applied.
TEST(TerminalConfigFile, StopsOnceBothAreSet) {
    TempDir dir;
    struct Case {
        std::string file, send, macro;
    } cases[] = {
        {"senddirectory P\r\nsenddirectory Q\r\nmacrodirectory R\r\n", "Q\\", "R\\"},
        {"senddirectory P\r\nmacrodirectory R\r\nsenddirectory Q\r\n", "P\\", "R\\"},
        {"senddirectory P\r\n", "P\\", ""},
    };
    for (const Case& c : cases) {
        script::reset();
        init_settings();
        dir.write("zor.cfg", c.file);
        EXPECT_EQ(shown_as_run(read_terminal_config(dir.file("zor.cfg"))), -1);
        EXPECT_EQ(settings.text_directory.view(), c.send);
        EXPECT_EQ(settings.macro_directory.view(), c.macro);
    }
    script::reset();
    const std::string gone = dir.file("gone.cfg");
    // Unlike the tool configuration, both lines of this message name the path itself.
    EXPECT_EQ(shown_as_run(read_terminal_config(gone)), 1);
    EXPECT_EQ(script::output(),
              "\n\aError: " + gone + sjis(" をオープン出来ません.\n") + gone + sjis(" : ファイルまたはフォルダがありません.\n"));
}

}  // namespace
