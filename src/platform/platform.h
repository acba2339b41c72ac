#pragma once
// Everything the program asks of the operating system. This header is the
// whole list; one implementation per host lives beside it (posix/), and the
// unit tests link a scripted console in place of the real one.
//
// Paths are the program's own Shift-JIS byte strings, DOS style or not: "/"
// and "\" both separate directories, a name that does not exist exactly is
// matched without regard to ASCII case, and "X:" maps to the folder named by
// VELMIR_DRIVE_X when that is set.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host.h"
#include "text/text.h"

namespace platform {

// ---- process --------------------------------------------------------------

// The running program's directory with its final separator, or empty when
// the host cannot tell it or it would not fit in 67 bytes.
Text<67> program_directory();


// Joins a search-list entry and a file name the host's way.
Line join_path(std::string_view directory, std::string_view name);

// True for an existing file that is not a directory.
bool is_regular_file(std::string_view path);

// The path with the current directory in front of a relative name and the
// "." and ".." parts resolved.
Line full_path(std::string_view path);

// ---- output files ----------------------------------------------------------

// An output file is written to a temporary file in the same folder and put
// in place by commit_output only once it is complete. Until then, and after
// any failure, the old file is untouched.
struct OutputFile {
    int handle = -1;
    bool replaces = false;      // a file of that name (or a case variant) exists
    unsigned old_mode = 0;
    char target[1024];          // host path of the file to replace
    char temp[1024];            // host path of the temporary file
    char buffer[4096];
    std::size_t buffered = 0;
    bool failed = false;
};

// False when the temporary file cannot be made.
bool create_output(OutputFile& file, std::string_view path);
// False once anything could not be written (the failure is remembered).
bool write_output(OutputFile& file, std::string_view bytes);
// Flushes, syncs and renames over the old file; false on failure, and then
// the temporary file is gone.
bool commit_output(OutputFile& file);
// Drops the temporary file.
void discard_output(OutputFile& file);

// ---- time --------------------------------------------------------------------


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
