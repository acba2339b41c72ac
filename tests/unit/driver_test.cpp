#include <gtest/gtest.h>

#include <cstdlib>

#include "config/config_search.h"
#include "driver/driver.h"
#include "driver/driver_texts.h"
#include "files/paths.h"
#include "platform/host.h"
#include "settings/settings.h"
#include "support/console_script.h"
#include "support/temp_dir.h"

namespace {

// The search's find, which must not meet an unknown current folder here.
HostPath searched(std::string_view name, std::string_view user_folder = {}) {
    HostPath found;
    EXPECT_TRUE(search_config_file(name, found, user_folder)) << name;
    return found;
}

// One command line and what it must leave in run_options. The fields after ok count only when ok
// is true, since the loop goes no further with a refused line.
struct OptionCase {
    std::vector<const char*> args;
    bool ok, command_line, navo, xscript;
    std::string log, name;
};

TEST(CommandLine, OptionsAsTheyAreParsed) {
    const OptionCase cases[] = {
        {{"-?"}, false, false, false, true, "", ""},
        {{"-C", "/?"}, false, true, false, true, "", ""},
        {{"-c", "/K", "/x"}, true, true, true, false, "", ""},
        {{"-cx", "-q", "-"}, true, false, false, true, "", ""},
        {{"-L", "log.txt"}, true, false, false, true, "", "log.txt"},
        {{"-LCAP.LOG"}, true, false, false, true, "CAP.LOG", ""},  // host names as given
        {{"-la", "-Lb"}, true, false, false, true, "b", ""},
        {{"A", "b"}, true, false, false, true, "", "A"},
        {{"D:\\MAC\\Host1", "-C"}, true, true, false, true, "", "D:\\MAC\\Host1"},
    };
    for (const OptionCase& c : cases) {
        init_settings();
        std::vector<const char*> argv{"velmir"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data()), c.ok) << c.args[0];
        if (!c.ok) continue;
        EXPECT_EQ(run_options.command_line_mode, c.command_line) << c.args[0];
        EXPECT_EQ(run_options.navo_mode, c.navo) << c.args[0];
        EXPECT_EQ(run_options.detect_xscript, c.xscript) << c.args[0];
        EXPECT_EQ(run_options.board_log_name.view(), c.log) << c.args[0];
        EXPECT_EQ(run_options.settings_name.view(), c.name) << c.args[0];
    }
}

