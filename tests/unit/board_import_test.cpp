#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "boardlog/board_import.h"
#include "files/paths.h"
#include "platform/host.h"
#include "settings/settings.h"
#include "support/console_script.h"
#include "support/host_faults.h"
#include "support/sjis.h"
#include "support/temp_dir.h"
#include "support/temp_dir.h"
#include "support/write_report.h"

namespace {

struct Board {
    std::string title;
    std::string password;
    bool search = false;
    bool operator==(const Board&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Board& b) {
    return os << "{\"" << utf8(b.title) << "\", \"" << b.password << "\", " << (b.search ? "o" : "x") << "}";
}

const std::string kNews = sjis("NEWS :日付指定 ([RET]:news)");
const std::string kNewsDated = sjis("NEWS :日付指定 YY/MM/DD ([RET]:news)");
const std::string kSearchEnded = sjis("BOARD NEWS :検索が終了しました。");
const std::string kPlainHeader = "No.  Name     Board title";
const std::string kPlainRule = "---- -------- --------------------------------";
const std::string kNavoHeader = "No.   Name     Board title";
const std::string kNavoRule = "----- -------- --------------------------------";
const std::string kDot = " \xA5";  // a blank and the half-width middle dot

// Lines joined with CR LF, as the capture writes them.
std::string log_of(const std::vector<std::string>& lines) {
    std::string all;
    for (const auto& l : lines) all += l + "\r\n";
    return all;
}

// One board line inside a NEWS listing.
std::string listing_of(const std::vector<std::string>& board_lines) {
    std::vector<std::string> lines = {"welcome", kNews};
    lines.insert(lines.end(), board_lines.begin(), board_lines.end());
    lines.push_back(kSearchEnded);
    return log_of(lines);
}

struct ImportTest : ::testing::Test {
    TempDir dir;
    ChangeDir cd{dir.path};

    void SetUp() override {
        init_settings();
        run_options.navo_mode = false;
        script::reset();
    }

    void set_boards(const std::vector<Board>& boards) {
        settings.board_count = static_cast<std::int16_t>(boards.size());
        for (std::size_t i = 0; i < boards.size(); ++i) {
            BoardEntry& e = settings.boards[i + 1];
            e.title = boards[i].title;
            e.password = boards[i].password;
            e.search = boards[i].search;
        }
    }

    static std::vector<Board> boards() {
        std::vector<Board> out;
        for (int i = 1; i <= settings.board_count; ++i) {
            const BoardEntry& e = settings.boards[i];
            out.push_back({std::string(e.title.view()), std::string(e.password.view()), e.search});
        }
        return out;
    }

    static std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const Board& b : boards()) out.push_back(b.title);
        return out;
    }

    // Writes cap.log and imports it; the exit code of a run that ends on
    // it, -1 when it completed.
    int import(const std::string& log) {
        dir.write("cap.log", log);
        return shown_as_run(import_board_list("cap.log"));
    }
};

TEST_F(ImportTest, MarkersOpenAndCloseTheListing) {
    const std::string b1 = "#001 NAME1    First board";
    const std::string b2 = "#002 NAME2    Second board";
    const std::string outside = "#009 OUTSIDE  Not listed";
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    } cases[] = {
        {"NEWS to end of search", {outside, kNews, b1, b2, kSearchEnded, outside}, {b1, b2}},
        {"dated NEWS to the rule", {kNewsDated, b1, kPlainRule, outside}, {b1}},
        {"header and rule, closed by the rule", {outside, kPlainHeader, kPlainRule, b1, b2, kPlainRule, outside},
         {b1, b2}},
        {"a listing reopened later", {kNews, b1, kSearchEnded, outside, kNews, b2}, {b1, b2}},
        {"markers with colour sequences", {"\x1b[33m" + kNews + "\x1b[m", "\x1b[7m#001\x1b[m NAME1    First board"},
         {b1}},
        // Host output that colours every line, with a screen erase in front
        // of some of them.
        {"coloured lines in and out of a listing",
         {"\x1b[1;32m" + outside, "\x1b[2J\x1b[1;36m" + kNews, "\x1b[1;33m" + b1, "\x1b[2J\x1b[1;33m" + b2,
          "\x1b[1;31m" + kSearchEnded, "\x1b[1;32m" + outside, "\x1b[2J" + outside},
         {b1, b2}},
        // After two erase sequences the first "\e[" left runs to the next
        // "m", here taking the "x" in front of the marker with it.
        {"two erase sequences in front of a marker", {"\x1b[2J\x1b[2Jxm" + kNews, b1}, {b1}},
        {"no marker at all", {b1, b2}, {}},
        {"a listing without board lines", {kNews, "nothing here", kSearchEnded}, {}},
        // The header is followed by something else than its rule: the state
        // stays as it was and that line is neither a board line nor a marker.
        {"header, then no rule", {kPlainHeader, b1, b2}, {}},
        {"header inside a listing, then a board line", {kNews, kPlainHeader, b1, b2}, {b2}},
        {"header, then the end marker", {kNews, kPlainHeader, kSearchEnded, b1}, {b1}},
        {"header as the last line", {kNews, b1, kPlainHeader}, {b1}},
        // Only the start of a line counts.
        {"marker not at the first byte", {" " + kNews, b1}, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        // Without a single board line the log is refused (and the list kept).
        ASSERT_EQ(import(log_of(c.lines)), c.expected.empty() ? 1 : -1) << c.what;
        EXPECT_EQ(titles(), c.expected) << c.what;
    }
}

