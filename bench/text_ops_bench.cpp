// The text operations the capture-log import runs on every line it looks
// at, on lines as a host's listing and session give them.
//
//     build/bench/text_ops_bench
#include <benchmark/benchmark.h>

#include <string>

#include "text/text.h"

namespace {

// A board row of a coloured listing: number, name and title each in a colour
// of its own, then the " ･" that ends the title.
const std::string kBoardRow =
    "\x1b[1;33m#042\x1b[m NAME0042 \x1b[36m"
    "\x8c" "f" "\x8e\xa6\x94\xc2\x82\xbb\x82\xcc"  // a title in Shift-JIS
    "42\x1b[m \xa5 12/03/04 new";
const std::string kColouredChat = "\x1b[32mhello the host ZMODEM OK [RET] --> No Board hello the host\x1b[m";
const std::string kPlainChat = "No Board hello the host ZMODEM 12/03/04 OK [RET] --> the host hello";

void StripAnsi(benchmark::State& state, const std::string& line) {
    for (auto _ : state) {
        Line out = strip_ansi(line);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK_CAPTURE(StripAnsi, board_row, kBoardRow);
BENCHMARK_CAPTURE(StripAnsi, coloured_chat, kColouredChat);
BENCHMARK_CAPTURE(StripAnsi, plain_chat, kPlainChat);

void LastPosTitleEnd(benchmark::State& state) {
    Line row = strip_ansi(kBoardRow);
    for (auto _ : state) benchmark::DoNotOptimize(last_pos(" \xa5", row.view()));
}
BENCHMARK(LastPosTitleEnd);

}  // namespace

BENCHMARK_MAIN();
