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

// ---- text files ------------------------------------------------------------

enum class ReadResult { Line, End, Failed };

// The first bytes of the lines a caller wants to see (skip_unwatched_lines).
struct WatchSet {
    char bytes[8];
    std::size_t count = 0;
    bool is_watched[256];
};

// One read of a text file, marked in bitmaps (one bit per byte): CR, LF and
// 1Ah (line ends), and watched bytes right after a line end (the starts of
// watched lines). Finding a line end costs a bit scan, not a byte loop. The
// room in front takes the unfinished line of the read before; it never holds
// a line end, so its bits are always clear.
struct TextChunk {
    static constexpr std::size_t kHead = 256;
    static constexpr std::size_t kSize = 1 << 16;
    static constexpr std::size_t kSpan = kHead + kSize;
    static constexpr std::size_t kWords = kSpan / 64;
    std::size_t count = 0;    // bytes read, from bytes + kHead on
    bool failed = false;      // the read failed
    bool has_sub = false;     // they hold a 1Ah byte
    bool carry = false;       // the byte read before them is a line end
    unsigned marked_for = 0;  // the watch set (its generation) of `hits`
    std::uint64_t ends[kWords];
    std::uint64_t hits[kWords];
    char bytes[kSpan];
};

// Reads ahead in the background; the host's own.
struct ReadAhead;

// A text file read line by line through fixed buffers. A line ends at CR LF,
// a lone CR or a lone LF; a 1Ah byte ends the file; only the first 255
// bytes of a line are kept and the rest is skipped without being stored.
// A large file is read by a second thread a few chunks ahead of the lines
// handed out, so that the host's copying overlaps the caller's work.
struct TextReader {
    static constexpr std::size_t kSize = TextChunk::kSize;  // bytes read at a time
    int handle = -1;
    std::size_t pos = 0;      // next byte of chunk->bytes not yet taken
    std::size_t end = 0;      // end of the bytes in chunk->bytes
    bool at_eof = false;      // the host has nothing more to give
    bool stopped = false;     // a 1Ah byte was met
    bool pending_cr = false;  // the last line ended in CR at the chunk's end
    bool holding = false;     // `held` has the kept start of an over-long line
    bool large = false;       // a file of more than one read: worth reading ahead
    bool last_was_end = false;  // the last byte read so far is a line end
    Line held;
    WatchSet watch;
    unsigned watch_generation = 0;
    TextChunk* chunk = nullptr;  // `own`, or a chunk read ahead
    ReadAhead* ahead = nullptr;
    TextChunk own;
};

bool open_text(TextReader& reader, std::string_view path);
// The next line as a view of at most 255 bytes, valid until the next call;
// nothing is copied when the line lies in the buffer.
ReadResult read_line_view(TextReader& reader, std::string_view& line);
ReadResult read_line(TextReader& reader, Line& line);
// Lines whose first byte is none of `first_bytes` (at most 8; line ends and
// 1Ah begin no line and are left out) are of no interest to the caller:
// skip_unwatched_lines passes over whole runs of them at once. Set after
// open_text, best before the first line is read (a file of many reads is
// then marked ahead in the background).
void watch_first_bytes(TextReader& reader, std::string_view first_bytes);
void skip_unwatched_lines(TextReader& reader);
void close_text(TextReader& reader);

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


}  // namespace platform
