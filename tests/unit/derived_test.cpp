#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "settings/derived.h"
#include "settings/settings.h"

namespace {

// Board numbers "0001", "0002", ... so that list contents are easy to read.
std::string number(int n) {
    std::string s = std::to_string(n);
    return std::string(4 - s.size(), '0') + s;
}

void add_board(int n, bool search, std::string_view password) {
    BoardEntry& b = settings.boards[++settings.board_count];
    b.title = number(n) + " BOARD   some title";
    b.password = password;
    b.search = search;
}

TEST(OptionCodes, OrderOfAllCodes) {
    init_settings();
    for (int flag = 1; flag <= kOptionFlags; ++flag) settings.options[flag] = true;
    settings.auto_message = true;
    EXPECT_EQ(build_option_codes().view(),
              "AI OF TL CL RM DM BN BS FN GN RL DS DG DP DT NR DF BL EV UL LM LF LG LL AL MC OO AT YY ZY");
}

TEST(OptionCodes, EachFlagAlone) {
    // Setting number minus 5 is the flag; the reverse connection has no code.
    const char* codes[kOptionFlags + 1] = {nullptr, "RM", "DM", "BN", "BS", "FN", "GN", "RL", "AI", "OF", "CL",
                                           "EV",    "BL", "UL", "DS", "DG", "DP", "DT", "NR", "DF", "AL",
                                           "LM",    "LF", "LG", "LL", "TL", nullptr, "MC", "OO"};
    for (int flag = 1; flag <= kOptionFlags; ++flag) {
        init_settings();
        settings.options[flag] = true;
        std::string expected = codes[flag] ? std::string(codes[flag]) + " YY ZY" : "YY ZY";
        EXPECT_EQ(build_option_codes().view(), expected) << "flag " << flag;
    }
}

TEST(OptionCodes, ProtocolsAndDefaults) {
    struct Case {
        std::string_view download, upload;
        bool defaults;
        std::string expected;
    } cases[] = {
        {kYmodem, kYmodem, false, "YY ZY"},
        {kYmodem, kYmodem, true, "AI BN FN GN EV YY ZY"},
        {kZmodem, kMlink, false, "YZ ZM"},
        {kYmodemG, kYmodemG, false, "YG ZG"},
        {kMlink, kZmodem, false, "YM ZZ"},
        // Only the whole 8-byte names count.
        {"YMODEM", kZmodem, false, "ZZ"},
        {"XMODEM  ", "YMODEM", false, ""},
    };
    for (const Case& c : cases) {
        init_settings();
        if (c.defaults) new_macro_defaults();
        settings.download_protocol = c.download;
        settings.upload_protocol = c.upload;
        EXPECT_EQ(build_option_codes().view(), c.expected) << c.download << "/" << c.upload;
    }
}

TEST(PasswordLists, FirstListThatStillFits) {
    init_settings();
    std::string first;
    for (int n = 1; n <= 17; ++n) {  // 17 entries of 14 bytes: 238 bytes
        add_board(n, true, "PASSWORD");
        first += number(n) + ";PASSWORD ";
    }
    add_board(18, true, "abc");  // 238 + 3 + 6 <= 255: still the first, now 247
    first += number(18) + ";abc ";
    add_board(19, true, "PASSWORD");  // 247 + 8 + 6 > 255: the second
    add_board(20, false, "unsearch");  // not searched: in no list
    add_board(21, true, "");           // no password: in the number lists
    add_board(22, true, "zz");  // 247 + 2 + 6 = 255 exactly: the first again
    first += number(22) + ";zz";
    BoardLists lists = build_password_board_lists();
    EXPECT_EQ(lists.first.view(), first);
    EXPECT_EQ(lists.first.size(), 254u);  // 255 before the last blank went
    EXPECT_EQ(lists.second.view(), number(19) + ";PASSWORD");
    EXPECT_EQ(lists.third.view(), "");
    EXPECT_EQ(build_board_number_lists().first.view(), number(21));
}

// An entry counts with its blank: 17 entries of 14 bytes and "0018;QQ "
// make 246 bytes, so a third password of 3 bytes ends the first list at
// 255 with its blank, and one of 4 would make it 256.
TEST(PasswordLists, AnEntryFitsWithItsBlank) {
    struct Case {
        std::string password;
        bool in_first;
    } cases[] = {{"RRR", true}, {"RRRS", false}};
    for (const Case& c : cases) {
        init_settings();
        std::string first;
        for (int n = 1; n <= 17; ++n) {
            add_board(n, true, "PASSWORD");
            first += number(n) + ";PASSWORD ";
        }
        add_board(18, true, "QQ");
        add_board(19, true, c.password);
        add_board(20, true, "TT");  // 246 + 2 + 6: fits where 4 bytes do not
        first += number(18) + ";QQ ";
        std::string entry = number(19) + ";" + c.password;
        BoardLists lists = build_password_board_lists();
        EXPECT_EQ(lists.first.view(), c.in_first ? first + entry : first + number(20) + ";TT") << c.password;
        EXPECT_EQ(lists.second.view(), c.in_first ? number(20) + ";TT" : entry) << c.password;
    }
}

TEST(PasswordLists, FullListsDropTheRestAndShortTitles) {
    init_settings();
    for (int n = 1; n <= 60; ++n) add_board(n, true, "PASSWORD");
    BoardLists lists = build_password_board_lists();
    // 18 entries of 14 bytes fit each list (the test allows up to 241 bytes
    // before an entry); the boards beyond 54 are left out.
    for (const Line* l : {&lists.first, &lists.second, &lists.third}) EXPECT_EQ(l->size(), 18u * 14 - 1);
    EXPECT_EQ(lists.third.view().substr(lists.third.size() - 13), number(54) + ";PASSWORD");
    EXPECT_EQ(lists.left_out, 6);
    EXPECT_EQ(build_board_number_lists().left_out, 0);

    init_settings();
    settings.board_count = 1;
    settings.boards[1] = {Text<46>("12"), Text<8>("pw"), true};
    EXPECT_EQ(build_password_board_lists().first.view(), "12;pw");
    init_settings();
    add_board(1, false, "pw");
    lists = build_password_board_lists();
    EXPECT_TRUE(lists.first.empty() && lists.second.empty() && lists.third.empty());
}

TEST(NumberLists, SplitCountsOnlyBoardsWithoutPassword) {
    struct Case {
        int plain;  // searched boards without a password
        std::size_t first, second, third;
    } cases[] = {{0, 0, 0, 0}, {31, 124, 0, 0}, {32, 124, 4, 0}, {62, 124, 124, 0}, {63, 124, 124, 4},
                 {80, 124, 124, 72}};
    for (const Case& c : cases) {
        init_settings();
        int n = 0;
        for (int i = 1; i <= c.plain; ++i) {
            add_board(++n, true, "");
            // Password boards and unsearched boards in between count for nothing.
            if (i % 5 == 0 && i <= 40) {
                add_board(++n, true, "pw");
                add_board(++n, false, "");
            }
        }
        BoardLists lists = build_board_number_lists();
        EXPECT_EQ(lists.first.size(), c.first) << c.plain;
        EXPECT_EQ(lists.second.size(), c.second) << c.plain;
        EXPECT_EQ(lists.third.size(), c.third) << c.plain;
        if (c.plain >= 32) {
            EXPECT_EQ(lists.second.view().substr(0, 4), number(32 + 2 * 6));
        }
    }
}

TEST(ExternalMacroValue, JoinedBySemicolons) {
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{"MAIL.MBC"}, "MAIL.MBC"},
        {{"A.MBC", "", "C.MBC"}, "A.MBC;;C.MBC"},
        {std::vector<std::string>(9, "ABCDEFGH.MBC"),
         "ABCDEFGH.MBC;ABCDEFGH.MBC;ABCDEFGH.MBC;ABCDEFGH.MBC;ABCDEFGH.MBC;ABCDEFGH.MBC;ABCDEFGH.MBC;"
         "ABCDEFGH.MBC;ABCDEFGH.MBC"},
    };
    for (const Case& c : cases) {
        init_settings();
        for (const std::string& name : c.names) settings.external_macros[++settings.external_macro_count] = name;
        EXPECT_EQ(build_macro_list().view(), c.expected);
    }
}

}  // namespace
