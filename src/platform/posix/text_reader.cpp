// Text files line by line. Capture logs run to hundreds of megabytes, so
// the reader marks each read in bitmaps (one bit per byte for CR, LF and 1Ah,
// and for the first bytes a caller watches for), made 64 bytes at a time,
// and hands out lines as views of its chunk; only the start of a line that
// straddles two reads is copied, and only its first 255 bytes.
//
// A file of more than one read is read by a second thread, which reads and
// marks up to three chunks ahead while the caller works on the lines of the
// current one: the host's copying of the file overlaps the caller's work
// instead of adding to it. When the thread is behind (asleep, say), the
// caller reads the next chunk itself rather than wait for it. Small files,
// pipes and terminals are read in place.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define VELMIR_X86 1
#endif

#include "platform/platform.h"
#include "files/paths.h"

namespace platform {

struct ReadAhead {
    static constexpr std::size_t kSlots = 4;
    TextChunk slots[kSlots];
    // Chunk k of the file goes to slot k % kSlots. Chunks are claimed in
    // order, by the reading thread or, when the caller finds the chunk it
    // needs unclaimed, by the caller; whoever claims a chunk reads it.
    std::atomic<std::size_t> next_claim;
    // ready[s] is k + 1 once chunk k is read into slot s; `released` counts
    // the chunks the caller is done with, so the slot of chunk k is free to
    // be read into once chunk k - kSlots is released. Both change under
    // `lock` (so that a sleeping side is woken) and are read without it
    // while spinning.
    std::atomic<std::size_t> ready[kSlots];
    std::atomic<std::size_t> released;
    std::atomic<bool> stop;     // the caller is done with the file
    std::atomic<bool> rewatch;  // the caller changed `watch`
    pthread_mutex_t lock;
    pthread_cond_t filled, freed;
    WatchSet watch;  // under `lock`, with its generation
    unsigned generation;
    int handle;
    pthread_t thread;
    // The caller's side only.
    bool in_use;
    bool broken;            // a read failed: nothing after it is handed out
    std::size_t next_take;  // the chunk the caller takes next
};

namespace {

constexpr std::size_t kHead = TextChunk::kHead;
constexpr std::size_t kSize = TextChunk::kSize;
constexpr std::size_t kHeadWords = kHead / 64;
static_assert(kHead % 64 == 0 && kHead > Line::capacity, "the room takes a whole kept line");

// One at a time: only a large file being read needs it.
ReadAhead ahead_storage;

// A chunk takes microseconds to read or to work through, much less than a
// thread takes to fall asleep and wake up again: a side that waits for the
// other first spins a while, and only then sleeps.
// (Spinning much longer only made things slower on a virtual machine.)
constexpr int kSpins = 3000;

template <typename Done>
bool spin_until(Done done) {
    for (int i = 0; i < kSpins; ++i) {
        if (done()) return true;
#if VELMIR_X86
        _mm_pause();
#endif
    }
    return false;
}

// A watched byte right after a CR or an LF begins a line (it cannot be the
// LF of a CR LF, since line ends are never watched). `carry` is the line-end
// bit of the byte before the block.
std::uint64_t line_starts_watched(std::uint64_t ends, std::uint64_t watched, std::uint64_t carry) {
    return ((ends << 1) | carry) & watched;
}

// Bitmaps of `data`, n bytes, starting on a word: the output of a mark.
struct Marks {
    const char* data;
    std::uint64_t* ends;
    std::uint64_t* hits;
};

// Marks bytes [from, to) of the data, to - from at most 64, one word; true
// when they hold a 1Ah.
bool mark_bytes(const Marks& m, const WatchSet& w, std::size_t from, std::size_t to, std::uint64_t carry) {
    std::uint64_t ends = 0, watched = 0;
    bool sub = false;
    for (std::size_t i = from; i < to; ++i) {
        std::uint64_t bit = std::uint64_t{1} << (i - from);
        unsigned char c = static_cast<unsigned char>(m.data[i]);
        if (c == '\r' || c == '\n') ends |= bit;
        if (c == 0x1a) {
            ends |= bit;
            sub = true;
        }
        if (w.is_watched[c]) watched |= bit;
    }
    m.ends[from / 64] = ends;
    m.hits[from / 64] = line_starts_watched(ends, watched, carry);
    return sub;
}

// Marks the whole 64-byte blocks of data[0, n).
bool mark_blocks_bytes(const Marks& m, const WatchSet& w, std::size_t n, std::uint64_t carry) {
    bool sub = false;
    for (std::size_t block = 0; block < n; block += 64) {
        sub |= mark_bytes(m, w, block, block + 64, carry);
        carry = m.ends[block / 64] >> 63;
    }
    return sub;
}

#if VELMIR_X86
__attribute__((target("avx2"))) std::uint64_t bits_avx2(__m256i a, __m256i b) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(a)) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(b))) << 32);
}

