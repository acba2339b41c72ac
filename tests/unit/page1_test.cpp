// The editor's first page, its questions and the ring of pages, run on the
// scripted console and read back from the virtual screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "console/prompt.h"
#include "driver/driver.h"
#include "output/report.h"
#include "editor/editor.h"
#include "settings/settings.h"
#include "support/console_script.h"
#include "support/sjis.h"
#include "support/virtual_screen.h"

namespace {

const std::string kOn = sjis("する　");
const std::string kOff = sjis("しない");

// The save the editor calls: counted, and answered with the scripted
// failures first, then with success.
int saves = 0;
std::vector<FileReport> failed_saves;

FileReport scripted_save() {
    ++saves;
    if (failed_saves.empty()) return {};
    FileReport report = failed_saves.front();
    failed_saves.erase(failed_saves.begin());
    return report;
}

struct EditorRun {
    // -1: the user ended the editing; 1: the input ended while the editor
    // waited (the driver then ends the run with code 1)
    int code = 0;
    bool save = false;
    VirtualScreen screen;
};

void take_end(EditorRun& r, EditorEnd end) {
    r.code = end == EditorEnd::InputEnded ? 1 : -1;
    r.save = end == EditorEnd::Saved;
}

class Page1Test : public ::testing::Test {
protected:
    void SetUp() override {
        script::reset();
        init_settings();
        configure_console();
        new_macro_defaults();
        saves = 0;
        failed_saves.clear();
        settings.log_header = "host";
        settings.text_directory = "c:\\zor\\";
    }

    // Runs the editor on the scripted keys; running out of them ends it,
    // which leaves the screen as the user would see it.
    static EditorRun run() {
        EditorRun r;
        configure_console();
        take_end(r, run_editor(scripted_save));
        r.screen.feed(script::output());
        return r;
    }

    static void keys(std::string_view each) {
        for (char c : each) script::key(c);
    }