TEST_F(ImportTest, BoardLineIsCutToItsTitle) {
    const std::string title = "#001 NAME1234 Board title";
    const std::string long_line = "#002 LONGNAME 0123456789012345678901234567890123456789";
    struct Case {
        const char* what;
        std::string line;
        std::string title;  // empty: no board line
    } cases[] = {
        {"short line taken whole", title, title},
        {"one of eight trailing blanks removed", title + std::string(8, ' '), title + std::string(7, ' ')},
        {"long line cut to 46 bytes", long_line, long_line.substr(0, 46)},
        {"blank at byte 46 removed after the cut", long_line.substr(0, 45) + "   x", long_line.substr(0, 45)},
        {"dot after byte 15 cuts before its blank", title + kDot + " 12/03/04", title},
        {"the last dot counts", title + kDot + "x" + kDot + "y", title + kDot + "x"},
        {"dot at byte 16", "#001 NAME12345x" + kDot + "zz", "#001 NAME12345x"},
        {"dot at byte 15 is no cut", "#001 NAME12345" + kDot + "zz", "#001 NAME12345" + kDot + "zz"},
        {"dot within the name", "#001 NA" + kDot + "ME Title", "#001 NA" + kDot + "ME Title"},
        {"dot beyond byte 46: cut there, then 46 bytes", long_line + "abcdef" + kDot, long_line.substr(0, 46)},
        {"blank before the dot is not doubled", title + " " + kDot, title},
        {"number and blank only", "#001 ", "#001"},
        {"first blank at byte 4", "#12 NAME     Title", ""},
        {"first blank at byte 6", "#0001 NAME   Title", ""},
        {"a blank at byte 5, but an earlier one", "#1 2 NAME    Title", ""},
        {"no blank", "#001NAME", ""},
        {"no # at the start", "001  NAME     Title", ""},
        {"double-byte title", sjis("#003 ｻﾝﾌﾟﾙ   日本語の掲示板"), sjis("#003 ｻﾝﾌﾟﾙ   日本語の掲示板")},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(import(listing_of({c.line})), c.title.empty() ? 1 : -1) << c.what;
        std::vector<std::string> expected;
        if (!c.title.empty()) expected.push_back(c.title);
        EXPECT_EQ(titles(), expected) << c.what;
    }
}

TEST_F(ImportTest, KeepsKnownBoardsAndAppendsNewOnes) {
    set_boards({{"#001 OLD1     old text", "pw1", true},
                {"#002 OLD2     dropped", "pw2", true},
                {"#003 OLD3     old text", "", true},
                {"#004 OLD4     dropped", "", false},
                {"#005 OLD5     old text", "pw5", false}});
    ASSERT_EQ(import(listing_of({"#006 NEW6     first new", "#003 NEW3     new text", "#001 NEW1     new text",
                                 "#007 NEW7     second new", "#003 AGAIN    later text", "#005 NEW5     new text",
                                 "#006 NEW6     new text again"})),
              -1);
    std::vector<Board> expected = {{"#001 NEW1     new text", "pw1", true},
                                   {"#003 AGAIN    later text", "", true},
                                   {"#005 NEW5     new text", "pw5", false},
                                   {"#006 NEW6     new text again", "", false},
                                   {"#007 NEW7     second new", "", false}};
    EXPECT_EQ(boards(), expected);
    EXPECT_EQ(count_searched_boards().all, 2);
    EXPECT_EQ(count_searched_boards().with_password, 1);
    EXPECT_EQ(script::output(), sjis("ログ内容の読み込み : \"cap.log\" ... Wait\b\b\b\bCompleted\n"));
}

