// The core's DOS paths over the Windows host: program directories with "\"
// and trail bytes 5Ch, drive letters that are real or mapped, PATH split at
// ";".
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/config_search.h"
#include "files/paths.h"
#include "support/host_faults.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The faults are state shared by the whole test program. Resetting before and after each test
// keeps a faked program file from reaching the next one, even when an ASSERT leaves the body
// early.
class WindowsPaths : public ::testing::Test {
protected:
    void SetUp() override { host_faults::reset(); }
    void TearDown() override { host_faults::reset(); }
};

// The search's find, which must not meet an unknown current folder here.
HostPath searched(std::string_view name, std::string_view user_folder = {}) {
    HostPath found;
    EXPECT_TRUE(search_config_file(name, found, user_folder)) << name;
    return found;
}

// With an empty value the string is "NAME=", which makes _putenv remove the variable instead of
// storing an empty one.
void put_variable(const std::string& name, const std::string& value) { _putenv((name + "=" + value).c_str()); }

TEST_F(WindowsPaths, ProgramDirectoryOfAWindowsModulePath) {
    // 3 bytes of "C:\", 63 letters and the closing "\" make 67; the last row has one letter more,
    // 68, and must come back uncut as well.
    const std::string fits = "C:\\" + std::string(63, 'd') + "\\";  // 67 bytes
    struct Case {
        std::string file, dir;
    } cases[] = {
        {"C:\\ZOR\\velmir.exe", "C:\\ZOR\\"},
        {"Z:/zor/velmir.exe", "Z:/zor/"},
        // ソ is 83h 5Ch: its second byte separates nothing.
        {"C:\\\x83\x5c\\velmir.exe", "C:\\\x83\x5c\\"},
        {"C:\\ZOR\\velmir\x83\x5c.exe", "C:\\ZOR\\"},
        {"\\\\server\\share\\velmir.exe", "\\\\server\\share\\"},
        {fits + "velmir.exe", fits},
        {"C:\\" + std::string(64, 'd') + "\\velmir.exe", "C:\\" + std::string(64, 'd') + "\\"},  // whole
    };
    for (const Case& c : cases) {
        host_faults::set_program_file(true, c.file);
        EXPECT_EQ(files::program_directory().view(), c.dir) << c.file;
    }
    // The one that cp932 cannot hold (host_test) is no file at all.
    host_faults::set_program_file(false);
    EXPECT_EQ(files::program_directory().view(), "");
}

TEST_F(WindowsPaths, DriveLettersAreRealUnlessMapped) {
    TempDir dir;
    const std::string root = dir.path.string();
    // An ASSERT, as the mapping and the real-drive lookup below both need root to begin with a
    // drive letter.
    ASSERT_EQ(root.substr(1, 2), ":\\") << "a Windows folder";
    put_variable("VELMIR_DRIVE_D", root);
    dir.write("zor.cfg", "x");
    // The folder is made by its wide name and looked up below by its cp932 bytes 95h 5Ch, whose
    // second byte must not be read as a separator.
    fs::create_directories(dir.path / "ZOR" / L"\u8868");
    // The stream is a temporary, so the file is closed at the end of this statement, before the
    // lookups. Its mixed case differs from the "host1.mac" asked for.
    std::ofstream(dir.path / "ZOR" / L"\u8868" / "Host1.MAC") << "y";
    char out[1024];
    ASSERT_TRUE(files::resolve_path("d:\\zor\\\x95\x5c\\host1.mac", out, sizeof out));
    EXPECT_TRUE(files::is_regular_file("d:\\zor\\\x95\x5c\\host1.mac")) << out;
    // No separator follows the colon, yet the name must still land in the mapped folder, where it
    // was written as zor.cfg.
    EXPECT_TRUE(files::is_regular_file("D:ZOR.CFG"));
    // Without a variable the letter is the drive's own.
    std::string drive_path = root + "\\ZOR.CFG";
    EXPECT_TRUE(files::is_regular_file(drive_path));
    // No variable is set here for E, so the letter stays and only the separators change to "/".
    ASSERT_TRUE(files::resolve_path("e:\\zor\\mac", out, sizeof out));
    EXPECT_EQ(std::string(out), "e:/zor/mac");
    put_variable("VELMIR_DRIVE_D", "");
}

TEST_F(WindowsPaths, ConfigFilesAreFoundAlongPathSplitAtSemicolons) {
    TempDir dir;
    fs::create_directories(dir.path / "cwd");
    fs::create_directories(dir.path / "p1");
    fs::create_directories(dir.path / "P2");
    dir.write("P2/Zor.Cfg", "x");
    ChangeDir in(dir.path / "cwd");
    const char* saved = std::getenv("PATH");
    std::string old = saved ? saved : "";
    put_variable("PATH", (dir.path / "p1").string() + ";" + (dir.path / "P2").string());
    HostPath found = searched("ZOR.CFG");
    // As the host spells it, never lower-cased: the name searched for.
    EXPECT_EQ(found.view(), (dir.path / "P2").string() + "\\ZOR.CFG") << "joined with \"\\\"";
    EXPECT_TRUE(files::is_regular_file(found));
    // A relative entry is found from the current folder, and shown whole.
    fs::create_directories(dir.path / "cwd" / "cfg");
    dir.write("cwd/cfg/ZOR.CFG", "x");
    put_variable("PATH", "cfg");
    EXPECT_EQ(searched("ZOR.CFG").view(), (dir.path / "cwd").string() + "\\cfg\\ZOR.CFG");
    put_variable("PATH", old);
}

TEST_F(WindowsPaths, PathsAreJoinedAndMadeFullWithBackslashes) {
    TempDir dir;
    ChangeDir in(dir.path);
    const std::string here = dir.path.string();
    const std::string drive = here.substr(0, 2);  // "C:"
    // Picks a letter that differs from the current folder's drive: Q, or R when the temporary
    // folder is itself on Q.
    const char other = drive[0] == 'Q' || drive[0] == 'q' ? 'R' : 'Q';
    // The rows are built from here and drive, so they hold only while the current folder is the
    // temporary one. The ".." row climbs nine levels, which reaches the root as long as that
    // folder lies no more than nine deep.
    struct Case {
        std::string path, full;
    } cases[] = {
        {"velmir.cfg", here + "\\velmir.cfg"},
        {"w/velmir.cfg", here + "\\w/velmir.cfg"},  // as given; shown with "\\" (report)
        {drive + "cfg\\velmir.cfg", here + "\\cfg\\velmir.cfg"},  // drive-relative: its current folder
        {std::string(1, other) + ":cfg", std::string(1, other) + ":cfg"},  // another drive's: as it stands
        {"..\\..\\..\\..\\..\\..\\..\\..\\..\\x", drive + "\\x"},  // ".." stops at the root, the drive stays
    };
    for (const Case& c : cases) EXPECT_EQ(files::full_path(c.path).view(), c.full) << c.path;
    EXPECT_EQ(files::join_path("C:\\Users\\me\\AppData\\Roaming", "velmir").view(),
              "C:\\Users\\me\\AppData\\Roaming\\velmir");
    // A separator already at the end is not doubled.
    EXPECT_EQ(files::join_path("C:\\zor\\", "velmir.cfg").view(), "C:\\zor\\velmir.cfg");
    EXPECT_EQ(files::join_path("C:\\\x83\x5c", "a").view(), "C:\\\x83\x5c\\a") << "ソ ends in 5Ch, no separator";
    EXPECT_EQ(files::join_path("C:\\\x83", "a").view(), "C:\\\x83/a") << "a lone lead byte would take a \"\\\"";
}

}  // namespace
