// The second settings page: its rows, the exclusive file kinds, the
// settings that carry a value and the protocol cycle.
#include <gtest/gtest.h>

#include <string>

#include "driver/driver.h"
#include "editor/editor.h"
#include "editor/pages.h"
#include "settings/settings.h"
#include "support/console_script.h"
#include "support/sjis.h"
#include "support/virtual_screen.h"

namespace {

// Both values fill six cp932 bytes, three double-byte characters, so text(row, 41, 6) covers
// either one. The full-width space pads the shorter word, so nothing of しない stays behind it when a
// setting comes on.
const std::string kOn = sjis("する　");
const std::string kOff = sjis("しない");
// Tests that pass through a prompt or the macro list look for this on row 23 afterwards: the key
// help has to be back once the page takes keys again.
const std::string kHelp2 = sjis("        [RET][SPACE]: 変更  [Q]: 戻る");

struct PageRun {
    int code = 0;  // -1: the user left page 2; 1: the input ended while it waited
    // Tells how the page was left only where code is -1; with code 1 it is Ended.
    PageExit exit = PageExit::Quit;
    VirtualScreen screen;
};

class Page2Test : public ::testing::Test {
protected:
    // gtest calls this once per TEST_F, so tests with several cases call it again by hand. It has
    // to come before a case's own settings and keys, because it resets the script and puts the
    // defaults back.
    void SetUp() override {
        script::reset();
        init_settings();
        configure_console();
        new_macro_defaults();
        settings.log_header = "host";
    }

    // Plays the keys queued so far and returns the screen as they left it. Keys, typed lines and
    // settings must be in place before the call. A script without a leaving key is fine: the page
    // then returns Ended, which becomes code 1.
    static PageRun run() {
        PageRun r;
        r.exit = edit_page2();
        r.code = r.exit == PageExit::Ended ? 1 : -1;
        r.screen.feed(script::output());
        return r;
    }