// Taken as the truth, a log that shows no board would drop every board and
// its password: it is refused, and the list stays as it was.
TEST_F(ImportTest, LogWithoutBoardLinesKeepsTheList) {
    const std::vector<Board> before = {{"#001 OLD1     text", "pw1", true}, {"#002 OLD2     text", "", false}};
    std::string binary;
    for (int i = 0; i < 4096; ++i) binary.push_back(static_cast<char>((i * 167 + 13) % 256));
    struct Case {
        const char* what;
        std::string log;
    } cases[] = {
        {"an empty file", ""},
        {"no listing", log_of({"welcome", "#003 NAME     outside a listing"})},
        {"a listing without board lines", log_of({kNews, "nothing new", kSearchEnded})},
        {"binary bytes", binary},
    };
    for (const Case& c : cases) {
        SetUp();
        set_boards(before);
        EXPECT_EQ(import(c.log), 1) << c.what;
        EXPECT_EQ(boards(), before) << c.what;
        EXPECT_EQ(count_searched_boards().all, 1) << c.what;
        EXPECT_EQ(count_searched_boards().with_password, 1) << c.what;
        EXPECT_EQ(script::output(), sjis("ログ内容の読み込み : \"cap.log\" ... Wait\b\b\b\bError\n"
                                         "\aログにボードリストがありません.\n"))
            << c.what;
    }
    // One board is enough: the log is the truth, and the others go.
    SetUp();
    set_boards(before);
    EXPECT_EQ(import(listing_of({"#002 NEW2     text"})), -1);
    EXPECT_EQ(titles(), std::vector<std::string>{"#002 NEW2     text"});
}

// "#000 NAME     Board 0" and so on, up to "#999".
std::string board(int n) {
    std::string number = std::to_string(n);
    // Appended piece by piece: g++ 12 at -O3 takes "#" + std::string(...)
    // for an overlapping copy (-Wrestrict).
    std::string line = "#";
    line.append(3 - number.size(), '0');
    line += number;
    line += " NAME     Board ";
    line += number;
    return line;
}

TEST_F(ImportTest, AtMostOneHundredRows) {
    struct Case {
        const char* what;
        int old_rows;       // #000 ... in the list before
        int first_in_log;   // boards the log shows: first_in_log ...
        int count_in_log;
        int exit_code;      // -1: imported
        int board_count;    // after a successful import
    } cases[] = {
        {"100 new boards fit", 0, 0, 100, -1, 100},
        {"the 101st new board", 0, 0, 101, 1, 0},
        {"70 old rows and 40 new boards, the old ones all missing", 70, 100, 40, 1, 70},
        {"70 old rows and 30 new boards", 70, 100, 30, -1, 30},
        {"70 old rows shown again and 30 new", 70, 0, 100, -1, 100},
        {"70 old rows shown again and 31 new", 70, 0, 101, 1, 70},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<Board> old;
        for (int i = 0; i < c.old_rows; ++i) old.push_back({board(i), "", true});
        set_boards(old);
        std::vector<std::string> lines;
        for (int i = 0; i < c.count_in_log; ++i) lines.push_back(board(c.first_in_log + i));
        EXPECT_EQ(import(listing_of(lines)), c.exit_code) << c.what;
        EXPECT_EQ(settings.board_count, c.board_count) << c.what;
        if (c.exit_code == 1) {
            // The list is left as it was.
            EXPECT_EQ(boards(), old) << c.what;
            EXPECT_EQ(script::output(),
                      sjis("ログ内容の読み込み : \"cap.log\" ... Wait\b\b\b\bError\n\aボード数が多すぎます.\n"))
                << c.what;
        }
    }
}

