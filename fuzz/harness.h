#pragma once
// What the fuzz targets share: catching the program's own end, a scratch
// file for the readers that take a path, and the line splitting that text
// files follow, written plainly as the model the readers are checked against.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "support/console_script.h"
#include "support/write_report.h"

namespace fuzz {

// Runs fn; -1 when it returned (with a reader's or writer's report: one
// that says the file was read or written), 1 for a report of a failure,
// otherwise the code it ended the program with (2 for a host failure). The
// console is the unit tests' scripted one, with no keys (waiting for one
// meets the end of the input); what it collected of earlier runs is
// dropped first.
template <class F>
int call_catching_exit(F&& fn) {
    script::reset();
    int reported = -1;
    int ended = script::call_catching_exit([&] {
        if constexpr (std::is_same_v<decltype(fn()), FileReport>)
            reported = shown_as_run(fn());
        else
            fn();
    });
    return ended != -1 ? ended : reported;
}

// Writes the bytes to this process's scratch file and returns its path
// (short enough for any path field of the program).
const std::string& scratch_file(const std::uint8_t* data, std::size_t size);

// The lines of a text file as the readers must see them: a line ends at CR
// (an LF right after belongs to it), at a lone LF, or at 1Ah, which also
// ends the file; only the first 255 bytes of a line are kept.
std::vector<std::string> model_lines(std::string_view bytes);

// Stops the run with a message that libFuzzer reports as a crash.
[[noreturn]] void fail(const char* what, std::string_view detail = {});

}  // namespace fuzz
