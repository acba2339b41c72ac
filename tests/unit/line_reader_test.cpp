#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/line_reader.h"
#include "support/temp_dir.h"
#include "text/text.h"

namespace {

// All lines of a file; the reading must end in End, and stay there.
std::vector<std::string> lines_of(const std::string& path) {
    static files::TextReader reader;
    std::vector<std::string> lines;
    EXPECT_TRUE(files::open_text(reader, path));
    Line line;
    files::ReadResult r;
    while ((r = files::read_line(reader, line)) == files::ReadResult::Line) lines.emplace_back(line.view());
    EXPECT_EQ(r, files::ReadResult::End);
    EXPECT_EQ(files::read_line(reader, line), files::ReadResult::End);
    files::close_text(reader);
    return lines;
}

TEST(LineReader, LineEndsAndTheEndOfFileByte) {
    using L = std::vector<std::string>;
    const std::string long_line(300, 'x');
    const struct {
        std::string bytes;
        L lines;
    } cases[] = {
        {"", {}},
        {"no end", {"no end"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb\nc", {"a", "b", "c"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n\r\n", {"", ""}},
        {"a\x1a" "b\r\n", {"a"}},
        {"a\r\n\x1a" "b", {"a"}},
        {"\x1a", {}},
        {long_line + "\r\n" + "b", {long_line.substr(0, 255), "b"}},
        {long_line, {long_line.substr(0, 255)}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        dir.write("t.txt", c.bytes);
        EXPECT_EQ(lines_of(dir.file("t.txt")), c.lines) << testing::PrintToString(c.bytes);
    }
}

TEST(LineReader, OpensOnlyFiles) {
    TempDir dir;
    static files::TextReader reader;
    EXPECT_FALSE(files::open_text(reader, dir.file("missing.txt")));
    EXPECT_FALSE(files::open_text(reader, dir.path.string()));
}

// A file of many reader buffers and the lines a plain model of the line
// rules gives for it: lines of every length up to 600 bytes, all three line
// ends, a CR LF split by a buffer end, lines running across one, and a 1Ah
// at the end.
struct LineFile {
    std::string bytes;
    std::vector<std::string> lines;
};

LineFile make_line_file() {
    LineFile f;
    std::uint32_t seed = 7;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const char* ends[] = {"\r\n", "\r", "\n"};
    const std::size_t buffer = files::TextReader::kSize;
    while (f.bytes.size() < 10 * buffer) {
        std::size_t length = next(8) == 0 ? next(600) : next(90);
        if (f.lines.size() == 700) length = buffer - 1 - f.bytes.size();  // CR as the buffer's last byte
        std::string line;
        // Some lines open with colours, in front of watched bytes and others.
        if (f.lines.size() != 700 && next(4) == 0) line = next(2) == 0 ? "\x1b[1;31m" : "\x1b[m\x1b[7m";
        for (std::size_t i = 0; i < length; ++i) line.push_back("ab \t\x1b\x82\xa0#"[next(8)]);
        std::size_t end = f.lines.size() == 700 ? 0 : next(3);
        // An empty line ended by LF right after a lone CR would be that CR's LF.
        if (end == 2 && line.empty() && !f.bytes.empty() && f.bytes.back() == '\r') end = 1;
        f.bytes += line + ends[end];
        f.lines.push_back(line.substr(0, 255));
    }
    f.bytes += "tail\x1a" "after the end\r\n";
    f.lines.push_back("tail");
    return f;
}

TEST(LineReader, MatchesTheLineRulesAcrossBuffers) {
    LineFile f = make_line_file();
    ASSERT_EQ(f.bytes.substr(0, files::TextReader::kSize).back(), '\r');
    TempDir dir;
    dir.write("lines.txt", f.bytes);
    std::vector<std::string> lines = lines_of(dir.file("lines.txt"));
    ASSERT_EQ(lines.size(), f.lines.size());
    for (std::size_t n = 0; n < lines.size(); ++n) ASSERT_EQ(lines[n], f.lines[n]) << "line " << n;
}

std::size_t past_colours(std::string_view line) {
    std::size_t at = 0;
    for (std::size_t end; (end = colour_sequence_end(line, at)) != at;) at = end;
    return at;
}

// A colour sequence at the start of `rest` goes whole.
std::size_t past_colour_sequence(std::string_view rest) { return colour_sequence_end(rest, 0); }

// The caller's test used with one watch set: the line's first byte past
// the colour sequences it opens with is "#".
bool hash_past_colours(std::string_view line) {
    std::size_t at = past_colours(line);
    return at < line.size() && line[at] == '#';
}

// The bytes after which a watched byte counts, as the capture-log import
// gives them: where its escape removal's stretches end.
constexpr std::string_view kAfter = "mJ*";

// What the reader watches for: starts separated by "|" (1 to 8 bytes each),
// and the byte, if any, behind which a start's bytes after the first may
// stand hidden.
struct Watch {
    std::string_view starts;
    std::string_view removal = {};
};

std::vector<std::string_view> starts_of(const Watch& w) {
    std::vector<std::string_view> starts;
    for (std::size_t from = 0; from < w.starts.size();) {
        std::size_t bar = w.starts.find('|', from);
        if (bar == std::string_view::npos) bar = w.starts.size();
        starts.push_back(w.starts.substr(from, bar - from));
        from = bar + 1;
    }
    return starts;
}

void watch(files::TextReader& reader, const Watch& w, files::LineTest test = nullptr) {
    std::vector<std::string_view> starts = starts_of(w);
    files::watch_line_starts(reader, starts.data(), starts.size(), kAfter, w.removal, test);
}

// Whether a skip must stop in front of the line: a start stands at its start
// or right after an `after` byte, and the test, if any, takes the line. A
// start's bytes are looked for in the line as the model gives it (its first
// 255 bytes); the reader sees the bytes past them too, and may stop in front
// of more lines.
bool begins_watched(std::string_view line, const Watch& w, files::LineTest test) {
    bool first = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (i != 0 && kAfter.find(line[i - 1]) == std::string_view::npos) continue;
        for (std::string_view start : starts_of(w)) {
            std::size_t j = 0;
            while (j < start.size() && i + j < line.size() && line[i + j] == start[j]) ++j;
            first |= j > 0 && (j == start.size() || (i + j < line.size() && !w.removal.empty() &&
                                                     line[i + j] == w.removal[0]));
        }
    }
    return first && (test == nullptr || test(line));
}

// After a skip, `line` came back: model line n and the ones after it up to
// that line were passed over, and none of them may begin with a watched
// byte. Leaves n at that line.
void pass_over_to(const LineFile& f, std::size_t& n, std::string_view line, const Watch& watched,
                  files::LineTest test) {
    for (; n < f.lines.size() && f.lines[n] != line; ++n)
        ASSERT_FALSE(begins_watched(f.lines[n], watched, test)) << "watched line " << n << " passed over";
    ASSERT_LT(n, f.lines.size()) << "a line that is no line of the file";
}

// Every line that comes back when unwatched lines are skipped before each,
// to the end; the file is closed.
std::vector<std::string> lines_after_skips(files::TextReader& reader) {
    std::vector<std::string> got;
    std::string_view line;
    for (;;) {
        files::skip_unwatched_lines(reader);
        if (files::read_line_view(reader, line) != files::ReadResult::Line) break;
        got.emplace_back(line);
    }
    files::close_text(reader);
    return got;
}

// Reads the file skipping unwatched lines before each line, checking every
// line that comes back as pass_over_to does; once `change` lines are read
// the watch set becomes `then`. No watched line may remain at the end.
void skip_through(const LineFile& f, const std::string& path, Watch watched, files::LineTest test = nullptr,
                  std::size_t change = ~std::size_t{0}, Watch then = {}) {
    static files::TextReader reader;
    ASSERT_TRUE(files::open_text(reader, path));
    watch(reader, watched, test);
    std::size_t n = 0;
    std::string_view line;
    for (;;) {
        files::skip_unwatched_lines(reader);
        if (files::read_line_view(reader, line) != files::ReadResult::Line) break;
        ASSERT_NO_FATAL_FAILURE(pass_over_to(f, n, line, watched, test));
        if (++n == change) {
            watched = then;
            test = nullptr;
            watch(reader, watched);
        }
    }
    files::close_text(reader);
    ASSERT_GE(n, change == ~std::size_t{0} ? 0 : change);
    for (; n < f.lines.size(); ++n) EXPECT_FALSE(begins_watched(f.lines[n], watched, test)) << n;
}

// Skipping unwatched lines passes over lines, never into one: every line
// that comes back is the model's next line or a later one, and no line that
// begins with a watched byte (and that the caller's test takes) is ever
// passed over.
TEST(LineReader, SkipsOnlyWholeUnwatchedLines) {
    LineFile f = make_line_file();
    TempDir dir;
    dir.write("lines.txt", f.bytes);
    // Line ends in the set begin no line: they must not make the LF of a
    // CR LF look like a line start.
    // Starts of several bytes must follow one another, or the removal's
    // byte stand for what follows.
    for (Watch watched : {Watch{"#"}, Watch{"\x1b|#"}, Watch{"a| |\x82"}, Watch{"\r|\n|#"},
                          Watch{"#a|ab#|\x82\xa0 |b", "\x1b"}, Watch{"#a|a\x1b|b \x82"}})
        skip_through(f, dir.file("lines.txt"), watched);
    skip_through(f, dir.file("lines.txt"), {"\x1b|#"}, hash_past_colours);
    skip_through(f, dir.file("lines.txt"), {"#a|# |#\x82", "\x1b"}, hash_past_colours);
}

// A line with a watched byte at its start or right after an `after` byte
// is put to the caller's test as read_line_view would give it (its first
// 255 bytes), and passed over when the test turns it down; any other line is
// passed over untested.
TEST(LineReader, CallersTestJudgesWatchedLines) {
    const std::string far = "#" + std::string(280, 'x') + "!";
    const std::string near = "#" + std::string(100, 'x') + "!" + std::string(200, 'y');
    std::string hidden;  // colours past the first 255 bytes: the test sees what is kept of them
    while (hidden.size() < 300) hidden += "\x1b[1m";
    hidden += "#";
    const std::vector<std::string> lines = {"#first", "plain", "#no", "#yes!", "\x1b[1m!", "\x1b[1;31m#ok!",
                                            "\x1b[1m\x1b[K!", "\x1bno", "x\x1b[1m#mid!", "x#not!", "xm#no",
                                            "xJ#not!", far, near, hidden, "!unwatched", "", "#last!"};
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    TempDir dir;
    dir.write("lines.txt", bytes);
    static files::TextReader reader;
    ASSERT_TRUE(files::open_text(reader, dir.file("lines.txt")));
    static std::vector<std::string> tested;
    tested.clear();
    const std::string_view hash[] = {"#"};
    files::watch_line_starts(reader, hash, 1, "m", {}, [](std::string_view line) {
        tested.emplace_back(line);
        return line.find('!') != std::string_view::npos;
    });
    std::vector<std::string> got = lines_after_skips(reader);
    // The first line is read before anything is marked.
    const std::vector<std::string> expected = {"#first", "#yes!", "\x1b[1;31m#ok!", "x\x1b[1m#mid!",
                                               near.substr(0, 255), "#last!"};
    EXPECT_EQ(got, expected);
    // A "#" past byte 255 is not kept: that line is passed over untested.
    const std::vector<std::string> expected_tested = {"#no",   "#yes!",           "\x1b[1;31m#ok!",    "x\x1b[1m#mid!",
                                                      "xm#no", far.substr(0, 255), near.substr(0, 255), "#last!"};
    EXPECT_EQ(tested, expected_tested);
}

// A start of several bytes stands where its first byte is watched and each
// next byte follows, or an ESC (what the caller removes begins with it)
// stands in its place: then what the caller says goes whole (here a colour
// sequence) is passed over and the start goes on behind it, or, where the
// caller cannot tell (or says nothing), anything may follow. Without it
// there, the line is passed over. The first three bytes are marked, the
// rest judged at the mark.
TEST(LineReader, StartsOfSeveralBytes) {
    enum Mode { Exact, Hidden, PastColours };  // no removal byte; ESC hides the rest; ESC and colours
    const struct {
        std::string line;
        bool kept[3];
    } cases[] = {
        {"first", {true, true, true}},  // read before anything is marked
        {"NEWS :x", {true, true, true}},
        {"NEWS x", {false, false, false}},
        {"NEWS", {false, false, false}},
        {"NEWS\x1b[m :", {false, true, true}},
        {"No.  Nx", {true, true, true}},
        {"No. x", {false, false, false}},
        {"N\x1b[1mo.  N", {false, true, true}},
        {"N\x1b[1mo. x", {false, true, false}},
        {"NE\x1b[mWS x", {false, true, false}},
        {"NE\x1b[2JWS x", {false, true, true}},  // no colour: the caller cannot tell
        {"\x1b[1mNEWS :", {true, true, true}},
        {"xmNo.  N", {true, true, true}},
        {"x No.  N", {false, false, false}},
        {"#", {false, false, false}},
        {"#a", {true, true, true}},
        {"#\x1b", {false, true, true}},
        {"\x1b[7mxyz", {true, true, true}},  // an ESC that is a start's own first byte
        {"last", {true, true, true}},  // the buffer's last line waits for the read behind it
    };
    std::string bytes;
    for (const auto& c : cases) bytes += c.line + "\r\n";
    TempDir dir;
    dir.write("lines.txt", bytes);
    static files::TextReader reader;
    const std::string_view starts[] = {"NEWS :", "No.  N", "#a", "NEWS :\x93", "\x1b[7"};
    for (Mode mode : {Exact, Hidden, PastColours}) {
        ASSERT_TRUE(files::open_text(reader, dir.file("lines.txt")));
        files::watch_line_starts(reader, starts, std::size(starts), "m", mode == Exact ? "" : "\x1b", nullptr,
                                 mode == PastColours ? past_colour_sequence : nullptr);
        std::vector<std::string> expected;
        for (const auto& c : cases)
            if (c.kept[mode]) expected.push_back(c.line);
        EXPECT_EQ(lines_after_skips(reader), expected) << mode;
    }
}

// A 1Ah amid a read ends the file there: the skip never passes over it to
// the watched lines behind it.
TEST(LineReader, SkipEndsAtA1AhAmidARead) {
    std::string bytes;
    for (int i = 0; i < 300; ++i) bytes += "plain\r\n";
    bytes += "last\x1a";
    for (int i = 0; i < 300; ++i) bytes += "#after the end\r\n";
    TempDir dir;
    dir.write("lines.txt", bytes);
    static files::TextReader reader;
    ASSERT_TRUE(files::open_text(reader, dir.file("lines.txt")));
    watch(reader, {"#"});
    std::vector<std::string> got = lines_after_skips(reader);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "last");
}

// A watch set changed halfway through holds from there on, also in the
// part of the buffer that was marked for the old one.
TEST(LineReader, ChangedWatchSetHoldsFromThereOn) {
    LineFile f = make_line_file();
    TempDir dir;
    dir.write("lines.txt", f.bytes);
    skip_through(f, dir.file("lines.txt"), {"#"}, nullptr, f.lines.size() / 4, {"a|\x82"});
    skip_through(f, dir.file("lines.txt"), {"ab|#", "\x1b"}, nullptr, f.lines.size() / 3, {"#a \x82"});
}

// A run read line by line, then passed over in its copies: reading goes on
// with the first line that is not part of a whole copy, as reading every
// line would, also across reads and after a copy that ends in a CR.
TEST(LineReader, PassesOverCopiesOfWhatWasRead) {
    const std::string wide(1000, 'w');  // copies across several reads
    struct Case {
        const char* what;
        std::string block;
        std::size_t lines_in_block;
        std::string after;  // follows the copies
        std::vector<std::string> rest;
        int copies = 300;
    } cases[] = {
        {"copies, then another line", "a\r\nb\r\n", 2, "c\r\n", {"c"}},
        {"the LF after the last copy's CR is its line end", "a\r\nb\r", 2, "\nc\r\n", {"c"}},
        {"lone CR ends", "a\rb\r", 2, "c", {"c"}},
        {"a copy cut short", "a\nb\n", 2, "a\nx\n", {"a", "x"}},
        {"wide copies over several reads", wide + "\n" + wide + "\r\n", 2, wide + "\n" + "y\n", {wide.substr(0, 255), "y"}},
        // The last copy's CR ends the first read; the LF begins the next.
        {"a CR at the end of a read", "a\r", 1, "\nc\r\n", {"c"}, static_cast<int>(files::TextReader::kSize / 2)},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string bytes;
        for (int i = 0; i < c.copies; ++i) bytes += c.block;
        dir.write("t.txt", bytes + c.after);
        static files::TextReader reader;
        ASSERT_TRUE(files::open_text(reader, dir.file("t.txt"))) << c.what;
        std::string_view line;
        std::uint64_t start = files::line_place(reader);
        for (std::size_t n = 0; n < c.lines_in_block; ++n)
            ASSERT_EQ(files::read_line_view(reader, line), files::ReadResult::Line) << c.what;
        std::string_view block = files::bytes_since(reader, start);
        ASSERT_EQ(block, c.block) << c.what;
        files::skip_copies(reader, block);
        std::vector<std::string> rest;
        while (files::read_line_view(reader, line) == files::ReadResult::Line) rest.emplace_back(line);
        files::close_text(reader);
        EXPECT_EQ(rest, c.rest) << c.what;
    }
}

}  // namespace