// Watched bytes below 80h are tested with two nibble tables: a byte is
// watched when the bit of its high nibble is set in the entry of its low
// nibble. Bytes from 80h up have a high nibble whose bit is 0 there.
__attribute__((target("avx2"))) bool mark_blocks_avx2(const Marks& m, const WatchSet& w, std::size_t n,
                                                      std::uint64_t carry) {
    const __m256i cr = _mm256_set1_epi8('\r'), lf = _mm256_set1_epi8('\n'), sub = _mm256_set1_epi8('\x1a');
    const __m256i nibble = _mm256_set1_epi8(0x0F), zero = _mm256_setzero_si256();
    alignas(32) unsigned char low_table[32] = {}, high_table[32] = {};
    for (int h = 0; h < 8; ++h) high_table[h] = high_table[16 + h] = static_cast<unsigned char>(1u << h);
    for (std::size_t k = 0; k < w.count; ++k) {
        unsigned char b = static_cast<unsigned char>(w.bytes[k]);
        low_table[b & 15] |= static_cast<unsigned char>(1u << (b >> 4));
        low_table[16 + (b & 15)] = low_table[b & 15];
    }
    const __m256i lows = _mm256_load_si256(reinterpret_cast<const __m256i*>(low_table));
    const __m256i highs = _mm256_load_si256(reinterpret_cast<const __m256i*>(high_table));
    auto unwatched = [&](__m256i v) __attribute__((target("avx2"))) {
        __m256i lo = _mm256_shuffle_epi8(lows, _mm256_and_si256(v, nibble));
        __m256i hi = _mm256_shuffle_epi8(highs, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
        return _mm256_cmpeq_epi8(_mm256_and_si256(lo, hi), zero);
    };
    __m256i subs = zero;
    for (std::size_t block = 0; block < n; block += 64) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.data + block));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(m.data + block + 32));
        __m256i sa = _mm256_cmpeq_epi8(a, sub), sb = _mm256_cmpeq_epi8(b, sub);
        __m256i ea = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(a, lf)), sa);
        __m256i eb = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(b, cr), _mm256_cmpeq_epi8(b, lf)), sb);
        subs = _mm256_or_si256(subs, _mm256_or_si256(sa, sb));
        std::uint64_t ends = bits_avx2(ea, eb);
        m.ends[block / 64] = ends;
        m.hits[block / 64] = line_starts_watched(ends, ~bits_avx2(unwatched(a), unwatched(b)), carry);
        carry = ends >> 63;
    }
    return !_mm256_testz_si256(subs, subs);
}

bool mark_blocks(const Marks& m, const WatchSet& w, std::size_t n, std::uint64_t carry) {
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    bool ascii = true;
    for (std::size_t k = 0; k < w.count; ++k) ascii &= static_cast<unsigned char>(w.bytes[k]) < 0x80;
    return avx2 && ascii ? mark_blocks_avx2(m, w, n, carry) : mark_blocks_bytes(m, w, n, carry);
}
#else
bool mark_blocks(const Marks& m, const WatchSet& w, std::size_t n, std::uint64_t carry) {
    return mark_blocks_bytes(m, w, n, carry);
}
#endif

