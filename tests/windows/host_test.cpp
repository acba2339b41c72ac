// The Windows host's own part: cp932 names through the wide calls, the
// process calls, and saving by replacing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host.h"
#include "platform/windows/wide.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// cp932 bytes of a few names, with the characters' UTF-16 beside them.
// 表 (95 5C) and ソ (83 5C) end in the byte that is "\" in ASCII.
constexpr char kHyoji[] = "\x95\x5c\x8e\xa6";  // 表示
constexpr wchar_t kHyojiWide[] = L"\u8868\u793a";

std::wstring wide_of(const char* path) {
    wchar_t out[windows_host::kWidePath];
    if (!windows_host::path_to_wide(path, out, windows_host::kWidePath)) return L"<failed>";
    return out;
}

// A cp932 path for a wide one the test made.
std::string cp932_of(const std::wstring& wide) {
    char out[1024];
    std::size_t n = 0;
    if (!windows_host::to_cp932_exact(wide, out, sizeof out, n)) return "<failed>";
    return {out, n};
}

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

TEST(WindowsConversions, WideToCp932TakesOnlyWhatCp932Holds) {
    EXPECT_EQ(cp932_of(L"C:\\\u8868\u793a"), std::string("C:\\") + kHyoji);
    // No best fit: "é" must not become "e", a name of another file.
    EXPECT_EQ(cp932_of(L"caf\u00e9"), "<failed>");
    EXPECT_EQ(cp932_of(L"\U0001F600"), "<failed>");
    char small[4];
    std::size_t n = 0;
    EXPECT_FALSE(windows_host::to_cp932_exact(L"abcd", small, sizeof small, n));
}

class WindowsFiles : public ::testing::Test {
protected:
    TempDir dir;
    std::string base = dir.path.string() + "\\";

