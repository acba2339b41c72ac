#pragma once
// Everything the program asks of the operating system. This header is the
// whole list; one implementation per host lives beside it (posix/), and the
// unit tests link a scripted console in place of the real one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host.h"
#include "text/text.h"

namespace platform {


// ---- console -------------------------------------------------------------

// Writes the program's own bytes to standard output at once. A failure ends
// the program with a short report.
void console_write(std::string_view bytes);

enum class ArrowStyle { PC98, DOSV };
// How cursor-key sequences of a terminal reach the program: PC-98 single
// bytes 0Bh 0Ah 0Ch 08h, or DOS/V 00h followed by 48h 50h 4Dh 4Bh.
void set_arrow_style(ArrowStyle style);

// True when a key byte can be read without waiting.
bool key_waiting();
// Waits (blocking, never spinning) for one key byte, without echo. End of
// input ends the program with exit code 1.
std::uint8_t read_raw_key();
// Reads one line up to the return key; the line end is not kept. Shown as
// typed unless `echo` is off. End of input ends the program with exit code 1.
Line read_console_line(bool echo);


}  // namespace platform
