// Capture logs run to hundreds of megabytes, and most of their lines are of
// no interest to the import. The reader marks each read in a bitmap (one
// bit per byte, for the line starts a caller watches for), made 64 bytes at
// a time, so that a run of unwatched lines is passed over in one step (the
// caller's test judges the watched ones, still in the buffer); the line
// ends of a visited line are found 64 bytes at a time too, and a bit scan.
// Lines are handed out as views of the buffer, and only the start of a line
// that straddles two reads is copied, and only its first 255 bytes.
#include "files/line_reader.h"

#include "files/paths.h"
#include "text/text.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELMIR_X86 1
#endif

namespace files {

namespace {

using R = TextReader;
constexpr std::size_t kHeadWords = R::kHead / 64;
static_assert(R::kHead % 64 == 0 && R::kHead > Line::capacity, "the room takes a whole kept line");
static_assert(R::kWords % 64 == 0, "marked_words covers every word");

bool is_line_end(char c) { return c == '\r' || c == '\n' || c == '\x1a'; }

// A watched byte right after a line end or an `after` byte may begin what
// the caller keeps of a line. `carry` is the bit of the byte before the
// block in `afters` (line ends and `after` bytes).
std::uint64_t hits_of(std::uint64_t afters, std::uint64_t watched, std::uint64_t carry) {
    return ((afters << 1) | carry) & watched;
}

// Marks of `data`, which starts on word `first_word` of the buffer: the
// output of a mark. The bytes of data[0, known) are the file's: the starts
// may look past the bytes marked.
struct Marks {
    const char* data;
    R& r;
    std::size_t first_word;
    std::size_t known;
};

// The first `n` bytes of a word (all of them from 8 on).
constexpr std::uint64_t low_bytes(std::size_t n) { return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1; }

// The first 8 bytes from data[at] on as a word (the first byte lowest), into
// `word` from its byte `n` on, and how many of them could be read so: up to
// the first removal byte.
std::size_t append_up_to_removal(const WatchSet& w, const char* data, std::size_t at, std::uint64_t& word,
                                 std::size_t n) {
    std::uint64_t chunk;
    std::memcpy(&chunk, data + at, 8);
    std::uint64_t flags = w.has_removal ? bytes_equal_bits(chunk, static_cast<unsigned char>(w.removal)) : 0;
    std::size_t e = flags == 0 ? 8 : static_cast<std::size_t>(__builtin_ctzll(flags)) / 8;
    if (e > 8 - n) e = 8 - n;
    word |= (chunk & low_bytes(e)) << (8 * n);
    return e;
}

// Whether a start stands at data[i], a watched byte: its first byte there
// and each next one there or behind the removal's byte. Where a start
// meets that byte, the rest of it follows the stretch `removed` says goes
// whole, or anything may follow where it cannot tell; so may a byte past
// data[known]. Past a line end none follows, and no line is passed over
// that does not end in the buffer, so such a byte only ever adds a mark.
// The first 8 bytes, with the stretches that go taken out, are compared
// with each start as one word, read 8 at a time up to each removal byte.
bool start_at(const WatchSet& w, const char* data, std::size_t i, std::size_t known) {
    std::uint64_t word = 0;
    std::size_t n = 0, at = i;
    // The first byte is the start's own, never a removal byte to pass over.
    bool words = std::endian::native == std::endian::little && !(w.has_removal && data[i] == w.removal);
    while (n < 8 && at < known) {
        if (words && at + 8 <= known) {
            std::size_t e = append_up_to_removal(w, data, at, word, n);
            n += e;
            at += e;
            if (n == 8) break;
        } else if (!(n > 0 && w.has_removal && data[at] == w.removal)) {
            word |= std::uint64_t{static_cast<unsigned char>(data[at++])} << (8 * n++);
            continue;
        }
        // A removal byte.
        std::size_t gone = w.removed == nullptr ? 0 : w.removed(std::string_view(data + at, known - at));
        if (gone == 0) break;
        at += gone;
    }
    std::uint64_t mask = low_bytes(n);
    for (std::size_t k = 0; k < w.start_count; ++k)
        if (((word ^ w.start_word[k]) & w.start_mask[k] & mask) == 0) return true;
    return false;
}

// Keeps the marks of the block at `block` of the data: a word with marks is
// noted in `marked_words`, so that the skip goes from one to the next; a
// word not noted holds none, whatever it holds.
void put_marks(const Marks& m, std::size_t block, std::uint64_t marks) {
    std::size_t word = m.first_word + block / 64;
    m.r.hits[word] = marks;
    if (marks != 0) m.r.marked_words[word / 64] |= std::uint64_t{1} << (word % 64);
}

// Marks bytes [from, to) of the data, to - from at most 64, one word; true
// when they hold a 1Ah. `carry` is the bit of the byte before.
bool mark_bytes(const Marks& m, const WatchSet& w, std::size_t from, std::size_t to, std::uint64_t carry) {
    std::uint64_t afters = 0, watched = 0;
    bool sub = false;
    for (std::size_t i = from; i < to; ++i) {
        std::uint64_t bit = std::uint64_t{1} << (i - from);
        unsigned char c = static_cast<unsigned char>(m.data[i]);
        sub |= c == 0x1a;
        if (w.is_after[c]) afters |= bit;
        if (w.is_watched[c] && start_at(w, m.data, i, m.known)) watched |= bit;
    }
    put_marks(m, from, hits_of(afters, watched, carry));
    return sub;
}

// The bit of the byte before the block at `block` (the carry of the first).
std::uint64_t carry_at(const Marks& m, const WatchSet& w, std::size_t block, std::uint64_t carry) {
    return block == 0 ? carry : w.is_after[static_cast<unsigned char>(m.data[block - 1])] ? 1 : 0;
}

// Marks the whole 64-byte blocks of data[0, n).
bool mark_blocks_bytes(const Marks& m, const WatchSet& w, std::size_t n, std::uint64_t carry) {
    bool sub = false;
    for (std::size_t block = 0; block < n; block += 64)
        sub |= mark_bytes(m, w, block, block + 64, carry_at(m, w, block, carry));
    return sub;
}

std::uint64_t ends_of_bytes(const char* data) {
    std::uint64_t ends = 0;
    for (std::size_t i = 0; i < 64; ++i)
        if (is_line_end(data[i])) ends |= std::uint64_t{1} << i;
    return ends;
}

#if VELMIR_X86
__attribute__((target("avx2"))) std::uint64_t bits_avx2(__m256i a, __m256i b) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(b))) << 32);
}

