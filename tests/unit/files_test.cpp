// Paths and output files over the host's calls, with the host's failures
// brought about by the fault fake.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "binmacro/binary_macro.h"
#include "config/config.h"
#include "driver/driver.h"
#include "output/report.h"
#include "files/output_file.h"
#include "files/paths.h"
#include "settings/macro_source.h"
#include "settings/settings.h"
#include "support/console_script.h"
#include "support/host_faults.h"
#include "support/sjis.h"
#include "support/temp_dir.h"
#include "support/write_report.h"

namespace {

namespace fs = std::filesystem;
using host_faults::Call;

// Every test starts and ends with the real host.
// Names are the program's bytes unless a test asks for a UTF-8 locale.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        host_faults::reset();
        setenv("LC_ALL", "C", 1);
    }
    void TearDown() override {
        host_faults::reset();
        unsetenv("LC_ALL");
    }
};

std::string resolved(std::string_view path) {
    char out[files::kHostPathBytes];
    if (!files::resolve_path(path, out, sizeof out)) return "<does not fit>";
    return out;
}

unsigned mode_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// ---- separators ------------------------------------------------------------

// What the test must agree with: the string read from its start, a pair
// at a time.
bool separator_by_reading(std::string_view s, std::size_t at) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (is_pair_at(s, i)) {
            if (at == i + 1) return false;
            ++i;
        } else if (i == at) {
            return s[i] == '/' || s[i] == '\\';
        }
    }
    return false;
}

TEST_F(Files, SeparatorTestKnowsTrailBytes) {
    EXPECT_TRUE(files::is_separator_at("a/b", 1));
    EXPECT_TRUE(files::is_separator_at("a\\b", 1));
    EXPECT_FALSE(files::is_separator_at("a:b", 1));
    EXPECT_FALSE(files::is_separator_at("\x83\\", 1));         // ソ
    EXPECT_TRUE(files::is_separator_at("\x81\x81\\", 2));      // a pair of lead bytes, then "\"
    EXPECT_FALSE(files::is_separator_at("\x81\x81\x83\\", 3));
    EXPECT_TRUE(files::is_separator_at("\x83/", 1));           // "/" is never a second byte
    // Every string of up to six bytes over the bytes that matter.
    const char alphabet[] = {'a', '\\', '/', '\x81', '\x83', '\xE0', '\x40'};
    std::string s;
    std::function<void()> all = [&] {
        for (std::size_t i = 0; i < s.size(); ++i)
            ASSERT_EQ(files::is_separator_at(s, i), separator_by_reading(s, i)) << "byte " << i << " of " << s;
        if (s.size() == 6) return;
        for (char c : alphabet) {
            s.push_back(c);
            all();
            s.pop_back();
        }
    };
    all();
}

TEST_F(Files, JoinPathAddsASlashUnlessTheEntryEndsInASeparator) {
    struct Case {
        std::string dir, joined;
    } cases[] = {
        {"", "zor.cfg"},
        {"/usr/bin", "/usr/bin/zor.cfg"},
        {"/usr/bin/", "/usr/bin/zor.cfg"},
        {"c:\\zor\\", "c:\\zor\\zor.cfg"},
        {"c:\\\x95\\", "c:\\\x95\\/zor.cfg"},  // ends in 表, whose second byte is 5Ch
    };
    for (const Case& c : cases) EXPECT_EQ(files::join_path(c.dir, "zor.cfg").view(), c.joined) << c.dir;
}

TEST_F(Files, FullPathSplitsOnlyAtSingleByteSeparators) {
    EXPECT_EQ(files::full_path("/a/\x95\\/../b").view(), "/a/b");
    // Each separator kept is the one that stood before its part: a Windows
    // current directory keeps its "\" in front of a name joined with "/".
    EXPECT_EQ(files::full_path("/\x81\x81\\x\\..\\y").view(), "/\x81\x81\\y");
    EXPECT_EQ(files::full_path("d:\\zor\\.\\mac\\..\\send").view(), "d:\\zor\\send");
}

// ---- the program's directory ------------------------------------------------

