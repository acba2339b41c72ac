// The console as the fuzz targets see it: output goes nowhere, no key is
// ever waiting, and ending the program jumps back into the harness, so that
// a failure the program reports and ends on is an ordinary result there.
#include "fuzz/harness.h"
#include "platform/platform.h"

namespace fuzz {

std::jmp_buf* exit_target = nullptr;
int exit_code = 0;

}  // namespace fuzz

namespace {

[[noreturn]] void leave(int code) {
    if (fuzz::exit_target == nullptr) {
        std::fprintf(stderr, "exit_program(%d) outside call_catching_exit\n", code);
        std::abort();
    }
    fuzz::exit_code = code;
    std::longjmp(*fuzz::exit_target, 1);
}

}  // namespace

namespace platform {

void console_write(std::string_view) {}
void set_arrow_style(ArrowStyle) {}
bool key_waiting() { return false; }
// No keys: the end of input ends the program with exit code 1, as the real
// console does.
std::uint8_t read_raw_key() { leave(1); }
Line read_console_line(bool) { leave(1); }
bool transcript_present() { return false; }
void exit_program(int code) { leave(code); }
void fatal_host_error(std::string_view) { leave(2); }

}  // namespace platform