__attribute__((target("avx2"))) __m256i ends_avx2(__m256i v, __m256i sub) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r')),
                                           _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))),
                           sub);
}

__attribute__((target("avx2"))) std::uint64_t ends_of_avx2(const char* data) {
    const __m256i sub = _mm256_set1_epi8('\x1a');
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32));
    return bits_avx2(ends_avx2(a, _mm256_cmpeq_epi8(a, sub)), ends_avx2(b, _mm256_cmpeq_epi8(b, sub)));
}

// A set of bytes below 80h as two nibble tables: a byte is in it when the
// bit of its high nibble is set in the entry of its low nibble. Bytes from
// 80h up have a high nibble whose bit is 0 there.
struct NibbleTables {
    alignas(32) unsigned char low[32] = {};
    alignas(32) unsigned char high[32] = {};
    bool fits = true;  // every byte of the set is below 80h

    // FFh for each low nibble of a byte of the set: the set and more.
    alignas(32) unsigned char any_low[32] = {};

    void add(unsigned char b) {
        fits &= b < 0x80;
        low[b & 15] |= static_cast<unsigned char>(1u << ((b >> 4) & 7));
        low[16 + (b & 15)] = low[b & 15];
        any_low[b & 15] = any_low[16 + (b & 15)] = 0xFF;
    }
    NibbleTables() {
        for (int h = 0; h < 8; ++h) high[h] = high[16 + h] = static_cast<unsigned char>(1u << h);
    }
};

// 0 where a byte of v is not in the set.
__attribute__((target("avx2"))) __m256i in_set(__m256i v, __m256i lows, __m256i highs) {
    const __m256i nibble = _mm256_set1_epi8(0x0F);
    __m256i lo = _mm256_shuffle_epi8(lows, _mm256_and_si256(v, nibble));
    __m256i hi = _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
    return _mm256_and_si256(lo, hi);
}

