#pragma once
// Text files line by line, through one fixed buffer: a line ends at CR LF, a
// lone CR or a lone LF; a 1Ah byte ends the file; only the first 255 bytes of
// a line are kept and the rest is skipped without being stored.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host.h"
#include "text/text.h"

namespace files {

enum class ReadResult { Line, End, Failed };

// Tells whether a line (its first 255 bytes at most) may be of interest to
// the caller; false lets skip_unwatched_lines pass over it.
using LineTest = bool (*)(std::string_view line);

// The first bytes of the lines a caller wants to see (skip_unwatched_lines),
// and the caller's test of such a line. `marked` are the bytes marked at
// line starts: the watched ones and ESC, which may open colour sequences in
// front of the byte that counts.
struct WatchSet {
    char marked[9];
    std::size_t count = 0;
    bool is_watched[256];
    bool is_marked[256];
    LineTest test = nullptr;
};

// Each read is marked in bitmaps (one bit per byte): CR, LF and 1Ah (line
// ends), and marked bytes right after a line end (the starts of lines that
// may be watched). Finding a line end costs a bit scan, not a byte loop. The room in
// front takes the unfinished line of the read before; it never holds a line
// end, so its bits are always clear.
struct TextReader {
    static constexpr std::size_t kHead = 256;
    static constexpr std::size_t kSize = 1 << 16;  // bytes read at a time
    static constexpr std::size_t kSpan = kHead + kSize;
    static constexpr std::size_t kWords = kSpan / 64;
    platform::FileHandle file;
    // Why the file could not be opened or read: None while it could.
    platform::HostCause cause = platform::HostCause::None;
    std::size_t pos = 0;        // next byte of `bytes` not yet taken
    std::size_t end = 0;        // end of the bytes read
    std::size_t count = 0;      // bytes of the last read, from bytes + kHead on
    bool at_eof = false;        // the host has nothing more to give
    bool stopped = false;       // a 1Ah byte was met
    bool pending_cr = false;    // the last line ended in CR at the end of a read
    bool holding = false;       // `held` has the kept start of an over-long line
    bool has_sub = false;       // the last read holds a 1Ah byte
    bool carry = false;         // the byte read before the last read is a line end
    bool cut = false;           // the last line given was longer than 255 bytes
    Line held;
    WatchSet watch;
    std::uint64_t ends[kWords];
    std::uint64_t hits[kWords];
    char bytes[kSpan];
};

// False when the file is missing, a directory, or cannot be opened.
bool open_text(TextReader& reader, std::string_view path);
// The next line as a view of at most 255 bytes, valid until the next call;
// nothing is copied when the line lies in the buffer.
ReadResult read_line_view(TextReader& reader, std::string_view& line);
ReadResult read_line(TextReader& reader, Line& line);
// Lines whose first byte is none of `first_bytes` (at most 8; line ends and
// 1Ah begin no line and are left out) are of no interest to the caller, and
// neither are those that `test` (when given) turns down: skip_unwatched_lines
// passes over whole runs of them at once. A line's first byte is the one
// after the colour sequences ("\e[", digits and ";", "m") it opens with; a
// line of nothing else has none. A line whose first byte is watched, or
// whose colours are followed by an ESC, is put to the test when it lies
// whole in the buffer, as read_line_view would give it; the skip stops in
// front of any other such line. Set after open_text; a change holds from the
// next line on.
void watch_first_bytes(TextReader& reader, std::string_view first_bytes, LineTest test = nullptr);
void skip_unwatched_lines(TextReader& reader);
void close_text(TextReader& reader);

}  // namespace files