// The options that ask for something other than a run end the reading of
// the command line where they stand.
TEST(CommandLine, UsageHelpAndVersion) {
    const struct {
        std::vector<const char*> args;
        Request request;
    } cases[] = {
        {{"-?"}, Request::Usage},          {{"-h"}, Request::Help},         {{"-H", "-?"}, Request::Help},
        {{"--help"}, Request::Help},       {{"--HELP"}, Request::Help},     {{"--version"}, Request::Version},
        {{"-C", "--version", "-?"}, Request::Version}, {{"-?", "--help"}, Request::Usage},
        {{"-help"}, Request::Run},         {{"--versions"}, Request::Run},  {{"-C"}, Request::Run},
    };
    for (const auto& c : cases) {
        init_settings();
        std::vector<const char*> argv{"velmir"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(parse_command_line(static_cast<int>(argv.size()), argv.data()), c.request == Request::Run)
            << c.args[0];
        EXPECT_EQ(command_line_request(), c.request) << c.args[0];
    }
}

TEST(CommandLine, AbsolutePathOfAnExistingFileIsTheSettingsFile) {
    TempDir dir;
    dir.write("Host1.mac", "");
    const std::string file = dir.file("Host1.mac");
    struct Case {
        std::vector<std::string> args;
        bool command_line;
        std::string log, name;
    } cases[] = {
        {{file}, false, "", file},
        {{"/C", file}, true, "", file},
        // A second "/" makes a path, existing or not (a folder too: it is
        // then reported as a file that cannot be opened); -L's form stays.
        {{dir.file("missing.mac"), "/c"}, true, "", dir.file("missing.mac")},
        {{dir.path.string()}, false, "", dir.path.string()},
        {{"/Lcap.log", "/x"}, false, "cap.log", ""},
        {{"/L/x/Cap.log"}, false, "/x/Cap.log", ""},
        // Without a second "/" what names no file stays an option.
        {{"/hots1"}, false, "", ""},
    };
    for (const Case& c : cases) {
        init_settings();
        std::vector<const char*> argv{"velmir"};
        for (const std::string& a : c.args) argv.push_back(a.c_str());
        EXPECT_TRUE(parse_command_line(static_cast<int>(argv.size()), argv.data())) << c.args[0];
        EXPECT_EQ(run_options.command_line_mode, c.command_line) << c.args[0];
        EXPECT_EQ(run_options.board_log_name.view(), c.log) << c.args[0];
        EXPECT_EQ(run_options.settings_name.view(), c.name) << c.args[0];
    }
}

TEST(EditorRefusal, SmallOrDumbTerminalsOnly) {
    struct Case {
        bool terminal;
        int columns, rows;
        const char* term;
        std::string why;
        bool sequences = true;
    } cases[] = {
        {true, 80, 25, "xterm", ""},
        {true, 200, 60, "", ""},
        {true, 0, 0, "xterm", ""},  // a terminal that reports no size
        {true, 79, 25, "xterm", std::string(driver_text::refusal_size_before) + "79x25" + ")."},
        {true, 80, 24, "screen", std::string(driver_text::refusal_size_before) + "80x24" + ")."},
        {true, 80, 25, "dumb", std::string(driver_text::refusal_dumb)},
        {false, 40, 10, "dumb", ""},  // a pipe or a file
        // A Windows console before Windows 10 shows the sequences as text.
        {true, 80, 25, "", std::string(driver_text::refusal_sequences), false},
        {false, 80, 25, "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(editor_refusal(c.terminal, c.columns, c.rows, c.term, c.sequences).view()), c.why)
            << c.columns << "x" << c.rows << " " << c.term;
    }
}

// The separator, a drive colon included, stays with the directory, so the two parts joined give
// back the input: d:host1 becomes d: and host1.
TEST(SplitName, DirectoryUpToLastSingleByteSeparator) {
    struct Case {
        std::string in, dir, name;
    } cases[] = {
        {"host1", "", "host1"},
        {"d:host1", "d:", "host1"},
        {"d:\\zor\\mac\\host.", "d:\\zor\\mac\\", "host."},
        {"../mac/host1.mac", "../mac/", "host1.mac"},
        {"\x83\x5chost", "", "\x83\x5chost"},  // 5Ch as a second byte is no separator
    };
    for (const Case& c : cases) {
        SplitName s = split_name(c.in);
        EXPECT_EQ(s.directory.view(), c.dir) << c.in;
        EXPECT_EQ(s.name, c.name) << c.in;
    }
}

TEST(ConfigSearch, CurrentDirectoryThenUserFolderThenPathEntries) {
    TempDir dir;
    std::filesystem::create_directories(dir.path / "cwd");
    std::filesystem::create_directories(dir.path / "p1");
    std::filesystem::create_directories(dir.path / "P2");
    std::filesystem::create_directories(dir.path / "p3" / "ZOR.CFG");  // a directory does not count
    dir.write("P2/Zor.Cfg", "x");
    ChangeDir in(dir.path / "cwd");
    std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::string list = (dir.path / "p1").string() + ":" + (dir.path / "p3").string() + ":" + (dir.path / "P2").string();
    setenv("PATH", list.c_str(), 1);

    // Found through PATH, in whatever case it is stored; the path comes back
    // expanded, never lower-cased (it could name a twin folder), and opens.
    HostPath found = searched("ZOR.CFG");
    std::string expected = (dir.path / "P2" / "ZOR.CFG").string();
    EXPECT_EQ(found.view(), expected);
    EXPECT_TRUE(files::is_regular_file(found));

    // A user folder comes before PATH, and is passed over when it lacks the file.
    std::filesystem::create_directories(dir.path / "user");
    std::string user = (dir.path / "user").string();
    EXPECT_EQ(searched("ZOR.CFG", user).view(), expected);
    dir.write("user/ZOR.CFG", "u");
    std::string in_user = user + "/ZOR.CFG";
    EXPECT_EQ(searched("ZOR.CFG", user).view(), in_user);
    EXPECT_EQ(searched("ZOR.CFG").view(), expected);

    // The current directory comes first.
    dir.write("cwd/zor.cfg", "y");
    expected = (dir.path / "cwd" / "ZOR.CFG").string();
    EXPECT_EQ(searched("ZOR.CFG").view(), expected);
    EXPECT_EQ(searched("ZOR.CFG", user).view(), expected);

    EXPECT_TRUE(searched("NONE.CFG").empty());
    setenv("PATH", saved.c_str(), 1);
}

// No a, b or x is created here, so the dots must be resolved in the text alone. Surplus double
// dots stop at the root.
TEST(FullPath, ResolvesDotsLexically) {
    TempDir dir;
    ChangeDir in(dir.path);
    // Asked of the system, not taken from dir.path, because the current directory may be reported
    // with symbolic links resolved.
    std::string base = std::filesystem::current_path().string();
    EXPECT_EQ(files::full_path("a/./b/../c.cfg").view(), base + "/a/c.cfg");
    EXPECT_EQ(files::full_path("/x/../y/z").view(), "/y/z");
    EXPECT_EQ(files::full_path("/../..").view(), "/");
}

}  // namespace