// Each byte is judged with the byte before it, loaded one byte earlier, so
// no bits cross from block to block, and a start with the two bytes after
// it, which may lie past the bytes read (in the buffer's room behind them).
// `Compares` first bytes of the starts (the import watches one or three)
// take a compare each; with 0, any number of them below 80h take nibble
// tables, as the `after` bytes and the line ends always do.
template <std::size_t Compares>
__attribute__((target("avx2"))) bool mark_blocks_avx2(const Marks& m, const WatchSet& w, const NibbleTables& watched_set,
                                                      const NibbleTables& after_set, std::size_t n,
                                                      std::uint64_t carry) {
    if (n == 0) return false;
    const __m256i sub = _mm256_set1_epi8('\x1a'), zero = _mm256_setzero_si256();
    const __m256i watched_lows = _mm256_load_si256(reinterpret_cast<const __m256i*>(watched_set.low));
    const __m256i watched_highs = _mm256_load_si256(reinterpret_cast<const __m256i*>(watched_set.high));
    const __m256i after_lows = _mm256_load_si256(reinterpret_cast<const __m256i*>(after_set.low));
    const __m256i after_highs = _mm256_load_si256(reinterpret_cast<const __m256i*>(after_set.high));
    __m256i each[Compares == 0 ? 1 : Compares];
    for (std::size_t k = 0; k < Compares; ++k) each[k] = _mm256_set1_epi8(w.watched[k]);
    // All ones where the byte at `at` is watched.
    auto watched_at = [&](const char* at) __attribute__((target("avx2"))) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        if constexpr (Compares != 0) {
            __m256i watched = _mm256_cmpeq_epi8(v, each[0]);
            for (std::size_t k = 1; k < Compares; ++k) watched = _mm256_or_si256(watched, _mm256_cmpeq_epi8(v, each[k]));
            return watched;
        } else {
            return _mm256_xor_si256(_mm256_cmpeq_epi8(in_set(v, watched_lows, watched_highs), zero),
                                    _mm256_cmpeq_epi8(zero, zero));
        }
    };
    // The first bytes of the starts byte by byte: their bytes, and all ones
    // in place of the bytes a start lacks (any byte may follow there).
    __m256i first[WatchSet::kMaxStarts], second[WatchSet::kMaxStarts], third[WatchSet::kMaxStarts];
    __m256i no_second[WatchSet::kMaxStarts], no_third[WatchSet::kMaxStarts];
    const __m256i ones = _mm256_cmpeq_epi8(zero, zero);
    static_assert(WatchSet::kMarkedBytes == 3, "the heads are judged by three compares");
    for (std::size_t k = 0; k < w.head_count; ++k) {
        first[k] = _mm256_set1_epi8(w.head[k][0]);
        second[k] = _mm256_set1_epi8(w.head_size[k] > 1 ? w.head[k][1] : 0);
        third[k] = _mm256_set1_epi8(w.head_size[k] > 2 ? w.head[k][2] : 0);
        no_second[k] = w.head_size[k] > 1 ? zero : ones;
        no_third[k] = w.head_size[k] > 2 ? zero : ones;
    }
    const __m256i removal = _mm256_set1_epi8(w.removal);
    // All ones where a start stands: its first byte, and each next byte
    // there or the removal's.
    auto starts_at = [&](const char* at) __attribute__((target("avx2"))) {
        __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        __m256i v2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
        __m256i removed1 = w.has_removal ? _mm256_cmpeq_epi8(v1, removal) : zero;
        __m256i removed2 = w.has_removal ? _mm256_cmpeq_epi8(v2, removal) : zero;
        __m256i any = zero;
        for (std::size_t k = 0; k < w.head_count; ++k) {
            __m256i rest = _mm256_or_si256(removed2, _mm256_or_si256(no_third[k], _mm256_cmpeq_epi8(v2, third[k])));
            rest = _mm256_and_si256(_mm256_or_si256(no_second[k], _mm256_cmpeq_epi8(v1, second[k])), rest);
            rest = _mm256_or_si256(removed1, rest);
            any = _mm256_or_si256(any, _mm256_and_si256(_mm256_cmpeq_epi8(v0, first[k]), rest));
        }
        return any;
    };
    // All ones where a start stands and the byte before is an `after` byte or a line end.
    auto hits = [&](const char* at) __attribute__((target("avx2"))) {
        __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
        return _mm256_andnot_si256(_mm256_cmpeq_epi8(in_set(before, after_lows, after_highs), zero), starts_at(at));
    };
    // First with the byte before judged by its low nibble alone: all ones
    // where a byte is watched and one of the set has the low nibble of the
    // byte before. Few blocks have one; only those are judged in full.
    const __m256i any_lows = _mm256_load_si256(reinterpret_cast<const __m256i*>(after_set.any_low));
    auto rough = [&](const char* at) __attribute__((target("avx2"))) {
        __m256i before = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1));
        return _mm256_and_si256(watched_at(at), _mm256_shuffle_epi8(any_lows, before));
    };
    auto subs_at = [&](const char* at) __attribute__((target("avx2"))) {
        return _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), sub),
                               _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32)), sub));
    };
    // The first block is judged in full, and its first byte with the carry:
    // the byte in front of the data is not always the file's byte before.
    // At the very start of the buffer there is none: that block goes byte
    // by byte (its 1Ah, if any, is in `subs` all the same).
    __m256i subs = subs_at(m.data);
    if (m.data == m.r.bytes) {
        mark_bytes(m, w, 0, 64, carry);
    } else {
        std::uint64_t first_bits = bits_avx2(hits(m.data), hits(m.data + 32)) & ~std::uint64_t{1};
        if (carry != 0 && w.is_watched[static_cast<unsigned char>(m.data[0])] && start_at(w, m.data, 0, m.known))
            first_bits |= 1;
        put_marks(m, 0, first_bits);
    }
    // The common case, no mark, is one test of the block and no store: a
    // word of `hits` counts only where `marked_words` notes it.
    const char* end = m.data + n;
    for (const char* at = m.data + 64; at < end; at += 64) {
        subs = _mm256_or_si256(subs, subs_at(at));
        __m256i any = _mm256_or_si256(rough(at), rough(at + 32));
        if (!_mm256_testz_si256(any, any))
            put_marks(m, static_cast<std::size_t>(at - m.data), bits_avx2(hits(at), hits(at + 32)));
    }
    return !_mm256_testz_si256(subs, subs);
}

