// What the program makes of the bytes a terminal sends and takes, without a
// terminal: typed UTF-8 to cp932 across reads, the cursor's replies among
// the keys, the output batch, and what the width probe learns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/typed_text.h"
#include "output/east_asian_width.h"
#include "output/output_batch.h"

namespace {

// Stands in for the converter: "<" and the length for a character, none
// for the euro sign.
bool fake_convert(const unsigned char* utf8, std::size_t n, char* dest, std::size_t& made) {
    if (n == 3 && utf8[0] == 0xE2 && utf8[1] == 0x82 && utf8[2] == 0xAC) return false;
    dest[0] = '<';
    dest[1] = static_cast<char>('0' + n);
    made = 2;
    return true;
}

std::string convert(TypedUtf8& typed, const std::string& in, bool final) {
    char out[64];
    std::size_t n = convert_typed(typed, reinterpret_cast<const unsigned char*>(in.data()), in.size(), out, final,
                                  fake_convert);
    return std::string(out, n);
}

TEST(TypedUtf8, WholeCharactersBrokenOnesAndTheRestOfOneThatCameLate) {
    struct Case {
        std::vector<std::string> reads;  // the last one final
        std::string made;
    } cases[] = {
        {{"ab\xc3\xa9" "c"}, "ab<2c"},
        {{"\xe2\x82\xac"}, "?"},                            // not in cp932
        {{"\xc3" "a", "\x80", "\xe2\x82" "x"}, "?a??x"},    // broken: one "?" each
        {{"\xc0\xaf\xf5"}, "???"},                          // bytes that start no character
        {{"a\xe3\x81", "\x82" "b"}, "a<3b"},                // the rest in the next read
        {{"\xf0\x9d", "\x84", "\x9e"}, "<4"},
        {{"\xef\xbd\xb1\xef\xbc\x81"}, "<3<3"},             // U+F000 to U+FFFF: "ｱ！"
        {{"a\xe3\x81"}, "a?"},                              // the input ended
        {{"\xe3\x81", "x"}, "?x"},                          // the rest never came
    };
    for (const Case& c : cases) {
        TypedUtf8 typed;
        std::string made;
        for (std::size_t i = 0; i < c.reads.size(); ++i) {
            std::string in(reinterpret_cast<const char*>(typed.partial), typed.partial_len);
            typed.partial_len = 0;
            made += convert(typed, in + c.reads[i], i + 1 == c.reads.size());
        }
        EXPECT_EQ(made, c.made) << "case " << (&c - cases);
        EXPECT_EQ(typed.partial_len, 0u) << "case " << (&c - cases);
    }
}

TEST(CursorReplies, PickedOutOfTheKeysThatCameWithThem) {
    struct Case {
        std::string bytes;
        int replies;
        int row0, column0, column1;
        std::string typed;
    } cases[] = {
        {"\x1b[12;34R", 1, 12, 34, 0, ""},
        {"a\x1b[3;5R\x1b[3;7Rb", 2, 3, 5, 7, "ab"},
        {"\x1b[A\x1b[3;5R", 1, 3, 5, 0, "\x1b[A"},
        {"\x1b\x1b[3;5R", 1, 3, 5, 0, "\x1b"},
        // No screen has five-digit rows; a reply cut off is typed bytes.
        {"\x1b[12345;1R", 0, 0, 0, 0, "\x1b[12345;1R"},
        {"\x1b[;1R\x1b[1R", 0, 0, 0, 0, "\x1b[;1R\x1b[1R"},
        {"x\x1b[1;2", 0, 0, 0, 0, "x\x1b[1;2"},
    };
    for (const Case& c : cases) {
        TypedAhead typed;
        CursorReplies replies;
        replies.typed = &typed;
        for (char b : c.bytes) replies.take(static_cast<unsigned char>(b));
        replies.release();
        EXPECT_EQ(replies.replies, c.replies) << "case " << (&c - cases);
        if (c.replies >= 1) {
            EXPECT_EQ(replies.row[0], c.row0) << "case " << (&c - cases);
            EXPECT_EQ(replies.column[0], c.column0) << "case " << (&c - cases);
        }
        if (c.replies >= 2) {
            EXPECT_EQ(replies.column[1], c.column1) << "case " << (&c - cases);
        }
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(typed.bytes), typed.len), c.typed)
            << "case " << (&c - cases);
    }
}