    // The highlighted value cell of a row.
    static bool highlighted(const VirtualScreen& s, int row) { return s.reverse(row, 41); }
};

TEST_F(Page1Test, FirstScreenShowsBannerLabelsValuesAndKeyHelp) {
    settings.memo_running = sjis("処理中");
    EditorRun r = run();
    ASSERT_EQ(r.code, 1);
    const VirtualScreen& s = r.screen;
    EXPECT_TRUE(s.reverse_span(1, 1, 80));
    EXPECT_EQ(s.text(1, 15, 27), "Velmir utility  version 3.5");
    EXPECT_EQ(s.row(2), "");
    EXPECT_EQ(s.text(3, 1, 40), sjis("  1. [ ログファイル名ヘッダ  (必須) ] : "));
    EXPECT_EQ(s.text(3, 41, 8), "host    ");
    EXPECT_TRUE(s.reverse_span(3, 41, 4));
    EXPECT_FALSE(s.reverse(3, 45));
    EXPECT_EQ(s.row(4), sjis("  2. [ テキストディレクトリ  (必須) ] : ") + "c:\\zor\\");
    EXPECT_EQ(s.text(5, 41, 8), sjis("自動判別"));
    EXPECT_EQ(s.text(6, 41, 6), sjis("処理中"));
    EXPECT_EQ(s.text(8, 1, 46), sjis("  6. [ メール自動受信               ] : しない"));
    EXPECT_EQ(s.text(10, 41, 6), kOn);  // setting 8, on by default
    EXPECT_EQ(s.row(20), sjis(" 18. [ ユーザーリストの記録         ] : しない"));
    EXPECT_EQ(s.row(21), "");
    EXPECT_EQ(s.row(22), sjis("        [↑][↓][8][2]: 移動  [←][→][4][6]: ページ切替"));
    EXPECT_EQ(s.row(23), sjis("        [RET][SPACE]: 変更  [Q]: 終了"));
    EXPECT_FALSE(s.cursor_visible());
    EXPECT_EQ(s.unknown_sequences(), 0);
    for (int row = 4; row <= 20; ++row) EXPECT_FALSE(highlighted(s, row)) << row;
}

// Every row of the page shows its own setting's label in columns 1 to 40.
TEST_F(Page1Test, EveryRowShowsItsLabel) {
    struct Row {
        int row;
        const char* label;
    } rows[] = {
        {3, "  1. [ ログファイル名ヘッダ  (必須) ] : "},
        {4, "  2. [ テキストディレクトリ  (必須) ] : "},
        {5, "  3. [ 転送処理ファイル名           ] : "},
        {6, "  4. [ 処理中のメモの内容           ] : "},
        {7, "  5. [ 処理後のメモの内容           ] : "},
        {8, "  6. [ メール自動受信               ] : "},
        {9, "  7. [ メール受信後削除             ] : "},
        {10, "  8. [ メッセージボード未読処理     ] : "},
        {11, "  9. [ メッセージボード毎未読処理   ] : "},
        {12, " 10. [ ファイルボード新規検索       ] : "},
        {13, " 11. [ 伝言板記録処理               ] : "},
        {14, " 12. [ アクセスログを記録           ] : "},
        {15, " 13. [ オートログイン               ] : "},
        {16, " 14. [ オートログオフ               ] : "},
        {17, " 15. [ ログオフ待機時のログクローズ ] : "},
        {18, " 16. [ ホストの環境設定             ] : "},
        {19, " 17. [ ボードリストの作成・更新     ] : "},
        {20, " 18. [ ユーザーリストの記録         ] : "},
    };
    EditorRun r = run();
    ASSERT_EQ(r.code, 1);
    for (const Row& row : rows) EXPECT_EQ(r.screen.text(row.row, 1, 40), sjis(row.label)) << row.row;
}

TEST_F(Page1Test, CursorWrapsAtBothEnds) {
    struct Case {
        const char* keys;
        int row;
    } cases[] = {
        {"8", 20}, {"88", 19}, {"2", 4}, {"82", 3}, {"222222222222222222", 3}, {"22222222222222222", 20},
    };
    for (const Case& c : cases) {
        SetUp();
        keys(c.keys);
        EditorRun r = run();
        for (int row = 3; row <= 20; ++row)
            EXPECT_EQ(highlighted(r.screen, row), row == c.row) << c.keys << " row " << row;
    }
}

TEST_F(Page1Test, MovingTheCursorRewritesOnlyTheTwoCells) {
    run();
    std::string before = script::output();
    SetUp();
    keys("2");
    run();
    std::string moved = script::output().substr(before.size());
    EXPECT_EQ(moved, "\x1b[3;41Hhost\x1b[4;41H\x1b[37;7mc:\\zor\\\x1b[m");
}

TEST_F(Page1Test, LogHeaderEntries) {
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"Ab x", "abx"}, {"ABCDEF", "abcd"}, {"", "host"}, {"    ", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        script::key(' ');
        script::line(c.typed);
        EditorRun r = run();
        EXPECT_EQ(settings.log_header, c.stored) << c.typed;
        std::string shown = std::string(c.stored).empty() ? "        " : c.stored;
        EXPECT_EQ(r.screen.text(3, 41, 9), (shown + "         ").substr(0, 9)) << c.typed;
        EXPECT_TRUE(highlighted(r.screen, 3));
        EXPECT_EQ(r.screen.row(23), sjis("        [RET][SPACE]: 変更  [Q]: 終了"));
    }
}

TEST_F(Page1Test, TextDirectoryEntries) {
    std::string long67(67, 'a');
    std::string dbl_backslash = "d:\\" + sjis("表");  // 95h 5Ch: the 5Ch is no separator
    struct Case {
        std::string typed, stored;
    } cases[] = {
        {"D:\\COMM\\LOG", "d:\\comm\\log\\"},
        {"d:\\log\\", "d:\\log\\"},
        {"   ", "\\"},
        {long67, long67},
        {"", "c:\\zor\\"},
        {dbl_backslash, dbl_backslash + "\\"},
    };
    for (const Case& c : cases) {
        SetUp();
        keys("2 ");
        script::line(c.typed);
        run();
        EXPECT_EQ(settings.text_directory, c.stored) << c.typed;
    }
}

TEST_F(Page1Test, LongTextDirectoryReplacedByAShorterOneLeavesNothingBehind) {
    settings.text_directory = std::string(60, 'x');
    keys("2 ");
    script::line("c:\\y");
    EditorRun r = run();
    EXPECT_EQ(r.screen.text(4, 41, 40), "c:\\y\\" + std::string(35, ' '));
    EXPECT_TRUE(r.screen.reverse_span(4, 41, 5));
    EXPECT_FALSE(r.screen.reverse(4, 46));
}

