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


struct BlockMasks {
    std::uint64_t ends, lfs, crs, wanted, subs;
};

BlockMasks masks_bytes(const TextReader& r, const char* p, std::size_t n) {
    BlockMasks m{};
    for (std::size_t i = 0; i < n; ++i) {
        std::uint64_t bit = std::uint64_t{1} << i;
        char c = p[i];
        if (c == '\r') m.crs |= bit;
        if (c == '\n') m.lfs |= bit;
        if (c == '\x1a') m.subs |= bit;
        for (std::size_t k = 0; k < r.watched_count; ++k)
            if (c == r.watched[k]) m.wanted |= bit;
    }
    m.ends = m.crs | m.lfs | m.subs;
    return m;
}

void store_masks(TextReader& r, std::size_t word, const BlockMasks& m) {
    r.ends[word] = m.ends;
    r.lfs[word] = m.lfs;
    r.crs[word] = m.crs;
    r.wanted[word] = m.wanted;
    r.has_sub |= m.subs != 0;
}

// Fills the bitmaps for the whole 64-byte blocks of buffer[0, n).
void mark_blocks_bytes(TextReader& r, std::size_t n) {
    for (std::size_t block = 0; block < n; block += 64) store_masks(r, block / 64, masks_bytes(r, r.buffer + block, 64));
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
    auto watched = [&](__m256i v) __attribute__((target("avx2"))) {
        __m256i lo = _mm256_shuffle_epi8(lows, _mm256_and_si256(v, nibble));
        __m256i hi = _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        return _mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), zero);  // set where NOT watched
    };
    __m256i subs = zero;
    for (std::size_t block = 0; block < n; block += 64) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.buffer + block));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.buffer + block + 32));
        __m256i ca = _mm256_cmpeq_epi8(a, cr), cb = _mm256_cmpeq_epi8(b, cr);
        __m256i la = _mm256_cmpeq_epi8(a, lf), lb = _mm256_cmpeq_epi8(b, lf);
        __m256i sa = _mm256_cmpeq_epi8(a, sub), sb = _mm256_cmpeq_epi8(b, sub);
        subs = _mm256_or_si256(subs, _mm256_or_si256(sa, sb));
        std::size_t w = block / 64;
        r.crs[w] = bits_avx2(ca, cb);
        r.lfs[w] = bits_avx2(la, lb);
        r.ends[w] = bits_avx2(_mm256_or_si256(_mm256_or_si256(ca, la), sa), _mm256_or_si256(_mm256_or_si256(cb, lb), sb));
        r.wanted[w] = ~bits_avx2(watched(a), watched(b));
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
    if (full < r.end) store_masks(r, full / 64, masks_bytes(r, r.buffer + full, r.end - full));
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
    reader.watched_count = first_bytes.size() < sizeof reader.watched ? first_bytes.size() : sizeof reader.watched;
    std::memcpy(reader.watched, first_bytes.data(), reader.watched_count);
    if (reader.end != 0) mark_buffer(reader);
}

// A line starts after every line end but the CR of a CR LF: at bit s when
// bit s - 1 is a line end and s is not the LF that completes a CR LF.
// Between pos (a line start) and the next watched line start every line is
// whole and unwatched, so pos can move straight there. Only whole lines of
// the buffer are passed over; the rest, and any buffer with a 1Ah in it,
// is left to read_line_view.
void skip_unwatched_lines(TextReader& r) {
    if (r.watched_count == 0 || r.stopped || r.holding || r.pending_cr || r.has_sub || r.pos >= r.end) return;
    if ((r.wanted[r.pos / 64] >> (r.pos % 64)) & 1) return;

    std::size_t word = r.pos / 64;
    std::size_t last = (r.end - 1) / 64;
    std::size_t last_start = r.pos;
    for (; word <= last; ++word) {
        std::uint64_t ends_before = r.ends[word] << 1;
        std::uint64_t crs_before = r.crs[word] << 1;
        if (word != 0) {
            ends_before |= r.ends[word - 1] >> 63;
            crs_before |= r.crs[word - 1] >> 63;
        }
        std::uint64_t starts = ends_before & ~(r.lfs[word] & crs_before);
        // Only starts after pos, and inside the buffer.
        if (word == r.pos / 64) starts &= ~std::uint64_t{0} << (r.pos % 64) << 1;
        if (word == last && r.end % 64 != 0) starts &= (std::uint64_t{1} << (r.end % 64)) - 1;
        if (starts == 0) continue;
        std::uint64_t hits = starts & r.wanted[word];
        if (hits != 0) {
            r.pos = word * 64 + static_cast<std::size_t>(__builtin_ctzll(hits));
            return;
        }
        last_start = word * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(starts));
    }
    r.pos = last_start;
}

void close_text(TextReader& reader) {
    if (reader.handle >= 0) close(reader.handle);
    reader.handle = -1;
}

}  // namespace platform