    // Moves the cursor down from setting 19 to the given setting.
    static void go_to(int setting) {
        // Counts from setting 19, so it is right only while the cursor is still on the first row:
        // go_to(25) queues six Downs, go_to(19) none.
        for (int s = 19; s < setting; ++s) script::key('2');
    }
    static void keys(std::string_view each) {
        for (char c : each) script::key(c);
    }
    // Gives the one highlighted row, 0 if there is none and -1 if there are several, so comparing
    // with a row number also proves that the old highlight was taken away. Setting n stands on row
    // n - 16, and its value starts in column 41.
    static int highlighted_row(const VirtualScreen& s) {
        int found = 0;
        for (int row = 3; row <= 19; ++row)
            if (s.reverse(row, 41)) found = found == 0 ? row : -1;
        return found;
    }
};

TEST_F(Page2Test, ShowsSettings19To35WithKeyHelp) {
    // Makes the upload row differ from the download row, which shows YMODEM by default, so that a
    // mix-up of the two would be seen.
    settings.upload_protocol = kZmodem;
    PageRun r = run();
    // No key was queued, so the page draws itself once and then meets the end of the input.
    ASSERT_EQ(r.code, 1);
    EXPECT_EQ(r.screen.row(3), sjis(" 19. [ Simfile の処理               ] : しない"));
    EXPECT_EQ(r.screen.text(18, 1, 48), sjis(" 34. [ アップロードプロトコル       ] : ZMODEM  "));
    EXPECT_EQ(r.screen.text(19, 41, 8), "YMODEM  ");
    EXPECT_EQ(r.screen.row(20), "");
    EXPECT_EQ(r.screen.row(23), kHelp2);
    EXPECT_EQ(highlighted_row(r.screen), 3);
    EXPECT_EQ(r.screen.unknown_sequences(), 0);
}

// Every row of the page shows its own setting's label in columns 1 to 40.
TEST_F(Page2Test, EveryRowShowsItsLabel) {
    // Each label takes exactly 40 bytes with its blanks and the colon, which is what puts the
    // values in column 41.
    struct Row {
        int row;
        const char* label;
    } rows[] = {
        {3, " 19. [ Simfile の処理               ] : "},
        {4, " 20. [ Genfile の処理               ] : "},
        {5, " 21. [ Padfile の処理               ] : "},
        {6, " 22. [ Txtfile の処理               ] : "},
        {7, " 23. [ バックログ記録の禁止         ] : "},
        {8, " 24. [ 処理中の画面表示を停止       ] : "},
        {9, " 25. [ アクセス毎ログ               ] : "},
        {10, " 26. [ 受信メールを分割記録         ] : "},
        {11, " 27. [ ファイル新規検索を分割記録   ] : "},
        {12, " 28. [ 伝言板を分割記録             ] : "},
        {13, " 29. [ アクセスログを分割記録       ] : "},
        {14, " 30. [ 電報の自動返信処理           ] : "},
        {15, " 31. [ リバース接続                 ] : "},
        {16, " 32. [ 外部マクロ起動               ] : "},
        {17, " 33. [ 終了時に他のマクロに移行     ] : "},
        {18, " 34. [ アップロードプロトコル       ] : "},
        {19, " 35. [ ダウンロードプロトコル       ] : "},
    };
    PageRun r = run();
    ASSERT_EQ(r.code, 1);
    for (const Row& row : rows) EXPECT_EQ(r.screen.text(row.row, 1, 40), sjis(row.label)) << row.row;
}

TEST_F(Page2Test, CursorWrapsAndArrowsLeaveThePage) {
    // Keys 8 and 2 are Up and Down, 4 and 6 leave to the left and right. "88" goes from row 3
    // round to 19 and then 18; "82" goes to 19 and round again to 3; "22224" goes down to row 7
    // and leaves from there.
    struct Case {
        const char* keys;
        int code, row;
        // Compared only in the cases with code -1; where the input ends, the value given here
        // plays no part.
        PageExit exit;
    } cases[] = {
        {"8", 1, 19, PageExit::Quit},       {"88", 1, 18, PageExit::Quit},
        {"2", 1, 4, PageExit::Quit},        {"82", 1, 3, PageExit::Quit},
        {"22224", -1, 7, PageExit::Left},   {"86", -1, 19, PageExit::Right},
        {"2q", -1, 4, PageExit::Quit},      {"\x08", -1, 3, PageExit::Left},  // PC-98 arrow codes
        {"\x0c", -1, 3, PageExit::Right},   {"\x0b", 1, 19, PageExit::Quit},
    };
    for (const Case& c : cases) {
        SetUp();
        keys(c.keys);
        PageRun r = run();
        EXPECT_EQ(r.code, c.code) << c.keys;
        if (c.code == -1) {
            EXPECT_EQ(r.exit, c.exit) << c.keys;
        }
        EXPECT_EQ(highlighted_row(r.screen), c.row) << c.keys;
    }
    // Seventeen Downs come back to setting 19.
    SetUp();
    // Setting 36 does not exist: the call is for its 36 - 19 = 17 Downs, one for each row of the
    // page.
    go_to(36);
    EXPECT_EQ(highlighted_row(run().screen), 3);
}

TEST_F(Page2Test, ProtocolCycle) {
    struct Case {
        // The last pair starts from a name outside the cycle, which must lead back into it at
        // YMODEM.
        std::string_view from, to;
    } cases[] = {
        {kYmodem, kYmodemG}, {kYmodemG, kZmodem}, {kZmodem, kMlink}, {kMlink, kYmodem}, {"XMODEM  ", kYmodem},
    };
    for (const Case& c : cases) EXPECT_EQ(next_protocol(c.from), c.to) << c.from;

    settings.upload_protocol = kMlink;
    settings.download_protocol = kZmodem;
    go_to(34);
    // Four Selects on setting 34, a Down, and one Select on 35. Upload goes MLINK, YMODEM,
    // YMODEM-G, ZMODEM, MLINK; download takes the single step from ZMODEM to MLINK.
    keys("    2 ");
    PageRun r = run();
    EXPECT_EQ(settings.upload_protocol, kMlink);  // four Selects: back where it was
    EXPECT_EQ(settings.download_protocol, kMlink);
    EXPECT_EQ(r.screen.text(18, 41, 8), "MLINK   ");
    EXPECT_EQ(r.screen.text(19, 41, 8), "MLINK   ");
    EXPECT_EQ(highlighted_row(r.screen), 19);
}

TEST_F(Page2Test, FileKindsExcludeOneAnother) {
    // Settings 19 to 22 are flags 14 to 17 on rows 3 to 6.
    struct Case {
        // In the order of settings 19 to 22, as is after. Selecting a kind that is off switches it
        // on and another off; selecting one that is on only switches it off.
        bool before[4];
        int setting;
        bool after[4];
    } cases[] = {
        {{true, false, false, false}, 21, {false, false, true, false}},
        {{false, false, false, false}, 20, {false, true, false, false}},
        {{false, true, false, false}, 20, {false, false, false, false}},
        {{false, false, false, true}, 19, {true, false, false, false}},
        // Two on from a macro source: only the first other one goes off.
        {{true, true, false, false}, 22, {false, true, false, true}},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int i = 0; i < 4; ++i) settings.options[kSimfile + i] = c.before[i];
        go_to(c.setting);
        script::key(' ');
        PageRun r = run();
        // All four rows are checked, not just the selected one: when setting 21 comes on, row 3
        // must change to しない as well.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(settings.options[kSimfile + i], c.after[i]) << c.setting << " flag " << kSimfile + i;
            EXPECT_EQ(r.screen.text(3 + i, 41, 6), c.after[i] ? kOn : kOff) << c.setting;
        }
        // The cursor stays on the selected setting even when another row had to be redrawn:
        // setting 21 is still highlighted on row 5.
        EXPECT_EQ(highlighted_row(r.screen), c.setting - 16);
    }
}