TEST_F(Page1Test, LongTextDirectoryIsShownCutTo36Bytes) {
    settings.text_directory = std::string(50, 'x');
    EditorRun r = run();
    EXPECT_EQ(r.screen.row(4).substr(40), std::string(36, 'x'));
}

TEST_F(Page1Test, TransferFileAndRunningMemo) {
    struct Case {
        const char* keys;
        const char* typed;
        std::string transfer, memo, shown;
        int row;
    } cases[] = {
        {"22 ", "", "", "memo", sjis("自動判別"), 5},
        {"22 ", "Up Load.TXT", "upload.txt", "memo", "upload.txt", 5},
        {"222 ", "Memo A  b", "old.txt", "Memo A  b", "Memo A  b", 6},
        {"222 ", "", "old.txt", "memo", "memo", 6},
    };
    for (const Case& c : cases) {
        SetUp();
        settings.transfer_file = "old.txt";
        settings.memo_running = "memo";
        keys(c.keys);
        script::line(c.typed);
        EditorRun r = run();
        EXPECT_EQ(settings.transfer_file, c.transfer) << c.typed;
        EXPECT_EQ(settings.memo_running, c.memo) << c.typed;
        EXPECT_EQ(r.screen.row(c.row).substr(40), c.shown) << c.typed;
    }
}

TEST_F(Page1Test, AutoMessageQuestion) {
    struct Case {
        const char* answer;
        const char* typed;  // nullptr: no memo is asked for
        bool auto_message;
        std::string memo, shown;
    } cases[] = {
        {"y", nullptr, true, "", sjis("-- オートメッセージ --")},
        {" ", nullptr, true, "", sjis("-- オートメッセージ --")},
        {"n", "abc", false, "abc", "abc"},
        {"\r", "abc", false, "abc", "abc"},
        {"n", "", false, "done", "done"},
    };
    for (const Case& c : cases) {
        SetUp();
        settings.memo_done = "done";
        settings.auto_message = false;
        keys("2222 ");
        keys(c.answer);
        if (c.typed != nullptr) script::line(c.typed);
        EditorRun r = run();
        EXPECT_EQ(settings.auto_message, c.auto_message) << c.answer;
        EXPECT_EQ(settings.memo_done, c.memo) << c.answer;
        EXPECT_EQ(r.screen.row(7).substr(40), c.shown) << c.answer;
        EXPECT_EQ(r.screen.row(23), sjis("        [RET][SPACE]: 変更  [Q]: 終了")) << c.answer;
    }
}

TEST_F(Page1Test, MailAndUnreadSettingsKeepTheirRelations) {
    // Flags 1 to 4 are settings 6 to 9 on rows 8 to 11.
    struct Case {
        bool before[4];
        int row;
        bool after[4];
    } cases[] = {
        {{false, false, false, false}, 9, {false, false, false, false}},  // 7 needs 6
        {{true, false, false, false}, 9, {true, true, false, false}},
        {{true, true, false, false}, 8, {false, false, false, false}},   // 6 off takes 7 along
        {{false, false, true, false}, 11, {false, false, false, true}},  // 9 on switches 8 off
        {{false, false, false, true}, 10, {false, false, true, false}},  // 8 on switches 9 off
        {{false, false, true, false}, 10, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int i = 0; i < 4; ++i) settings.options[i + 1] = c.before[i];
        for (int i = 3; i < c.row; ++i) script::key('2');
        script::key('\r');
        EditorRun r = run();
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(settings.options[i + 1], c.after[i]) << "row " << c.row << " flag " << i + 1;
            EXPECT_EQ(r.screen.text(8 + i, 41, 6), c.after[i] ? kOn : kOff) << "row " << c.row;
        }
        for (int row = 8; row <= 11; ++row) EXPECT_EQ(highlighted(r.screen, row), row == c.row);
    }
}

