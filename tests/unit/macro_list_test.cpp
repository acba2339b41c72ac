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

const char* const kUp = "\x0b";
const char* const kDown = "\x0a";

const std::string kHelp1 = sjis("        [↑][↓][8][2]: 移動  [RET][SPACE]: 追加・変更");
const std::string kHelp2 = sjis("        [I]: 挿入  [D]: 削除  [Q]: 戻る");

using Names = std::vector<std::string>;

class MacroList : public ::testing::Test {
protected:
    void SetUp() override {
        init_settings();
        configure_console();
        script::reset();
    }

    static void set_names(const Names& names) {
        for (int n = 1; n <= kMaxExternalMacros; ++n) settings.external_macros[n].clear();
        for (std::size_t i = 0; i < names.size(); ++i) settings.external_macros[i + 1] = names[i];
        settings.external_macro_count = static_cast<std::int16_t>(names.size());
    }
    // The names in use, then a check that the rows after them are empty.
    static Names names() {
        Names out;
        for (int n = 1; n <= settings.external_macro_count; ++n) out.emplace_back(settings.external_macros[n].view());
        for (int n = settings.external_macro_count + 1; n <= kMaxExternalMacros; ++n)
            EXPECT_TRUE(settings.external_macros[n].empty()) << "entry " << n;
        return out;
    }

    // Runs the screen on the events queued: -1 when the user left it, 1 when
    // it still waited for input.
    static int run(VirtualScreen& vs) {
        PageExit exit = edit_external_macros();
        vs.feed(script::output());
        return exit == PageExit::Ended ? 1 : -1;
    }
    static void moves(int downs) {
        for (int i = 0; i < downs; ++i) script::keys(kDown);
    }
};

TEST_F(MacroList, LayoutCellAndKeyHelp) {
    set_names({"aa", "bbbbbbbbbbbb"});
    VirtualScreen vs;
    ASSERT_EQ(run(vs), 1);
    for (int n = 1; n <= 9; ++n) {
        std::string name = n == 1 ? "aa" : n == 2 ? "bbbbbbbbbbbb" : "";
        EXPECT_EQ(vs.text(2 + n, 1, 43),
                  sjis("            [ 外部マクロ ") + std::to_string(n) + " ] : " + name + std::string(12 - name.size(), ' '));
    }
    EXPECT_TRUE(vs.reverse_span(3, 32, 12));
    EXPECT_FALSE(vs.reverse(3, 31));
    EXPECT_FALSE(vs.reverse(3, 44));
    EXPECT_TRUE(vs.row_plain(4));
    EXPECT_EQ(vs.row(22), kHelp1);
    EXPECT_EQ(vs.row(23), kHelp2);
    EXPECT_EQ(vs.unknown_sequences(), 0);
}

TEST_F(MacroList, CursorWraps) {
    struct Case {
        std::vector<const char*> keys;
        int row;
    } cases[] = {{{kUp}, 11}, {{kUp, kDown}, 3}, {{"2", "2", "8"}, 4}, {{kUp, kUp}, 10}};
    for (const Case& c : cases) {
        SetUp();
        set_names({});
        for (const char* k : c.keys) script::keys(k);
        VirtualScreen vs;
        ASSERT_EQ(run(vs), 1);
        for (int row = 3; row <= 11; ++row) {
            // An empty entry shows a 12-column bar at the cursor.
            EXPECT_EQ(vs.reverse_span(row, 32, 12), row == c.row) << "case " << (&c - cases) << " row " << row;
        }
    }
}

