/*
 * Feeds Shift-JIS text and escape sequences to a fresh VirtualScreen and reads the grid back
 * through its row, text, reverse and cursor calls. Rows and columns count from 1, and a row comes
 * back without the blanks after its last text. The cursor and a half-received character carry over
 * from one feed to the next, so the order of the feeds within a test matters.
 */
#include "support/virtual_screen.h"

#include <gtest/gtest.h>

#include "support/sjis.h"

namespace {

TEST(VirtualScreen, PositionsTextAndReadsDoubleByteCharactersBack) {
    VirtualScreen vs;
    vs.feed("\x1b[3;5Hab");
    vs.feed(sjis("漢字") + "c");
    EXPECT_EQ(vs.row(3), "    ab" + sjis("漢字") + "c");
    EXPECT_EQ(vs.text(3, 7, 4), sjis("漢字"));
    EXPECT_EQ(vs.text(3, 11, 1), "c");
    EXPECT_EQ(vs.cursor_row(), 3);
    EXPECT_EQ(vs.cursor_col(), 12);
    vs.feed("\x1b[H");
    EXPECT_EQ(vs.cursor_row(), 1);
    EXPECT_EQ(vs.cursor_col(), 1);
}

TEST(VirtualScreen, DoubleByteCharacterSplitAcrossFeedsIsJoined) {
    VirtualScreen vs;
    std::string k = sjis("漢");
    vs.feed(k.substr(0, 1));
    vs.feed(k.substr(1));
    EXPECT_EQ(vs.row(1), k);
    EXPECT_EQ(vs.cursor_col(), 3);
}

TEST(VirtualScreen, OverwritingHalfACharacterBlanksTheOtherHalf) {
    VirtualScreen vs;
    vs.feed(sjis("漢字"));
    // 漢 fills columns 1 and 2. The x lands on its second half, so column 1 becomes a blank, while
    // 字 in columns 3 and 4 stays.
    vs.feed("\x1b[1;2Hx");
    EXPECT_EQ(vs.row(1), " x" + sjis("字"));
}

TEST(VirtualScreen, EraseModes) {
    VirtualScreen vs;
    for (int r = 1; r <= 4; ++r) vs.feed("abcdef\n");
    vs.feed("\x1b[2;3H\x1b[0J");
    EXPECT_EQ(vs.row(1), "abcdef");
    EXPECT_EQ(vs.row(2), "ab");
    EXPECT_EQ(vs.row(3), "");
    // Erasing towards the start takes the cursor's own column too: from column 2, columns 1 and 2
    // go blank and "cdef" keeps its place.
    vs.feed("\x1b[1;2H\x1b[1J");
    EXPECT_EQ(vs.row(1), "  cdef");
    vs.feed("\x1b[1;4H\x1b[K");
    EXPECT_EQ(vs.row(1), "  c");
    vs.feed("\x1b[2J");
    EXPECT_EQ(vs.row(1), "");
    EXPECT_EQ(vs.cursor_row(), 1);
    EXPECT_EQ(vs.cursor_col(), 1);
}

TEST(VirtualScreen, SaveRestoreControlBytesAndLineEnds) {
    VirtualScreen vs;
    vs.feed("\x1b[5;10H\x1b[s\x1b[20;1Hxy\b\bz\a\a\x1b[u");
    EXPECT_EQ(vs.cursor_row(), 5);
    EXPECT_EQ(vs.cursor_col(), 10);
    EXPECT_EQ(vs.row(20), "zy");
    EXPECT_EQ(vs.bells(), 2);
    // The newline also returns to column 1, so "cd" opens row 6; the carriage return stays in that
    // row and X replaces the c.
    vs.feed("ab\ncd\rX");
    EXPECT_EQ(vs.row(5), "         ab");
    EXPECT_EQ(vs.row(6), "Xd");
}

TEST(VirtualScreen, ReverseVideoFollowsSgr) {
    struct Case {
        const char* on;
        const char* off;
    } cases[] = {{"\x1b[7m", "\x1b[m"}, {"\x1b[37;7m", "\x1b[0m"}, {"\x1b[33;7m", "\x1b[m"}};
    for (const Case& c : cases) {
        VirtualScreen vs;
        vs.feed(std::string("a") + c.on + "bc" + c.off + "d");
        EXPECT_FALSE(vs.reverse(1, 1)) << c.on;
        EXPECT_TRUE(vs.reverse_span(1, 2, 2)) << c.on;
        EXPECT_FALSE(vs.reverse(1, 4)) << c.on;
        EXPECT_EQ(vs.row(1), "abcd");
    }
    VirtualScreen vs;
    vs.feed("\x1b[7mx\x1b[2J");
    EXPECT_TRUE(vs.row_plain(1));
}

TEST(VirtualScreen, CursorVisibilityAndIgnoredSequences) {
    VirtualScreen vs;
    EXPECT_TRUE(vs.cursor_visible());
    // The literal is split because \x1b0 would be read as one hexadecimal escape.
    vs.feed("\x1b" "0\x1b[>5h");
    EXPECT_FALSE(vs.cursor_visible());
    vs.feed("\x1b[>5l\x1b" "1");
    EXPECT_TRUE(vs.cursor_visible());
    EXPECT_EQ(vs.row(1), "");
    EXPECT_EQ(vs.unknown_sequences(), 0);
    vs.feed("\x1b[5q");
    EXPECT_EQ(vs.unknown_sequences(), 1);
}

TEST(VirtualScreen, WritingPastTheLastRowScrolls) {
    VirtualScreen vs;
    vs.feed("top\x1b[25;1Hbottom\n");
    EXPECT_EQ(vs.row(24), "bottom");
    EXPECT_EQ(vs.row(1), "");
    EXPECT_EQ(vs.cursor_row(), 25);
}

}  // namespace