const bool have_avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// The first line end in [from, end), or end.
__attribute__((target("avx2"))) std::size_t line_end_avx2(const char* bytes, std::size_t from, std::size_t end) {
    std::size_t word = from / 64;
    std::uint64_t m = ends_of_avx2(bytes + word * 64) & (~std::uint64_t{0} << (from % 64));
    while (m == 0) {
        if (++word * 64 >= end) return end;
        m = ends_of_avx2(bytes + word * 64);
    }
    std::size_t at = word * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
    return at < end ? at : end;
}

bool mark_blocks(const Marks& m, const WatchSet& w, std::size_t n, std::uint64_t carry) {
    if (have_avx2) {
        NibbleTables watched, after;
        for (std::size_t k = 0; k < w.count; ++k) watched.add(static_cast<unsigned char>(w.watched[k]));
        for (char c : {'\r', '\n', '\x1a'}) after.add(static_cast<unsigned char>(c));
        for (std::size_t k = 0; k < w.after_count; ++k) after.add(static_cast<unsigned char>(w.after[k]));
        if (after.fits) {
            switch (w.count) {
            case 1: return mark_blocks_avx2<1>(m, w, watched, after, n, carry);
            case 2: return mark_blocks_avx2<2>(m, w, watched, after, n, carry);
            case 3: return mark_blocks_avx2<3>(m, w, watched, after, n, carry);
            default:
                if (watched.fits) return mark_blocks_avx2<0>(m, w, watched, after, n, carry);
            }
        }
    }
    return mark_blocks_bytes(m, w, n, carry);
}