TEST_F(Page1Test, QuitAndSaveQuestions) {
    struct Case {
        const char* keys;
        int code;
        bool save;
    } cases[] = {
        {"qyy", -1, true},  {"qYY", -1, true},     {"q  ", -1, true},  {"qyn", -1, false},
        {"qy\r", -1, false}, {"q\rqyy", -1, true}, {"qnqyy", -1, true}, {"q\r", 1, false},
    };
    for (const Case& c : cases) {
        SetUp();
        keys(c.keys);
        EditorRun r = run();
        EXPECT_EQ(r.code, c.code) << c.keys;
        EXPECT_EQ(r.save, c.save) << c.keys;
        EXPECT_FALSE(script::input_left()) << c.keys;
        if (c.code == -1) {
            for (int row = 1; row <= 25; ++row) EXPECT_EQ(r.screen.row(row), "") << c.keys;
            EXPECT_TRUE(r.screen.cursor_visible());
        } else {
            // Return means no: the key help is back and the editor waits.
            EXPECT_EQ(r.screen.row(23), sjis("        [RET][SPACE]: 変更  [Q]: 終了"));
        }
    }
}

// A header that DOS could not carry as a file name is refused where it is
// typed; the reason stands in the prompt area until the next key.
TEST_F(Page1Test, LogHeaderThatNamesNoFileIsRefused) {
    const std::string refused1 = sjis("              ファイル名に使用出来ない文字があります.");
    const std::string device = sjis("              デバイス名はファイル名に使用出来ません.");
    const std::string refused2 = sjis("              ログファイル名ヘッダは変更しません.");
    // Control bytes never reach the header from the keyboard: line input
    // drops them; the writers refuse one read from a file. A0h, FDh and
    // 81h B1h are no cp932 character; CON and the rest name devices.
    struct Case {
        const char* typed;
        const std::string& why;
    } cases[] = {{"??\xB1*", refused1}, {"a.b", refused1}, {"a:b", refused1}, {"<|>", refused1},
                 {"a\xA0", refused1},    {"\xFD", refused1}, {"\x81\xB1", refused1}, {"CON", device},
                 {"nul", device},        {"Com1", device},   {"lpt9", device},
                 // DOS drops blanks and dots at the end of a name: still a device.
                 {"nul.", device},       {"Aux ", device},   {"prn .", device}};
    for (const Case& c : cases) {
        SetUp();
        script::key(' ');
        script::line(c.typed);
        EditorRun r = run();
        EXPECT_EQ(settings.log_header, "host") << c.typed;
        EXPECT_EQ(r.screen.text(3, 41, 8), "host    ") << c.typed;
        EXPECT_EQ(r.screen.row(22), c.why) << c.typed;
        EXPECT_EQ(r.screen.row(23), refused2) << c.typed;
    }
    // The next key brings the key help back and does its work.
    SetUp();
    script::key(' ');
    script::line("a*");
    keys("2");
    EditorRun r = run();
    EXPECT_EQ(r.screen.row(23), sjis("        [RET][SPACE]: 変更  [Q]: 終了"));
    EXPECT_TRUE(highlighted(r.screen, 4));
}

// A failed save loses nothing: the report stands in the prompt area, a key
// brings the page back as it was, and the user can save again.
TEST_F(Page1Test, FailedSaveReturnsToThePageWithTheEdits) {
    const std::string message = sjis("\a設定結果を書き込めません.");
    const std::string cause = sjis("原因がどこかにないか調べて下さい.");
    failed_saves.push_back(write_failure(message, cause));
    keys("22222 ");  // setting 6 on: an edit that must survive
    keys("qyy");
    EditorRun waiting = run();
    EXPECT_EQ(waiting.code, 1);  // waits for the key after the report
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(waiting.screen.row(22), message.substr(1));
    EXPECT_EQ(waiting.screen.row(23), cause);
    EXPECT_EQ(waiting.screen.text(1, 15, 27), "Velmir utility  version 3.5");
    EXPECT_EQ(waiting.screen.text(8, 41, 6), kOn);
    EXPECT_TRUE(highlighted(waiting.screen, 8));
    EXPECT_FALSE(waiting.screen.cursor_visible());

    SetUp();
    failed_saves.push_back(write_failure(message, cause));
    keys("22222 qyy");
    keys("x");  // any key: back to the page
    keys("2qyy");
    EditorRun r = run();
    EXPECT_EQ(r.code, -1);
    EXPECT_TRUE(r.save);
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(settings.options[kReceiveMail]);
    EXPECT_FALSE(script::input_left());
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(r.screen.row(row), "") << row;

    // The report's key does not count as a command, and a refused save can
    // be left without saving.
    SetUp();
    failed_saves.push_back(write_failure(message, cause));
    keys("qyy");
    keys("q");
    keys("qyn");
    r = run();
    EXPECT_EQ(r.code, -1);
    EXPECT_FALSE(r.save);
    EXPECT_EQ(saves, 1);
}