TEST_F(Files, ProgramDirectoryIsTakenWhole) {
    const std::string dos = "/" + std::string(65, 'd') + "/";   // 67 bytes, a DOS directory's most
    const std::string deep = "/" + std::string(66, 'd') + "/" + std::string(250, 'e') + "/";
    struct Case {
        bool known;
        std::string file, dir;
    } cases[] = {
        {true, "/usr/local/bin/velmir", "/usr/local/bin/"},
        {true, dos + "velmir", dos},
        {true, deep + "velmir", deep},  // a host folder: never cut, never unknown
        {true, "velmir", ""},
        {false, "", ""},
    };
    for (const Case& c : cases) {
        host_faults::set_program_file(c.known, c.file);
        EXPECT_EQ(files::program_directory().view(), c.dir) << c.file;
    }
}

// ---- resolving paths ------------------------------------------------------------

TEST_F(Files, DriveLettersMapToTheirFolders) {
    TempDir dir;
    const std::string root = dir.path.string();
    setenv("VELMIR_DRIVE_D", root.c_str(), 1);
    setenv("VELMIR_DRIVE_F", (root + "/").c_str(), 1);
    setenv("VELMIR_DRIVE_G", "", 1);
    unsetenv("VELMIR_DRIVE_E");
    struct Case {
        std::string in, out;
    } cases[] = {
        {"d:\\zor\\mac\\hst1.mac", root + "/zor/mac/hst1.mac"},
        {"D:\\zor", root + "/zor"},  // either case of letter
        {"d:zor", root + "/zor"},
        {"d:", root},
        {"f:\\zor", root + "//zor"},
        {"f:zor", root + "/zor"},
        {"e:\\zor\\mac", "e:/zor/mac"},  // no variable: used as it stands
        {"g:\\zor", "g:/zor"},          // an empty one counts as none
        {"d:\\\x83\\\\x", root + "/\x83\\/x"},
        // ".." the DOS way, before the drive is mapped: never above its root.
        {"d:\\zor\\..\\..\\escape\\", root + "/escape/"},
        {"d:..\\x", root + "/x"},
        {"d:\\a\\.\\b\\..\\c", root + "/a/c"},
        {"e:\\..\\x", "e:/../x"},  // unmapped: as it stands
    };
    for (const Case& c : cases) EXPECT_EQ(resolved(c.in), c.out) << c.in;
    unsetenv("VELMIR_DRIVE_D");
    unsetenv("VELMIR_DRIVE_F");
    unsetenv("VELMIR_DRIVE_G");
}

// A host path is taken whole up to what the host opens; one longer is
// refused, never cut into a shorter path that names another file.
TEST_F(Files, HostPathsAreWholeOrRefused) {
    const std::string deep = "/" + std::string(300, 'd');
    const std::string longest = "/" + std::string(HostPath::capacity - 2, 'x');  // 4095 bytes
    setenv("VELMIR_DRIVE_D", deep.c_str(), 1);
    EXPECT_EQ(resolved("d:\\zor\\mac\\hst1.mac"), deep + "/zor/mac/hst1.mac");  // mapped: over 255 bytes
    EXPECT_EQ(resolved(longest), longest);
    EXPECT_EQ(resolved(longest + "x"), "<does not fit>");
    EXPECT_EQ(resolved(HostPath(longest + "/more/than/the/host/opens").view()), "<does not fit>");
    setenv("VELMIR_DRIVE_D", longest.c_str(), 1);
    EXPECT_EQ(resolved("d:\\a"), "<does not fit>");
    unsetenv("VELMIR_DRIVE_D");
    // A relative name in front of which the current folder does not fit.
    EXPECT_TRUE(files::full_path(std::string(HostPath::capacity - 1, 'r')).full());
    EXPECT_EQ(files::full_path(deep + "/a/../b").view(), deep + "/b");
}