// A 00h byte in a board number (fuzz/regressions/board_import/
// nul_in_board_number): the title loses it, and so does the key its row is
// matched by, or every showing of the board would add a row.
TEST_F(ImportTest, BoardNumberWithANulByteIsOneRow) {
    const std::string shown = std::string("#\0CT ", 5);
    struct Case {
        const char* what;
        std::vector<Board> before;
        std::vector<std::string> lines;
        std::vector<Board> expected;
    } cases[] = {
        {"shown 101 times", {}, std::vector<std::string>(101, shown), {{"#CT", "", false}}},
        {"a row of the list keeps its password", {{"#CT", "pw", true}}, {shown, shown, shown}, {{"#CT", "pw", true}}},
        // The shorter key matches the first row that begins with it; once
        // that row's title is the short one, a line with the full number
        // finds the row that still has it.
        {"the shorter key takes the first row beginning with it",
         {{"#CTA NAME     a", "pw1", true}, {"#CTA NAME     b", "pw2", false}},
         {shown, "#CTA NAME     new"},
         {{"#CT", "pw1", true}, {"#CTA NAME     new", "pw2", false}}},
    };
    for (const Case& c : cases) {
        SetUp();
        set_boards(c.before);
        EXPECT_EQ(import(listing_of(c.lines)), -1) << c.what;
        EXPECT_EQ(boards(), c.expected) << c.what;
    }
    // The log as it was found: shown three times.
    SetUp();
    EXPECT_EQ(import(sjis("NEWS :日付指定 ([RET]:news)\n") + shown + "\n" + shown + "\n" + shown + "\n"), -1);
    EXPECT_EQ(boards(), (std::vector<Board>{{"#CT", "", false}}));
}

TEST_F(ImportTest, NavoForm) {
    const std::string b1 = "#001 NAME1    First board";
    const std::string b2 = "#002 NAME2    Second board";
    struct Case {
        const char* what;
        bool dash_k;
        std::vector<std::string> lines;
        std::vector<std::string> expected;
        bool navo_after;
    } cases[] = {
        {"-K: star and blank removed", true, {kNews, "*" + b1, " " + b2, " " + kSearchEnded, "*" + b1}, {b1, b2}, true},
        {"-K: two blanks lose only one", true, {kNews, "  " + b1, "*" + b2}, {b2}, true},
        {"-K: a line without the extra byte", true, {kNews, b1}, {b1}, true},
        {"-K: colour after the extra byte", true, {kNews, "*\x1b[7m#001\x1b[m NAME1    First board"}, {b1}, true},
        {"plain form: extra byte means no board line", false, {kNews, "*" + b1, " " + b2, b1}, {b1}, false},
        {"header and 5-dash rule", false, {kNavoHeader, kNavoRule, "*" + b1, " " + b2, kNavoRule, "*" + b1},
         {b1, b2}, true},
        {"header alone switches the mode on", false, {kNavoHeader, "something", kNews, "*" + b1}, {b1}, true},
        {"lines before the header keep their byte", false, {kNews, "*" + b1, kNavoHeader, "x", "*" + b2}, {b2},
         true},
        {"4-dash rule does not follow the NAVO header", false, {kNavoHeader, kPlainRule, "*" + b1}, {}, true},
        // Read again once the header switched the mode on, the same lines
        // give another board: they are no copies of what was read before.
        {"a listing shown again after the header", false,
         {kNews, b2, "*" + b1, kNavoHeader, "x", b2, "*" + b1, kNavoHeader, "x", b2},
         {b2, b1}, true},
    };
    for (const Case& c : cases) {
        SetUp();
        run_options.navo_mode = c.dash_k;
        ASSERT_EQ(import(log_of(c.lines)), c.expected.empty() ? 1 : -1) << c.what;
        EXPECT_EQ(titles(), c.expected) << c.what;
        EXPECT_EQ(run_options.navo_mode, c.navo_after) << c.what;
    }
}

