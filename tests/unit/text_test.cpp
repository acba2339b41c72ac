#include <gtest/gtest.h>

#include "support/sjis.h"
#include "text/text.h"

namespace {

TEST(ByteClasses, LeadAndTrailEdges) {
    struct Case {
        unsigned char byte;
        bool lead, trail;
    } cases[] = {{0x81, true, true},  {0x9F, true, true},  {0xE0, true, true},   {0xFC, true, true},
                 {0x80, false, true}, {0xA0, false, true}, {0xDF, false, true},  {0xFD, false, false},
                 {0x40, false, true}, {0x7E, false, true}, {0x3F, false, false}, {0x7F, false, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(is_sjis_lead(c.byte), c.lead) << int(c.byte);
        EXPECT_EQ(is_sjis_trail(c.byte), c.trail) << int(c.byte);
    }
}

TEST(TextType, CutsToCapacityByteByByte) {
    Text<4> t(sjis("ab漢"));  // the double-byte character straddles the limit
    EXPECT_EQ(t.size(), 4u);
    EXPECT_EQ(t.view(), sjis("ab漢").substr(0, 4));
    t.append("zz");
    EXPECT_EQ(t.size(), 4u);
    Text<8> d;
    append_decimal(d, 65535);
    EXPECT_EQ(d.view(), "65535");
}

TEST(WholeCharacters, DropsOnlyALastLeadByteWithoutItsPair) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"ab\x82", "ab"},
        {"\x82", ""},
        {sjis("aモ"), sjis("aモ")},            // 83h 82h: the 82h is a second byte
        {sjis("モ") + "\x82", sjis("モ")},     // ... and a lead byte after it stands alone
        {"\x82\x22x", "\x82\x22x"},          // inside the text: not this function's business
        {"a\xB1", "a\xB1"},                   // a half-width kana is a character of its own
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(whole_characters(c.in)), c.out) << utf8(c.in);
}

TEST(StripBlanks, RemovesEveryKindOfBlank) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {sjis(" \t　 \t　"), ""},
        {sjis("a　b"), "ab"},
        {"3. 5", "3.5"},
        // 81h as the second byte of a character, then 40h: removed as a pair.
        {std::string("\x88\x81\x40x", 4), "\x88x"},
        {std::string("ab\x81", 3), std::string("ab\x81", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_blanks(c.in).view(), c.out) << c.in;
}

TEST(CaseMapping, LeavesDoubleByteCharactersAlone) {
    struct Case {
        std::string in, upper, lower;
    } cases[] = {
        {"PC98", "PC98", "pc98"},
        {"DOS/v", "DOS/V", "dos/v"},
        {"\x82\x61z", "\x82\x61Z", "\x82\x61z"},          // second byte 61h stays
        {"\x83\x41Q", "\x83\x41Q", "\x83\x41q"},          // second byte 41h stays
        {"ab\x81", "AB\x81", "ab\x81"},                   // lone lead byte last
        {"\x81" "a", "\x81" "a", "\x81" "a"},              // 81h 61h is a pair
        {"\x81\x7f" "a", "\x81\x7f" "A", "\x81\x7f" "a"}, // 7Fh is no trail byte
        {"\xb1" "A", "\xb1" "A", "\xb1" "a"},              // half-width katakana
    };
    for (const Case& c : cases) {
        EXPECT_EQ(upper_sjis(c.in).view(), c.upper) << c.in;
        EXPECT_EQ(lower_sjis(c.in).view(), c.lower) << c.in;
    }
}

// Names compared and folders ended as DOS does: a second byte is neither a
// letter nor a backslash.
TEST(CaseMapping, NamesCompareAndEndByCharacters) {
    EXPECT_TRUE(equal_ignoring_ascii_case("Host1.MAC", "host1.mac"));
    EXPECT_FALSE(equal_ignoring_ascii_case("\x83\x41.MAC", "\x83\x61.mac"));  // ア is not ヂ
    EXPECT_TRUE(equal_ignoring_ascii_case("\x83\x41.MAC", "\x83\x41.mac"));
    EXPECT_FALSE(equal_ignoring_ascii_case("abc", "abcd"));
    EXPECT_TRUE(last_character_is("c:\\zor\\", '\\'));
    EXPECT_FALSE(last_character_is("c:\\\x83\x5C", '\\'));  // ends in ソ
    EXPECT_TRUE(last_character_is("c:\\\x83\x5C\\", '\\'));
    EXPECT_FALSE(last_character_is("", '\\'));
}