TEST_F(Files, NamesMatchWithoutCaseExactMatchFirst) {
    TempDir dir;
    const std::string root = dir.path.string();
    fs::create_directories(dir.path / "Mac");
    dir.write("Mac/abc.mac", "lower");
    dir.write("Mac/ABC.MAC", "upper");
    dir.write("Mac/Host1.Mac", "one");
    EXPECT_EQ(resolved(root + "/Mac/abc.mac"), root + "/Mac/abc.mac");
    EXPECT_EQ(resolved(root + "/Mac/ABC.MAC"), root + "/Mac/ABC.MAC");
    std::string either = resolved(root + "/mac/Abc.mac");
    EXPECT_TRUE(either == root + "/Mac/abc.mac" || either == root + "/Mac/ABC.MAC") << either;
    EXPECT_EQ(resolved(root + "\\MAC\\host1.mac"), root + "/Mac/Host1.Mac");
    // What exists in no case is kept as given, below the part that does.
    EXPECT_EQ(resolved(root + "/mac/New/x.mac"), root + "/Mac/New/x.mac");
    // A second byte is no letter: ア (83h 41h) is not ヂ (83h 61h) in
    // another case, and saving ヂ.mac must not replace ア.MAC.
    dir.write("Mac/\x83\x41.MAC", "a");
    EXPECT_EQ(resolved(root + "/mac/\x83\x61.mac"), root + "/Mac/\x83\x61.mac");
    EXPECT_EQ(resolved(root + "/mac/\x83\x41.mac"), root + "/Mac/\x83\x41.MAC");
    // Relative to the current directory.
    ChangeDir in(dir.path);
    EXPECT_EQ(resolved("mac\\host1.MAC"), "Mac/Host1.Mac");
    // A first folder right under "/" in another case is looked for in the
    // root, not in the current folder.
    std::string other_case = root;
    for (std::size_t i = 1; i < other_case.size() && other_case[i] != '/'; ++i)
        if (std::isalpha(static_cast<unsigned char>(other_case[i]))) other_case[i] ^= 0x20;
    if (other_case != root && !fs::exists(other_case.substr(0, other_case.find('/', 1)))) {
        EXPECT_EQ(resolved(other_case + "/mac/host1.mac"), root + "/Mac/Host1.Mac");
    }
}

// Under a UTF-8 locale DOS text becomes a UTF-8 name where it is made; a
// file an earlier version made in cp932 bytes is still found under them.
TEST_F(Files, DosTextTakesTheHostsEncoding) {
    setenv("LC_ALL", "C.UTF-8", 1);
    TempDir dir;
    const std::string root = dir.path.string();
    fs::create_directories(dir.path / "mac");
    const std::string nihon = "\x93\xfa\x96\x7b";  // 日本 in cp932
    EXPECT_EQ(resolved(root + "/mac/" + nihon + ".MAC"), root + "/mac/日本.MAC");
    dir.write("mac/日本.mac", "utf-8");
    EXPECT_EQ(resolved(root + "/mac/" + nihon + ".MAC"), root + "/mac/日本.mac");
    dir.write("mac/" + nihon + ".MBC", "old");
    EXPECT_EQ(resolved(root + "/mac/" + nihon + ".MBC"), root + "/mac/" + nihon + ".MBC");
    // A name that is UTF-8 already, and one that is no cp932, stay.
    EXPECT_EQ(resolved(root + "/mac/ソ/x"), root + "/mac/ソ/x");
    EXPECT_EQ(resolved(root + "/mac/\x80/x"), root + "/mac/\x80/x");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(resolved(root + "/mac/" + nihon + ".MAC"), root + "/mac/" + nihon + ".MAC");
}

// A shown path: its folders as opened, its file name lower-cased.
TEST_F(Files, ShownPathsHaveTheFoldersOpened) {
    TempDir dir;
    const std::string root = dir.path.string();
    fs::create_directories(dir.path / "Mixed-AB");
    dir.write("Mixed-AB/VELMIR.CFG", "x");
    EXPECT_EQ(files::shown_path(root + "/Mixed-AB/VELMIR.CFG").view(), root + "/Mixed-AB/velmir.cfg");
    EXPECT_EQ(files::shown_path(root + "/MIXED-ab/velmir.CFG").view(), root + "/Mixed-AB/velmir.cfg");
    EXPECT_EQ(files::shown_path(root + "/New/HOST1.MAC").view(), root + "/New/host1.mac");
    EXPECT_EQ(files::shown_path("d:\\ZOR\\MAC\\HST1.MAC").view(), "d:\\ZOR\\MAC\\hst1.mac");
}