// Marks the bytes read into the chunk; bits past them stay clear, and so do
// the bits of the room in front.
void mark_chunk(TextChunk& c, const WatchSet& w, unsigned generation) {
    Marks m{c.bytes + kHead, c.ends + kHeadWords, c.hits + kHeadWords};
    std::size_t full = c.count & ~std::size_t{63};
    c.has_sub = mark_blocks(m, w, full, c.carry);
    if (full < c.count) c.has_sub |= mark_bytes(m, w, full, c.count, full == 0 ? c.carry : m.ends[full / 64 - 1] >> 63);
    c.marked_for = generation;
}

void clear_room(TextChunk& c) {
    for (std::size_t k = 0; k < kHeadWords; ++k) c.ends[k] = c.hits[k] = 0;
}

bool is_line_end(char c) { return c == '\r' || c == '\n' || c == '\x1a'; }

// Reads the next bytes of the file into the chunk, after its room, and marks
// them; `carry` tells whether the byte read before them is a line end.
void fill_chunk(int handle, TextChunk& c, const WatchSet& w, unsigned generation, bool carry) {
    ssize_t n;
    do {
        n = read(handle, c.bytes + kHead, kSize);
    } while (n < 0 && errno == EINTR);
    c.failed = n < 0;
    c.count = n < 0 ? 0 : static_cast<std::size_t>(n);
    c.carry = carry;
    mark_chunk(c, w, generation);
}