// A listing shown again is passed over whole only where reading it would
// change nothing: the same bytes, no row changed since it was read, and the
// same form. Each case reads a listing, something between, then the same
// listing again.
TEST_F(ImportTest, AListingShownAgain) {
    const std::string b1 = "#001 NAME1    First", b1_new = "#001 NAME1    Renamed";
    const std::string b2 = "#002 NAME2    Second", b3 = "#003 NAME3    Third";
    struct Case {
        const char* what;
        std::vector<std::string> listing, between, expected;
        bool navo_after;
    } cases[] = {
        {"nothing changed", {kNews, b1, b2, kSearchEnded}, {"chat"}, {b1, b2}, false},
        {"back to back", {kNews, b1, b2, kSearchEnded}, {}, {b1, b2}, false},
        {"opened by its header", {kPlainHeader, kPlainRule, b1, kPlainRule}, {"chat"}, {b1}, false},
        // Read again, the listing gives #001 its title back; the listing
        // between is not kept in its place (its 00h).
        {"a title changed between", {kNews, b1, b2, kSearchEnded}, {kNews, b1_new, std::string("x\0y", 3), kSearchEnded},
         {b1, b2}, false},
        {"a row added between", {kNews, b1, kSearchEnded}, {kNews, b3, kSearchEnded}, {b1, b3}, false},
        // Once the NAVO form is on, "*" and a board line is a board line.
        {"the form switched on between", {kNews, "*" + b1, b2, kSearchEnded}, {kNavoHeader, "x"}, {b2, b1}, true},
        {"the form switched on inside", {kNews, "*" + b1, kNavoHeader, "x", b2, kSearchEnded}, {"chat"}, {b2, b1},
         true},
        // A 00h is dropped from the title a row is found by.
        {"a 00h in a board number", {kNews, std::string("#\0" "CT x", 6), b2, kSearchEnded}, {"chat"}, {"#CT x", b2},
         false},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<std::string> lines = {"welcome"};
        for (const auto* part : {&c.listing, &c.between, &c.listing}) lines.insert(lines.end(), part->begin(), part->end());
        ASSERT_EQ(import(log_of(lines)), -1) << c.what;
        EXPECT_EQ(titles(), c.expected) << c.what;
        EXPECT_EQ(run_options.navo_mode, c.navo_after) << c.what;
    }
}

// The import passes over lines that cannot change the list without removing
// their escapes; it must end exactly as the same steps do when they examine
// every line. Logs made of host output: listings and chat behind every way
// a line may open (colours, page erases, cursor positions, erase to the end
// of the line, some with text up to an "m" behind them), in both forms.
void import_every_line(std::string_view log_name) {
    begin_board_import(log_name);
    std::string_view raw;
    while (next_log_line(raw)) examine_log_line(raw);
    end_board_import();
}

std::string generated_log(std::uint32_t seed, std::size_t lines) {
    auto next = [&seed](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 8) % n);
    };
    const std::string openings[] = {"",         "",           "\x1b[2J\x1b[H", "\x1b[H\x1b[2J", "\x1b[1;1H",
                                    "\x1b[K",   "\x1b[1;33m", "\x1b[2J",       "\x1b[0J\x1b[1;36m",
                                    "\x1b[12;1H\x1b[7m",      "\x1b[2J\x1b[2J", "\x1b[\x1b[2J2J", "\x1b[m\x1b[K"};
    const std::string bodies[] = {kNews,       kNewsDated,  kSearchEnded,     kPlainHeader,       kPlainRule,
                                  kNavoHeader, kNavoRule,   "xm" + kNews,     "hello mom",        "No such board",
                                  "Board",     "--> menu",  "m#001 NAME1    eaten up to m", "N", "#12 NAME",
                                  "say m" + kSearchEnded,   "\x1b[33mNEWS\x1b[m :",
                                  // A colour change inside a marker: it is one once the removal joins it.
                                  kNews.substr(0, 4) + "\x1b[1m" + kNews.substr(4),
                                  kPlainHeader.substr(0, 3) + "\x1b[m" + kPlainHeader.substr(3),
                                  kPlainHeader.substr(0, 1) + "\x1b[1m" + kPlainHeader.substr(1),
                                  // And an erase after it: what follows is hidden until it goes.
                                  kNews.substr(0, 2) + "\x1b[1m" + kNews.substr(2, 2) + "\x1b[2J" + kNews.substr(4)};
    std::string log;
    for (std::size_t n = 0; n < lines; ++n) {
        std::string line = openings[next(std::size(openings))];
        if (next(4) == 0) line += next(2) == 0 ? "*" : " ";
        if (next(6) == 0) line += "\x1b[7m";
        if (next(3) == 0) {
            char board[48];
            std::snprintf(board, sizeof board, "#%03zu NAME%zu    Title %zu", next(120), n, n);
            line += board;
        } else {
            line += bodies[next(std::size(bodies))];
        }
        if (next(5) == 0) line += next(2) == 0 ? "\x1b[m" : "\x1b[K";
        log += line + "\r\n";
    }
    return log;
}

