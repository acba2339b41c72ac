/*
 * Drives edit_board_list with queued keys and checks the exit it reports, the settings it leaves
 * and the picture it drew, rebuilt by feeding the captured console output to a VirtualScreen. Keys
 * must be queued before the screen runs, and a second run within a test is preceded by
 * script::reset. Settings are global and survive that reset; several tests rely on this to carry
 * boards from one run into the next. A script without a leaving key stops the screen while it
 * waits, so a page can be examined as it stands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "editor/pages.h"
#include "settings/settings.h"
#include "support/console_script.h"
#include "support/sjis.h"
#include "support/virtual_screen.h"

namespace {

// The PC-98 arrow codes of the tool configuration.
const char* const kUp = "\x0b";
const char* const kDown = "\x0a";
const char* const kRight = "\x0c";
const char* const kLeft = "\x08";

// Pads the first number to four digits and leaves the second bare: board 7 gives "0007 BOARD7".
// The padded number alone tells any two boards here apart, so comparing the start of a row is
// enough.
std::string title_of(int b) {
    char buf[32];
    // Two ints of at most eleven characters each, " BOARD" and the NUL need 29 bytes, so nothing
    // is cut off.
    std::snprintf(buf, sizeof buf, "%04d BOARD%d", b, b);
    return buf;
}

// Holds the screen by value, so the picture of one run stays usable after the script is reset for
// the next.
struct Outcome {
    int code;  // -1: the user left the screen; 1: the script ran out while it waited
    PageExit result;
    VirtualScreen screen;
};

class BoardList : public ::testing::Test {
protected:
    // GoogleTest calls this once per test. Tables whose cases must not see each other's boards
    // call it again for each case, since the settings are global.
    void SetUp() override {
        init_settings();
        configure_console();
        script::reset();
    }

    // Boards count from 1; index 0 is left alone. Search flags and passwords are not touched, so
    // they keep what init_settings or an earlier set_board gave them.
    static void make_boards(int count) {
        settings.board_count = static_cast<std::int16_t>(count);
        for (int b = 1; b <= count; ++b) settings.boards[b].title = title_of(b);
    }
    // Writes the fields directly, past the limits the screen enforces. That is how a test can
    // start from a full list, or from more boards than the screen would let a user choose.
    static void set_board(int b, bool search, const std::string& password) {
        settings.boards[b].search = search;
        settings.boards[b].password = password;
    }

    // Runs the screen on the events already queued followed by `keys`.
    static Outcome run(bool first_page, const std::vector<std::string>& keys) {
        // Keys are appended, so whatever a test queued beforehand is read first.
        for (const std::string& k : keys) script::keys(k);
        Outcome r{0, PageExit::Quit, {}};
        r.result = edit_board_list(first_page);
        // Ended is the result for input that ran out; a key that leaves the screen gives another
        // result and so -1.
        r.code = r.result == PageExit::Ended ? 1 : -1;
        // The whole output of the run is replayed: cells show the final state, while bells()
        // counts every bell rung on the way.
        r.screen.feed(script::output());
        return r;
    }
};

// A page holds 16 boards, and paging beyond either end leaves the screen. With 40 boards there are
// three pages: from the first, two Rights turn the page and the third returns PageExit::Right.
// With first_page false the screen opens on the last page instead.
TEST_F(BoardList, PagingResults) {
    struct Case {
        int boards;
        bool first_page;
        std::vector<std::string> keys;
        PageExit result;
    } cases[] = {
        {16, true, {kRight}, PageExit::Right},
        {16, true, {kLeft}, PageExit::Left},
        {16, false, {kRight}, PageExit::Right},
        {17, false, {kLeft, kLeft}, PageExit::Left},
        {17, true, {kRight, kRight}, PageExit::Right},
        {40, true, {kRight, kRight, kRight}, PageExit::Right},
        {40, true, {"6", "6", "6"}, PageExit::Right},
        {40, false, {kLeft, kLeft, kLeft}, PageExit::Left},
        {32, false, {kLeft, kLeft}, PageExit::Left},  // opens on boards 17 to 32
        {40, true, {kRight, kLeft, kLeft}, PageExit::Left},
        {40, true, {kRight, "q"}, PageExit::Quit},
        {3, true, {"Q"}, PageExit::Quit},
    };
    for (const Case& c : cases) {
        SetUp();
        make_boards(c.boards);
        Outcome r = run(c.first_page, c.keys);
        EXPECT_EQ(r.code, -1) << c.boards << " boards, case " << (&c - cases);
        EXPECT_EQ(r.result, c.result) << c.boards << " boards, case " << (&c - cases);
        // Together with code -1 this pins the exit to the last key: a key left over would mean the
        // screen returned too early.
        EXPECT_FALSE(script::input_left()) << "case " << (&c - cases);
    }
}

TEST_F(BoardList, FortyBoardsPageByPage) {
    make_boards(40);
    struct Step {
        std::vector<std::string> keys;
        int first, last;
    } steps[] = {
        {{}, 1, 16},
        {{kRight}, 17, 32},
        {{kRight, kRight}, 33, 40},
        {{kRight, kRight, kLeft}, 17, 32},
    };
    for (const Step& s : steps) {
        // Only the script is cleared; the 40 boards stay, and each step starts again from the
        // first page.
        script::reset();
        Outcome r = run(true, s.keys);
        ASSERT_EQ(r.code, 1);  // still waiting for a key
        int rows = s.last - s.first + 1;
        for (int i = 0; i < rows; ++i) {
            // List rows start at screen row 3 and titles at column 2. The field is 46 columns wide
            // and padded, so only the title's own length is compared.
            EXPECT_EQ(r.screen.text(3 + i, 2, 46).substr(0, title_of(s.first + i).size()), title_of(s.first + i));
        }
        // The last page has boards 33 to 40 in rows 3 to 10; rows 11 to 18 must be empty and not
        // still show boards of the page before.
        for (int row = 3 + rows; row <= 18; ++row) EXPECT_EQ(r.screen.row(row), "") << "row " << row;
        // The cursor is on the page's first board.
        EXPECT_TRUE(r.screen.reverse_span(3, 51, 14)) << s.first;
        // A sequence that VirtualScreen does not know could make the checks above look at a wrong
        // picture.
        EXPECT_EQ(r.screen.unknown_sequences(), 0);
    }
}

// The columns of a row add up to 80: a blank and 46 for the title, 3 for the separator, 14 for the
// search cell and 16 blanks.
TEST_F(BoardList, RowLayoutAndKeyHelp) {
    make_boards(2);
    settings.boards[1].title = "0001 AB";  // much shorter than 46 bytes
    set_board(2, true, "pw");
    Outcome r = run(true, {});
    ASSERT_EQ(r.code, 1);
    const VirtualScreen& vs = r.screen;
    // Eight characters and 39 blanks make 47 columns, so a short title still fills its field and
    // the separator stays in column 48.
    EXPECT_EQ(vs.text(3, 1, 47), " 0001 AB" + std::string(39, ' '));
    EXPECT_EQ(vs.text(3, 48, 3), " : ");
    EXPECT_EQ(vs.text(3, 51, 14), sjis("検索しない ( )"));
    // A full-width blank follows the shorter wording: 8 + 2 + 1 + 3 columns equal the 10 + 1 + 3
    // of the other one, so both fill the cell and overwrite each other completely.
    EXPECT_EQ(vs.text(4, 48, 17), sjis(" : 検索する　 (P)"));
    EXPECT_EQ(vs.text(4, 65, 16), std::string(16, ' '));
    // Only the cursor's cell, columns 51 to 64, is in reverse video.
    EXPECT_TRUE(vs.reverse_span(3, 51, 14));
    EXPECT_FALSE(vs.reverse(3, 50));
    EXPECT_FALSE(vs.reverse(3, 65));
    EXPECT_TRUE(vs.row_plain(4));
    EXPECT_EQ(vs.row(22), sjis("        [↑][↓][8][2]: 移動  [←][→][4][6]: ページ切替"));
    EXPECT_EQ(vs.row(23), sjis("        [RET][SPACE]: 変更  [P]: パスワード設定  [Q]: 戻る"));
}

// Moving past an end goes to the other end of the same page, not to another page. The last of 40
// boards is in row 10, so Up from row 3 lands there and Down returns to 3; on a page with one
// board both keys stay in row 3.
TEST_F(BoardList, UpAndDownWrapWithinThePage) {
    struct Case {
        int boards;
        bool first_page;
        std::vector<std::string> keys;
        int row;
    } cases[] = {
        {20, true, {kUp}, 18},
        {40, false, {kUp}, 10},
        {40, false, {kUp, kDown}, 3},
        {40, true, {kDown, kDown, "8"}, 4},
        {17, false, {kUp}, 3},
        {17, false, {kDown}, 3},
        {16, true, {kUp, kDown}, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        make_boards(c.boards);
        Outcome r = run(c.first_page, c.keys);
        ASSERT_EQ(r.code, 1);
        for (int row = 3; row <= 18; ++row) {
            // Checking all 16 rows also proves that the row the cursor left went back to normal
            // video.
            EXPECT_EQ(r.screen.reverse(row, 51), row == c.row)
                << "case " << (&c - cases) << " row " << row;
        }
    }
}

// Return and the space bar both switch the board under the cursor: board 1 goes on by Return,
// board 2 by the blank, and board 3 on and off again by two Returns.
TEST_F(BoardList, SelectSwitchesSearchAndCounters) {
    make_boards(3);
    set_board(2, false, "pw");
    Outcome r = run(true, {"\r", kDown, " ", kDown, "\r", "\r", "q"});
    ASSERT_EQ(r.code, -1);
    EXPECT_TRUE(settings.boards[1].search);
    EXPECT_TRUE(settings.boards[2].search);
    EXPECT_FALSE(settings.boards[3].search);
    // The total includes searched boards that have a password, so board 2 counts in both numbers.
    EXPECT_EQ(count_searched_boards().all, 2);
    EXPECT_EQ(count_searched_boards().with_password, 1);
    EXPECT_EQ(r.screen.text(3, 51, 14), sjis("検索する　 ( )"));
    EXPECT_EQ(r.screen.text(4, 51, 14), sjis("検索する　 (P)"));
    EXPECT_TRUE(r.screen.reverse_span(5, 51, 14));
    EXPECT_EQ(r.screen.bells(), 0);
}

// Boards 1 (no password) and 2 (with one) are not searched; boards 3 to 95
// are searched without a password: the list of those is full.
TEST_F(BoardList, NinetyThreeSearchedBoardsRefuseAnyMore) {
    make_boards(95);
    set_board(2, false, "pw");
    for (int b = 3; b <= 95; ++b) set_board(b, true, "");
    Outcome r = run(true, {"\r"});
    ASSERT_EQ(r.code, 1);
    // The bell byte is dropped from the expected text because it takes no cell on the screen; it
    // is checked by bells() below.
    EXPECT_EQ(r.screen.row(22), sjis("\a              ボード設定数の上限に達しています.").substr(1));
    EXPECT_EQ(r.screen.bells(), 1);
    EXPECT_FALSE(settings.boards[1].search);

    script::reset();
    // Board 2 has a password and no such board is searched yet, but it is refused as well while 93
    // boards without one are searched.
    r = run(true, {kDown, "\r", kDown});
    ASSERT_EQ(r.code, 1);
    EXPECT_FALSE(settings.boards[2].search);
    EXPECT_EQ(count_searched_boards().all, 93);
    EXPECT_EQ(count_searched_boards().with_password, 0);
    // The next key brought the key help back.
    EXPECT_EQ(r.screen.row(23), sjis("        [RET][SPACE]: 変更  [P]: パスワード設定  [Q]: 戻る"));
    EXPECT_EQ(r.screen.bells(), 1);
    // The key that cleared the message also did its own work: Down moved the cursor from row 4 to
    // row 5.
    EXPECT_TRUE(r.screen.reverse_span(5, 51, 14));
    // Switching a searched board off is always allowed.
    script::reset();
    // Board 3 goes off first, which brings the count to 92, and board 1 then takes the free place.
    r = run(true, {kDown, kDown, "\r", kUp, kUp, "\r", "q"});
    ASSERT_EQ(r.code, -1);
    EXPECT_TRUE(settings.boards[1].search);
    EXPECT_FALSE(settings.boards[3].search);
    EXPECT_EQ(count_searched_boards().all, 93);
    // Boards with a password count for their own limit, not for this one.
    for (int b = 4; b <= 13; ++b) set_board(b, true, "pw");
    script::reset();
    // Now 10 searched boards have a password and 83 have none (board 1 and boards 14 to 95). Board
    // 3 becomes the 84th without one, which is allowed although the total rises to 94.
    r = run(true, {kDown, kDown, "\r", "q"});
    ASSERT_EQ(r.code, -1);
    EXPECT_TRUE(settings.boards[3].search);
    EXPECT_EQ(count_searched_boards().all, 94);
    EXPECT_EQ(r.screen.bells(), 0);
}

// Boards 3 to 29 are searched with a password: that list is full.
TEST_F(BoardList, TwentySevenPasswordBoardsRefuseMore) {
    make_boards(30);
    set_board(1, false, "pw");
    for (int b = 3; b <= 29; ++b) set_board(b, true, "pw");
    const std::string limit = sjis("              パスワード設定ボード数の上限に達しています.");
    struct Case {
        std::vector<std::string> keys;
        bool limit_shown;
    } cases[] = {
        {{"\r"}, true},                  // board 1, with a password
        {{"p"}, true},                   // no password of any board can change
        {{kDown, kDown, kDown, "P"}, true},
        {{kDown, "\r"}, false},          // board 2 has none: allowed
    };
    // The cases share their settings and run in order. The three refusals change nothing; the last
    // one leaves board 2 searched, which the counts after the loop include: 27 + 1 = 28.
    for (const Case& c : cases) {
        script::reset();
        Outcome r = run(true, c.keys);
        ASSERT_EQ(r.code, 1);
        EXPECT_EQ(r.screen.row(22) == limit, c.limit_shown) << "case " << (&c - cases);
        EXPECT_EQ(r.screen.row(23), c.limit_shown ? sjis("              これより多く設定することは出来ません.")
                                                  : sjis("        [RET][SPACE]: 変更  [P]: パスワード設定  [Q]: 戻る"));
    }
    EXPECT_FALSE(settings.boards[1].search);
    EXPECT_EQ(settings.boards[1].password, "pw");
    EXPECT_TRUE(settings.boards[2].search);
    EXPECT_EQ(count_searched_boards().all, 28);
    EXPECT_EQ(count_searched_boards().with_password, 27);

    // Switching a searched password board off makes room for another one.
    script::reset();
    // Board 3 off leaves 26 password boards, so board 1 can become the 27th; board 2 keeps the
    // total at 28.
    Outcome r = run(true, {kDown, kDown, "\r", kUp, kUp, "\r"});
    ASSERT_EQ(r.code, 1);
    EXPECT_NE(r.screen.row(22), limit);
    EXPECT_FALSE(settings.boards[3].search);
    EXPECT_TRUE(settings.boards[1].search);
    EXPECT_EQ(count_searched_boards().all, 28);
    EXPECT_EQ(count_searched_boards().with_password, 27);
}

// "y", "Y" and the space bar confirm; "n", "N" and Return keep the old password. An empty input
// that is confirmed removes the password, and a ninth character is cut off. The search flag does
// not change in any of these cases.
TEST_F(BoardList, PasswordQuestion) {
    struct Case {
        bool search;
        const char* old_password;
        const char* typed;
        const char* answer;
        const char* password;
        int search_count, password_count;  // of board 1 alone
    } cases[] = {
        {true, "", "abc", "y", "abc", 1, 1},
        {true, "", "abc", " ", "abc", 1, 1},
        {false, "", "abc", "Y", "abc", 0, 0},
        {true, "", "abc", "n", "", 1, 0},
        {true, "", "abc", "\r", "", 1, 0},
        {true, "old", "", "y", "", 1, 0},
        {false, "old", "", "y", "", 0, 0},
        {true, "old", "new", "y", "new", 1, 1},
        {true, "old", "", "N", "old", 1, 1},
        {false, "", "123456789", "y", "12345678", 0, 0},
    };
    for (const Case& c : cases) {
        SetUp();
        make_boards(3);
        set_board(3, true, "");  // one other searched board
        set_board(1, c.search, c.old_password);
        script::keys("p");
        script::line(c.typed);
        // The queue now reads "p", the typed line, the answer, "q", in the order in which the
        // screen asks for them.
        Outcome r = run(true, {c.answer, "q"});
        std::string where = std::string("case ") + std::to_string(&c - cases);
        ASSERT_EQ(r.code, -1) << where;
        EXPECT_FALSE(script::last_line_echo()) << where;  // a password is typed unseen
        EXPECT_EQ(settings.boards[1].password, c.password) << where;
        EXPECT_EQ(settings.boards[1].search, c.search) << where;
        EXPECT_EQ(count_searched_boards().all, c.search_count + 1) << where;
        EXPECT_EQ(count_searched_boards().with_password, c.password_count) << where;
        // Columns 61 to 64 are the last four of the search cell, where the password mark stands.
        EXPECT_EQ(r.screen.text(3, 61, 4), *c.password ? " (P)" : " ( )") << where;
        EXPECT_TRUE(r.screen.reverse_span(3, 51, 14)) << where;
        EXPECT_EQ(r.screen.row(23), sjis("        [RET][SPACE]: 変更  [P]: パスワード設定  [Q]: 戻る")) << where;
    }
}

TEST_F(BoardList, PasswordQuestionIsAskedAfterTheInput) {
    make_boards(1);
    script::keys("p");
    script::line("abc");
    // No answer is queued, so the input ends at the question and leaves it on the screen.
    Outcome r = run(true, {});
    ASSERT_EQ(r.code, 1);  // waiting for the answer
    EXPECT_EQ(r.screen.row(22), sjis("        パスワードの変更を行いますか？ ( Yes / No )"));
    EXPECT_EQ(r.screen.row(23), "");
    // The typed password does not show as (P) before the question is answered.
    EXPECT_EQ(r.screen.text(3, 51, 14), sjis("検索しない ( )"));
}

// Removing the password of a searched board makes it one of the boards
// searched without a password, whose list holds 93. A board that had no
// password stays as it was, also beyond 93 (as a file read in can bring).
TEST_F(BoardList, RemovingAPasswordKeepsTheLimitOfNinetyThree) {
    // With 93 others, board 1 would become the 94th without a password, so its search is switched
    // off and 93 remain. With 92 others it fits as the 93rd. In the last case it already had none,
    // and all 94 stay.
    struct Case {
        int others;  // searched boards without a password besides board 1
        const char* password;  // board 1's
        bool still_searched;
        int searched;
    } cases[] = {{93, "pw", false, 93}, {92, "pw", true, 93}, {93, "", true, 94}};
    for (const Case& c : cases) {
        SetUp();
        make_boards(1 + c.others);
        set_board(1, true, c.password);
        for (int b = 2; b <= 1 + c.others; ++b) set_board(b, true, "");
        script::keys("p");
        script::line("");
        Outcome r = run(true, {"y", "q"});
        ASSERT_EQ(r.code, -1);
        EXPECT_EQ(settings.boards[1].password, "");
        EXPECT_EQ(settings.boards[1].search, c.still_searched) << c.others;
        EXPECT_EQ(count_searched_boards().all, c.searched);
        EXPECT_EQ(count_searched_boards().with_password, 0);
        EXPECT_EQ(r.screen.text(3, 51, 14), c.still_searched ? sjis("検索する　 ( )") : sjis("検索しない ( )"));
    }
}

// Any effect of the first three keys would show in the counts or the cursor; "q" still works after
// them.
TEST_F(BoardList, InsertDeleteAndOtherKeysAreIgnored) {
    make_boards(2);
    Outcome r = run(true, {"i", "d", "x", "q"});
    ASSERT_EQ(r.code, -1);
    EXPECT_EQ(r.result, PageExit::Quit);
    EXPECT_EQ(count_searched_boards().all, 0);
    EXPECT_TRUE(r.screen.reverse_span(3, 51, 14));
}

}  // namespace

namespace {

// A title from a host's capture log may carry control bytes and pieces of
// escape sequences: the screen shows a dot for each, the settings keep them.
TEST_F(BoardList, ControlBytesOfATitleShowAsDots) {
    make_boards(2);
    const std::string title = std::string("0001 A\x1b[K\bB\x07") + "\x7f" + sjis("板");
    settings.boards[1].title = title;
    Outcome r = run(true, {});
    // ESC, backspace, 07h and 7Fh give one dot each, while the printable "[K" stays. That makes 14
    // columns, the double-byte character adds 2 and the padding blank 1.
    EXPECT_EQ(r.screen.text(3, 1, 17), " 0001 A.[K.B.." + sjis("板") + " ");
    EXPECT_EQ(r.screen.text(3, 48, 3), " : ");  // the columns stay
    // A sequence passed through from the title would have erased the rest of the row.
    EXPECT_EQ(script::output().find("\x1b[K"), std::string::npos);
    EXPECT_EQ(r.screen.bells(), 0);
    EXPECT_EQ(std::string(settings.boards[1].title.view()), title);
}

}  // namespace