TEST_F(Page1Test, EmptyLogHeaderWarnsAndAsksNoSaveQuestion) {
    keys(" ");
    script::line("   ");
    keys("q");
    EditorRun warned = run();
    EXPECT_EQ(warned.screen.row(22), sjis("              設定結果を保存出来ませんが、"));
    EXPECT_EQ(warned.screen.row(23), sjis("              設定を終了しますか？ ( Yes / No )"));

    SetUp();
    keys(" ");
    script::line("   ");
    keys("qy");
    EditorRun r = run();
    EXPECT_EQ(r.code, -1);  // returned without waiting for a save answer
    EXPECT_FALSE(r.save);
}

TEST_F(Page1Test, TranscriptBytesFramesTheRun) {
    struct Case {
        MachineType machine;
        bool detect, present, framed;
    } cases[] = {
        {MachineType::PC98, true, true, true},
        {MachineType::PC98, true, false, false},
        {MachineType::PC98, false, true, false},
        {MachineType::DOSV, true, false, true},  // no check on DOS/V: the option decides
        {MachineType::DOSV, false, false, false},
    };
    for (const Case& c : cases) {
        SetUp();
        tool_config.machine = c.machine;
        run_options.detect_xscript = c.detect;
        script::set_transcript(c.present);
        keys("qyn");
        run();
        const std::string& out = script::output();
        EXPECT_EQ(out.substr(0, 2) == "\x1b" "0", c.framed);
        EXPECT_EQ(out.substr(out.size() - 2) == "\x1b" "1", c.framed);
    }
}

TEST_F(Page1Test, DosvConsoleGetsNoCursorSequences) {
    tool_config.machine = MachineType::DOSV;
    run_options.detect_xscript = false;
    keys(" ");
    script::line("abc");
    keys("qyn");
    run();
    EXPECT_EQ(script::output().find("\x1b[>5"), std::string::npos);
}

TEST_F(Page1Test, RingWithoutBoardsComesBackToPage1WithTheCursorRow) {
    struct Case {
        const char* keys;
    } cases[] = {{"2266"}, {"2264"}, {"226q"}, {"224q"}, {"2244"}};
    for (const Case& c : cases) {
        SetUp();
        keys(c.keys);
        EditorRun r = run();
        EXPECT_EQ(r.screen.text(3, 1, 40), sjis("  1. [ ログファイル名ヘッダ  (必須) ] : ")) << c.keys;
        EXPECT_EQ(r.screen.row(23), sjis("        [RET][SPACE]: 変更  [Q]: 終了")) << c.keys;
        for (int row = 3; row <= 20; ++row) EXPECT_EQ(highlighted(r.screen, row), row == 5) << c.keys;
        EXPECT_FALSE(script::input_left());
    }
}

// With boards the ring runs page 1, page 2, the board list (entered by
// Right at its first page, by Left at its last); quit leads to page 1, and
// the external macro list back to page 2.
TEST_F(Page1Test, RingWithBoards) {
    const std::string help1 = sjis("        [RET][SPACE]: 変更  [Q]: 終了");
    const std::string help2 = sjis("        [RET][SPACE]: 変更  [Q]: 戻る");
    const std::string board_help = sjis("        [RET][SPACE]: 変更  [P]: パスワード設定  [Q]: 戻る");
    const std::string to_macro_list = "62222222222222 ";  // page 2, setting 32
    struct Case {
        std::string keys;
        const std::string& help;
        std::string row3;  // its start
    } cases[] = {
        {"66", board_help, " 0001"},  {"4", board_help, " 0017"},    {"444", help2, " 19."},
        {"6666", help1, "  1."},      {"664", help2, " 19."},        {"66q", help1, "  1."},
        {"4q", help1, "  1."},        {"6q", help1, "  1."},         {to_macro_list + "q4", help1, "  1."},
        {to_macro_list + "q6", board_help, " 0001"},
    };
    for (const Case& c : cases) {
        SetUp();
        settings.board_count = 17;
        for (int b = 1; b <= 17; ++b) {
            char title[16];
            std::snprintf(title, sizeof title, "%04d B", b);
            settings.boards[b].title = title;
        }
        keys(c.keys);
        EditorRun r = run();
        EXPECT_EQ(r.code, 1) << c.keys;
        EXPECT_EQ(r.screen.row(23), c.help) << c.keys;
        EXPECT_EQ(r.screen.row(3).substr(0, c.row3.size()), c.row3) << c.keys;
    }
}