// Listings as hosts repeat them: one shown again and again (back to back,
// or with chat between), or one that never closes and runs through its
// boards over and over; now and then a copy differs in a byte or a line, a
// board number holds a 00h byte, a line end is a lone CR or LF, a stretch
// runs longer than the reader compares; and the session lines of hosts
// that colour and draw everything (escapes mid-word, lone ESC bytes, digit
// runs past byte 255, repeated erases, a "\e[" without its "m", a colour
// change amid a marker).
std::string repeated_listings_log(std::uint32_t seed, std::size_t size) {
    auto next = [&seed](std::size_t n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<std::size_t>((seed >> 8) % n);
    };
    const std::string ends[] = {"\r\n", "\n", "\r"};
    const std::string& usual_end = ends[next(3)];
    auto end_of_line = [&] { return next(40) == 0 ? ends[next(3)] : usual_end; };
    const std::string session[] = {"\x1b[0;1;33mhello\x1b[m", "\x1b[1m\x1b[36mNo such board\x1b[0m",
                                   "he\x1b[1mll\x1b[mo", "lone \x1b escape", "\x1b[" + std::string(300, '1') + "m#001 x",
                                   "\x1b[2J\x1b[2J\x1b[0J\x1b[*Board", "\x1b[5 no m here", "\x1b[12;5H\x1b[K-->",
                                   "\x1b[H\x1b[2J" + kNews, "\x1b[2K" + kSearchEnded, kPlainHeader, "say m",
                                   // a colour change at the 8th byte of a header, which turns the NAVO form on
                                   kNavoHeader.substr(0, 7) + "\x1b[1m" + kNavoHeader.substr(7)};
    std::string log;
    while (log.size() < size) {
        std::vector<std::string> block;
        bool unclosed = next(4) == 0;
        switch (next(3)) {
        case 0: block.push_back("\x1b[2J" + kNews); break;
        case 1: block.push_back(kPlainHeader); block.push_back(kPlainRule); break;
        default: block.push_back(kNavoHeader); block.push_back(kNavoRule); break;
        }
        std::size_t boards = next(8) == 0 ? 300 : 1 + next(40);  // 300 rows: longer than a compared stretch
        // Mostly each board once a listing, as hosts list them.
        std::size_t numbers = next(3) == 0 ? 1 + next(boards < 100 ? boards : 100) : 1000;
        bool nul = next(4) == 0;
        for (std::size_t b = 0; b < boards; ++b) {
            char line[96];
            std::snprintf(line, sizeof line, "\x1b[1;33m#%03zu\x1b[m NAME%04zu \x1b[36mTitle %zu\x1b[m \xA5 12/03",
                          numbers == 1000 ? b % 100 : next(numbers), b, b);
            std::string row = line;
            if (next(3) == 0) row = (next(2) == 0 ? "*" : " ") + row;
            if (nul && next(10) == 0) row[8 + row.find('#')] = '\0';  // in the number
            // The NAVO form's header amid the rows switches its mode on.
            if (next(50) == 0) block.push_back(kNavoHeader);
            block.push_back(row);
        }
        if (!unclosed) block.push_back(next(2) == 0 ? kSearchEnded : kPlainRule);
        std::size_t copies = 1 + next(8);
        for (std::size_t c = 0; c < copies && log.size() < size; ++c) {
            std::size_t changed = next(6) == 0 ? next(block.size()) : block.size();
            for (std::size_t l = 0; l < block.size(); ++l) {
                std::string line = block[l];
                if (l == changed) line += next(2) == 0 ? "x" : "\r" + block[next(block.size())];
                log += line + end_of_line();
            }
            if (!unclosed && next(5) == 0) log += session[next(std::size(session))] + end_of_line();
        }
        for (std::size_t n = next(unclosed ? 1 : 30); n > 0; --n) log += session[next(std::size(session))] + end_of_line();
    }
    return log;
}