// Chunk `index` of the file, read whole (short only at the end of the file)
// and marked as if no line ended before it: the caller's side knows better
// and mends the first bit when it takes the chunk.
void fill_chunk_at(int handle, TextChunk& c, const WatchSet& w, unsigned generation, std::size_t index) {
    std::size_t got = 0;
    c.failed = false;
    while (got < kSize) {
        ssize_t n = pread(handle, c.bytes + kHead + got, kSize - got, static_cast<off_t>(index * kSize + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            c.failed = n < 0;
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    c.count = c.failed ? 0 : got;
    c.carry = false;
    mark_chunk(c, w, generation);
}

bool is_last(const TextChunk& c) { return c.failed || c.count < kSize; }

// ---- reading ahead -----------------------------------------------------------

// The reading thread: claims the next chunk as soon as its slot is free,
// reads and marks it, up to the end of the file or a failed read. It sleeps
// while the caller is behind; the caller then never waits for it to wake,
// since it reads an unclaimed chunk itself.
void* read_ahead_main(void* arg) {
    ReadAhead& a = *static_cast<ReadAhead*>(arg);
    WatchSet watch = a.watch;
    unsigned generation = a.generation;
    while (!a.stop) {
        std::size_t index = a.next_claim.load(std::memory_order_acquire);
        std::size_t slot = index % ReadAhead::kSlots;
        auto slot_free = [&] { return index < a.released.load(std::memory_order_acquire) + ReadAhead::kSlots; };
        if (!spin_until(slot_free)) {
            pthread_mutex_lock(&a.lock);
            while (!slot_free() && !a.stop && a.next_claim == index) pthread_cond_wait(&a.freed, &a.lock);
            pthread_mutex_unlock(&a.lock);
            continue;
        }
        if (!a.next_claim.compare_exchange_strong(index, index + 1)) continue;  // the caller took it
        if (a.rewatch) {
            pthread_mutex_lock(&a.lock);
            watch = a.watch;
            generation = a.generation;
            a.rewatch = false;
            pthread_mutex_unlock(&a.lock);
        }
        TextChunk& c = a.slots[slot];
        fill_chunk_at(a.handle, c, watch, generation, index);
        pthread_mutex_lock(&a.lock);
        a.ready[slot] = index + 1;
        pthread_cond_signal(&a.filled);
        pthread_mutex_unlock(&a.lock);
        if (is_last(c)) break;
    }
    return nullptr;
}

// Starts reading ahead from the start of the file (nothing read yet); false
// when that cannot be done here, and the reader reads in place.
bool start_ahead(TextReader& r) {
    ReadAhead& a = ahead_storage;
    if (a.in_use) return false;
    for (std::size_t i = 0; i < ReadAhead::kSlots; ++i) {
        a.ready[i] = 0;
        clear_room(a.slots[i]);
    }
    a.next_claim = 0;
    a.released = 0;
    a.stop = a.rewatch = false;
    a.broken = false;
    a.handle = r.handle;
    a.watch = r.watch;
    a.generation = r.watch_generation;
    a.next_take = 0;
    if (pthread_mutex_init(&a.lock, nullptr) != 0) return false;
    pthread_cond_init(&a.filled, nullptr);
    pthread_cond_init(&a.freed, nullptr);
    // The thread takes no signals: the caller's handlers run where they expect.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    int started = pthread_create(&a.thread, &attr, read_ahead_main, &a);
    pthread_attr_destroy(&attr);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (started != 0) {
        pthread_cond_destroy(&a.filled);
        pthread_cond_destroy(&a.freed);
        pthread_mutex_destroy(&a.lock);
        return false;
    }
    a.in_use = true;
    r.ahead = &a;
    return true;
}

void stop_ahead(TextReader& r) {
    ReadAhead& a = *r.ahead;
    pthread_mutex_lock(&a.lock);
    a.stop = true;
    pthread_cond_signal(&a.freed);
    pthread_mutex_unlock(&a.lock);
    pthread_join(a.thread, nullptr);
    pthread_cond_destroy(&a.filled);
    pthread_cond_destroy(&a.freed);
    pthread_mutex_destroy(&a.lock);
    a.in_use = false;
    r.ahead = nullptr;
    r.chunk = &r.own;
}

// The next chunk in turn: read by the thread, or here when the thread has
// not claimed it yet. Null after a failed read.
TextChunk* take_ahead(TextReader& r) {
    ReadAhead& a = *r.ahead;
    if (a.broken) return nullptr;
    std::size_t index = a.next_take;
    std::size_t slot = index % ReadAhead::kSlots;
    TextChunk& c = a.slots[slot];
    auto is_ready = [&] { return a.ready[slot].load(std::memory_order_acquire) == index + 1; };
    if (!is_ready()) {
        // Its slot is free: the chunk before this one is the one held.
        std::size_t unclaimed = index;
        if (a.next_claim.compare_exchange_strong(unclaimed, index + 1)) {
            fill_chunk_at(r.handle, c, r.watch, r.watch_generation, index);
            a.ready[slot] = index + 1;
        } else if (!spin_until(is_ready)) {
            pthread_mutex_lock(&a.lock);
            while (!is_ready()) pthread_cond_wait(&a.filled, &a.lock);
            pthread_mutex_unlock(&a.lock);
        }
    }
    a.next_take = index + 1;
    a.broken = c.failed;
    return &c;
}

// The caller is done with every chunk before the one it takes next.
void release_chunks(ReadAhead& a) {
    pthread_mutex_lock(&a.lock);
    a.released = a.next_take - 1;
    pthread_cond_signal(&a.freed);
    pthread_mutex_unlock(&a.lock);
}

// ---- lines -------------------------------------------------------------------

// Index of the first line-end byte at or after r.pos, or r.end.
std::size_t find_stop(const TextReader& r) {
    if (r.pos >= r.end) return r.end;
    const std::uint64_t* ends = r.chunk->ends;
    std::size_t word = r.pos / 64;
    std::size_t last = (r.end - 1) / 64;
    std::uint64_t m = ends[word] & (~std::uint64_t{0} << (r.pos % 64));
    while (m == 0) {
        if (++word > last) return r.end;
        m = ends[word];
    }
    return word * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
}

std::size_t kept(std::size_t n) { return n < Line::capacity ? n : Line::capacity; }

// Takes the next chunk, with the unfinished line in front of it (its first
// 255 bytes at most go to `held` when it is longer).
bool refill(TextReader& r) {
    const char* rest = r.chunk->bytes + r.pos;
    std::size_t partial = r.end - r.pos;
    if (r.holding) {
        partial = 0;
    } else if (partial > Line::capacity) {
        r.held.assign(std::string_view(rest, Line::capacity));
        r.holding = true;
        partial = 0;
    }
    if (r.large && r.ahead == nullptr && r.chunk == &r.own && r.own.count == 0) start_ahead(r);
    if (r.ahead != nullptr) {
        TextChunk* next = take_ahead(r);
        if (next == nullptr) return false;
        std::memcpy(next->bytes + kHead - partial, rest, partial);
        if (r.chunk != &r.own) release_chunks(*r.ahead);
        r.chunk = next;
        // Read without knowing how the chunk before ended.
        next->carry = r.last_was_end;
        if (next->marked_for == r.watch_generation && next->count > 0) {
            bool first = next->carry && r.watch.is_watched[static_cast<unsigned char>(next->bytes[kHead])];
            next->hits[kHeadWords] = (next->hits[kHeadWords] & ~std::uint64_t{1}) | (first ? 1 : 0);
        }
        // Chunks are read whole: a short one ends the file.
        if (is_last(*next) && !next->failed) r.at_eof = true;
    } else {
        std::memmove(r.own.bytes + kHead - partial, rest, partial);
        fill_chunk(r.handle, r.own, r.watch, r.watch_generation, r.last_was_end);
    }
    TextChunk& c = *r.chunk;
    if (c.count > 0) r.last_was_end = is_line_end(c.bytes[kHead + c.count - 1]);
    // Read ahead before the watch set changed.
    if (c.marked_for != r.watch_generation) mark_chunk(c, r.watch, r.watch_generation);
    r.pos = kHead - partial;
    r.end = kHead + c.count;
    if (c.failed) return false;
    if (c.count == 0) r.at_eof = true;
    return true;
}

}  // namespace

bool open_text(TextReader& reader, std::string_view path) {
    if (reader.ahead != nullptr) stop_ahead(reader);
    if (reader.handle >= 0) close(reader.handle);
    char host[1024];
    // Reset the state only: the chunks are filled by reading.
    reader.handle = -1;
    reader.chunk = &reader.own;
    reader.own.count = 0;
    reader.own.has_sub = reader.own.failed = reader.own.carry = false;
    clear_room(reader.own);
    reader.pos = reader.end = kHead;
    reader.at_eof = reader.stopped = reader.pending_cr = reader.holding = false;
    reader.large = reader.last_was_end = false;
    reader.watch.count = 0;
    for (bool& w : reader.watch.is_watched) w = false;
    reader.own.marked_for = reader.watch_generation;
    if (!resolve_path(path, host, sizeof host)) return false;
    struct stat st;
    if (stat(host, &st) != 0 || S_ISDIR(st.st_mode)) return false;
    reader.handle = open(host, O_RDONLY | O_CLOEXEC);
    if (reader.handle < 0) return false;
    if (fstat(reader.handle, &st) == 0 && S_ISREG(st.st_mode)) {
        reader.large = static_cast<std::uint64_t>(st.st_size) > kSize;
    }
    return true;
}

ReadResult read_line_view(TextReader& r, std::string_view& line) {
    if (r.stopped) return ReadResult::End;
    for (;;) {
        const char* bytes = r.chunk->bytes;
        if (r.pending_cr && r.pos < r.end) {
            r.pending_cr = false;
            if (bytes[r.pos] == '\n') ++r.pos;
        }
        std::size_t stop = find_stop(r);
        if (stop == r.end && !r.at_eof) {
            if (!refill(r)) return ReadResult::Failed;
            continue;
        }
        std::size_t start = r.pos;
        bool started = r.holding || stop != start;
        line = r.holding ? r.held.view() : std::string_view(bytes + start, kept(stop - start));
        r.holding = false;
        if (stop == r.end) {  // the last line has no line end
            r.pos = r.end;
            return started ? ReadResult::Line : ReadResult::End;
        }
        char c = bytes[stop];
        r.pos = stop + 1;
        if (c == '\x1a') {
            r.stopped = true;
            return started ? ReadResult::Line : ReadResult::End;
        }
        if (c == '\r') {
            if (r.pos == r.end) {
                r.pending_cr = true;
            } else if (bytes[r.pos] == '\n') {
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
    WatchSet& w = reader.watch;
    w.count = 0;
    for (bool& b : w.is_watched) b = false;
    for (char c : first_bytes) {
        if (is_line_end(c) || w.count == sizeof w.bytes) continue;
        w.bytes[w.count++] = c;
        w.is_watched[static_cast<unsigned char>(c)] = true;
    }
    // Chunks marked before are marked again when they are reached; the
    // reading thread marks the next ones for the new set.
    ++reader.watch_generation;
    if (reader.ahead != nullptr) {
        ReadAhead& a = *reader.ahead;
        pthread_mutex_lock(&a.lock);
        a.watch = w;
        a.generation = reader.watch_generation;
        a.rewatch = true;
        pthread_mutex_unlock(&a.lock);
    }
    if (reader.chunk != nullptr && reader.chunk->count != 0) mark_chunk(*reader.chunk, w, reader.watch_generation);
}

namespace {

// The start of the last line that begins in the chunk after pos, or pos:
// right after its last line end, unless that is the CR of a CR LF whose LF
// ends the chunk.
std::size_t last_line_start(const TextReader& r) {
    const TextChunk& c = *r.chunk;
    std::size_t best = r.pos;
    for (std::size_t w = (r.end - 1) / 64 + 1; w-- > r.pos / 64;) {
        std::uint64_t m = c.ends[w];
        while (m != 0) {
            std::size_t e = w * 64 + 63 - static_cast<std::size_t>(__builtin_clzll(m));
            m &= ~(std::uint64_t{1} << (e % 64));
            if (e + 1 >= r.end || e < r.pos) continue;  // beyond the chunk, or already taken
            if (c.bytes[e] == '\r' && c.bytes[e + 1] == '\n') continue;
            return e + 1 > best ? e + 1 : best;
        }
    }
    return best;
}

}  // namespace

// Between pos (a line start) and the next watched line start every line is
// whole and unwatched, so pos can move straight there. Only whole lines of
// the chunk are passed over; the rest, and any chunk with a 1Ah in it, is
// left to read_line_view.
void skip_unwatched_lines(TextReader& r) {
    const TextChunk& c = *r.chunk;
    if (r.watch.count == 0 || r.stopped || r.holding || r.pending_cr || c.has_sub || r.pos >= r.end) return;
    if (r.watch.is_watched[static_cast<unsigned char>(c.bytes[r.pos])]) return;
    std::size_t word = r.pos / 64;
    std::size_t last = (r.end - 1) / 64;
    std::uint64_t m = c.hits[word] & (~std::uint64_t{0} << (r.pos % 64) << 1);
    while (m == 0) {
        if (++word > last) {
            r.pos = last_line_start(r);
            return;
        }
        m = c.hits[word];
    }
    r.pos = word * 64 + static_cast<std::size_t>(__builtin_ctzll(m));
}

void close_text(TextReader& reader) {
    if (reader.ahead != nullptr) stop_ahead(reader);
    if (reader.handle >= 0) close(reader.handle);
    reader.handle = -1;
}

}  // namespace platform