    void save(const std::string& target, const std::string& bytes) {
        platform::FileHandle file;
        char temp[1024];
        ASSERT_TRUE(platform::create_temporary(base.c_str(), temp, sizeof temp, file));
        ASSERT_TRUE(platform::write_all(file, bytes.data(), bytes.size()));
        ASSERT_TRUE(platform::sync_file(file));
        ASSERT_TRUE(platform::close_written(file));
        bool placed = platform::put_in_place(temp, target.c_str());
        if (!placed) platform::remove_file(temp);
        last_save_worked = placed;
    }
    std::string read(const std::string& path) {
        platform::FileHandle file;
        if (!platform::open_for_reading(path.c_str(), file)) return "<none>";
        std::string all;
        char chunk[7];
        for (;;) {
            std::ptrdiff_t n = platform::read_some(file, chunk, sizeof chunk);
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
    bool last_save_worked = false;
};

TEST_F(WindowsFiles, JapaneseNameIsSavedReplacedAndReadBack) {
    std::string target = base + kHyoji + ".MAC";
    save(target, "first\r\n");
    ASSERT_TRUE(last_save_worked);
    // The name on the disk is the Japanese one, whatever the ANSI code page.
    EXPECT_TRUE(fs::exists(dir.path / (std::wstring(kHyojiWide) + L".MAC")));
    EXPECT_EQ(platform::file_kind(target.c_str()), platform::FileKind::Regular);
    save(target, "second\r\n");
    ASSERT_TRUE(last_save_worked);
    EXPECT_EQ(read(target), "second\r\n");
    EXPECT_EQ(entries(), 1) << "no temporary file is left";

    char name[64];
    std::snprintf(name, sizeof name, "%s.mac", kHyoji);
    ASSERT_TRUE(platform::match_entry_case(dir.path.string().c_str(), name));
    EXPECT_EQ(std::string(name), std::string(kHyoji) + ".MAC");
}

TEST_F(WindowsFiles, ReadOnlyTargetKeepsItsBytesAndNoTemporaryFile) {
    std::string target = base + "HOST1.MAC";
    save(target, "old\r\n");
    ASSERT_TRUE(last_save_worked);
    fs::permissions(dir.path / "HOST1.MAC", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(platform::is_writable(target.c_str()));
    save(target, "new\r\n");
    EXPECT_FALSE(last_save_worked);
    EXPECT_EQ(read(target), "old\r\n");
    EXPECT_EQ(entries(), 1) << "no temporary file is left";
    fs::permissions(dir.path / "HOST1.MAC", fs::perms::owner_all);
}

TEST_F(WindowsFiles, KindsAndCaseMatching) {
    std::string file = base + "Velmir.Cfg";
    save(file, "x");
    ASSERT_TRUE(last_save_worked);
    EXPECT_EQ(platform::file_kind(file.c_str()), platform::FileKind::Regular);
    EXPECT_EQ(platform::file_kind((base + "velmir.cfg").c_str()), platform::FileKind::Regular);
    EXPECT_EQ(platform::file_kind(dir.path.string().c_str()), platform::FileKind::Directory);
    EXPECT_EQ(platform::file_kind((base + "missing").c_str()), platform::FileKind::Missing);
    EXPECT_EQ(platform::file_kind((base + "missing/deeper").c_str()), platform::FileKind::Missing);
    EXPECT_EQ(platform::file_kind("NUL"), platform::FileKind::Other);
    EXPECT_TRUE(platform::is_writable(dir.path.string().c_str()));

    // Replaced in place: the old file's spelling stays.
    save(base + "velmir.cfg", "y");
    ASSERT_TRUE(last_save_worked);
    EXPECT_EQ(fs::directory_iterator(dir.path)->path().filename().string(), "Velmir.Cfg");
    EXPECT_EQ(read(file), "y");

    char name[] = "VELMIR.CFG";
    ASSERT_TRUE(platform::match_entry_case(dir.path.string().c_str(), name));
    EXPECT_STREQ(name, "Velmir.Cfg");
    char pattern[] = "VELMIR.*";
    EXPECT_FALSE(platform::match_entry_case(dir.path.string().c_str(), pattern)) << "no wildcard search";

    char target[1024];
    ASSERT_TRUE(platform::link_target(file.c_str(), target, sizeof target));
    EXPECT_EQ(std::string(target), file) << "a file that is no link is its own target";
    EXPECT_TRUE(platform::make_directory((base + kHyoji).c_str()));
    EXPECT_TRUE(fs::is_directory(dir.path / kHyojiWide));
    EXPECT_TRUE(platform::make_directory((base + kHyoji).c_str())) << "it exists afterwards";
}

// Sets a variable of the process's own environment for one test.
struct SetVariable {
    std::wstring name;
    SetVariable(const wchar_t* n, const std::wstring& value) : name(n) { put(value); }
    ~SetVariable() { put(L""); }
    void put(const std::wstring& value) const { _wputenv((name + L"=" + value).c_str()); }
};

TEST(WindowsProcess, EnvironmentAndPathInCp932) {
    HostPath value;
    {
        SetVariable drive(L"VELMIR_DRIVE_D", std::wstring(L"C:\\pc98\\") + kHyojiWide);
        ASSERT_TRUE(platform::environment("VELMIR_DRIVE_D", value));
        EXPECT_EQ(value.view(), std::string("C:\\pc98\\") + kHyoji);
    }
    EXPECT_FALSE(platform::environment("VELMIR_DRIVE_D", value));
    {
        SetVariable drive(L"VELMIR_DRIVE_E", L"C:\\caf\u00e9");
        EXPECT_FALSE(platform::environment("VELMIR_DRIVE_E", value)) << "a folder cp932 cannot name";
    }

    wchar_t* saved = _wgetenv(L"PATH");
    std::wstring old = saved ? saved : L"";
    {
        SetVariable path(L"PATH", std::wstring(L"C:\\bin;\"C:\\Program Files\\zor\";C:\\caf\u00e9;D:\\") + kHyojiWide);
        const char* expected[] = {"C:\\bin", "C:\\Program Files\\zor", "D:\\\x95\x5c\x8e\xa6"};
        int i = 0;
        for (; platform::path_entry(i, value); ++i) {
            ASSERT_LT(i, 3);
            EXPECT_EQ(value.view(), expected[i]);
        }
        EXPECT_EQ(i, 3) << "the folder cp932 cannot name is passed over";
    }
    _wputenv((L"PATH=" + old).c_str());
}

TEST(WindowsProcess, UserConfigurationFolderIsTheRoamingApplicationData) {
    const wchar_t* saved = _wgetenv(L"APPDATA");
    std::wstring old = saved ? saved : L"";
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
    EXPECT_EQ(argv[argc], nullptr);
    EXPECT_NE(std::string(argv[0]).find("velmir_unit"), std::string::npos);
}

TEST(WindowsProcess, LocalTimeIsADate) {
    platform::DateTime t = platform::local_time();
    EXPECT_GE(t.year, 2024);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31);
    EXPECT_TRUE(t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60);
}

}  // namespace
