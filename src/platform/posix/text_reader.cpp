// Text files line by line. Capture logs run to hundreds of megabytes, so
// the reader marks each read in bitmaps (one bit per byte for CR, LF and 1Ah,
// and for the first bytes a caller watches for), made 64 bytes at a time,
// and hands out lines as views of its buffer; only the start of a line that
// straddles two reads is moved, and only its first 255 bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELMIR_X86 1
#endif

#include "platform/platform.h"
#include "platform/posix/host_paths.h"

namespace platform {

namespace {


// A watched byte right after a CR or an LF begins a line (it cannot be the
// LF of a CR LF, since line ends are never watched). `carry` is the line-end
// bit of the byte before the block.
std::uint64_t line_starts_watched(std::uint64_t ends, std::uint64_t watched, std::uint64_t carry) {
    return ((ends << 1) | carry) & watched;
}

// Marks bytes [from, to) of the buffer, to - from at most 64, one word.
void mark_bytes(TextReader& r, std::size_t from, std::size_t to, std::uint64_t carry) {
    std::uint64_t ends = 0, watched = 0;
    for (std::size_t i = from; i < to; ++i) {
        std::uint64_t bit = std::uint64_t{1} << (i - from);
        unsigned char c = static_cast<unsigned char>(r.buffer[i]);
        if (c == '\r' || c == '\n') ends |= bit;
        if (c == 0x1a) {
            ends |= bit;
            r.has_sub = true;
        }
        if (r.is_watched[c]) watched |= bit;
    }
    r.ends[from / 64] = ends;
    r.hits[from / 64] = line_starts_watched(ends, watched, carry);
}

// Marks the whole 64-byte blocks of buffer[0, n).
void mark_blocks_bytes(TextReader& r, std::size_t n) {
    std::uint64_t carry = 0;
    for (std::size_t block = 0; block < n; block += 64) {
        mark_bytes(r, block, block + 64, carry);
        carry = r.ends[block / 64] >> 63;
    }
}

#if VELMIR_X86
__attribute__((target("avx2"))) std::uint64_t bits_avx2(__m256i a, __m256i b) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(b))) << 32);
}

// Watched bytes below 80h are tested with two nibble tables: a byte is
// watched when the bit of its high nibble is set in the entry of its low
// nibble. Bytes from 80h up have a high nibble whose bit is 0 there.
__attribute__((target("avx2"))) void mark_blocks_avx2(TextReader& r, std::size_t n) {
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'), sub = _mm256_set1_epi8('\x1a');
    const __m256i nibble = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
    alignas(32) unsigned char low_table[32] = {}, high_table[32] = {};
    for (int h = 0; h < 8; ++h) high_table[h] = high_table[16 + h] = static_cast<unsigned char>(1u << h);
    for (std::size_t k = 0; k < r.watched_count; ++k) {
        unsigned char w = static_cast<unsigned char>(r.watched[k]);
        low_table[w & 15] |= static_cast<unsigned char>(1u << (w >> 4));
        low_table[16 + (w & 15)] = low_table[w & 15];
    }
    const __m256i lows = _mm256_load_si256(reinterpret_cast<const __m256i*>(low_table));
    const __m256i highs = _mm256_load_si256(reinterpret_cast<const __m256i*>(high_table));
    auto unwatched = [&](__m256i v) __attribute__((target("avx2"))) {
        __m256i lo = _mm256_shuffle_epi8(lows, _mm256_and_si256(v, nibble));
        __m256i hi = _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        return _mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), zero);
    };
    __m256i subs = zero;
    std::uint64_t carry = 0;
    for (std::size_t block = 0; block < n; block += 64) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.buffer + block));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.buffer + block + 32));
        __m256i sa = _mm256_cmpeq_epi8(a, sub), sb = _mm256_cmpeq_epi8(b, sub);
        __m256i ea = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(a, lf)), sa);
        __m256i eb = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, cr), _mm256_cmpeq_epi8(b, lf)), sb);
        subs = _mm256_or_si256(subs, _mm256_or_si256(sa, sb));
        std::uint64_t ends = bits_avx2(ea, eb);
        r.ends[block / 64] = ends;
        r.hits[block / 64] = line_starts_watched(ends, ~bits_avx2(unwatched(a), unwatched(b)), carry);
        carry = ends >> 63;
    }
    r.has_sub |= !_mm256_testz_si256(subs, subs);
}

void mark_blocks(TextReader& r, std::size_t n) {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    bool ascii = true;
    for (std::size_t k = 0; k < r.watched_count; ++k) ascii &= static_cast<unsigned char>(r.watched[k]) < 0x80;
    if (avx2 && ascii) {
        mark_blocks_avx2(r, n);
    } else {
        mark_blocks_bytes(r, n);
    }
}
#else
void mark_blocks(TextReader& r, std::size_t n) { mark_blocks_bytes(r, n); }
#endif

// Marks buffer[0, end); bits past the end stay clear.
void mark_buffer(TextReader& r) {
    r.has_sub = false;
    std::size_t full = r.end & ~std::size_t{63};
    mark_blocks(r, full);
    if (full < r.end) mark_bytes(r, full, r.end, full == 0 ? 0 : r.ends[full / 64 - 1] >> 63);
}

// Index of the first line-end byte at or after r.pos, or r.end.
std::size_t find_stop(const TextReader& r) {
    if (r.pos >= r.end) return r.end;
    std::size_t word = r.pos / 64;
    std::size_t last = (r.end - 1) / 64;
    std::uint64_t m = r.ends[word] & (~std::uint64_t{0} << (r.pos % 64));
    while (m == 0) {
        if (++word > last) return r.end;
        m = r.ends[word];
    }
    return word * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
}