TEST(StripAnsi, RemovesCaptureSequences) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"\x1b[7mword\x1b[m", "word"},
        {"\x1b[2Jtext", "text"},
        {"a\x1b[0Jb\x1b[1Jc\x1b[*d", "abcd"},
        {"keep \x1b[ this", "keep \x1b[ this"},
        {"\x1b[2;1Hxy m z", " z"},         // a sequence not ending in m goes up to the next m
        {"\x1b[\x1b[1;33mA\x1b[m", "A"},  // repeated passes
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_ansi(c.in).view(), c.out) << c.in;
}

// How the removal's result begins, read off the opening sequences: the
// result begins with the bytes from there to the next ESC. Where removing one
// sequence can close up another, or the "m" step may meet an erase first, it
// is left unclear.
TEST(CleanedStart, ReadsTheOpeningOff) {
    struct Case {
        std::string in;
        std::size_t at;
    } cases[] = {
        {"plain", 0},
        {"\x1b[1;33mword\x1b[m", 7},
        {"\x1b[m", 3},
        {"\x1b[2J\x1b[Hab m#1", 11},             // the cursor position goes with the text up to the "m"
        {"\x1b[H\x1b[2J\x1b[1;33mNEWS", 14},      // an erase inside that run goes with it
        {"\x1b[1;1HNEWS", 0},                    // no "m" behind: the sequence stays and the line opens with it
        {"\x1b[Kab\x1b[2Jcd", 0},
        {"\x1b[0J\x1b[2J\x1b[*x", 11},            // one erase of each kind
        {"\x1b[2J\x1b[2Jxm#1", kUnclear},        // the second of a kind may be met by the "m" step
        {"\x1b[H\x1b[2J\x1b[2Jm#", 12},          // both inside the run
        {"\x1b[1;\x1b[1J1mx", 10},
        {"\x1b[\x1b[*2Jab m#", kUnclear},         // taking "\e[*" out closes up "\e[2J": "ab m#" is left
        {"\x1b[\x1b[2J2Jxm#1", kUnclear},
        {"\x1b[2\x1b[*Jab m#", kUnclear},         // so does "\e[2" with the "J" behind "\e[*"
        {"\x1bXab", kUnclear},
        {"\x1b", kUnclear},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cleaned_start(c.in), c.at) << testing::PrintToString(c.in);
        if (c.at == kUnclear) continue;
        std::size_t next_esc = c.in.find('\x1b', c.at + 1);
        std::string known = c.in.substr(c.at, next_esc == std::string::npos ? next_esc : next_esc - c.at);
        EXPECT_EQ(std::string(strip_ansi(c.in).view()).substr(0, known.size()), known)
            << testing::PrintToString(c.in);
    }
    EXPECT_EQ(std::string(strip_ansi("\x1b[\x1b[*2Jab m#").view()), "ab m#");
    EXPECT_EQ(std::string(strip_ansi("\x1b[2\x1b[*Jab m#").view()), "ab m#");
    // Only the first 255 bytes count, as for the removal: colours that run
    // past them leave an unfinished sequence, which stays.
    std::string long_colours;
    while (long_colours.size() < 300) long_colours += "\x1b[1m";
    EXPECT_EQ(cleaned_start(long_colours + "#"), 252u);
}

TEST(LastPos, FindsLastOccurrenceFromSecondByte) {
    struct Case {
        std::string pattern, s;
        std::size_t pos;
    } cases[] = {
        {" ", "ab cd ef", 6}, {" ", "abcdef", 1}, {" ", " abc", 1}, {"aa", "aaaa", 3}, {" ", "", 1},
        {" \xa5", "#001 NAME     title \xa5 more", 20},
    };
    for (const Case& c : cases) EXPECT_EQ(last_pos(c.pattern, c.s), c.pos) << c.s;
}

}  // namespace