TEST_F(Page1Test, PromptLineRowsAndWidthCut) {
    const std::string label = sjis("ログファイル名ヘッダ");
    script::line("abcdef");
    Line got;
    EXPECT_TRUE(prompt_line(got, 4, label));
    EXPECT_EQ(got, "abcd");

    struct Case {
        int width;
        std::string typed, result;
    } cases[] = {
        {8, sjis("漢字漢字") + "a", sjis("漢字漢字")},
        // A character that straddles the width goes whole, never half.
        {4, "abc" + sjis("漢"), "abc"},
        {40, "a" + sjis("あいうえおかきくけこさしすせそたちつてと"), "a" + sjis("あいうえおかきくけこさしすせそたちつて")},
        {3, "a" + sjis("モ"), "a" + sjis("モ")},  // 83h 82h: whole, though 82h could lead
        {12, "", ""},
    };
    for (const Case& c : cases) {
        script::reset();
        script::line(c.typed);
        EXPECT_TRUE(prompt_line(got, static_cast<std::uint16_t>(c.width), "x"));
        EXPECT_EQ(std::string(got.view()), c.result);
    }

    // While the prompt waits: the input lines of rows 22 and 23, which the
    // end of the input leaves standing.
    script::reset();
    EXPECT_FALSE(prompt_line(got, 4, label));
    VirtualScreen s;
    s.feed(script::output());
    EXPECT_EQ(s.row(22), sjis("     [ 半角 4 文字までで、ログファイル名ヘッダを入力してください。]"));
    EXPECT_TRUE(s.reverse_span(22, 5, 10));
    EXPECT_EQ(s.row(23), sjis("    入力 >"));
    EXPECT_EQ(s.cursor_row(), 23);
    EXPECT_EQ(s.cursor_col(), 11);
}

}  // namespace

namespace {

// What the last repaint drew: the screen from its erase on, as the terminal
// shows it after a stop and fg (or a resize).
VirtualScreen repainted() {
    const std::string& out = script::output();
    std::size_t at = out.rfind("\x1b[2J");
    VirtualScreen s;
    if (at != std::string::npos) s.feed(std::string_view(out).substr(at));
    return s;
}

}  // namespace