std::uint64_t ends_of_block(const char* data) { return have_avx2 ? ends_of_avx2(data) : ends_of_bytes(data); }
#else
bool mark_blocks(const Marks& m, const WatchSet& w, std::size_t n, std::uint64_t carry) {
    return mark_blocks_bytes(m, w, n, carry);
}

std::uint64_t ends_of_block(const char* data) { return ends_of_bytes(data); }
#endif

// The line ends (CR, LF, 1Ah) among the bytes of word `word`, read off the
// bytes when a line is visited: most lines are passed over without their
// ends ever being looked for. Bits past the end of the buffer mean nothing.
std::uint64_t ends_of(const R& r, std::size_t word) { return ends_of_block(r.bytes + word * 64); }

// Marks the bytes kept in the room in front (from the start of their first
// word: the bits in front of them mean nothing) and those of the last read;
// bits past them stay clear.
void mark_read(R& r) {
    std::size_t kept_from = r.start & ~std::size_t{63};
    for (std::uint64_t& word : r.marked_words) word = 0;
    if (kept_from < R::kHead) {
        Marks k{r.bytes + kept_from, r, kept_from / 64, R::kHead - kept_from + r.count};
        mark_blocks(k, r.watch, R::kHead - kept_from, 1);
    }
    char last = r.start < R::kHead ? r.bytes[R::kHead - 1] : r.before;
    std::uint64_t carry = r.watch.is_after[static_cast<unsigned char>(last)] ? 1 : 0;
    Marks m{r.bytes + R::kHead, r, kHeadWords, r.count};
    std::size_t full = r.count & ~std::size_t{63};
    r.has_sub = mark_blocks(m, r.watch, full, carry);
    if (full < r.count)
        r.has_sub |= mark_bytes(m, r.watch, full, r.count, carry_at(m, r.watch, full, carry));
    r.marked = true;
}

// Index of the first line-end byte at or after `from`, or end.
std::size_t line_end_from(const R& r, std::size_t from) {
    if (from >= r.end) return r.end;
#if VELMIR_X86
    if (have_avx2) return line_end_avx2(r.bytes, from, r.end);
#endif
    while (from < r.end && !is_line_end(r.bytes[from])) ++from;
    return from;
}

std::size_t find_stop(const R& r) { return line_end_from(r, r.pos); }

std::size_t kept(std::size_t n) { return n < Line::capacity ? n : Line::capacity; }

// Reads the next bytes behind those from `keep` on, which move to the room
// in front, and marks them all.
bool read_behind(R& r, std::size_t keep) {
    std::size_t kept = r.end - keep;
    std::size_t at = r.pos - keep;
    if (r.count > 0) r.before = r.bytes[R::kHead + r.count - 1];
    r.read_offset += r.count;
    std::memmove(r.bytes + R::kHead - kept, r.bytes + keep, kept);
    r.start = R::kHead - kept;
    std::ptrdiff_t n = platform::read_some(r.file, r.bytes + R::kHead, R::kSize);
    if (n < 0) r.cause = platform::last_failure_cause();
    r.count = n < 0 ? 0 : static_cast<std::size_t>(n);
    r.marked = false;
    r.pos = r.start + at;
    r.end = R::kHead + r.count;
    if (n < 0) return false;
    if (n == 0) r.at_eof = true;
    return true;
}

// Reads the next bytes behind the unfinished line (its first 255 bytes at
// most go to `held` when it is longer).
bool refill(R& r) {
    if (!r.holding && r.end - r.pos > Line::capacity) {
        r.held.assign(std::string_view(r.bytes + r.pos, Line::capacity));
        r.holding = true;
    }
    if (r.holding) r.pos = r.end;
    return read_behind(r, r.pos);
}

// The start of the last line that begins in the buffer after pos, or pos:
// right after its last line end, unless that is the CR of a CR LF whose LF
// ends the buffer.
std::size_t last_line_start(const R& r) {
    std::size_t best = r.pos;
    for (std::size_t w = (r.end - 1) / 64 + 1; w-- > r.pos / 64;) {
        std::uint64_t m = ends_of(r, w);
        while (m != 0) {
            std::size_t e = w * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(m));
            m &= ~(std::uint64_t{1} << (e % 64));
            if (e + 1 >= r.end || e < r.pos) continue;  // beyond the buffer, or already taken
            if (r.bytes[e] == '\r' && r.bytes[e + 1] == '\n') continue;
            return e + 1 > best ? e + 1 : best;
        }
    }
    return best;
}

}  // namespace

