// The Windows host's own part: cp932 names through the wide calls, the
// process calls, and saving by replacing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host.h"
#include "platform/windows/wide.h"
#include "support/temp_dir.h"

// The host's control handler, as the tests build it (see host_faults.cpp).
namespace real_host {
// It is declared here with plain types that match a console control handler, so the test needs no
// Windows header. Calling it directly stands for the event: no real Ctrl-C has to reach the
// process.
int __stdcall remove_temporaries_on_event(unsigned long event);
}

namespace {

namespace fs = std::filesystem;

// cp932 bytes of a few names, with the characters' UTF-16 beside them.
// 表 (95 5C) and ソ (83 5C) end in the byte that is "\" in ASCII.
constexpr char kHyoji[] = "\x95\x5c\x8e\xa6";  // 表示
// The same two characters as UTF-16, written as escapes so that the literal does not depend on the
// encoding of the source.
constexpr wchar_t kHyojiWide[] = L"\u8868\u793a";

// A refused conversion comes back as a marker, so one table can hold good and bad cases alike. "<"
// and ">" are not allowed in Windows file names, so the marker cannot be mistaken for a converted
// name.
std::wstring wide_of(const char* path) {
    wchar_t out[windows_host::kWidePath];
    if (!windows_host::path_to_wide(path, out, windows_host::kWidePath)) return L"<failed>";
    return out;
}

// The program's bytes for a wide name the test made.
std::string bytes_of(const std::wstring& wide) {
    char out[1024];
    std::size_t n = 0;
    // The result is built from the length in n, not up to a terminator, so a wrong length shows up
    // in the comparison.
    if (!windows_host::to_program_bytes(wide, out, sizeof out, n)) return "<failed>";
    return {out, n};
}

// Each "/" comes out as "\", while a 5Ch byte counts as a separator only when no lead byte claims
// it. In 95 5C 5C 78 the first 5C belongs to 表 and the second separates, which gives 表\x.
TEST(WindowsConversions, Cp932ToWide) {
    struct Case {
        const char* cp932;
        const wchar_t* wide;
    } cases[] = {
        {"C:/MAC/HOST1.MAC", L"C:\\MAC\\HOST1.MAC"},
        {"mac\\" "\x95\x5c\x8e\xa6" ".MAC", L"mac\\\u8868\u793a.MAC"},
        // A trail byte 5Ch is part of its character, never a separator.
        {"\x83\x5c/\x95\x5c", L"\u30bd\\\u8868"},
        {"\x95\x5c\\x", L"\u8868\\x"},
        {"\xb1\xb2", L"\uff71\uff72"},  // half-width katakana
        {"", L""},
        {"\x81", L"<failed>"},      // a lead byte with no trail byte
        {"a\x81\x20", L"<failed>"}, // a lead byte with no valid trail byte
    };
    for (const auto& c : cases) EXPECT_EQ(wide_of(c.cp932), c.wide) << c.cp932;
}

// A UTF-16 unit that cp932 lacks is kept as the byte FFh and four lower-case hex digits, so é
// (00E9) takes five bytes and U+1F600, a surrogate pair, takes ten. The literals are split after
// "\xff" because a hex escape would otherwise swallow the digits that follow it.
TEST(WindowsConversions, HostNamesKeepEveryCharacter) {
    struct Case {
        std::wstring wide;
        std::string bytes;
    } cases[] = {
        {L"C:\\\u8868\u793a", std::string("C:\\") + kHyoji},
        // No best fit: "é" must not become "e", nor "¥" the "\" of cp932;
        // what cp932 lacks is kept, one unit at a time.
        {L"C:\\Users\\Jos\u00e9", "C:\\Users\\Jos\xff" "00e9"},
        {L"\u00a5x", "\xff" "00a5x"},
        {L"\U0001F600\\a", "\xff" "d83d\xff" "de00\\a"},
        {std::wstring(1, wchar_t(0xD800)), "\xff" "d800"},  // a lone surrogate, as Windows names may have
        {L"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bytes_of(c.wide), c.bytes);
        EXPECT_EQ(wide_of(c.bytes.c_str()), c.wide) << "the name comes back whole";
    }
    // "ab" takes two bytes and the kept é five, seven in all, so six bytes are too few. The call
    // must refuse, not cut the kept form in the middle.
    char small[6];
    std::size_t n = 0;
    EXPECT_FALSE(windows_host::to_program_bytes(L"ab\u00e9", small, sizeof small, n)) << "does not fit";
    // A kept form that is not whole is no name.
    EXPECT_EQ(wide_of("a\xff" "00e"), L"<failed>");
    EXPECT_EQ(wide_of("a\xff"), L"<failed>");
    // Four characters follow the FFh here, but "g" is no hex digit.
    EXPECT_EQ(wide_of("\xff" "00g9"), L"<failed>");
}

// What the file calls get. Wine opens long plain paths too, so the form is
// checked here: Windows without the long-path setting opens only the
// \\?\ one.
TEST(WindowsConversions, FileCallsGetFullPathsInTheLongFormPastMaxPath) {
    // A relative name is expected to come back with the current folder in front, so the
    // expectation is built from it at run time.
    const std::wstring here = fs::current_path().wstring();
    // 300 characters pass MAX_PATH (260) in the name alone, whatever folder stands before it.
    const std::string long_name(300, 'a');
    const std::wstring wide_long(300, L'a');
    struct Case {
        std::string path;
        std::wstring wide;
    } cases[] = {
        {"ABCD.MAC", here + L"\\ABCD.MAC"},
        {"C:/zor/./mac/../host1.mac", L"C:\\zor\\host1.mac"},
        {"C:\\" + long_name, L"\\\\?\\C:\\" + wide_long},
        {"\\\\server\\share\\" + long_name, L"\\\\?\\UNC\\server\\share\\" + wide_long},
        {"\\\\?\\C:\\" + long_name, L"\\\\?\\C:\\" + wide_long},  // once only
        {"C:\\caf\xff" "00e9", L"C:\\caf\u00e9"},
        {"", L"<failed>"},
    };
    for (const Case& c : cases) {
        wchar_t out[windows_host::kWidePath];
        bool made = windows_host::full_wide_path(c.path.c_str(), out, windows_host::kWidePath);
        EXPECT_EQ(made ? std::wstring(out) : L"<failed>", c.wide) << c.path;
    }
    wchar_t small[300];
    EXPECT_FALSE(windows_host::full_wide_path(("C:\\" + long_name).c_str(), small, 300)) << "no room for the prefix";
}

// The length is in bytes and is counted from the start of the string: 5 for one unit, 10 for a
// high surrogate followed by a low one. D83D followed by 0041 is no pair, so only the first five
// bytes count. Zero means that no whole kept form starts there.
TEST(WindowsConversions, AKeptCharacterIsShownAsOne) {
    struct Case {
        std::string bytes;
        std::size_t length;
    } cases[] = {
        {"\xff" "00e9/x", 5},
        {"\xff" "d83d\xff" "de00", 10},  // a pair of surrogates is one character
        {"\xff" "d83d\xff" "0041", 5},
        {"\xff" "00e", 0},
        {"\xff" "00g9", 0},
        {"e9", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(windows_host::kept_character_length(c.bytes), c.length) << c.bytes;
}

// GoogleTest builds a new fixture object for each test, so each starts with its own folder object
// and with last_save_worked false.
class WindowsFiles : public ::testing::Test {
protected:
    // Declared before base, which is initialised from it; members are initialised in the order of
    // their declaration.
    TempDir dir;
    // Ends in a backslash, so a file name can be appended directly and the string can serve as the
    // folder argument of create_temporary.
    std::string base = dir.path.string() + "\\";

    // One whole save: write a temporary file beside the target, sync it, close it, then put it in
    // the target's place. The bytes are complete before the target's name refers to them. A failed
    // replace is not a test failure here, since one test expects it; the caller looks at
    // last_save_worked. An ASSERT that fails in here leaves only this function, though the test is
    // marked as failed.
    void save(const std::string& target, const std::string& bytes) {
        platform::FileHandle file;
        char temp[1024];
        ASSERT_TRUE(platform::create_temporary(base.c_str(), temp, sizeof temp, file));
        ASSERT_TRUE(platform::write_all(file, bytes.data(), bytes.size()));
        ASSERT_TRUE(platform::sync_file(file));
        ASSERT_TRUE(platform::close_written(file));
        bool placed = platform::put_in_place(temp, target.c_str());
        // After a failed replace the temporary file is the caller's to remove; the read-only test
        // counts the entries to see that none stays.
        if (!placed) platform::remove_file(temp);
        last_save_worked = placed;
    }
    std::string read(const std::string& path) {
        platform::FileHandle file;
        if (!platform::open_for_reading(path.c_str(), file)) return "<none>";
        std::string all;
        // A small odd size makes even short files take several reads: "second\r\n" is 8 bytes and
        // comes as 7 and 1.
        char chunk[7];
        for (;;) {
            std::ptrdiff_t n = platform::read_some(file, chunk, sizeof chunk);
            // Zero and a negative result both end the loop, so a failed read appears as missing
            // bytes in the comparison.
            if (n <= 0) break;
            all.append(chunk, static_cast<std::size_t>(n));
        }
        platform::close_file(file);
        return all;
    }
    // Counted, not listed: a Japanese name has no narrow form here.
    int entries() const {
        int n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path)) ++n;
        return n;
    }
    // The outcome of the last replace. It is a field because the ASSERT macros need a function
    // that returns void, so save() cannot return it.
    bool last_save_worked = false;
};

TEST_F(WindowsFiles, JapaneseNameIsSavedReplacedAndReadBack) {
    // The name holds 95 5C in its middle. If that 5Ch were taken for a separator, the save would
    // look for a folder that does not exist.
    std::string target = base + kHyoji + ".MAC";
    save(target, "first\r\n");
    ASSERT_TRUE(last_save_worked);
    // The name on the disk is the Japanese one, whatever the ANSI code page.
    EXPECT_TRUE(fs::exists(dir.path / (std::wstring(kHyojiWide) + L".MAC")));
    EXPECT_EQ(platform::file_kind(target.c_str()), platform::FileKind::Regular);
    // The second save finds the target present, so this one tests replacing where the first tested
    // creating.
    save(target, "second\r\n");
    ASSERT_TRUE(last_save_worked);
    EXPECT_EQ(read(target), "second\r\n");
    EXPECT_EQ(entries(), 1) << "no temporary file is left";

    // match_entry_case rewrites the name in its own buffer with the spelling on the disk: ".mac"
    // becomes ".MAC" and the Japanese bytes stay as they are.
    char name[64];
    std::snprintf(name, sizeof name, "%s.mac", kHyoji);
    ASSERT_TRUE(platform::match_entry_case(dir.path.string().c_str(), name));
    EXPECT_EQ(std::string(name), std::string(kHyoji) + ".MAC");
}

TEST_F(WindowsFiles, ReadOnlyTargetKeepsItsBytesAndNoTemporaryFile) {
    std::string target = base + "HOST1.MAC";
    save(target, "old\r\n");
    ASSERT_TRUE(last_save_worked);
    // Leaving out every write permission sets the read-only attribute on Windows.
    fs::permissions(dir.path / "HOST1.MAC", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(platform::is_writable(target.c_str()));
    save(target, "new\r\n");
    EXPECT_FALSE(last_save_worked);
    EXPECT_EQ(read(target), "old\r\n");
    EXPECT_EQ(entries(), 1) << "no temporary file is left";
    // Write permission comes back at the end, as Windows does not by default delete a read-only
    // file.
    fs::permissions(dir.path / "HOST1.MAC", fs::perms::owner_all);
}

// Ctrl-C or closing the window mid-save: the handler takes the save's
// temporary files with it and leaves the ending to the next handler; a
// file already in place stays. The lock of a folder is a file only while
// it is held, and a second save cannot take it meanwhile.
TEST_F(WindowsFiles, ControlEventRemovesTemporariesAndTheLockLeavesNoFile) {
    char placed[1024], pending[1024];
    platform::FileHandle a, b;
    ASSERT_TRUE(platform::create_temporary(base.c_str(), placed, sizeof placed, a));
    ASSERT_TRUE(platform::create_temporary(base.c_str(), pending, sizeof pending, b));
    // Both files are closed before the event, so the handler has to find the pending one without
    // an open handle from the test.
    platform::close_written(a);
    platform::close_written(b);
    // From here on this file is no longer a temporary one, and the handler must leave it alone.
    // The two entries counted next are HOST1.MBC and the pending file.
    ASSERT_TRUE(platform::put_in_place(placed, (base + "HOST1.MBC").c_str()));
    EXPECT_EQ(entries(), 2);
    EXPECT_EQ(real_host::remove_temporaries_on_event(0), 0);  // CTRL_C_EVENT; FALSE
    EXPECT_EQ(entries(), 1) << "only the file in place is left";
    EXPECT_EQ(platform::file_kind((base + "HOST1.MBC").c_str()), platform::FileKind::Regular);

    platform::FileHandle first, second;
    ASSERT_TRUE(platform::lock_folder(base.c_str(), 0, first));
    EXPECT_TRUE(first.open());
    // The lock excludes a second holder even within the same process.
    EXPECT_FALSE(platform::lock_folder(base.c_str(), 50, second));
    platform::unlock_folder(first);
    EXPECT_EQ(entries(), 1) << "no lock file is left";
    // Taking the lock again shows that the release was complete and that the earlier refusal did
    // not spoil the second handle.
    ASSERT_TRUE(platform::lock_folder(base.c_str(), 0, second));
    platform::unlock_folder(second);
}

TEST_F(WindowsFiles, KindsAndCaseMatching) {
    std::string file = base + "Velmir.Cfg";
    save(file, "x");
    ASSERT_TRUE(last_save_worked);
    EXPECT_EQ(platform::file_kind(file.c_str()), platform::FileKind::Regular);
    EXPECT_EQ(platform::file_kind((base + "velmir.cfg").c_str()), platform::FileKind::Regular);
    EXPECT_EQ(platform::file_kind(dir.path.string().c_str()), platform::FileKind::Directory);
    EXPECT_EQ(platform::file_kind((base + "missing").c_str()), platform::FileKind::Missing);
    // Windows reports a missing folder with another error than a missing file; both have to count
    // as Missing.
    EXPECT_EQ(platform::file_kind((base + "missing/deeper").c_str()), platform::FileKind::Missing);
    // NUL names a device, which opens like a file but is neither a regular file nor a folder.
    EXPECT_EQ(platform::file_kind("NUL"), platform::FileKind::Other);
    EXPECT_TRUE(platform::is_writable(dir.path.string().c_str()));

    // Replaced in place: the old file's spelling stays.
    save(base + "velmir.cfg", "y");
    ASSERT_TRUE(last_save_worked);
    // The first entry is taken without a check for the end, which works because the folder holds
    // exactly this one file.
    EXPECT_EQ(fs::directory_iterator(dir.path)->path().filename().string(), "Velmir.Cfg");
    EXPECT_EQ(read(file), "y");

    char name[] = "VELMIR.CFG";
    ASSERT_TRUE(platform::match_entry_case(dir.path.string().c_str(), name));
    EXPECT_STREQ(name, "Velmir.Cfg");
    // The Windows directory search would expand "*" and find Velmir.Cfg, so a name with a wildcard
    // has to be refused first.
    char pattern[] = "VELMIR.*";
    EXPECT_FALSE(platform::match_entry_case(dir.path.string().c_str(), pattern)) << "no wildcard search";

    char target[1024];
    ASSERT_TRUE(platform::link_target(file.c_str(), target, sizeof target));
    EXPECT_EQ(std::string(target), file) << "a file that is no link is its own target";
    EXPECT_TRUE(platform::make_directory((base + kHyoji).c_str()));
    EXPECT_TRUE(fs::is_directory(dir.path / kHyojiWide));
    EXPECT_TRUE(platform::make_directory((base + kHyoji).c_str())) << "it exists afterwards";
}

// The current folder, for one test.
struct InFolder {
    // Initialised before the constructor's body runs, so it holds the folder from before the
    // change.
    fs::path old = fs::current_path();
    explicit InFolder(const fs::path& folder) { fs::current_path(folder); }
    // Runs also when an ASSERT leaves the test early. The current folder belongs to the whole
    // process, so later tests would otherwise start in the wrong one. As a local of the test it is
    // destroyed before the fixture's dir, and Windows does not remove a folder that is still
    // current.
    ~InFolder() { fs::current_path(old); }
};

TEST_F(WindowsFiles, RelativeNamesAreSavedInTheCurrentFolder) {
    // A launcher with no folder part: the temporary and the replace get
    // the current folder in front.
    InFolder here(dir.path);
    // The stream is a temporary object, closed at the end of the statement, so no open handle
    // stands in the way of the replace.
    std::ofstream(dir.path / "ABCD.MAC", std::ios::binary) << "old";
    // Two rounds: the first replaces a file the stream made, the second a file that an earlier
    // replace put there.
    for (const char* content : {"new\r\n", "newer\r\n"}) {
        platform::FileHandle file;
        char temp[1024];
        ASSERT_TRUE(platform::create_temporary("", temp, sizeof temp, file));
        ASSERT_TRUE(platform::write_all(file, content, std::strlen(content)));
        ASSERT_TRUE(platform::close_written(file));
        // The target is given in lower case on purpose; the entry must still be ABCD.MAC after
        // both rounds.
        ASSERT_TRUE(platform::put_in_place(temp, "abcd.mac")) << content;
        EXPECT_EQ(read("ABCD.MAC"), content);
        EXPECT_EQ(entries(), 1) << "no temporary file is left";
    }
    EXPECT_EQ(fs::directory_iterator(dir.path)->path().filename().string(), "ABCD.MAC");
    EXPECT_EQ(platform::file_kind("ABCD.MAC"), platform::FileKind::Regular);
    platform::remove_file("ABCD.MAC");
    EXPECT_EQ(entries(), 0);
}

TEST_F(WindowsFiles, LongPathsAndNamesCp932LacksWorkInEveryCall) {
    // Folders of 100 characters, past MAX_PATH in all, one of them with a
    // character cp932 lacks in its kept form.
    std::string deep = base + std::string(99, 'a') + "\xff" "00e9";
    // The same path as Windows has it: the kept form's five bytes are one character here, so the
    // first folder is 104 bytes in deep but 100 characters in wide_deep.
    std::wstring wide_deep = dir.path.wstring() + L"\\" + std::wstring(99, L'a') + L"\u00e9";
    for (char c : {'b', 'c', 'd'}) {
        deep += "\\" + std::string(100, c);
        wide_deep += L"\\" + std::wstring(100, static_cast<wchar_t>(c));
    }
    // The four folders alone make 104 + 3 * 101 = 407 bytes.
    ASSERT_GT(deep.size(), 400u);
    // Makes the parents from the top down, as each folder needs the one above it. The search
    // starts behind base, which exists already, and stops at the separators before the b, c and d
    // folders; the last folder has no separator after it and is made below the loop. A plain find
    // is enough because no character in these names has 5Ch as its trail byte.
    for (std::size_t at = deep.find('\\', base.size()); at != std::string::npos; at = deep.find('\\', at + 1)) {
        ASSERT_TRUE(platform::make_directory(deep.substr(0, at).c_str())) << at;
    }
    ASSERT_TRUE(platform::make_directory(deep.c_str()));
    EXPECT_EQ(platform::file_kind(deep.c_str()), platform::FileKind::Directory);
    std::string folder = deep + "\\";
    std::string target = folder + "HST1.MAC";
    for (const char* content : {"one\r\n", "two\r\n"}) {
        platform::FileHandle file;
        char temp[2048];
        ASSERT_TRUE(platform::create_temporary(folder.c_str(), temp, sizeof temp, file));
        ASSERT_TRUE(platform::write_all(file, content, std::strlen(content)));
        ASSERT_TRUE(platform::close_written(file));
        ASSERT_TRUE(platform::put_in_place(temp, target.c_str()));
        EXPECT_EQ(read(target), content);
    }
    EXPECT_TRUE(fs::exists(fs::path(L"\\\\?\\" + wide_deep + L"\\HST1.MAC"))) << "the name Windows has";
    EXPECT_EQ(platform::file_kind(target.c_str()), platform::FileKind::Regular);
    EXPECT_TRUE(platform::entry_exists(target.c_str()));
    EXPECT_TRUE(platform::is_writable(target.c_str()));
    char name[] = "hst1.mac";
    ASSERT_TRUE(platform::match_entry_case(deep.c_str(), name));
    EXPECT_STREQ(name, "HST1.MAC");
    fs::create_directory(dir.path / L"Caf\u00e9");
    // The kept form has the same length in both spellings, so only the "c" changes in the buffer
    // and the é must survive.
    char name_kept[] = "caf\xff" "00e9";
    ASSERT_TRUE(platform::match_entry_case(dir.path.string().c_str(), name_kept));
    EXPECT_STREQ(name_kept, "Caf\xff" "00e9");
    char linked[2048];
    ASSERT_TRUE(platform::link_target(target.c_str(), linked, sizeof linked));
    EXPECT_EQ(std::string(linked), target);
    platform::remove_file(target.c_str());
    EXPECT_EQ(platform::file_kind(target.c_str()), platform::FileKind::Missing);
    std::error_code ignored;
    fs::remove_all(fs::path(L"\\\\?\\" + dir.path.wstring() + L"\\" + std::wstring(99, L'a') + L"\u00e9"), ignored);
}

// Sets a variable of the process's own environment for one test.
struct SetVariable {
    std::wstring name;
    SetVariable(const wchar_t* n, const std::wstring& value) : name(n) { put(value); }
    ~SetVariable() { put(L""); }
    // With nothing after the "=", _wputenv removes the variable, which is how the destructor's
    // put(L"") clears it.
    void put(const std::wstring& value) const { _wputenv((name + L"=" + value).c_str()); }
};

TEST(WindowsProcess, EnvironmentAndPathInCp932) {
    HostPath value;
    {
        SetVariable drive(L"VELMIR_DRIVE_D", std::wstring(L"C:\\pc98\\") + kHyojiWide);
        ASSERT_TRUE(platform::environment("VELMIR_DRIVE_D", value));
        EXPECT_EQ(value.view(), std::string("C:\\pc98\\") + kHyoji);
    }
    // The block above has ended and taken the variable with it, so the lookup must now fail and
    // not give an empty value.
    EXPECT_FALSE(platform::environment("VELMIR_DRIVE_D", value));
    {
        SetVariable drive(L"VELMIR_DRIVE_E", L"C:\\caf\u00e9");
        ASSERT_TRUE(platform::environment("VELMIR_DRIVE_E", value)) << "a folder cp932 cannot spell";
        EXPECT_EQ(value.view(), "C:\\caf\xff" "00e9");
    }

    wchar_t* saved = _wgetenv(L"PATH");
    // Copied at once, because the pointer from _wgetenv may no longer hold once the environment
    // changes.
    std::wstring old = saved ? saved : L"";
    {
        // Four entries: a plain one, one in quotes that must come back without them, one with a
        // character cp932 lacks, and a Japanese one.
        SetVariable path(L"PATH", std::wstring(L"C:\\bin;\"C:\\Program Files\\zor\";C:\\caf\u00e9;D:\\") + kHyojiWide);
        const char* expected[] = {"C:\\bin", "C:\\Program Files\\zor", "C:\\caf\xff" "00e9", "D:\\\x95\x5c\x8e\xa6"};
        int i = 0;
        for (; platform::path_entry(i, value); ++i) {
            // Stops before expected[] is read past its end if path_entry gives more entries than
            // the four.
            ASSERT_LT(i, 4);
            EXPECT_EQ(value.view(), expected[i]);
        }
        EXPECT_EQ(i, 4);
    }
    // Has to follow the block: the destructor of path removes PATH, and would undo a restore made
    // before it.
    _wputenv((L"PATH=" + old).c_str());
}

TEST(WindowsProcess, UserConfigurationFolderIsTheRoamingApplicationData) {
    const wchar_t* saved = _wgetenv(L"APPDATA");
    std::wstring old = saved ? saved : L"";
    // A trailing backslash is dropped and a server path is accepted, but a relative folder is
    // refused. The empty value removes the variable, so that case tests APPDATA not being set.
    struct Case {
        const wchar_t* appdata;
        const char* folder;  // nullptr: none
    } cases[] = {
        {L"C:\\Users\\\u8868\\AppData\\Roaming", "C:\\Users\\\x95\x5c\\AppData\\Roaming"},
        {L"C:\\Users\\u\\AppData\\Roaming\\", "C:\\Users\\u\\AppData\\Roaming"},
        {L"\\\\server\\home", "\\\\server\\home"},
        {L"AppData", nullptr},
        {L"", nullptr},
    };
    for (const auto& c : cases) {
        SetVariable appdata(L"APPDATA", c.appdata);
        HostPath folder;
        bool named = platform::user_config_directory(folder);
        EXPECT_EQ(named, c.folder != nullptr);
        // Both are tested, so that a folder found where none is expected fails above without a
        // null pointer being compared.
        if (named && c.folder) {
            EXPECT_EQ(folder.view(), c.folder);
        }
    }
    _wputenv((L"APPDATA=" + old).c_str());
}

TEST(WindowsProcess, ProgramFileAndCurrentDirectory) {
    HostPath file;
    ASSERT_TRUE(platform::program_file(file));
    std::string path(file.view());
    // A colon and a backslash after the first character show a full path with a drive letter, not
    // the name as it was typed.
    EXPECT_EQ(path.substr(1, 2), ":\\");
    EXPECT_NE(path.find("velmir_unit.exe"), std::string::npos) << path;
    HostPath cwd;
    ASSERT_TRUE(platform::current_directory(cwd));
    EXPECT_EQ(fs::path(std::string(cwd.view())), fs::current_path());
}

TEST(WindowsProcess, CommandLineInCp932) {
    int argc = 0;
    char** argv = nullptr;
    platform::command_line(argc, argv);
    ASSERT_GE(argc, 1);
    // The list ends in a null pointer, as the argv of a C main does.
    EXPECT_EQ(argv[argc], nullptr);
    EXPECT_NE(std::string(argv[0]).find("velmir_unit"), std::string::npos);
}

TEST(WindowsProcess, LocalTimeIsADate) {
    platform::DateTime t = platform::local_time();
    // A year counted from 1900, as struct tm has it, would fail here.
    EXPECT_GE(t.year, 2024);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60);
}

}  // namespace