TEST_F(ImportTest, PassesOverOnlyWhatEveryLineWouldNotChange) {
    for (std::uint32_t seed = 1; seed <= 80; ++seed) {
        for (bool dash_k : {false, true}) {
            const std::string what = "seed " + std::to_string(seed) + (dash_k ? " -K" : "");
            // Logs of several reader buffers and short ones.
            std::string log = seed > 40   ? repeated_listings_log(seed, seed % 8 == 0 ? 400000 : 8000)
                              : seed == 1 ? generated_log(seed, 6000)
                                          : generated_log(seed, 150);
            dir.write("cap.log", log);
            SetUp();
            set_boards({{"#007 OLD7     kept", "pw", true}, {"#050 OLD50    kept too", "", false}});
            run_options.navo_mode = dash_k;
            int every_code = script::call_catching_exit([] { import_every_line("cap.log"); });
            std::vector<Board> every = boards();
            bool every_navo = run_options.navo_mode;

            SetUp();
            set_boards({{"#007 OLD7     kept", "pw", true}, {"#050 OLD50    kept too", "", false}});
            run_options.navo_mode = dash_k;
            ASSERT_EQ(script::call_catching_exit([] { import_board_list("cap.log"); }), every_code) << what;
            ASSERT_EQ(boards(), every) << what;
            ASSERT_EQ(run_options.navo_mode, every_navo) << what;
        }
    }
}

TEST_F(ImportTest, LineEndsOfTheReader) {
    // Lone CR, lone LF and CR LF all end a line; 1Ah ends the file; a line
    // over 255 bytes counts with its first 255 bytes only.
    const std::string b1 = "#001 NAME1    First";
    const std::string b2 = "#002 NAME2    Second";
    const std::string b3 = "#003 NAME3    Third";
    std::string log = kNews + "\r" + b1 + "\n" + std::string(300, 'x') + kSearchEnded + "\r\n" + b2 +
                      std::string(260, ' ') + kDot + "\r\r\n" + b3 + "\x1a" + "#004 NAME4    After the end\r\n";
    ASSERT_EQ(import(log), -1);
    // The dot beyond byte 255 is gone with the rest of its line.
    EXPECT_EQ(titles(), (std::vector<std::string>{b1, b2 + std::string(25, ' '), b3}));
}

TEST_F(ImportTest, MissingLog) {
    set_boards({{"#001 OLD1     text", "pw1", true}});
    EXPECT_EQ(shown_as_run(import_board_list("none.log")), 1);
    EXPECT_EQ(script::output(), sjis("\n\aError: ログを読み込めません.\nnone.log : ファイルまたはフォルダがありません.\n"));
    EXPECT_EQ(settings.board_count, 1);
}

TEST_F(ImportTest, ReadFailure) {
    TempDir dir;
    dir.write("CAP.LOG", "#001 NEW1     text\r\n");
    set_boards({{"#001 OLD1     text", "pw1", true}});
    host_faults::fail_nth(host_faults::Call::Read, 1, platform::HostCause::InputOutput);
    EXPECT_EQ(shown_as_run(import_board_list(dir.file("CAP.LOG"))), 1);
    host_faults::reset();
    EXPECT_EQ(script::output(), sjis("ログ内容の読み込み : \"") + dir.file("cap.log") +
                                    sjis("\" ... Wait\b\b\b\bError\n\aログを読み込めません.\n") + dir.file("cap.log") +
                                    sjis(" : 入出力エラーです.\n"));
    EXPECT_EQ(settings.board_count, 1);
}

// A file that never ends (a regular one, not a device) is read no further
// than the size it had when it was opened: /proc's are 0 bytes long.
TEST_F(ImportTest, FileWithoutEndIsReadToItsSizeAtOpen) {
    if (!files::is_regular_file("/proc/self/pagemap")) GTEST_SKIP() << "no /proc";
    EXPECT_EQ(shown_as_run(import_board_list("/proc/self/pagemap")), 1);
    EXPECT_NE(script::output().find(sjis("ボードリストがありません")), std::string::npos);
}

}  // namespace