// ---- output files ----------------------------------------------------------------

bool write_whole(const std::string& path, const std::string& bytes) {
    static files::OutputFile file;
    if (!files::create_output(file, path)) return false;
    // A failed write is remembered: the commit then keeps the old file.
    files::write_output(file, bytes);
    return files::commit_output(file);
}

TEST_F(Files, NewFileIsPrivateReplacedFileKeepsItsMode) {
    TempDir dir;
    mode_t saved = umask(0);
    EXPECT_TRUE(write_whole(dir.file("new.mac"), "new"));
    umask(saved);
    EXPECT_EQ(mode_of(dir.file("new.mac")), 0600u);
    for (unsigned mode : {0640u, 0604u}) {
        dir.write("old.mac", "old");
        chmod(dir.file("old.mac").c_str(), mode);
        EXPECT_TRUE(write_whole(dir.file("old.mac"), "replaced"));
        EXPECT_EQ(dir.read("old.mac"), "replaced");
        EXPECT_EQ(mode_of(dir.file("old.mac")), mode);
    }
    EXPECT_EQ(dir.listing(), "new.mac old.mac");
}

TEST_F(Files, CaseVariantIsReplacedInPlace) {
    TempDir dir;
    dir.write("abc.mac", "lower");
    dir.write("ABC.MAC", "upper");
    EXPECT_TRUE(write_whole(dir.file("ABC.MAC"), "new"));
    EXPECT_TRUE(write_whole(dir.file("Host.MBC"), "made"));
    EXPECT_TRUE(write_whole(dir.file("host.mbc"), "again"));
    EXPECT_EQ(dir.read("abc.mac"), "lower");
    EXPECT_EQ(dir.read("ABC.MAC"), "new");
    EXPECT_EQ(dir.read("Host.MBC"), "again");
    EXPECT_EQ(dir.listing(), "ABC.MAC Host.MBC abc.mac");
}

TEST_F(Files, WhatIsNoWritableFileIsNotReplaced) {
    TempDir dir;
    fs::create_directories(dir.path / "folder.mac");
    fs::create_symlink("loop.mac", dir.path / "loop.mac");
    EXPECT_FALSE(write_whole(dir.file("folder.mac"), "x"));
    EXPECT_FALSE(write_whole(dir.file("loop.mac"), "x"));
    EXPECT_FALSE(write_whole(dir.file("missing/x.mac"), "x"));
    if (geteuid() != 0) {
        dir.write("locked.mac", "old");
        chmod(dir.file("locked.mac").c_str(), 0444);
        EXPECT_FALSE(write_whole(dir.file("locked.mac"), "x"));
        EXPECT_EQ(dir.read("locked.mac"), "old");
        fs::remove(dir.path / "locked.mac");
    }
    EXPECT_EQ(dir.listing(), "folder.mac loop.mac");
}

TEST_F(Files, LinkIsFollowedToWhereItLeads) {
    TempDir dir;
    fs::create_directories(dir.path / "mac");
    fs::create_directories(dir.path / "shared");
    fs::create_symlink("../shared/new.mac", dir.path / "mac" / "new.mac");  // leads nowhere yet
    EXPECT_TRUE(write_whole(dir.file("mac/new.mac"), "made"));
    EXPECT_TRUE(fs::is_symlink(dir.path / "mac" / "new.mac"));
    EXPECT_EQ(dir.read("shared/new.mac"), "made");
    EXPECT_EQ(mode_of(dir.file("shared/new.mac")), 0600u);
}