TEST_F(Page2Test, ReverseConnectionNeedsIdAndPassword) {
    struct Case {
        // An empty ID ends the questions and leaves the setting off. IDs and passwords are cut to
        // eight bytes, so "user123456" is kept as "user1234".
        const char* id;
        const char* password;  // nullptr: not asked
        // Password already in the settings: an empty answer keeps it, and the setting comes on.
        // With none stored, an empty answer leaves the setting off and clears the ID just typed.
        const char* stored_password;
        bool on;
        std::string id_after, password_after;
    } cases[] = {
        {"user1", "secret", "", true, "user1", "secret"},
        {"user1", "", "", false, "", ""},
        {"", nullptr, "", false, "", ""},
        {"user1", "", "old", true, "user1", "old"},
        {"user123456", "pass123456", "", true, "user1234", "pass1234"},
    };
    for (const Case& c : cases) {
        SetUp();
        settings.login_password = c.stored_password;
        go_to(31);
        script::key(' ');
        script::line(c.id);
        // Queued only where the question is expected, so that the script holds exactly the lines
        // the page should read.
        if (c.password != nullptr) script::line(c.password);
        PageRun r = run();
        EXPECT_EQ(r.code, 1) << c.id;
        // Proves that each question was really asked: an unread password line would still be in
        // the script.
        EXPECT_FALSE(script::input_left()) << c.id;
        EXPECT_EQ(settings.options[kReverseConnection], c.on) << c.id;
        EXPECT_EQ(settings.login_id, c.id_after) << c.id;
        EXPECT_EQ(settings.login_password, c.password_after) << c.id;
        EXPECT_EQ(r.screen.text(15, 41, 6), c.on ? kOn : kOff) << c.id;
        EXPECT_EQ(r.screen.row(23), kHelp2) << c.id;
        // The password is typed without echo, the ID with it.
        EXPECT_EQ(script::last_line_echo(), c.password == nullptr) << c.id;
    }

    // Selected while on, it forgets both.
    SetUp();
    settings.options[kReverseConnection] = true;
    settings.login_id = "user1";
    settings.login_password = "secret";
    go_to(31);
    // No line follows the key, as switching off asks nothing.
    script::key(' ');
    run();
    EXPECT_FALSE(settings.options[kReverseConnection]);
    EXPECT_EQ(settings.login_id, "");
    EXPECT_EQ(settings.login_password, "");
}

