// Text files line by line: whatever the bytes, the reader gives the lines the
// model gives, also when a line end or a 1Ah falls across the edge of the
// reader's buffer. The first input byte chooses how much filler comes before
// the rest, so that the rest lands on that edge. The second chooses the
// starts watched for and, line by line, whether the line is taken as a copy
// or a view and whether unwatched lines are skipped first: a skip may pass
// over lines with no start at their start or right after an "m", "J" or "*"
// (each byte of a start after its first there, or behind an ESC: past a
// colour sequence the rest of the start, else anything), and
// those that the caller's test turns down (here: no start stands past the
// line's opening colours), and never over any other.
#include "files/line_reader.h"
#include "fuzz/harness.h"
#include "text/text.h"

namespace {

// Filler rows before the fuzzed bytes; the last row is cut where the filler
// ends, so the fuzzed bytes may continue it (or follow its CR).
// Long rows keep the number of filler lines (and the time per run) small.
constexpr std::string_view kRow =
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n";
constexpr std::string_view kRowLine = kRow.substr(0, kRow.size() - 2);

// What the capture-log import watches for, and a few other choices: starts
// between "|".
constexpr std::string_view kWatchSets[] = {
    "", "#", "#|N|\x81", "NEWS :|No.  N|-|B", "x", "\r|\n", "\x1a|#", "*NE|*No| NE| No|NEWS :|No.|#|\x1b[m"};
// From the fourth set on, a colour sequence amid a start is passed over.
constexpr char kRemoval = '\x1b';

std::vector<std::string_view> starts_of(std::string_view set) {
    std::vector<std::string_view> starts;
    for (std::size_t from = 0; from < set.size();) {
        std::size_t bar = set.find('|', from);
        if (bar == std::string_view::npos) bar = set.size();
        starts.push_back(set.substr(from, bar - from));
        from = bar + 1;
    }
    return starts;
}

struct Input {
    std::string file;          // all bytes of the file
    std::size_t full_rows = 0; // whole filler rows, each one line of x
    std::string tail;          // the cut last row and the fuzzed bytes
};

Input make_input(const std::uint8_t* data, std::size_t size) {
    Input in;
    if (size < 2) return in;
    std::size_t filler = data[0] == 0 ? 0 : files::TextReader::kSize - 128 + data[0];
    in.full_rows = filler / kRow.size();
    in.file.reserve(filler + size);
    for (std::size_t i = 0; i < in.full_rows; ++i) in.file.append(kRow);
    in.tail.assign(kRow.substr(0, filler % kRow.size()));
    in.tail.append(reinterpret_cast<const char*>(data + 2), size - 2);
    in.file.append(in.tail);
    return in;
}

// The starts of the current input, and whether a colour sequence amid one
// is passed over (else an ESC there stands for anything); the caller's test
// sees no more than the line.
std::vector<std::string_view> current_starts;
bool past_colours_amid = false;

std::size_t colour_sequence_at(std::string_view rest) { return colour_sequence_end(rest, 0); }

// The caller's test: a line counts when a start stands past the colour
// sequences it opens with (its bytes there, up to an ESC that is no colour
// sequence, or up to any ESC).
bool start_past_colours(std::string_view line) {
    std::size_t at = 0;
    for (std::size_t end; (end = colour_sequence_end(line, at)) != at;) at = end;
    for (std::string_view start : current_starts) {
        std::size_t j = 0, i = at;
        for (;;) {
            while (j < start.size() && i < line.size() && line[i] == start[j]) ++j, ++i;
            if (j == 0 || j == start.size() || i >= line.size() || line[i] != kRemoval) break;
            std::size_t end = past_colours_amid ? colour_sequence_end(line, i) : i;
            if (end == i) {
                j = start.size();  // hidden: anything may follow
                break;
            }
            i = end;
        }
        if (j == start.size()) return true;
    }
    return false;
}

// The lines a skip must not pass over: those the test takes (a start past
// their colours, right after a line start or an "m").
bool watched(std::string_view line) { return start_past_colours(line); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Input in = make_input(data, size);
    const std::string& path =
        fuzz::scratch_file(reinterpret_cast<const std::uint8_t*>(in.file.data()), in.file.size());
    // The model runs over the tail only: the filler rows are plain lines.
    std::vector<std::string> model = fuzz::model_lines(in.tail);
    std::vector<std::string> expected(in.full_rows, std::string(kRowLine));
    expected.insert(expected.end(), model.begin(), model.end());
    std::string_view set = kWatchSets[data[1] & 7];
    unsigned pattern = data[1] >> 3;  // 5 bits, used in turn for each line

    // Where in the model the reader may stand: a skip can pass over any
    // number of unwatched lines, so after one several places are possible
    // until the lines read tell them apart.
    std::vector<std::size_t> places{0};
    static files::TextReader reader;
    if (!files::open_text(reader, path)) fuzz::fail("cannot open the scratch file");
    current_starts = starts_of(set);
    past_colours_amid = (data[1] & 7) >= 3;
    files::watch_line_starts(reader, current_starts.data(), current_starts.size(), kStripAnsiEnds,
                             std::string_view(&kRemoval, 1), start_past_colours,
                             past_colours_amid ? colour_sequence_at : nullptr);
    bool skipped = false;
    for (unsigned turn = 0;; ++turn) {
        bool bit = (pattern >> (turn % 5)) & 1;
        bool skip = bit && !set.empty();
        if (skip) {
            files::skip_unwatched_lines(reader);
            std::vector<std::size_t> reachable;
            for (std::size_t p : places) {
                if (!reachable.empty() && p <= reachable.back()) continue;
                for (; p < expected.size() && !watched(expected[p]); ++p) reachable.push_back(p);
                reachable.push_back(p);
            }
            places.swap(reachable);
            skipped = true;
        }
        std::string got;
        files::ReadResult r;
        if (bit) {
            std::string_view view;
            r = files::read_line_view(reader, view);
            got.assign(view);
        } else {
            Line line;
            r = files::read_line(reader, line);
            got.assign(line.view());
        }
        if (r == files::ReadResult::Failed) fuzz::fail("read failed");
        if (r == files::ReadResult::End) {
            bool at_end = false;
            for (std::size_t p : places) at_end |= p == expected.size();
            if (!at_end) fuzz::fail(skipped ? "a watched line was passed over or lost" : "fewer lines than the model has");
            break;
        }
        std::vector<std::size_t> next;
        for (std::size_t p : places)
            if (p < expected.size() && expected[p] == got) next.push_back(p + 1);
        if (next.empty()) fuzz::fail("line differs from the model", got);
        places.swap(next);
    }
    // The end stays the end.
    Line line;
    if (files::read_line(reader, line) != files::ReadResult::End) fuzz::fail("a line after the end");
    files::close_text(reader);
    return 0;
}
