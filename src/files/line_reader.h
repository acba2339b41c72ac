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

// The length of a stretch at the start of `rest` (which begins with the
// caller's removal byte) that the caller removes whole, leaving what
// follows it; 0 when that cannot be told.
using RemovedWhole = std::size_t (*)(std::string_view rest);

// The starts of the lines a caller wants to see (skip_unwatched_lines), 1 to
// 8 bytes each: the first byte of one stands at the line's start or right
// after an `after` byte (where what the caller removes from a line ends),
// and each byte after it either follows or is `removal`, the first byte of
// what the caller removes: then the rest of the start may follow a stretch
// `removed` passes over, or, where it cannot tell, anything may follow. The
// caller's test judges such a line.
struct WatchSet {
    static constexpr std::size_t kMaxStarts = 12;
    static constexpr std::size_t kStartBytes = 8;
    // The mark judges the first bytes of the starts (each of these once),
    // the skip the rest at each mark.
    static constexpr std::size_t kMarkedBytes = 3;
    char start[kMaxStarts][kStartBytes];
    std::size_t start_size[kMaxStarts];
    std::uint64_t start_word[kMaxStarts];  // the bytes of each start as one word, and which count
    std::uint64_t start_mask[kMaxStarts];
    std::size_t start_count = 0;
    char head[kMaxStarts][kMarkedBytes];
    std::size_t head_size[kMaxStarts];
    std::size_t head_count = 0;
    RemovedWhole removed = nullptr;
    char watched[kMaxStarts];  // the first bytes of the starts, each once
    std::size_t count = 0;
    char after[4];
    std::size_t after_count = 0;
    char removal = 0;
    bool has_removal = false;
    bool is_watched[256];
    bool is_after[256];  // the `after` bytes and the line ends
    LineTest test = nullptr;
};

// A read is marked in a bitmap (one bit per byte) when the skip first runs
// in it: the first bytes of the starts that stand right after a line end or
// an `after` byte (the places where a line the caller wants may begin).
// Line ends are read off the bytes, 64 at a time, only where a line is
// visited. The room in front takes the unfinished line of the read before,
// or what skip_copies compares; what it keeps is marked with the read.
struct TextReader {
    // The longest run of bytes that skip_copies passes over copies of.
    static constexpr std::size_t kMaxCopy = 1 << 14;
    // Room for an unfinished line, or for a run that skip_copies compares
    // and what of its next copy there is.
    static constexpr std::size_t kHead = 2 * kMaxCopy;
    static constexpr std::size_t kSize = 1 << 17;  // bytes read at a time
    static constexpr std::size_t kSpan = kHead + kSize;
    static constexpr std::size_t kWords = kSpan / 64;
    platform::FileHandle file;
    // Why the file could not be opened or read: None while it could.
    platform::HostCause cause = platform::HostCause::None;
    std::size_t pos = 0;        // next byte of `bytes` not yet taken
    std::size_t end = 0;        // end of the bytes read
    std::size_t count = 0;      // bytes of the last read, from bytes + kHead on
    std::size_t start = kHead;  // first byte of `bytes` kept from the reads before
    std::uint64_t read_offset = 0;  // where in the file the last read began
    bool at_eof = false;        // the host has nothing more to give
    bool stopped = false;       // a 1Ah byte was met
    bool pending_cr = false;    // the last line ended in CR at the end of a read
    bool holding = false;       // `held` has the kept start of an over-long line
    bool marked = false;        // the last read is marked (when first skipped in)
    bool has_sub = false;       // the last read holds a 1Ah byte (once marked)
    bool cut = false;           // the last line given was longer than 255 bytes
    bool failed = false;        // a read failed while passing over copies
    char before = '\n';         // the byte read before the last read (a line end at the start)
    Line held;
    WatchSet watch;
    std::uint64_t hits[kWords];
    std::uint64_t marked_words[kWords / 64];  // a bit for each word of `hits` with marks; the others mean nothing
    // The starts are judged 64 bytes at a time with the two bytes after;
    // behind the bytes read those mean nothing, as the skip passes over
    // only lines whose line end it has read.
    static constexpr std::size_t kLookahead = 64;
    char bytes[kSpan + kLookahead];
};

// False when the file is missing, a directory, or cannot be opened.
bool open_text(TextReader& reader, std::string_view path);
// The next line as a view of at most 255 bytes, valid until the next call;
// nothing is copied when the line lies in the buffer.
ReadResult read_line_view(TextReader& reader, std::string_view& line);
ReadResult read_line(TextReader& reader, Line& line);
// A line is of interest to the caller when one of `starts` (at most 12, of
// 1 to 8 bytes; only their first 8 bytes count, up to a line end or a 1Ah in
// them, and those that begin with one are left out, as no line begins so)
// stands among its first 255 bytes at its start or right after one of
// `after` (at most 4), each of its bytes after the first either as given or
// behind the byte of `removal` (when one is given): the caller removes
// stretches of a line that begin with that byte and end in one of `after`,
// and what is left may begin where one ended. There the rest of the start
// follows what `removed` (when given) says goes whole; else anything may.
// skip_unwatched_lines passes over whole runs of the other lines at once,
// and over those that `test` (when given) turns down; such a line is put to
// the test when it lies whole in the buffer, as read_line_view would give
// it, and the skip stops in front of it when it does not. Set after
// open_text; a change holds from the next line on.
void watch_line_starts(TextReader& reader, const std::string_view* starts, std::size_t count,
                       std::string_view after, std::string_view removal = {}, LineTest test = nullptr,
                       RemovedWhole removed = nullptr);
void skip_unwatched_lines(TextReader& reader);

// Where the reader stands, as a count of bytes from the start of the file,
// when that is a line start: kNowhere after a CR at the end of a read (the
// next line may begin one byte later) and after the end.
inline constexpr std::uint64_t kNowhere = ~std::uint64_t{0};
std::uint64_t line_place(const TextReader& reader);
// The bytes from `place` up to the reader's place, when the buffer still
// holds them and they are at most kMaxCopy; empty otherwise.
std::string_view bytes_since(const TextReader& reader, std::uint64_t place);
// A caller that read `block` (from bytes_since) line by line, and knows that
// reading it once more would change nothing, passes over the whole copies of
// it that follow one after another, as reading them would. A read that fails
// meanwhile is the next read_line_view's failure.
void skip_copies(TextReader& reader, std::string_view block);
// A caller that read `block` (at most kMaxCopy bytes, whole lines: it ends in
// a line end) before, and knows that reading it once more would change
// nothing, passes over it when it comes next: true when it did. A read that
// fails meanwhile is the next read_line_view's failure.
bool skip_known(TextReader& reader, std::string_view block);
void close_text(TextReader& reader);

}  // namespace files