TEST_F(MacroList, SelectAndInsertKeepTheListWithoutGaps) {
    struct Case {
        Names before;
        const char* key;  // "\r" select, "i" insert
        int downs;        // the cursor's entry is downs + 1
        const char* typed;
        Names after;
    } cases[] = {
        {{"aa", "bb"}, "\r", 5, "abc", {"aa", "bb", "abc"}},
        {{"aa", "bb"}, " ", 1, "zz", {"aa", "zz"}},
        {{"aa", "bb"}, "\r", 0, "", {"aa", "bb"}},
        {{}, "\r", 8, "abcdefghijklmn", {"abcdefghijkl"}},
        {{"aa", "bb"}, "\r", 0, " x ", {" x ", "bb"}},
        {{"aa", "bb", "cc"}, "i", 1, "xx", {"aa", "xx", "bb", "cc"}},
        {{"aa", "xx", "bb", "cc"}, "I", 6, "yy", {"aa", "xx", "bb", "cc", "yy"}},
        {{"aa", "bb", "cc"}, "i", 3, "dd", {"aa", "bb", "cc", "dd"}},
        {{"aa", "bb", "cc"}, "i", 0, "", {"aa", "bb", "cc"}},
        {{"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"}, "i", 0, "x", {"x", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"}},
    };
    for (const Case& c : cases) {
        SetUp();
        std::string where = "case " + std::to_string(&c - cases);
        set_names(c.before);
        moves(c.downs);
        script::keys(c.key);
        script::line(c.typed);
        script::keys("q");
        VirtualScreen vs;
        ASSERT_EQ(run(vs), -1) << where;
        EXPECT_EQ(names(), c.after) << where;
        // What does not fit the field is not echoed (the line input's own test).
        if (std::string_view(c.typed).size() <= 12) {
            EXPECT_TRUE(script::last_line_echo()) << where;
        }
        // The list is drawn again and the cursor stays on its row.
        for (std::size_t i = 0; i < 9; ++i) {
            std::string name = i < c.after.size() ? c.after[i] : "";
            EXPECT_EQ(vs.text(3 + static_cast<int>(i), 32, 12), name + std::string(12 - name.size(), ' ')) << where;
        }
        EXPECT_TRUE(vs.reverse_span(3 + c.downs, 32, 12)) << where;
        EXPECT_EQ(vs.row(23), kHelp2) << where;
    }
}

TEST_F(MacroList, NineEntriesRefuseInsertUntilTheNextKey) {
    Names nine = {"m1", "m2", "m3", "m4", "m5", "m6", "m7", "m8", "m9"};
    set_names(nine);
    script::keys("i");
    VirtualScreen vs;
    ASSERT_EQ(run(vs), 1);  // no input is asked for: the next key is awaited
    EXPECT_EQ(vs.row(22), sjis("              外部マクロ設定数の上限に達しています."));
    EXPECT_EQ(vs.row(23), sjis("              これより多く設定することは出来ません."));
    EXPECT_EQ(vs.bells(), 1);
    EXPECT_EQ(names(), nine);

    script::reset();
    script::keys("i");
    script::keys(kDown);
    VirtualScreen after;
    ASSERT_EQ(run(after), 1);
    EXPECT_EQ(after.row(22), kHelp1);
    EXPECT_EQ(after.row(23), kHelp2);
    EXPECT_TRUE(after.reverse_span(4, 32, 12));

    script::reset();
    script::keys("i");
    moves(8);
    script::keys("\r");
    script::line("new");
    script::keys("q");
    VirtualScreen replaced;
    ASSERT_EQ(run(replaced), -1);
    nine[8] = "new";
    EXPECT_EQ(names(), nine);
}

TEST_F(MacroList, Delete) {
    struct Case {
        int downs;
        const char* answer;  // nullptr: no question may be asked
        Names after;
    } cases[] = {
        {1, "y", {"aa", "cc"}},
        {2, "Y", {"aa", "bb"}},
        {0, " ", {"bb", "cc"}},
        {1, "n", {"aa", "bb", "cc"}},
        {1, "\r", {"aa", "bb", "cc"}},
        {3, nullptr, {"aa", "bb", "cc"}},
        {8, nullptr, {"aa", "bb", "cc"}},
    };
    for (const Case& c : cases) {
        SetUp();
        std::string where = "case " + std::to_string(&c - cases);
        set_names({"aa", "bb", "cc"});
        moves(c.downs);
        script::keys("d");
        if (c.answer != nullptr) script::keys(c.answer);
        script::keys("q");
        VirtualScreen vs;
        ASSERT_EQ(run(vs), -1) << where;
        EXPECT_EQ(names(), c.after) << where;
        EXPECT_EQ(vs.row(22), kHelp1) << where;
        EXPECT_EQ(vs.row(23), kHelp2) << where;
        for (std::size_t i = 0; i < 3; ++i) {
            std::string name = i < c.after.size() ? c.after[i] : "";
            EXPECT_EQ(vs.text(3 + static_cast<int>(i), 32, 12), name + std::string(12 - name.size(), ' ')) << where;
        }
        EXPECT_TRUE(vs.reverse_span(3 + c.downs, 32, 12)) << where;
    }
}

TEST_F(MacroList, DeleteAsksFirst) {
    set_names({"aa"});
    script::keys("d");
    VirtualScreen vs;
    ASSERT_EQ(run(vs), 1);
    EXPECT_EQ(vs.row(22), sjis("        カーソル位置の設定を削除しますか？ ( Yes / No )"));
    EXPECT_EQ(names(), Names{"aa"});
}

TEST_F(MacroList, QuitAtOnceAndIgnoredKeysLeaveTheList) {
    set_names({"aa", "bb"});
    for (const char* k : {"\x0c", "\x08", "4", "6", "p", "x"}) script::keys(k);
    script::keys("Q");
    VirtualScreen vs;
    ASSERT_EQ(run(vs), -1);
    EXPECT_EQ(names(), (Names{"aa", "bb"}));
    EXPECT_TRUE(vs.reverse_span(3, 32, 12));
    EXPECT_EQ(vs.bells(), 0);
}

}  // namespace