TEST(TypedAhead, KeepsTheOldestAndTakesThemInOrder) {
    TypedAhead typed;
    for (int i = 0; i < 300; ++i) typed.keep(static_cast<unsigned char>(i));
    EXPECT_EQ(typed.len, 256u);
    unsigned char p[200];
    EXPECT_EQ(typed.take(p, sizeof p), 200u);
    EXPECT_EQ(p[199], 199);
    EXPECT_EQ(typed.take(p, sizeof p), 56u);
    EXPECT_EQ(p[55], 255);
    EXPECT_EQ(typed.take(p, sizeof p), 0u);
}

std::vector<std::string> sunk;
void sink(const char* p, std::size_t n) { sunk.emplace_back(p, n); }

TEST(OutputBatch, FewWritesAndAPieceLargerThanTheBatchWhole) {
    sunk.clear();
    OutputBatch batch;
    batch.sink = sink;
    const std::string big(1500, 'b');
    batch.put("aa", 2);
    batch.put(big.data(), big.size());
    batch.put("c", 1);
    batch.flush();
    batch.flush();
    EXPECT_EQ(sunk, (std::vector<std::string>{"aa", big, "c"}));
    sunk.clear();
    for (int i = 0; i < 600; ++i) batch.put("dd", 2);
    batch.flush();
    ASSERT_EQ(sunk.size(), 2u);
    EXPECT_EQ(sunk[0].size() + sunk[1].size(), 1200u);
}

TEST(AmbiguousWidth, CodePointsAndWhatTheProbeLearns) {
    EXPECT_EQ(code_point("\xc2\xa7", 2), U'\u00a7');
    EXPECT_EQ(code_point("\xe2\x86\x91", 3), U'\u2191');
    EXPECT_EQ(code_point("\xf0\x9d\x84\x9e", 4), U'\U0001d11e');
    EXPECT_TRUE(is_ambiguous_width(U'\u2191'));
    EXPECT_FALSE(is_ambiguous_width(U'\u3042'));
    // Moved 2: wide. 1: narrow. Wrapped (0) three times: taken as narrow.
    struct Case {
        std::vector<int> moves;
        bool narrow;
    } cases[] = {{{2}, false}, {{1}, true}, {{0, 2}, false}, {{0, 0, 0}, true}};
    for (const Case& c : cases) {
        AmbiguousWidth width;
        for (int m : c.moves) {
            EXPECT_TRUE(width.unknown());
            width.learn(m);
        }
        EXPECT_FALSE(width.unknown());
        EXPECT_EQ(width.narrow(), c.narrow);
    }
}

// A host name is written as the host spells it only when it is UTF-8 the
// program cannot spell: whole characters, one beyond ASCII, no control byte.
TEST(HostNames, Utf8NamesAndTheLocalesThatNameUtf8) {
    struct Name {
        std::string_view name;
        bool utf8;
    } names[] = {
        {"\xe6\x97\xa5\xe8\xa8\x98.txt", true},
        {"caf\xc3\xa9", true},
        {"\xf0\x9f\x93\x81", true},
        {"plain.txt", false},           // nothing beyond ASCII
        {"", false},
        {std::string_view("caf\xc3\xa9", 4), false},  // cut off where the name ends
        {"\xc3" "a", false},            // no continuation byte
        {"\xe6\x97" "x", false},
        {"\x93\xfa\x8b\x4c", false},    // cp932, not UTF-8
        {"\xc3\xa9\ttab", false},       // a control byte
        {"\xc3\xa9\x7f", false},
    };
    for (const Name& n : names) EXPECT_EQ(is_utf8_name(n.name), n.utf8) << ::testing::PrintToString(n.name);

    struct Locale {
        std::string value;
        bool utf8;
    } locales[] = {
        {"ja_JP.UTF-8", true}, {"ja_JP.utf8", true}, {"C.UTF8", true}, {"en_US.Utf-8@euro", true},
        {"UTF-8", true},       {"ja_JP.eucJP", false}, {"ja_JP.SJIS", false}, {"C", false},
        {"", false},           {"UTF-", false},        {"utf 8", false},
    };
    for (const Locale& l : locales) EXPECT_EQ(locale_value_names_utf8(l.value), l.utf8) << l.value;
}

}  // namespace