TEST_F(Page2Test, ReplyAndChainMacroAreAskedWhenSwitchedOnAndLostWhenOff) {
    // Typed from a pipe (no echo): the echo of 70 bytes would run past the
    // prompt area, which is blanked to column 75 only.
    std::string long_reply(70, 'r');
    // Setting 30: the reply text, 60 bytes at most from the prompt.
    go_to(30);
    script::set_keys_from_terminal(false);
    // Three Selects: the first asks and takes the reply, the second switches off without a
    // question and drops the text, the third asks again and gets an empty line, which leaves the
    // setting off.
    script::key(' ');
    script::line(long_reply);
    script::key(' ');
    script::key(' ');
    script::line("");
    PageRun r = run();
    EXPECT_FALSE(settings.options[kTelegramReply]);
    EXPECT_EQ(settings.reply_message, "");
    EXPECT_EQ(r.screen.row(23), kHelp2);

    SetUp();
    go_to(30);
    script::set_keys_from_terminal(false);
    script::key(' ');
    script::line(long_reply);
    r = run();
    EXPECT_TRUE(settings.options[kTelegramReply]);
    EXPECT_EQ(settings.reply_message, long_reply.substr(0, 60));
    EXPECT_EQ(r.screen.text(14, 41, 6), kOn);
    EXPECT_EQ(r.screen.row(23), kHelp2);

    // Setting 33: the macro run at the end, stored as typed.
    SetUp();
    go_to(33);
    script::key(' ');
    script::line("Next Macro.MBC");
    r = run();
    EXPECT_TRUE(settings.options[kChainMacro]);
    // The 14 bytes typed are cut to 12, which takes "BC" off the extension; blank and capitals
    // stay.
    EXPECT_EQ(settings.chain_macro, "Next Macro.M");
    EXPECT_EQ(r.screen.row(23), kHelp2);

    SetUp();
    settings.options[kChainMacro] = true;
    settings.chain_macro = "next.mbc";
    go_to(33);
    script::key(' ');
    r = run();
    EXPECT_FALSE(settings.options[kChainMacro]);
    EXPECT_EQ(settings.chain_macro, "");
    EXPECT_EQ(r.screen.text(17, 41, 6), kOff);

    SetUp();
    go_to(33);
    script::key(' ');
    // Without a name there is nothing to run, so the setting must stay off.
    script::line("");
    run();
    EXPECT_FALSE(settings.options[kChainMacro]);
}

TEST_F(Page2Test, ExternalMacrosComeOnOnlyWithAList) {
    // Leaving the external macro list at once (q) with or without entries.
    for (int count : {0, 1}) {
        SetUp();
        settings.external_macro_count = static_cast<std::int16_t>(count);
        // Entries count from 1: with a count of 1, the only macro is at index 1.
        if (count == 1) settings.external_macros[1] = "ext.mbc";
        go_to(32);
        // The blank selects setting 32 and opens the list; the q closes that list, not the page,
        // which goes on until the input ends.
        keys(" q");
        PageRun r = run();
        EXPECT_EQ(settings.options[kExternalMacros], count > 0);
        // The list comes between, so the first row, the setting's own row and the key help are
        // checked to see that the page is drawn again.
        EXPECT_EQ(r.screen.row(3), sjis(" 19. [ Simfile の処理               ] : しない"));
        EXPECT_EQ(r.screen.text(16, 41, 6), count > 0 ? kOn : kOff);
        EXPECT_EQ(r.screen.row(23), kHelp2);
    }
    // Switching off keeps the list.
    SetUp();
    settings.options[kExternalMacros] = true;
    settings.external_macro_count = 1;
    settings.external_macros[1] = "ext.mbc";
    go_to(32);
    script::key(' ');
    PageRun r = run();
    EXPECT_FALSE(settings.options[kExternalMacros]);
    EXPECT_EQ(settings.external_macro_count, 1);
    EXPECT_EQ(settings.external_macros[1], "ext.mbc");
    EXPECT_EQ(r.screen.text(16, 41, 6), kOff);
}

TEST_F(Page2Test, PlainSettingsToggle) {
    go_to(25);
    // One Select on setting 25, a Down, and two on 26: the first ends on, the second goes on and
    // off again. Their flags are 20 and 21, the setting number less 5.
    keys(" 2  ");
    PageRun r = run();
    EXPECT_TRUE(settings.options[20]);
    EXPECT_FALSE(settings.options[21]);
    EXPECT_EQ(r.screen.text(9, 41, 6), kOn);
    EXPECT_EQ(r.screen.text(10, 41, 6), kOff);
}

}  // namespace