// Each call that can fail on the way, for a file of two buffers: the old
// file stays and no temporary file is left.
TEST_F(Files, FailedSaveLeavesTheOldFile) {
    struct Case {
        Call call;
        int nth;
    } cases[] = {{Call::Create, 1}, {Call::Write, 1}, {Call::Write, 2}, {Call::Sync, 1},
                 {Call::Close, 1},  {Call::Rename, 1}};
    const std::string big(5000, 'x');
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("hst1.MAC", "old");
        host_faults::fail_nth(c.call, c.nth);
        EXPECT_FALSE(write_whole(dir.file("hst1.mac"), big)) << static_cast<int>(c.call) << " " << c.nth;
        EXPECT_EQ(dir.read("hst1.MAC"), "old");
        EXPECT_EQ(dir.listing(), "hst1.MAC");
        host_faults::reset();
    }
}

// The last line of a failure report: the file and the host's cause (the
// fake's failures give "disk full").
std::string cause_line(const std::string& path) {
    return path + sjis(" : ディスクの空きがありません (容量または割り当ての上限).\n");
}

// Runs fn with the first call of that kind failing for want of disk space;
// the run must end with exit code 1 and the console output must end with
// `tail`.
void expect_failure_report(Call call, const std::function<FileReport()>& fn, const std::string& tail,
                           const std::string& what) {
    script::reset();
    host_faults::fail_nth(call, 1, platform::HostCause::DiskFull);
    int code = shown_as_run(fn());
    host_faults::reset();
    const std::string& out = script::output();
    EXPECT_EQ(code, 1) << what << " " << static_cast<int>(call);
    EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
        << what << " " << static_cast<int>(call) << ": " << utf8(out);
}

// The same failures through the three writers: the failure report, exit
// code 1, the old file.
TEST_F(Files, WritersReportAFailedSave) {
    const std::string check = sjis("原因がどこかにないか調べて下さい.\n");
    const std::string source_failed = sjis("\a設定結果を書き込めません.\n") + check;
    const std::string binary_failed = sjis("\a設定ファイルを作成出来ません.\n") + check;
    struct Writer {
        const char* file;
        const char* shown;  // as the report names it
        // Given the folder (with its separator) and the file's path.
        std::function<FileReport(const std::string&, const std::string&)> write;
        std::string open_failed, write_failed;
    } writers[] = {
        {"abcd.MAC", "abcd.mac", [](const std::string& folder, const std::string&) {
             settings.macro_directory = folder;
             return write_macro_source();
         }, source_failed, "Error\n" + source_failed},
        {"abcd.MBC", "abcd.mbc", [](const std::string& folder, const std::string&) {
             settings.macro_directory = folder;
             return write_binary_macro();
         }, binary_failed, "Error\n" + binary_failed},
        {"VELMIR.CFG", "velmir.cfg", [](const std::string&, const std::string& path) { return write_tool_config(path); },
         sjis("\n\aError: VELMIR.CFG をオープン出来ません.\n"),
         sjis("Error\n\aError: VELMIR.CFG を書き込めません.\n")},
    };
    for (const Writer& w : writers) {
        for (Call call : {Call::Create, Call::Write, Call::Sync, Call::Close, Call::Rename}) {
            TempDir dir;
            dir.write(w.file, "old");
            init_settings();
            settings.log_header = "abcd";
            const std::string folder = dir.path.string() + "/", path = folder + w.file;
            expect_failure_report(call, [&] { return w.write(folder, path); },
                                  (call == Call::Create ? w.open_failed : w.write_failed) + cause_line(folder + w.shown),
                                  w.file);
            EXPECT_EQ(dir.read(w.file), "old");
            EXPECT_EQ(dir.listing(), w.file);
        }
    }
}