TEST_F(Page1Test, StopAndContinueDrawTheWholePageAndThePromptAgain) {
    const std::string input_row = sjis("    入力 >");
    const std::string kHelpRow23 = sjis("        [RET][SPACE]: 変更  [Q]: 終了");
    // The report's texts outlive the save that returns them.
    const std::string report_message = sjis("\a設定結果を書き込めません.");
    const std::string report_cause = sjis("原因がどこかにないか調べて下さい.");
    struct Case {
        const char* name;
        std::vector<std::string> before;  // keys before the stop
        int row;                          // a row that must be back
        std::string shown;
        int highlighted;  // the cursor's cell, or 0
        int highlight_column;
        bool save_fails = false;
        std::string hidden = {};  // typed, but never on the screen
    } cases[] = {
        // A text prompt comes back with what had been typed.
        {"prompt", {"2", "2", " ", "ab"}, 23, input_row + "ab", 5, 41},
        // A password is not shown again either.
        {"password", {"4", "p", "pw"}, 23, input_row, 3, 51, false, "pw"},
        {"login password", {"6", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", " ", "myid\r", "pw"}, 23,
         input_row, 15, 41, false, "pw"},
        {"question", {"2", "q"}, 22, sjis("              設定を終了しますか？ ( Yes / No )"), 4, 41},
        {"page 2", {"6", "2"}, 23, sjis("        [RET][SPACE]: 変更  [Q]: 戻る"), 4, 41},
        {"board list", {"4", "2"}, 3, " 0001 " + sjis("掲示板"), 4, 51},
        {"macro list", {"6", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", " ", "2"}, 4, sjis("            [ 外部マクロ 2 ] :"), 4, 32},
        {"after the ring", {"6", "4", "2"}, 23, kHelpRow23, 4, 41},
        // Back from the macro list: page 2 again, not the list.
        {"page 2 after the macro list", {"6", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", "2", " ", "q"}, 23, sjis("        [RET][SPACE]: 変更  [Q]: 戻る"), 16, 41},
        // The report of a failed save stands until its key.
        {"failed save", {"2", "q", "y", "y"}, 23, report_cause, 4, 41, true},
    };
    for (const Case& c : cases) {
        SetUp();
        settings.board_count = 2;
        settings.boards[1].title = sjis("0001 掲示板");
        settings.boards[2].title = "0002 B";
        if (c.save_fails) failed_saves.push_back(write_failure(report_message, report_cause));
        for (const std::string& k : c.before) script::keys(k);
        script::continued();
        EditorRun r = run();
        EXPECT_EQ(r.code, 1) << c.name;
        VirtualScreen s = repainted();
        EXPECT_EQ(s.text(1, 15, 27), "Velmir utility  version 3.5") << c.name;
        EXPECT_TRUE(s.reverse_span(1, 1, 80)) << c.name;
        EXPECT_EQ(s.row(c.row).substr(0, c.shown.size()), c.shown) << c.name;
        if (!c.hidden.empty()) {
            EXPECT_EQ(s.row(c.row).find(c.hidden), std::string::npos) << c.name;
        }
        if (c.highlighted != 0) {
            EXPECT_TRUE(s.reverse(c.highlighted, c.highlight_column)) << c.name;
        }
        EXPECT_EQ(s.bells(), 0) << c.name;  // the question rang when it was asked
        EXPECT_EQ(s.unknown_sequences(), 0) << c.name;
        if (c.shown == input_row + "ab") {  // typing goes on where it stopped
            EXPECT_EQ(s.cursor_row(), 23);
            EXPECT_EQ(s.cursor_col(), 13);
        }
    }
}

// A terminal made too small while the page waits shows why; the keys typed
// then are not taken blind on a page nobody sees.
TEST_F(Page1Test, KeysWaitWhileTheTerminalIsTooSmall) {
    script::set_console_size(60, 20);
    script::continued();
    keys("222222222 ");  // down to setting 10 and switch it
    bool before[sizeof settings.options / sizeof settings.options[0]];
    std::copy(std::begin(settings.options), std::end(settings.options), before);
    EXPECT_EQ(run().code, 1);
    EXPECT_TRUE(std::equal(std::begin(settings.options), std::end(settings.options), before));
    VirtualScreen s = repainted();
    EXPECT_NE(s.row(1).find("80x25"), std::string::npos);
    for (int row = 2; row <= 25; ++row) EXPECT_EQ(s.row(row), "") << row;
}

TEST_F(Page1Test, PromptAfterAStopTakesTheRestOfTheLine) {
    keys("22 ");
    script::keys("ab");
    script::continued();
    script::line("cd");
    keys("qyn");
    EXPECT_EQ(run().code, -1);
    EXPECT_EQ(settings.transfer_file, "abcd");
}

// Standard output a terminal: the pages stand in the alternate screen, the
// save's reports below the shell's lines, every way out restores it.
TEST_F(Page1Test, TerminalGetsTheAlternateScreenAndTheReportsAfterIt) {
    script::set_console_terminal(true);
    keys("qyy");
    EditorRun r;
    take_end(r, run_editor([] {
        console_line("saved");
        return FileReport{};
    }));
    EXPECT_TRUE(r.save);
    const std::string& out = script::output();
    EXPECT_EQ(out.rfind("\x1b[?1049h", 0), 0u);
    std::size_t leave = out.find("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    EXPECT_LT(leave, out.find("saved"));
    EXPECT_EQ(script::restore(), "");

    // While it waits for a key, leaving means showing the cursor and the
    // shell's screen.
    SetUp();
    script::set_console_terminal(true);
    keys("2");
    EXPECT_EQ(run().code, 1);
    EXPECT_EQ(script::restore(), "\x1b[?25h\x1b[?1049l");
}

TEST_F(Page1Test, DosvOnATerminalHidesTheCursorAndSendsNoTranscriptBytes) {
    tool_config.machine = MachineType::DOSV;
    run_options.detect_xscript = true;  // the DOS/V run writes the Transcript bytes unasked
    script::set_console_terminal(true);
    keys(" ");
    script::line("ab");
    keys("qyn");
    EditorRun r = run();
    EXPECT_EQ(r.code, -1);
    const std::string& out = script::output();
    EXPECT_EQ(out.find("\x1b" "0"), std::string::npos);
    EXPECT_EQ(out.find("\x1b" "1"), std::string::npos);
    // Hidden with the first page, shown for the prompt and hidden again,
    // shown at the end.
    std::vector<std::string> switches;
    for (std::size_t at = out.find("\x1b[?25"); at != std::string::npos; at = out.find("\x1b[?25", at + 1))
        switches.push_back(out.substr(at + 5, 1));
    EXPECT_EQ(switches, (std::vector<std::string>{"l", "h", "l", "h"}));
    EXPECT_LT(out.find("\x1b[?1049h"), out.find("\x1b[?25l"));
    EXPECT_EQ(script::restore(), "");
}

// Input that ends while any page waits, for a command, an answer or a line,
// comes back out of the editor at once: the process goes on, and the screen
// still shows what waited, as the user sees it when the run ends.
TEST_F(Page1Test, EndOfInputOnAnyPageComesBackAtOnce) {
    const std::string input_row = sjis("    入力 >");
    const std::string to_login = "6" + std::string(12, '2') + " ";  // page 2, setting 31
    const std::string to_macro_list = "6" + std::string(13, '2') + " ";  // setting 32
    struct Case {
        const char* name;
        std::string keys, line;
        int row;
        std::string shown;
    } cases[] = {
        {"page 1 command", "", "", 23, sjis("        [RET][SPACE]: 変更  [Q]: 終了")},
        {"end question", "q", "", 22, sjis("              設定を終了しますか？ ( Yes / No )")},
        {"save question", "qy", "", 22, sjis("              設定結果を保存しますか？ ( Yes / No )")},
        {"page 1 text", " ", "", 23, input_row},
        {"auto message question", "2222 ", "", 22, sjis("        オートメッセージにしますか？ ( Yes / No )")},
        {"memo text", "2222 n", "", 23, input_row},
        {"page 2 command", "6", "", 23, sjis("        [RET][SPACE]: 変更  [Q]: 戻る")},
        {"login id", to_login, "", 23, input_row},
        {"login password", to_login, "myid", 23, input_row},
        {"board list command", "4", "", 23, sjis("        [RET][SPACE]: 変更  [P]: パスワード設定  [Q]: 戻る")},
        {"board password", "4p", "", 23, input_row},
        {"password question", "4p", "pw", 22, sjis("        パスワードの変更を行いますか？ ( Yes / No )")},
        {"macro name", to_macro_list + " ", "", 23, input_row},
        {"delete question", to_macro_list + "d", "", 22, sjis("        カーソル位置の設定を削除しますか？ ( Yes / No )")},
    };
    for (const Case& c : cases) {
        SetUp();
        settings.board_count = 1;
        settings.boards[1].title = "0001 B";
        settings.external_macro_count = 1;
        settings.external_macros[1] = "a.mac";
        keys(c.keys);
        if (!c.line.empty()) script::line(c.line);
        configure_console();
        EditorEnd end = EditorEnd::Unsaved;
        EXPECT_EQ(script::call_catching_exit([&] { end = run_editor(scripted_save); }), -1) << c.name;
        EXPECT_EQ(end, EditorEnd::InputEnded) << c.name;
        EXPECT_EQ(saves, 0) << c.name;
        VirtualScreen s;
        s.feed(script::output());
        EXPECT_EQ(s.row(c.row), c.shown) << c.name;
    }
}
