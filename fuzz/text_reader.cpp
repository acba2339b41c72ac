// Text files line by line: whatever the bytes, the reader gives the lines the
// model gives, also when a line end or a 1Ah falls across the edge of the
// reader's buffer. The first input byte chooses how much filler comes before
// the rest, so that the rest lands on that edge.
#include "fuzz/harness.h"
#include "platform/platform.h"

namespace {

// Filler rows before the fuzzed bytes; the last row is cut where the filler
// ends, so the fuzzed bytes may continue it (or follow its CR).
// Long rows keep the number of filler lines (and the time per run) small.
constexpr std::string_view kRow =
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"
    "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\r\n";
constexpr std::string_view kRowLine = kRow.substr(0, kRow.size() - 2);

struct Input {
    std::string file;          // all bytes of the file
    std::size_t full_rows = 0; // whole filler rows, each one line of x
    std::string tail;          // the cut last row and the fuzzed bytes
};

Input make_input(const std::uint8_t* data, std::size_t size) {
    Input in;
    if (size == 0) return in;
    std::size_t filler = data[0] == 0 ? 0 : sizeof(platform::TextReader::buffer) - 128 + data[0];
    in.full_rows = filler / kRow.size();
    in.file.reserve(filler + size);
    for (std::size_t i = 0; i < in.full_rows; ++i) in.file.append(kRow);
    in.tail.assign(kRow.substr(0, filler % kRow.size()));
    in.tail.append(reinterpret_cast<const char*>(data + 1), size - 1);
    in.file.append(in.tail);
    return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in = make_input(data, size);
    const std::string& path =
        fuzz::scratch_file(reinterpret_cast<const std::uint8_t*>(in.file.data()), in.file.size());
    // The model runs over the tail only: the filler rows are plain lines.
    std::vector<std::string> expected = fuzz::model_lines(in.tail);

    static platform::TextReader reader;
    if (!platform::open_text(reader, path)) fuzz::fail("cannot open the scratch file");
    Line line;
    std::size_t n = 0;
    for (;;) {
        platform::ReadResult r = platform::read_line(reader, line);
        if (r == platform::ReadResult::Failed) fuzz::fail("read failed");
        if (r == platform::ReadResult::End) break;
        if (n < in.full_rows) {
            if (line.view() != kRowLine) fuzz::fail("filler line differs", line);
        } else {
            std::size_t k = n - in.full_rows;
            if (k >= expected.size()) fuzz::fail("a line more than the model has", line);
            if (line.view() != expected[k]) fuzz::fail("line differs from the model", line);
        }
        ++n;
    }
    if (n != in.full_rows + expected.size()) fuzz::fail("fewer lines than the model has");
    // The end stays the end.
    if (platform::read_line(reader, line) != platform::ReadResult::End) fuzz::fail("a line after the end");
    platform::close_text(reader);
    return 0;
}