// The launcher pair under every failure of the host: both temporaries are
// finished (the .MBC first) before either is put in place, so every failure
// but the second rename leaves both old files; that one leaves the new .MAC
// beside the old .MBC and reports the .MBC. No temporary file is left.
TEST_F(Files, LauncherPairIsReplacedTogether) {
    const std::string check = sjis("原因がどこかにないか調べて下さい.\n");
    const std::string source_failed = sjis("\a設定結果を書き込めません.\n") + check;
    const std::string binary_failed = sjis("\a設定ファイルを作成出来ません.\n") + check;
    struct Case {
        Call call;
        int nth;
        std::string tail;
        bool new_source;
    } cases[] = {
        {Call::Create, 1, source_failed, false},  // the .MAC's temporary is made first
        {Call::Create, 2, binary_failed, false},
        {Call::Write, 1, "Error\n" + binary_failed, false},  // the .MBC is written and finished first
        {Call::Write, 2, "Error\n" + source_failed, false},
        {Call::Sync, 1, "Error\n" + binary_failed, false},
        {Call::Sync, 2, "Error\n" + source_failed, false},
        {Call::Close, 1, "Error\n" + binary_failed, false},
        {Call::Close, 2, "Error\n" + source_failed, false},
        {Call::Rename, 1, "Error\n" + source_failed, false},
        {Call::Rename, 2, "Error\n" + binary_failed, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("abcd.MAC", "old source");
        dir.write("abcd.MBC", "old binary");
        init_settings();
        settings.log_header = "abcd";
        settings.macro_directory = dir.path.string() + "/";
        script::reset();
        host_faults::fail_nth(c.call, c.nth, platform::HostCause::DiskFull);
        int code = shown_as_run(save_launcher());
        host_faults::reset();
        const std::string& out = script::output();
        std::string what = std::to_string(static_cast<int>(c.call)) + "/" + std::to_string(c.nth) + ": " + utf8(out);
        EXPECT_EQ(code, 1) << what;
        const std::string failed = c.tail.find(sjis("設定結果")) != std::string::npos ? "abcd.mac" : "abcd.mbc";
        const std::string tail = c.tail + cause_line(std::string(settings.macro_directory.view()) + failed);
        EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
            << what;
        EXPECT_EQ(dir.read("abcd.MAC") != "old source", c.new_source) << what;
        EXPECT_EQ(dir.read("abcd.MBC"), "old binary") << what;
        // "Completed" stands only on the line of a file that is in place.
        EXPECT_EQ(out.find("Completed\n" + sjis("設定ファイルの作成")) != std::string::npos, c.new_source) << what;
        EXPECT_EQ(dir.listing(), "abcd.MAC abcd.MBC") << what;
    }
}

// Nothing but the two renames stands between them: no console write (a
// blocked or closed console cannot leave a new .MAC beside an old .MBC),
// the ending signals held across them, the folder synced after them, and
// all of it under the folder's lock.
TEST_F(Files, NothingButTheTwoRenamesStandsBetweenThem) {
    TempDir dir;
    init_settings();
    settings.log_header = "abcd";
    settings.macro_directory = dir.path.string() + "/";
    script::reset();
    host_faults::trace(true);
    EXPECT_TRUE(save_launcher().ok()) << utf8(script::output());
    std::vector<std::string> steps;
    for (const std::string& step : host_faults::traced())
        if (steps.empty() || step != "console" || steps.back() != "console") steps.push_back(step);
    host_faults::reset();
    const std::vector<std::string> expected = {"lock", "console", "hold", "rename", "rename",
                                               "release", "sync", "console", "unlock"};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(dir.listing(), "abcd.MAC abcd.MBC");
}

// The causes a test cannot easily bring about on a real file system: a
// user over quota hears that the disk is full, as the text says.
TEST_F(Files, HostErrorsNameTheirCause) {
    using platform::HostCause;
    struct Case {
        int error;
        HostCause cause;
    } cases[] = {{EDQUOT, HostCause::DiskFull}, {ENOSPC, HostCause::DiskFull}, {EPERM, HostCause::NoPermission},
                 {EMLINK, HostCause::TooManyLinks}, {ENXIO, HostCause::Device}, {ETXTBSY, HostCause::InUse},
                 {EBUSY, HostCause::InUse}, {EROFS, HostCause::ReadOnlySystem}, {EINTR, HostCause::Other}};
    for (const Case& c : cases) {
        errno = c.error;
        EXPECT_EQ(platform::last_failure_cause(), c.cause) << c.error;
    }
}

// Held means held: a signal that would end the program between the two
// renames comes only once they are done, and then it does come.
TEST_F(Files, EndingSignalsWaitWhileHeld) {
    static volatile sig_atomic_t caught = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        caught = 0;
        struct sigaction flag{}, old{};
        flag.sa_handler = [](int) { caught = 1; };
        sigemptyset(&flag.sa_mask);
        sigaction(sig, &flag, &old);
        platform::hold_ending_signals(true);
        raise(sig);
        EXPECT_EQ(caught, 0) << sig;
        platform::hold_ending_signals(false);
        EXPECT_EQ(caught, 1) << sig;
        sigaction(sig, &old, nullptr);
    }
}

