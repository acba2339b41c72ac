/*
 * Checks the binary macro byte by byte, against expected contents put together from a header,
 * variable assignments and a trailer. The input is the global settings, so a test that builds or
 * writes a macro first calls init_settings() and then fills in its values. Some tests look at the
 * image in memory; others let write_into() write into a temporary folder and compare the file, the
 * folder's listing and the console text. The append functions are tried separately at the edges of
 * the image.
 */
#include <gtest/gtest.h>

#include <string>

#include "binmacro/binary_macro.h"
#include "settings/settings.h"
#include "support/console_script.h"
#include "support/host_faults.h"
#include "support/sjis.h"
#include "support/temp_dir.h"
#include "support/write_report.h"

namespace {

// The length is passed explicitly because the image contains zero bytes.
std::string image_bytes(const MacroImage& image) {
    return std::string(reinterpret_cast<const char*>(image.bytes), image.used);
}

std::string folder(const TempDir& dir) { return dir.path.string() + "/"; }

// The progress line of the file `name` in the folder, up to "Wait".
std::string progress(const TempDir& dir, const std::string& name) {
    return sjis("設定ファイルの作成 : \"") + shown_path(folder(dir) + name) + "\" ... Wait";
}

const std::string kCheckCause = sjis("原因がどこかにないか調べて下さい.\n");

// Runs the writer into the folder: -1 when it wrote the file, 1 when it
// failed; `shown` holds the console as the command line leaves it.
std::string shown;
// Replaces the macro folder and clears the scripted console, so values set on either beforehand
// are lost. The report lines are added to `shown` only; script::output() stays without them.
int write_into(const TempDir& dir) {
    settings.macro_directory = folder(dir);
    script::reset();
    FileReport report = write_binary_macro();
    shown = console_with_report(report);
    return report.ok() ? -1 : 1;
}

// The explicit length keeps the zero byte inside the literal. The header is 4 + 26 + 1 = 31 bytes
// long.
const std::string kHeader = std::string("\x1f\x1c\x22\x00", 4) + "Zorvanta Macro Binary Code" + std::string(1, '\0');

// An assignment takes three bytes more than its value: 7 for "abcd", 3 for an empty one.
std::string assign(char variable_number, const std::string& value) {
    return std::string("\x0a", 1) + variable_number + value + std::string(1, '\0');
}

// The file with log header "abcd", everything else empty, no flag on.
std::string plain_macro(bool reverse) {
    std::string out = kHeader + assign(49, "abcd") + assign(50, "") + assign(51, "YY ZY");
    // The order is part of the format being checked. These 14 empty assignments take 42 bytes.
    for (char n : {0, 1, 2, 20, 21, 22, 23, 24, 25, 8, 15, 36, 11, 12}) out += assign(n, "");
    out += assign(9, reverse ? "REV" : "TEL");
    if (reverse) out += std::string("\x02\x1b\x00", 3);
    out += std::string("\x22", 1) + "Velmir.mbc" + std::string(2, '\0');
    return out;
}

TEST(BinaryMacro, TheTwoPlainFiles) {
    for (bool reverse : {false, true}) {
        TempDir dir;
        init_settings();
        settings.log_header = "abcd";
        settings.options[kReverseConnection] = reverse;
        ASSERT_EQ(write_into(dir), -1) << script::output();
        std::string file = dir.read("abcd.MBC");
        // 31 for the header, 7 + 3 + 8 for the first three assignments, 42 for the empty ones, 6
        // for variable 9 and 13 for the trailer make 110. The reverse form has three bytes more.
        EXPECT_EQ(file.size(), reverse ? 113u : 110u);
        EXPECT_EQ(file, plain_macro(reverse));
        EXPECT_EQ(file.substr(31, 7), assign(49, "abcd"));
        EXPECT_EQ(file.substr(91, 6), assign(9, reverse ? "REV" : "TEL"));
        // The four backspaces move back over "Wait", so the result is written in its place.
        EXPECT_EQ(script::output(), progress(dir, "abcd.mbc") + "\b\b\b\bCompleted\n");
    }
}

TEST(BinaryMacro, ValuesStandAsTheyAre) {
    init_settings();
    settings.log_header = "HOST";
    settings.text_directory = "C:\\T\\";
    // The second byte of this katakana is 5Ch, the same as a backslash. Neither it nor the quotes
    // may be escaped or dropped.
    settings.memo_running = sjis("\"ソ\"\\");
    settings.options[kAutoLogin] = true;
    settings.options[kExternalMacros] = true;
    settings.external_macro_count = 2;
    settings.external_macros[1] = "A.MBC";
    settings.external_macros[2] = "B.MBC";
    settings.board_count = 3;
    // The board with a password is expected in variable 20 as number, semicolon and password; the
    // two without one go to variable 25 as bare numbers, "00020003".
    settings.boards[1] = {Text<46>("0001 A"), Text<8>("pw"), true};
    settings.boards[2] = {Text<46>("0002 B"), Text<8>(""), true};
    settings.boards[3] = {Text<46>("0003 C"), Text<8>(""), true};
    static MacroImage image;
    build_macro_image(image);
    EXPECT_FALSE(image.incomplete);
    std::string bytes = image_bytes(image);
    std::string expected = kHeader + assign(49, "HOST") + assign(50, "C:\\T\\") + assign(51, "AI MC YY ZY") +
                           assign(0, sjis("\"ソ\"\\")) + assign(1, "") + assign(2, "") + assign(20, "0001;pw") +
                           assign(21, "") + assign(22, "") + assign(23, "") + assign(24, "") +
                           assign(25, "00020003") + assign(8, "") + assign(15, "") + assign(36, "") +
                           assign(11, "A.MBC;B.MBC") + assign(12, "") + assign(9, "TEL") +
                           std::string("\x22", 1) + "Velmir.mbc" + std::string(2, '\0');
    EXPECT_EQ(bytes, expected);
}

TEST(BinaryMacro, VariableNumbers) {
    // Capitals count from 0 and small letters go on from 26, so 'k' is 26 + 10 = 36.
    struct Case {
        char name;
        int number;
    } cases[] = {{'A', 0}, {'J', 9}, {'Z', 25}, {'a', 26}, {'k', 36}, {'x', 49}, {'z', 51}};
    for (const Case& c : cases) EXPECT_EQ(variable_number(c.name), c.number) << c.name;
}

TEST(MacroImageAppends, EdgesOfTheImage) {
    enum Op { Byte, Word, String0, String1, String2 };
    // Bytes and words may fill the image to 1024, but a string with its zero must end by 1023.
    // From 1022, a word fits while "x", also two bytes, is refused.
    struct Case {
        std::uint16_t used;
        Op op;
        std::uint16_t used_after;  // unchanged: nothing was appended
    } cases[] = {
        {1022, Word, 1024},    {1022, String0, 1023}, {1022, String1, 1022}, {1022, Byte, 1023},
        {1023, Byte, 1024},    {1023, Word, 1023},    {1023, String0, 1023}, {1024, Byte, 1024},
        {1020, String1, 1022}, {1020, String2, 1023}, {0, String2, 3},
    };
    static MacroImage image;
    for (const Case& c : cases) {
        image = MacroImage{};
        image.used = c.used;
        image.bytes[c.used == 0 ? 0 : c.used - 1] = 0x55;
        switch (c.op) {
            case Byte: append_byte(image, 0xAB); break;
            case Word: append_word(image, 0x1C1F); break;
            case String0: append_string(image, ""); break;
            case String1: append_string(image, "x"); break;
            case String2: append_string(image, "xy"); break;
        }
        EXPECT_EQ(image.used, c.used_after) << c.used << " op " << c.op;
        // Each operation adds at least one byte when it succeeds, so an unchanged length means a
        // refusal, and only then may the flag be set.
        EXPECT_EQ(image.incomplete, image.used == c.used) << c.used << " op " << c.op;
        if (c.op == Word && image.used == 1024) {
            // Words are stored low byte first: 1Fh at 1022, 1Ch at 1023.
            EXPECT_EQ(image.bytes[1022] + 256 * image.bytes[1023], 0x1C1F);
        }
        if (c.op == String2 && image.used == 1023) {
            EXPECT_EQ(image.bytes[1022], 0);
        }
    }
}

// Long texts and many searched boards: more than the terminal's 1024 bytes.
void fill_too_large() {
    init_settings();
    settings.log_header = "big";
    settings.reply_message = std::string(79, 'r');
    settings.memo_running = std::string(32, 'm');
    settings.memo_done = std::string(32, 'd');
    settings.text_directory = std::string(67, 't');
    // Fifty entries like "1001;12345678" take 650 bytes and fifty bare numbers 200. With 210 bytes
    // of texts that is 1060, before any header or assignment bytes.
    for (int n = 1; n <= 100; ++n) {
        BoardEntry& b = settings.boards[++settings.board_count];
        b.title = std::to_string(1000 + n) + " B";
        b.password = n <= 50 ? "12345678" : "";
        b.search = true;
    }
}

TEST(BinaryMacro, TooLargeIsReportedAndTheOldFileStays) {
    fill_too_large();
    static MacroImage image;
    build_macro_image(image);
    EXPECT_TRUE(image.incomplete);
    EXPECT_LE(image.used, 1024);

    TempDir dir;
    dir.write("big.MBC", "old contents");
    fill_too_large();
    EXPECT_EQ(write_into(dir), 1);
    EXPECT_EQ(shown, progress(dir, "big.mbc") + "\b\b\b\bError\n" +
                                    sjis("\aバイナリマクロが 1024 バイトを超えるため作成出来ません.\n") + kCheckCause);
    EXPECT_EQ(dir.read("big.MBC"), "old contents");
    // The old file must be the only entry, so no temporary file may be left behind either.
    EXPECT_EQ(dir.listing(), "big.MBC");
}

TEST(BinaryMacro, NoNameOrNoFolder) {
    TempDir dir;
    init_settings();
    new_macro_defaults();
    EXPECT_EQ(write_into(dir), 1);
    // With an empty log header the name is just ".mbc". The message follows "Wait" directly here,
    // without the backspaces and "Error" of a write that fails later.
    EXPECT_EQ(shown, progress(dir, ".mbc") + sjis("\a設定ファイルを作成出来ません.\n") + kCheckCause);
    EXPECT_EQ(dir.listing(), "");

    settings.log_header = "abcd";
    settings.macro_directory = folder(dir) + "missing/";
    // This case does not go through write_into(), so the console has to be cleared of the first
    // attempt here.
    script::reset();
    EXPECT_NE(console_with_report(write_binary_macro()).find(sjis(".mbc\" ... Wait\a設定ファイルを作成出来ません.\n")),
              std::string::npos);
}

TEST(BinaryMacro, FailedWriteKeepsTheOldFile) {
    TempDir dir;
    dir.write("abcd.MBC", "old contents");
    init_settings();
    settings.log_header = "abcd";
    // The old file was written through a stream and not through the platform calls, so the first
    // write counted is the macro writer's own.
    host_faults::fail_nth(host_faults::Call::Write, 1);
    int code = write_into(dir);
    // Cleared before the checks, so that the fault cannot reach into a later test.
    host_faults::reset();
    EXPECT_EQ(code, 1);
    EXPECT_EQ(shown, progress(dir, "abcd.mbc") + "\b\b\b\bError\n" +
                                    sjis("\a設定ファイルを作成出来ません.\n") + kCheckCause);
    EXPECT_EQ(dir.read("abcd.MBC"), "old contents");
    EXPECT_EQ(dir.listing(), "abcd.MBC");
}

}  // namespace