std::size_t kept(std::size_t n) { return n < Line::capacity ? n : Line::capacity; }

// Moves the unfinished line to the front (its first 255 bytes at most go
// to `held` when it is longer) and reads more after it.
bool refill(TextReader& r) {
    std::size_t partial = r.end - r.pos;
    if (r.holding) {
        partial = 0;
    } else if (partial > Line::capacity) {
        r.held.assign(std::string_view(r.buffer + r.pos, Line::capacity));
        r.holding = true;
        partial = 0;
    }
    std::memmove(r.buffer, r.buffer + r.pos, partial);
    r.pos = 0;
    r.end = partial;
    for (;;) {
        ssize_t n = read(r.handle, r.buffer + partial, sizeof r.buffer - partial);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) r.at_eof = true;
        r.end += static_cast<std::size_t>(n);
        mark_buffer(r);
        return true;
    }
}

}  // namespace

bool open_text(TextReader& reader, std::string_view path) {
    char host[1024];
    // Reset the state only: the buffer is filled by reading.
    reader.handle = -1;
    reader.pos = reader.end = 0;
    reader.at_eof = reader.stopped = reader.pending_cr = reader.holding = reader.has_sub = false;
    reader.watched_count = 0;
    for (bool& w : reader.is_watched) w = false;
    if (!posix_host::resolve(path, host, sizeof host)) return false;
    struct stat st;
    if (stat(host, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    reader.handle = open(host, O_RDONLY | O_CLOEXEC);
    return reader.handle >= 0;
}

ReadResult read_line_view(TextReader& r, std::string_view& line) {
    if (r.stopped) return ReadResult::End;
    for (;;) {
        if (r.pending_cr && r.pos < r.end) {
            r.pending_cr = false;
            if (r.buffer[r.pos] == '\n') ++r.pos;
        }
        std::size_t stop = find_stop(r);
        if (stop == r.end && !r.at_eof) {
            if (!refill(r)) return ReadResult::Failed;
            continue;
        }
        std::size_t start = r.pos;
        bool started = r.holding || stop != start;
        line = r.holding ? r.held.view() : std::string_view(r.buffer + start, kept(stop - start));
        r.holding = false;
        if (stop == r.end) {  // the last line has no line end
            r.pos = r.end;
            return started ? ReadResult::Line : ReadResult::End;
        }
        char c = r.buffer[stop];
        r.pos = stop + 1;
        if (c == '\x1a') {
            r.stopped = true;
            return started ? ReadResult::Line : ReadResult::End;
        }
        if (c == '\r') {
            if (r.pos == r.end) {
                r.pending_cr = true;
            } else if (r.buffer[r.pos] == '\n') {
                ++r.pos;
            }
        }
        return ReadResult::Line;
    }
}

ReadResult read_line(TextReader& reader, Line& line) {
    std::string_view view;
    ReadResult result = read_line_view(reader, view);
    line = result == ReadResult::Line ? view : std::string_view{};
    return result;
}

void watch_first_bytes(TextReader& reader, std::string_view first_bytes) {
    // No line begins with a line end or a 1Ah: those are never watched,
    // which is what lets a watched byte right after a CR or LF mark a line
    // start (it cannot be the LF of a CR LF).
    reader.watched_count = 0;
    for (bool& w : reader.is_watched) w = false;
    for (char c : first_bytes) {
        if (c == '\r' || c == '\n' || c == '\x1a' || reader.watched_count == sizeof reader.watched) continue;
        reader.watched[reader.watched_count++] = c;
        reader.is_watched[static_cast<unsigned char>(c)] = true;
    }
    if (reader.end != 0) mark_buffer(reader);
}

// The start of the last line that begins in the buffer after pos, or pos:
// right after its last line end, unless that is the CR of a CR LF whose LF
// ends the buffer.
std::size_t last_line_start(const TextReader& r) {
    std::size_t best = r.pos;
    for (std::size_t w = (r.end - 1) / 64 + 1; w-- > r.pos / 64;) {
        std::uint64_t m = r.ends[w];
        while (m != 0) {
            std::size_t e = w * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(m));
            m &= ~(std::uint64_t{1} << (e % 64));
            if (e + 1 >= r.end || e < r.pos) continue;  // beyond the buffer, or already taken
            if (r.buffer[e] == '\r' && r.buffer[e + 1] == '\n') continue;
            return e + 1 > best ? e + 1 : best;
        }
    }
    return best;
}

// Between pos (a line start) and the next watched line start every line is
// whole and unwatched, so pos can move straight there. Only whole lines of
// the buffer are passed over; the rest, and any buffer with a 1Ah in it,
// is left to read_line_view.
void skip_unwatched_lines(TextReader& r) {
    if (r.watched_count == 0 || r.stopped || r.holding || r.pending_cr || r.has_sub || r.pos >= r.end) return;
    if (r.is_watched[static_cast<unsigned char>(r.buffer[r.pos])]) return;
    std::size_t word = r.pos / 64;
    std::size_t last = (r.end - 1) / 64;
    std::uint64_t m = r.hits[word] & (~std::uint64_t{0} << (r.pos % 64) << 1);
    while (m == 0) {
        if (++word > last) {
            r.pos = last_line_start(r);
            return;
        }
        m = r.hits[word];
    }
    r.pos = word * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
}

void close_text(TextReader& reader) {
    if (reader.handle >= 0) close(reader.handle);
    reader.handle = -1;
}

}  // namespace platform
