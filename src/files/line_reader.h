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
// the bytes after which such a first byte may stand (where what the caller
// removes from a line ends), and the caller's test of such a line.
struct WatchSet {
    char watched[8];
    std::size_t count = 0;
    char after[4];
    std::size_t after_count = 0;
    bool is_watched[256];
    bool is_after[256];  // the `after` bytes and the line ends
    LineTest test = nullptr;
};

// Each read is marked in bitmaps (one bit per byte): CR, LF and 1Ah (line
// ends), and watched bytes right after a line end or an `after` byte (the
// places where a line the caller wants may begin). Finding a line end costs
// a bit scan, not a byte loop. The room in front takes the unfinished line
// of the read before; it never holds a line end, so its bits are always
// clear.
struct TextReader {
    static constexpr std::size_t kHead = 256;
    static constexpr std::size_t kSize = 1 << 16;  // bytes read at a time
    static constexpr std::size_t kSpan = kHead + kSize;
    static constexpr std::size_t kWords = kSpan / 64;
    platform::FileHandle file;
    std::size_t pos = 0;        // next byte of `bytes` not yet taken
    std::size_t end = 0;        // end of the bytes read
    std::size_t count = 0;      // bytes of the last read, from bytes + kHead on
    bool at_eof = false;        // the host has nothing more to give
    bool stopped = false;       // a 1Ah byte was met
    bool pending_cr = false;    // the last line ended in CR at the end of a read
    bool holding = false;       // `held` has the kept start of an over-long line
    bool has_sub = false;       // the last read holds a 1Ah byte
    char before = '\n';         // the byte read before the last read (a line end at the start)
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
// A line is of interest to the caller when one of `first_bytes` (at most 8;
// line ends and 1Ah begin no line and are left out) stands among its first
// 255 bytes at its start or right after one of `after` (at most 4): the
// caller removes stretches of a line that end in those, and what is left may
// begin there. skip_unwatched_lines passes over whole runs of the other
// lines at once, and over those that `test` (when given) turns down; such a
// line is put to the test when it lies whole in the buffer, as
// read_line_view would give it, and the skip stops in front of it when it
// does not. Set after open_text; a change holds from the next line on.
void watch_first_bytes(TextReader& reader, std::string_view first_bytes, std::string_view after,
                       LineTest test = nullptr);
void skip_unwatched_lines(TextReader& reader);
void close_text(TextReader& reader);

}  // namespace files
