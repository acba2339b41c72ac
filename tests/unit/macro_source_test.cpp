#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "binmacro/binary_macro.h"
#include "settings/macro_source.h"
#include "settings/settings.h"
#include "support/console_script.h"
#include "support/sjis.h"
#include "support/temp_dir.h"
#include "support/write_report.h"

namespace {

std::string crlf(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

std::vector<std::string> split_lines(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < file.size()) {
        std::size_t end = file.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back(file.substr(at) + "<no CR LF>");
            break;
        }
        lines.push_back(file.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string folder(const TempDir& dir) { return dir.path.string() + "/"; }

// Runs the writer into the folder: -1 when it wrote the file (or had
// nothing to write), 1 when it failed.
int write_into(const TempDir& dir) {
    settings.macro_directory = folder(dir);
    script::reset();
    return write_macro_source().ok() ? -1 : 1;
}

// Reads `content` as a macro source, after fresh start values.
int read_text(const TempDir& dir, const std::string& content, bool command_line = false) {
    dir.write("in.mac", content);
    init_settings();
    run_options.command_line_mode = command_line;
    script::reset();
    std::string path = dir.file("in.mac");
    return shown_as_run(read_macro_source(path));
}

const std::string kVersion = "; Velmir.exe version 3.5";

// ---- escaping --------------------------------------------------------------

TEST(Escaping, BackslashQuoteAndDoubleByteCharacters) {
    struct Case {
        std::string plain, escaped;
    } cases[] = {
        {"", ""},
        {"C:\\DATA\\", "C:\\\\DATA\\\\"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {sjis("ソフト"), sjis("ソフト")},                       // 83h 5Ch: no second backslash
        {sjis("表\\"), sjis("表") + "\\\\"},                     // 95h 5Ch, then a real backslash
        {"ab\x83", "ab\x83"},                                   // lead byte last
        {"\xb1\\", "\xb1\\\\"},                                 // half-width kana is single-byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(escape_macro_text(c.plain).view(), c.escaped) << utf8(c.plain);
        EXPECT_EQ(unescape_macro_text(c.escaped).view(), c.plain) << utf8(c.plain);
    }
}

TEST(Escaping, UnescapeLeavesLoneBackslashes) {
    struct Case {
        std::string in, out;
    } cases[] = {{"a\\b", "a\\b"}, {"end\\", "end\\"}, {"\\\\\\", "\\\\"}, {"\\\"\\", "\"\\"}};
    for (const Case& c : cases) EXPECT_EQ(unescape_macro_text(c.in).view(), c.out) << c.in;
}

TEST(Escaping, UnescapeGivesBackEveryEscapedText) {
    // Texts of characters: ASCII with many backslashes and quotes, half-width
    // kana, double-byte characters (also with trail bytes 5Ch and 22h..7Eh),
    // and now and then a lone lead byte at the very end.
    std::mt19937 rng(1996);
    const std::string singles[] = {"\\", "\"", "a", " ", "$", ";", "\xb1", "\xdf"};
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        int n = static_cast<int>(rng() % 40);
        for (int i = 0; i < n; ++i) {
            if (rng() % 2) {
                text += singles[rng() % 8];
            } else {
                unsigned lead = (rng() % 2) ? 0x81 + rng() % 31 : 0xE0 + rng() % 29;
                unsigned trail = (rng() % 3 == 0) ? 0x5C : 0x40 + rng() % 189;
                if (trail == 0x7F) trail = 0x80;
                text += static_cast<char>(lead);
                text += static_cast<char>(trail);
            }
        }
        if (rng() % 4 == 0) text += '\x83';
        Line escaped = escape_macro_text(text);
        ASSERT_EQ(unescape_macro_text(escaped).view(), text) << round;
    }
}

TEST(QuotedValue, BetweenFirstAndLastQuote) {
    struct Case {
        std::string line, value;
    } cases[] = {
        {"    $x = \"abcd\"", "abcd"}, {"    $x = abcd", ""},         {"\"", ""},
        {"\"\"", ""},                  {"a\"b\\\"c\"d", "b\\\"c"},     {"\"x\" and \"y\"", "x\" and \"y"},
    };
    for (const Case& c : cases) EXPECT_EQ(quoted_value(c.line), c.value) << c.line;
}

// ---- writing ---------------------------------------------------------------

TEST(WriteSource, NewMacroLineByLine) {
    TempDir dir;
    init_settings();
    new_macro_defaults();
    settings.text_directory = "A:\\ZOR\\SEND\\";
    settings.log_header = "abcd";
    ASSERT_EQ(write_into(dir), -1) << script::output();
    EXPECT_EQ(script::output(),
              sjis("設定内容の書き込み : \"") + shown_path(folder(dir) + "abcd.mac") + "\" ... Wait\b\b\b\bCompleted\n");
    std::vector<std::string> lines = split_lines(dir.read("abcd.MAC"));
    ASSERT_EQ(lines.size(), 29u);
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("; Made at [0-9]{4}/[01][0-9]/[0-3][0-9] "
                                                      "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
        << lines[3];
    lines[3] = "; Made at (stamp)";
    std::string rule = ";" + std::string(33, '=');
    std::vector<std::string> expected = {
        rule, kVersion, "; << abcd.mac >>", "; Made at (stamp)", rule, "; // Start of macro //", "#main",
        "    $x = \"abcd\"", "    $y = \"A:\\\\ZOR\\\\SEND\\\\\"", "    $z = \"AI BN FN GN EV YY ZY\"",
        sjis("    $A = \"自動運転中です by Velmir\""), sjis("    $B = \"どうも～ (^^)/~\""), "    $C = \"\"",
        "    $U = \"\"", "    $V = \"\"", "    $W = \"\"", "    $X = \"\"", "    $Y = \"\"", "    $Z = \"\"", "",
        "    $I = \"\"", "    $P = \"\"", "", "    $k = \"\"", "    $L = \"\"", "    $M = \"\"",
        "    $J = \"TEL\"", "    macro(\"Velmir.mbc\")", "; // End of macro //"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
}

TEST(WriteSource, EscapedAndVerbatimValuesReverseConnection) {
    TempDir dir;
    init_settings();
    settings.log_header = "HOST";
    settings.memo_running = sjis("ソ\\x");
    settings.memo_done = "a\"b";
    settings.login_id = "me";
    settings.login_password = "p\"w\\";
    settings.chain_macro = "NEXT.MBC";
    settings.options[kReverseConnection] = true;
    settings.external_macro_count = 2;
    settings.external_macros[1] = "ONE.MBC";
    settings.external_macros[2] = "TWO.MBC";
    ASSERT_EQ(write_into(dir), -1) << script::output();
    std::vector<std::string> lines = split_lines(dir.read("HOST.MAC"));
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines[10], sjis("    $A = \"ソ\\\\x\""));
    EXPECT_EQ(lines[11], "    $B = \"a\\\"b\"");
    EXPECT_EQ(lines[20], "    $I = \"me\"");
    EXPECT_EQ(lines[21], "    $P = \"p\"w\\\"");
    EXPECT_EQ(lines[24], "    $L = \"ONE.MBC;TWO.MBC\"");
    EXPECT_EQ(lines[25], "    $M = \"NEXT.MBC\"");
    EXPECT_EQ(lines[26], "    $J = \"REV\"");
    EXPECT_EQ(lines[27], "    send(\"\\x1B\")");
    EXPECT_EQ(lines[28], "    macro(\"Velmir.mbc\")");
}

TEST(WriteSource, BoardBlock) {
    TempDir dir;
    init_settings();
    settings.log_header = "brd";
    struct Row {
        const char* title;
        const char* password;
        bool search;
    } rows[] = {{"0001 MAIN     main board", "PASSWORD", true},
                {"0002 SUB      sub board", "abc", false},
                {"", "", true},  // an empty row is not written
                {"0004 OPEN     open board", "________", true},
                {"0005 FREE     free board", "", false}};
    for (const Row& r : rows) {
        BoardEntry& b = settings.boards[++settings.board_count];
        b.title = r.title;
        b.password = r.password;
        b.search = r.search;
    }
    ASSERT_EQ(write_into(dir), -1) << script::output();
    std::vector<std::string> lines = split_lines(dir.read("brd.MAC"));
    std::vector<std::string> tail(lines.end() - 6, lines.end());
    std::vector<std::string> expected = {"; // Start of brd //",
                                         ";o$PASSWORD0001 MAIN     main board",
                                         ";x$abc     0002 SUB      sub board",
                                         ";o$________0004 OPEN     open board",
                                         ";x$________0005 FREE     free board",
                                         "; // End of brd //"};
    EXPECT_EQ(tail, expected);
}

// Fields keep their limits byte by byte, so a double-byte character can be
// cut in half; the lone lead byte would pair with the closing quote or the
// ";" in the terminal. Both files leave it out.
TEST(WriteSource, NoValueEndsInALoneLeadByte) {
    TempDir dir;
    init_settings();
    settings.log_header = "cut";
    const std::string kana20 = sjis("あいうえおかきくけこさしすせそたちつてと");
    settings.memo_running = "a" + kana20;  // 41 bytes, cut to 32: "a", 15 kana and a lead byte
    settings.memo_done = sjis("aモ");       // 83h 82h: a second byte in the lead byte range stays
    settings.login_id = "abcdefg" + sjis("モ");
    settings.external_macro_count = 2;
    settings.external_macros[1] = "ABCDEFGHIJK" + sjis("モ");
    settings.external_macros[2] = "TWO.MBC";
    BoardEntry& b = settings.boards[++settings.board_count];
    b.title = "#001 NAME     " + std::string(31, 't') + sjis("モ");
    b.password = "pw" + sjis("モ").substr(0, 1);
    b.search = true;
    ASSERT_EQ(settings.memo_running.back(), 0x82);

    ASSERT_EQ(write_into(dir), -1) << script::output();
    std::vector<std::string> lines = split_lines(dir.read("cut.MAC"));
    const std::string memo = "a" + kana20.substr(0, 30);
    EXPECT_EQ(lines[10], "    $A = \"" + memo + "\"");
    EXPECT_EQ(lines[11], "    $B = \"" + sjis("aモ") + "\"");
    EXPECT_EQ(lines[13], "    $U = \"#001;pw\"");
    EXPECT_EQ(lines[20], "    $I = \"abcdefg\"");
    EXPECT_EQ(lines[24], "    $L = \"ABCDEFGHIJK;TWO.MBC\"");
    EXPECT_EQ(lines[lines.size() - 2], ";o$pw      #001 NAME     " + std::string(31, 't'));

    script::reset();
    ASSERT_TRUE(write_binary_macro().ok());
    std::string binary = dir.read("cut.MBC");
    for (const std::string& record : {std::string("\x0a\x00", 2) + memo + '\0', "\x0a\x08" + std::string("abcdefg") + '\0',
                                      "\x0a\x0b" + std::string("ABCDEFGHIJK;TWO.MBC") + '\0'})
        EXPECT_NE(binary.find(record), std::string::npos) << utf8(record);
}

TEST(WriteSource, LongPasswordListLineIsWrittenWhole) {
    // 18 entries of 14 bytes: a line of 262 bytes, longer than any Line.
    TempDir dir;
    init_settings();
    settings.log_header = "long";
    std::string u;
    for (int n = 1; n <= 18; ++n) {
        BoardEntry& b = settings.boards[++settings.board_count];
        b.title = std::to_string(1000 + n) + " B";
        b.password = "12345678";
        b.search = true;
        if (!u.empty()) u += ' ';
        u += std::to_string(1000 + n);
        u += ";12345678";
    }
    ASSERT_EQ(write_into(dir), -1) << script::output();
    std::vector<std::string> lines = split_lines(dir.read("long.MAC"));
    EXPECT_EQ(lines[13], "    $U = \"" + u + "\"");
    EXPECT_EQ(lines[13].size(), 10u + 18 * 14 - 1 + 1);
    EXPECT_EQ(lines[14], "    $V = \"\"");
}

TEST(WriteSource, EmptyLogHeaderWritesNothing) {
    TempDir dir;
    init_settings();
    new_macro_defaults();
    EXPECT_EQ(write_into(dir), -1);
    EXPECT_EQ(script::output(), "");
    EXPECT_EQ(dir.listing(), "");
}

TEST(WriteSource, FolderThatCannotHoldTheFile) {
    TempDir dir;
    init_settings();
    settings.log_header = "abcd";
    settings.macro_directory = folder(dir) + "missing/";
    script::reset();
    FileReport report = write_macro_source();
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(console_with_report(report), sjis("\a設定結果を書き込めません.\n原因がどこかにないか調べて下さい.\n"));
    EXPECT_EQ(dir.listing(), "");
}

// A name as the console shows it: a control byte, or a byte that starts no
// cp932 character, is "?".
std::string shown_name(const std::string& name) {
    std::string shown;
    for (std::size_t i = 0; i < name.size(); ++i) {
        auto b = static_cast<unsigned char>(name[i]);
        if (is_pair_at(name, i)) {
            shown += name.substr(i++, 2);
        } else {
            shown += is_control_byte(b) || !is_cp932_single(b) ? '?' : name[i];
        }
    }
    return shown;
}

// A log header read from a settings file names the output files; one that
// would lead out of the macro folder, or that DOS could not carry as a name,
// is refused by both writers, and the refusal shows it without a byte that
// the terminal would take for something else.
TEST(WriteSource, LogHeaderThatIsNoFileName) {
    struct Case {
        std::string header;
        bool written;
    } cases[] = {{"../a", false}, {"/etc", false}, {"a\\b", false}, {"c:x", false}, {"..", false},
                 {".", false},    {"a.b", false},  {"??\xB1*", false}, {"a\"b", false}, {"<|>", false},
                 {"a+b", false},  {"a,b", false},  {";=[]", false},  {"a\tb", false}, {"a\x7f", false},
                 {std::string("a\0b", 3), false}, {"ab\x82", false}, {"\x82" "a", true},
                 {"\x82\x20", false}, {"ab", true}, {sjis("ソ"), true}, {sjis("ポ"), true},
                 {"\xB1\xB2", true}, {"a-b!", true},
                 // No cp932 character: single bytes and unassigned pairs.
                 {"a\xA0", false}, {"\xFD", false}, {"b\xFF", false}, {"\x81\xB1", false}, {"\x85\x40", false},
                 {"\xFC\x4C", false}, {"\xFC\x4B", true}, {"\xF0\x40", true}, {"\x81\xFC", true}, {"\x80", true},
                 {"\x81\xAC", true}, {"\x81\xAD", false},  // the end of a row of symbols
                 {sjis("ん"), true}, {"\x82\xF2", false},     // the end of the hiragana
                 // DOS devices, in any case; names that only begin like one are files.
                 {"con", false}, {"PRN", false}, {"Aux", false}, {"nul", false}, {"com1", false}, {"LPT9", false},
                 {"com0", true}, {"com", true}, {"conx", true}, {"lpt", true}};
    for (const Case& c : cases) {
        TempDir dir;
        std::filesystem::create_directories(dir.path / "mac");
        init_settings();
        settings.log_header = c.header;
        settings.macro_directory = folder(dir) + "mac/";
        script::reset();
        EXPECT_EQ(write_macro_source().ok(), c.written) << c.header;
        FileReport binary = write_binary_macro();
        EXPECT_EQ(binary.ok(), c.written) << c.header;
        EXPECT_EQ(dir.listing(), "mac") << c.header;
        if (!c.written) {
            EXPECT_EQ(console_with_report(binary), sjis("設定ファイルの作成 : \"") + shown_path(folder(dir) + "mac/" + shown_name(c.header)) +
                                                       sjis(".mbc\" ... Wait\a設定ファイルを作成出来ません.\n原因がどこかにないか調べて下さい.\n"))
                << c.header;
        }
    }
}

// ---- reading ---------------------------------------------------------------

TEST(ReadSource, RoundTripWithTheListedExceptions) {
    TempDir dir;
    init_settings();
    new_macro_defaults();
    settings.log_header = "rt";
    settings.text_directory = sjis("D:\\表\\\"q\\");
    settings.transfer_file = "UP.LZH";
    settings.memo_running = "\"quoted\" \\ memo";
    settings.reply_message = sjis("只今自動運転中です。");
    settings.login_id = "ID";
    settings.login_password = "P\"W";
    settings.chain_macro = "NEXT.MBC";
    settings.auto_message = true;
    settings.memo_done.clear();
    for (int flag : {1, 2, 12, 13, 18, 26, 27, 28}) settings.options[flag] = true;
    settings.download_protocol = kZmodem;
    settings.upload_protocol = kYmodemG;
    struct Row {
        const char* title;
        const char* password;
        bool search;
    } rows[] = {{"0001 A", "pw", true}, {"", "x", true}, {"0003 C", "a b", false},
                {"0004 D", "________", true}, {"0005 E", "", true}};
    for (const Row& r : rows) {
        BoardEntry& b = settings.boards[++settings.board_count];
        b.title = r.title;
        b.password = r.password;
        b.search = r.search;
    }
    settings.external_macro_count = 3;
    settings.external_macros[1] = "A.MBC";
    settings.external_macros[2] = "";
    settings.external_macros[3] = "";
    settings.source_version = "3.1";
    PilotSettings before = settings;
    ASSERT_EQ(write_into(dir), -1) << script::output();
    std::string file = dir.read("rt.MAC");

    for (bool command_line : {false, true}) {
        ASSERT_EQ(read_text(dir, file, command_line), -1) << script::output();
        EXPECT_EQ(settings.source_version.view(), "3.5");
        EXPECT_EQ(settings.log_header.view(), before.log_header.view());
        EXPECT_EQ(settings.text_directory.view(), before.text_directory.view());
        EXPECT_EQ(settings.transfer_file.view(), before.transfer_file.view());
        EXPECT_EQ(settings.memo_running.view(), before.memo_running.view());
        EXPECT_EQ(settings.memo_done.view(), before.memo_done.view());
        EXPECT_EQ(settings.reply_message.view(), before.reply_message.view());
        EXPECT_EQ(settings.login_id.view(), before.login_id.view());
        EXPECT_EQ(settings.login_password.view(), before.login_password.view());
        EXPECT_EQ(settings.chain_macro.view(), before.chain_macro.view());
        EXPECT_EQ(settings.auto_message, true);
        EXPECT_EQ(settings.download_protocol.view(), kZmodem);
        EXPECT_EQ(settings.upload_protocol.view(), kYmodemG);
        for (int flag = 1; flag <= kOptionFlags; ++flag) {
            bool dropped = command_line && (flag == 11 || flag == 12 || flag == 13);
            EXPECT_EQ(settings.options[flag], before.options[flag] && !dropped) << flag;
        }
        // The empty row is gone, blanks leave the password, underscores mean none.
        ASSERT_EQ(settings.board_count, 4);
        EXPECT_EQ(settings.boards[1].title.view(), "0001 A");
        EXPECT_EQ(settings.boards[1].password.view(), "pw");
        EXPECT_EQ(settings.boards[2].title.view(), "0003 C");
        EXPECT_EQ(settings.boards[2].password.view(), "ab");
        EXPECT_FALSE(settings.boards[2].search);
        EXPECT_EQ(settings.boards[3].password.view(), "");
        EXPECT_EQ(settings.boards[4].title.view(), "0005 E");
        EXPECT_EQ(count_searched_boards().all, 3);
        EXPECT_EQ(count_searched_boards().with_password, 1);
        // The trailing empty entry is gone; the one between stays.
        ASSERT_EQ(settings.external_macro_count, 2);
        EXPECT_EQ(settings.external_macros[1].view(), "A.MBC");
        EXPECT_EQ(settings.external_macros[2].view(), "");
    }
}

TEST(ReadSource, WrittenAgainGivesTheSameFileButTheStamp) {
    TempDir dir;
    init_settings();
    new_macro_defaults();
    settings.log_header = "same";
    settings.memo_done = "\\\"";
    settings.boards[1] = {Text<46>("0001 X"), Text<8>("pw"), true};
    settings.board_count = 1;
    ASSERT_EQ(write_into(dir), -1);
    std::string first = dir.read("same.MAC");
    ASSERT_EQ(read_text(dir, first), -1);
    settings.macro_directory = folder(dir);
    ASSERT_EQ(write_into(dir), -1);
    std::vector<std::string> a = split_lines(first), b = split_lines(dir.read("same.MAC"));
    a[3] = b[3] = "";
    EXPECT_EQ(a, b);
}

TEST(ReadSource, FirstKeyOfTheLineWins) {
    TempDir dir;
    std::string content = crlf({kVersion, "    $x = \"abcd\"", "    $A = \"go $x = here\"",
                                "    $X = \"00010002\"", "    $J = \"TEL\" $B = \"no\"", "#main $M = \"M.MBC\""});
    ASSERT_EQ(read_text(dir, content), -1);
    EXPECT_EQ(settings.log_header.view(), "go $");
    EXPECT_EQ(settings.memo_running.view(), "");
    // A $J line without "REV" goes on to the later keys.
    EXPECT_FALSE(settings.options[kReverseConnection]);
    EXPECT_EQ(settings.memo_done.view(), "TEL\" $B = \"no");
    EXPECT_EQ(settings.chain_macro.view(), "M.MBC");
    EXPECT_EQ(settings.board_count, 0);
}

// The keys are tried in one fixed order: of two keys on one line, the one
// tried first takes the line, whichever stands first in it.
TEST(ReadSource, KeysAreTriedInTheirOrder) {
    struct Case {
        std::string line;
        std::string taken;
    } cases[] = {
        {"$y = $x = \"v\"", "x=v "},    {"$z = $y = \"v\"", "y=v "},   {"$k = $z = \"RM\"", "RM "},
        {"$I = $k = \"v\"", "k=v "},    {"$P = $I = \"v\"", "I=v "},   {"$J = $P = \"REV\"", "P=REV "},
        {"$A = $J = \"REV\"", "J "},    {"$B = $A = \"v\"", "A=v "},   {"$C = $B = \"v\"", "B=v "},
        {"$M = $C = \"v\"", "C=v "},    {"$L = $M = \"v\"", "M=v "},
    };
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(read_text(dir, crlf({kVersion, c.line})), -1) << c.line;
        const PilotSettings& s = settings;
        std::string taken;
        const std::pair<const char*, std::string_view> texts[] = {
            {"x", s.log_header},   {"y", s.text_directory}, {"k", s.transfer_file}, {"I", s.login_id},
            {"P", s.login_password}, {"A", s.memo_running}, {"B", s.memo_done},     {"C", s.reply_message},
            {"M", s.chain_macro}};
        for (const auto& [name, value] : texts)
            if (!value.empty()) taken += std::string(name) + "=" + std::string(value) + " ";
        if (s.external_macro_count > 0) taken += "L ";
        if (s.options[kReverseConnection]) taken += "J ";
        if (s.options[kReceiveMail]) taken += "RM ";
        EXPECT_EQ(taken, c.taken) << c.line;
    }
}

TEST(ReadSource, ValuesAndTheirLimits) {
    TempDir dir;
    std::string content = crlf({kVersion, "    $x = abcd", "$y = \"C:\\\\DATA\\\\\"",
                                "    $k = \"ABCDEFGH.LZHxx\"", "    $I = \"a\\\"b\"",
                                "$P=\"not taken\"", "    $C = \"" + std::string(90, 'r') + "\""});
    ASSERT_EQ(read_text(dir, content), -1);
    EXPECT_EQ(settings.log_header.view(), "");
    EXPECT_EQ(settings.text_directory.view(), "C:\\DATA\\");
    EXPECT_EQ(settings.transfer_file.view(), "ABCDEFGH.LZH");
    EXPECT_EQ(settings.login_id.view(), "a\\\"b");  // verbatim
    EXPECT_EQ(settings.login_password.view(), "");
    EXPECT_EQ(settings.reply_message.view(), std::string(79, 'r'));
}

TEST(ReadSource, OptionCodes) {
    struct Case {
        std::vector<std::string> lines;
        bool command_line;
        std::vector<int> flags;
        bool auto_message;
        std::string_view download, upload;
    } cases[] = {
        {{"$z = \"ai bn fn gn ev yz zm\""}, false, {3, 5, 6, 8, 11}, false, kZmodem, kMlink},
        {{"$z = \"ZM YZ EV GN FN BN AI\""}, false, {3, 5, 6, 8, 11}, false, kZmodem, kMlink},
        {{"$z = \"BL EV UL RM AT\""}, false, {1, 11, 12, 13}, true, kYmodem, kYmodem},
        {{"$z = \"BL EV UL RM AT\""}, true, {1}, true, kYmodem, kYmodem},
        {{"$z = \"YM YZ YG ZM ZZ ZG\""}, false, {}, false, kYmodemG, kYmodemG},
        {{"$z = \"YM ZZ\""}, false, {}, false, kMlink, kZmodem},
        // The last $z decides the protocols; the flags add up.
        {{"$z = \"RM YG ZG\"", "$z = \"DM\""}, false, {1, 2}, false, kYmodem, kYmodem},
        {{}, false, {}, false, kYmodem, kYmodem},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<std::string> lines = c.lines;
        lines.insert(lines.begin(), kVersion);
        ASSERT_EQ(read_text(dir, crlf(lines), c.command_line), -1);
        std::string expected(kOptionFlags + 1, '-'), got(kOptionFlags + 1, '-');
        for (int f : c.flags) expected[f] = 'o';
        for (int f = 1; f <= kOptionFlags; ++f)
            if (settings.options[f]) got[f] = 'o';
        std::string where = (c.lines.empty() ? "(no $z)" : c.lines[0]) + (c.command_line ? " -C" : "");
        EXPECT_EQ(got, expected) << where;
        EXPECT_EQ(settings.auto_message, c.auto_message) << where;
        EXPECT_EQ(settings.download_protocol.view(), c.download) << where;
        EXPECT_EQ(settings.upload_protocol.view(), c.upload) << where;
    }
}

TEST(ReadSource, ExternalMacroPieces) {
    struct Case {
        std::vector<std::string> values;
        std::vector<std::string> entries;
    } cases[] = {
        {{""}, {}},
        {{"A.MBC"}, {"A.MBC"}},
        {{"A.MBC;;C.MBC"}, {"A.MBC", "", "C.MBC"}},
        {{"A.MBC;"}, {"A.MBC"}},
        {{";"}, {""}},
        {{"A;B", "C"}, {"A", "B", "C"}},
        {{"1;2;3;4;5;6;7;8;9;10;11"}, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {{"1;2;3;4;5", "6;7;8;9;10"}, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        // Too long before a semicolon: skipped; the last piece is cut.
        {{"TOOLONGNAME.MBC;B.MBC;LASTTOOLONG.MBC"}, {"B.MBC", "LASTTOOLONG."}},
        {{"ABCDEFGH.MBC;X"}, {"ABCDEFGH.MBC", "X"}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<std::string> lines = {kVersion};
        for (const std::string& v : c.values) lines.push_back("    $L = \"" + v + "\"");
        ASSERT_EQ(read_text(dir, crlf(lines)), -1);
        std::vector<std::string> got;
        for (int i = 1; i <= settings.external_macro_count; ++i) got.push_back(std::string(settings.external_macros[i]));
        EXPECT_EQ(got, c.entries) << c.values[0];
    }
}

TEST(ReadSource, BoardLinesAndBlocks) {
    TempDir dir;
    std::string content = crlf({
        ";o$________0001 not in a block",
        "; // Start of brd //",
        ";o$________0002 OPEN searched, no password",
        ";x0003 NODOLLAR title from offset 2",
        ";o$pa ss   0004 SECRET",
        "  ;o$________0005 indented: not a board line",
        "not a board line",
        ";o$short",
        ";x",
        "; // End of brd //",
        kVersion,
        ";x$________0099 after the block",
        "; // Start of brd // second",
        ";o$12345678" + std::string(50, 't'),
    });
    ASSERT_EQ(read_text(dir, content), -1) << script::output();
    ASSERT_EQ(settings.board_count, 6);
    struct Row {
        std::string title, password;
        bool search;
    } rows[] = {{"0002 OPEN searched, no password", "", true},
                {"0003 NODOLLAR title from offset 2", "", false},
                {"0004 SECRET", "pass", true},
                {"", "short", true},
                {"", "", false},
                {std::string(46, 't'), "12345678", true}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(settings.boards[i + 1].title.view(), rows[i].title) << i + 1;
        EXPECT_EQ(settings.boards[i + 1].password.view(), rows[i].password) << i + 1;
        EXPECT_EQ(settings.boards[i + 1].search, rows[i].search) << i + 1;
    }
    EXPECT_EQ(count_searched_boards().all, 4);
    EXPECT_EQ(count_searched_boards().with_password, 3);
}

TEST(ReadSource, BlockAtTheEndAndMoreThanAHundredBoards) {
    TempDir dir;
    ASSERT_EQ(read_text(dir, crlf({kVersion, "; // Start of brd //"})), -1);
    EXPECT_EQ(settings.board_count, 0);
    EXPECT_EQ(script::output(), sjis("設定内容の読み込み : \"") + dir.file("in.mac") +
                                    "\" ... Wait\b\b\b\bCompleted\n");

    std::vector<std::string> lines = {kVersion, "; // Start of brd //"};
    for (int n = 1; n <= 120; ++n) lines.push_back(";o$________" + std::to_string(1000 + n) + " B");
    lines.push_back("; // End of brd //");
    lines.push_back("    $x = \"last\"");
    ASSERT_EQ(read_text(dir, crlf(lines)), -1);
    EXPECT_EQ(settings.board_count, 100);
    EXPECT_EQ(count_searched_boards().all, 100);
    EXPECT_EQ(settings.boards[100].title.view(), "1100 B");
    EXPECT_EQ(settings.log_header.view(), "last");
}

TEST(ReadSource, VersionLine) {
    struct Case {
        std::string content;
        int exit_code;
        std::string version;
    } cases[] = {
        {crlf({"; Velmir.exe version 4"}), -1, "4"},
        {crlf({"; Velmir.exe version  3 . 50 "}), -1, "3.50"},
        {crlf({"    $x = \"abcd\"", "    $z = \"YY ZY\"", " ; Velmir.exe version 3.5"}), 1, ""},
        {"", 1, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        EXPECT_EQ(read_text(dir, c.content), c.exit_code) << c.content;
        EXPECT_EQ(settings.source_version.view(), c.version.substr(0, 4));
        if (c.exit_code == 1) {
            EXPECT_EQ(script::output(), sjis("設定内容の読み込み : \"") + dir.file("in.mac") +
                                            sjis("\" ... Wait\b\b\b\bError\n\a設定ファイルではありません.\n"));
        }
    }
}

TEST(ReadSource, MissingFile) {
    TempDir dir;
    init_settings();
    script::reset();
    std::string path = dir.file("none.mac");
    EXPECT_EQ(shown_as_run(read_macro_source(path)), 1);
    EXPECT_EQ(script::output(),
              sjis("\n\aError: 設定ファイルのソースを読み込めません.\n") + path + sjis(" : ファイルまたはフォルダがありません.\n"));
}

}  // namespace