// A read that fails, through the readers of VELMIR.CFG and the settings
// file: the failure report and exit code 1.
TEST_F(Files, ReadersReportAFailedRead) {
    struct Reader {
        const char* file;
        std::function<FileReport(const std::string&)> read;
        std::string open_failed, read_failed;
    } readers[] = {
        {"VELMIR.CFG", [](const std::string& path) { return read_tool_config(path); },
         sjis("\n\aError: VELMIR.CFG をオープン出来ません.\n"), sjis("Error\n\aVELMIR.CFG を読み込めません.\n")},
        {"host1.mac", [](const std::string& path) { return read_macro_source(path); },
         sjis("\n\aError: 設定ファイルのソースを読み込めません.\n"), sjis("Error\n\a設定ファイルソースを読み込めません.\n")},
        {"ZOR.CFG", [](const std::string& path) { return read_terminal_config(path); },
         sjis("/zor.cfg をオープン出来ません.\n"), sjis("Error\n\aZOR.CFG を読み込めません.\n")},
    };
    for (const Reader& r : readers) {
        for (Call call : {Call::Open, Call::Read}) {
            TempDir dir;
            dir.write(r.file, "; Velmir.exe version 3.5\r\n");
            const std::string path = dir.file(r.file);
            init_settings();
            // The report names the file as the progress line shows it.
            std::string shown = r.file;
            for (char& c : shown) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            expect_failure_report(call, [&] { return r.read(path); },
                                  (call == Call::Open ? r.open_failed : r.read_failed) + cause_line(dir.file(shown)),
                                  r.file);
        }
    }
}

// A file read while something appends to it ends where it ended at the
// open, however often the reader comes back for more: a log that another
// program writes on and on is read to an end.
TEST_F(Files, ReadingEndsAtTheSizeTheFileHadWhenOpened) {
    TempDir dir;
    dir.write("cap.log", "0123456789");
    platform::FileHandle file;
    ASSERT_TRUE(platform::open_for_reading(dir.file("cap.log").c_str(), file));
    std::string read;
    char buffer[4];
    for (std::ptrdiff_t n; (n = platform::read_some(file, buffer, sizeof buffer)) > 0;) {
        read.append(buffer, static_cast<std::size_t>(n));
        std::ofstream(dir.file("cap.log"), std::ios::binary | std::ios::app) << "more";
        ASSERT_LT(read.size(), 100u);
    }
    platform::close_file(file);
    EXPECT_EQ(read, "0123456789");
}

// A read that fails inside the board block ends the reading there: one
// "Error" over "Wait" and one report, whatever the rest of the file held.
TEST_F(Files, ReadFailureInTheBoardBlockIsReportedOnce) {
    TempDir dir;
    std::string text = "; Velmir.exe version 3.5\r\n; // Start of brd //\r\n";
    while (text.size() < 70000) text += ";x$________#001 NAME     a board\r\n";
    dir.write("big.mac", text);
    const std::string path = dir.file("big.mac");
    init_settings();
    script::reset();
    host_faults::fail_nth(Call::Read, 2, platform::HostCause::DiskFull);  // the first read ends inside the block
    int code = shown_as_run(read_macro_source(path));
    host_faults::reset();
    EXPECT_EQ(code, 1);
    const std::string tail = sjis("\" ... Wait\b\b\b\bError\n\a設定ファイルソースを読み込めません.\n") + cause_line(path);
    const std::string& out = script::output();
    EXPECT_TRUE(out.size() >= tail.size() && out.compare(out.size() - tail.size(), tail.size(), tail) == 0)
        << utf8(out);
}

}  // namespace