bool open_text(TextReader& reader, std::string_view path) {
    close_text(reader);
    // The state only: the buffer and its bitmaps are filled by reading.
    reader.pos = reader.end = reader.start = TextReader::kHead;
    reader.count = 0;
    reader.read_offset = 0;
    reader.at_eof = reader.stopped = reader.pending_cr = reader.holding = false;
    reader.has_sub = reader.failed = reader.marked = false;
    reader.before = '\n';
    watch_line_starts(reader, nullptr, 0, {});
    reader.cause = platform::HostCause::None;
    char host[kHostPathBytes];
    if (!resolve_path(path, host, sizeof host)) {
        reader.cause = platform::HostCause::NameTooLong;
        return false;
    }
    platform::FileKind kind = platform::file_kind(host);
    if (kind == platform::FileKind::Missing) reader.cause = platform::last_failure_cause();
    if (kind == platform::FileKind::Directory) reader.cause = platform::HostCause::IsFolder;
    if (reader.cause != platform::HostCause::None) return false;
    if (platform::open_for_reading(host, reader.file)) return true;
    reader.cause = platform::last_failure_cause();
    return false;
}

ReadResult read_line_view(TextReader& r, std::string_view& line) {
    if (r.failed) return ReadResult::Failed;
    if (r.stopped) return ReadResult::End;
    for (;;) {
        if (r.pending_cr && r.pos < r.end) {
            r.pending_cr = false;
            if (r.bytes[r.pos] == '\n') ++r.pos;
        }
        std::size_t stop = find_stop(r);
        if (stop == r.end && !r.at_eof) {
            if (!refill(r)) return ReadResult::Failed;
            continue;
        }
        std::size_t start = r.pos;
        bool started = r.holding || stop != start;
        line = r.holding ? r.held.view() : std::string_view(r.bytes + start, kept(stop - start));
        r.cut = r.holding || stop - start > Line::capacity;
        r.holding = false;
        if (stop == r.end) {  // the last line has no line end
            r.pos = r.end;
            return started ? ReadResult::Line : ReadResult::End;
        }
        char c = r.bytes[stop];
        r.pos = stop + 1;
        if (c == '\x1a') {
            r.stopped = true;
            return started ? ReadResult::Line : ReadResult::End;
        }
        if (c == '\r') {
            if (r.pos == r.end) {
                r.pending_cr = true;
            } else if (r.bytes[r.pos] == '\n') {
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

void watch_line_starts(TextReader& reader, const std::string_view* starts, std::size_t count, std::string_view after,
                       std::string_view removal, LineTest test, RemovedWhole removed) {
    // No line begins with a line end or a 1Ah: those are never watched. They
    // are `after` bytes of their own.
    WatchSet& w = reader.watch;
    w.count = w.after_count = w.start_count = w.head_count = 0;
    w.test = test;
    w.removed = removed;
    w.has_removal = !removal.empty();
    w.removal = w.has_removal ? removal[0] : 0;
    for (bool& b : w.is_watched) b = false;
    for (std::size_t k = 0; k < count && w.start_count < WatchSet::kMaxStarts; ++k) {
        // A start ends with the line: the bytes after a line end in it would
        // be those of the next line.
        std::string_view start = starts[k].substr(0, WatchSet::kStartBytes);
        std::size_t size = 0;
        while (size < start.size() && !is_line_end(start[size])) ++size;
        start = start.substr(0, size);
        if (start.empty()) continue;
        std::memcpy(w.start[w.start_count], start.data(), start.size());
        std::uint64_t word = 0;
        for (std::size_t b = 0; b < start.size(); ++b)
            word |= std::uint64_t{static_cast<unsigned char>(start[b])} << (8 * b);
        w.start_word[w.start_count] = word;
        w.start_mask[w.start_count] = low_bytes(start.size());
        w.start_size[w.start_count++] = start.size();
        std::string_view head = start.substr(0, WatchSet::kMarkedBytes);
        bool known_head = false;
        for (std::size_t h = 0; h < w.head_count; ++h)
            known_head |= std::string_view(w.head[h], w.head_size[h]) == head;
        if (!known_head) {
            std::memcpy(w.head[w.head_count], head.data(), head.size());
            w.head_size[w.head_count++] = head.size();
        }
        if (w.is_watched[static_cast<unsigned char>(start[0])]) continue;
        w.is_watched[static_cast<unsigned char>(start[0])] = true;
        w.watched[w.count++] = start[0];
    }
    for (int c = 0; c < 256; ++c) w.is_after[c] = is_line_end(static_cast<char>(c));
    for (char c : after) {
        if (w.after_count == sizeof w.after || w.is_after[static_cast<unsigned char>(c)]) continue;
        w.is_after[static_cast<unsigned char>(c)] = true;
        w.after[w.after_count++] = c;
    }
    reader.marked = false;
}

namespace {

// The marks of word `word` of the buffer.
std::uint64_t hits_at(const R& r, std::size_t word) {
    return (r.marked_words[word / 64] >> (word % 64)) & 1 ? r.hits[word] : 0;
}

// Whether a start stands among the first 255 bytes of the line [at, stop)
// at its start or right after an `after` byte. The marks tell where one may
// stand, unless the line begins in the room in front, before them.
bool has_watched_start(const R& r, std::size_t at, std::size_t stop) {
    std::size_t limit = at + kept(stop - at);
    if (at >= R::kHead) {
        std::size_t word = at / 64;
        for (std::uint64_t m = hits_at(r, word) & (~std::uint64_t{0} << (at % 64));; m &= m - 1) {
            while (m == 0) {
                if ((word + 1) * 64 >= limit) return false;
                m = hits_at(r, ++word);
            }
            std::size_t hit = word * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
            if (hit >= limit) return false;
            if (start_at(r.watch, r.bytes, hit, r.end)) return true;
        }
    }
    for (std::size_t i = at; i < limit; ++i)
        if (r.watch.is_watched[static_cast<unsigned char>(r.bytes[i])] &&
            (i == at || r.watch.is_after[static_cast<unsigned char>(r.bytes[i - 1])]) &&
            start_at(r.watch, r.bytes, i, r.end))
            return true;
    return false;
}

// The first word from `word` on that holds marks, or one past the last.
std::size_t next_marked_word(const R& r, std::size_t word) {
    std::size_t i = word / 64;
    if (i >= std::size(r.marked_words)) return R::kWords;
    std::uint64_t m = r.marked_words[i] & (~std::uint64_t{0} << (word % 64));
    while (m == 0) {
        if (++i == std::size(r.marked_words)) return R::kWords;
        m = r.marked_words[i];
    }
    return i * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
}

// Whether the caller may want the line [at, stop): it has a watched start,
// and the caller's test, if any, takes it.
bool may_be_watched(const R& r, std::size_t at, std::size_t stop) {
    if (!has_watched_start(r, at, stop)) return false;
    return r.watch.test == nullptr || r.watch.test(std::string_view(r.bytes + at, kept(stop - at)));
}

// The start of the line that holds byte `at`: right after the last line end
// in [from, at), or `from` (a line start) when there is none.
std::size_t line_start_of(const R& r, std::size_t from, std::size_t at) {
    std::size_t word = at / 64;
    std::uint64_t m = ends_of(r, word) & ((std::uint64_t{1} << (at % 64)) - 1);
    while (m == 0) {
        if (word * 64 <= from) return from;
        m = ends_of(r, --word);
    }
    std::size_t e = word * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(m));
    return e >= from ? e + 1 : from;
}

}  // namespace

// Every line between a line start and the line that holds the next marked
// byte with a whole start is whole and unwatched, so the skip can move
// straight to that line, and on past it when it is not watched after all or
// the caller's test turns it down. The line the skip starts on may reach back before the marks of
// the last read: it is judged on its own. Only whole lines of the buffer are
// passed over; the rest, and any read with a 1Ah in it, is left to
// read_line_view.
void skip_unwatched_lines(TextReader& r) {
    if (r.watch.count == 0 || r.stopped || r.holding || r.pending_cr || r.pos >= r.end) return;
    if (!r.marked) mark_read(r);
    if (r.has_sub) return;
    std::size_t start = r.pos;
    std::size_t stop = line_end_from(r, start);
    if (stop == r.end || may_be_watched(r, start, stop)) return;
    std::size_t last = (r.end - 1) / 64;
    for (;;) {
        // Marks from the byte after the line end on.
        std::size_t from = stop + 1;
        std::size_t word = from / 64;
        std::uint64_t m = word > last ? 0 : hits_at(r, word) & (~std::uint64_t{0} << (from % 64));
        std::size_t hit;
        for (;; m &= m - 1) {
            while (m == 0) {
                word = next_marked_word(r, word + 1);
                if (word > last) {
                    r.pos = last_line_start(r);
                    return;
                }
                m = r.hits[word];
            }
            hit = word * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
            // The mark judged the first bytes of the starts, the rest are
            // judged here: most marks go without their line ever being
            // looked for.
            if (start_at(r.watch, r.bytes, hit, r.end)) break;
        }
        start = line_start_of(r, from, hit);
        stop = line_end_from(r, hit);
        if (stop == r.end || may_be_watched(r, start, stop)) break;
    }
    r.pos = start;
}

std::uint64_t line_place(const TextReader& r) {
    if (r.pending_cr || r.holding || r.stopped || r.failed) return kNowhere;
    return r.read_offset + r.pos - R::kHead;
}

std::string_view bytes_since(const TextReader& r, std::uint64_t place) {
    std::uint64_t now = line_place(r);
    if (place == kNowhere || now == kNowhere || place > now || now - place > r.pos - r.start) return {};
    std::size_t n = static_cast<std::size_t>(now - place);
    if (n > R::kMaxCopy) return {};
    return {r.bytes + r.pos - n, n};
}

namespace {

// After bytes passed over that end in a line end, as a line read would
// take it: an LF right after a CR belongs to the CR. True when it took one,
// or when the CR ends the buffer and the next read decides.
bool took_cr_lf(R& r) {
    if (r.bytes[r.pos - 1] != '\r') return false;
    if (r.pos == r.end) {
        r.pending_cr = true;
        return true;
    }
    if (r.bytes[r.pos] != '\n') return false;
    ++r.pos;
    return true;
}

}  // namespace

// The copies lie whole in the buffer, or reach past its end: then what is
// there is compared, and the next read goes behind the last copy passed over
// and what follows it.
void skip_copies(TextReader& r, std::string_view block) {
    std::size_t n = block.size();
    if (n == 0 || n > R::kMaxCopy || block.data() + n != r.bytes + r.pos || line_place(r) == kNowhere) return;
    for (;;) {
        if (r.end - r.pos >= n) {
            if (std::memcmp(r.bytes + r.pos, r.bytes + r.pos - n, n) != 0) return;
            r.pos += n;
            // A copy ends in a line end, as its model does.
            if (took_cr_lf(r)) return;
            continue;
        }
        if (r.at_eof || std::memcmp(r.bytes + r.pos, r.bytes + r.pos - n, r.end - r.pos) != 0) return;
        if (!read_behind(r, r.pos - n)) {
            r.failed = true;
            return;
        }
    }
}

bool skip_known(TextReader& r, std::string_view block) {
    std::size_t n = block.size();
    if (n == 0 || n > R::kMaxCopy || !is_line_end(block.back()) || line_place(r) == kNowhere) return false;
    for (;;) {
        if (r.end - r.pos >= n) {
            if (std::memcmp(r.bytes + r.pos, block.data(), n) != 0) return false;
            r.pos += n;
            took_cr_lf(r);
            return true;
        }
        if (r.at_eof || std::memcmp(r.bytes + r.pos, block.data(), r.end - r.pos) != 0) return false;
        if (!read_behind(r, r.pos)) {
            r.failed = true;
            return false;
        }
    }
}

void close_text(TextReader& reader) { platform::close_file(reader.file); }

}  // namespace files
