#include "console/key_input.h"

#include <cstring>

#include "console/machine.h"
#include "console/typed_input.h"
#include "output/console_output.h"
#include "platform/host.h"
#include "text/text.h"

namespace {

constexpr int kLoneEscapeMs = 50;
// A CSI longer than this is no key of any terminal: what came of it is
// dropped, and so is the rest, up to its final byte.
constexpr std::size_t kMaxSequence = 32;

// What the decoder knows of a key byte, from a terminal only (a pipe's bytes
// say nothing of where a key begins).
enum KeyMark : unsigned char {
    kStartsKey = 0,
    kSameKey = 1,    // the second byte of the key before it
    kCursorKey = 2,  // made from a terminal's cursor key
};

struct KeyQueue {
    bool end_of_input = false;
    // Inside a sequence that passed kMaxSequence: dropped up to its final byte.
    bool skipping = false;
    // Bytes as the host delivered them, and keys as the program reads them.
    unsigned char raw[256];
    std::size_t raw_len = 0;
    unsigned char keys[512];
    unsigned char marks[512];
    std::size_t head = 0;
    std::size_t tail = 0;
    // The mark of the byte read last.
    unsigned char last_mark = kStartsKey;
};

KeyQueue queue;
Repaint repaint_screen = nullptr;
// The last repaint found the screen too small: keys wait until one fits.
bool keys_held = false;

std::size_t queued() { return queue.tail - queue.head; }

void push_key(unsigned char b, unsigned char mark = kStartsKey) {
    if (queue.head == queue.tail) queue.head = queue.tail = 0;
    if (queue.tail < sizeof queue.keys) {
        queue.marks[queue.tail] = mark;
        queue.keys[queue.tail++] = b;
    }
}

// Takes what the console has, waiting at most timeout_ms (-1: as long as it
// takes). False when nothing came in that time.
bool read_more(int timeout_ms) {
    if (queue.end_of_input || queue.raw_len == sizeof queue.raw) return false;
    for (;;) {
        std::size_t got = 0;
        char* free = reinterpret_cast<char*>(queue.raw + queue.raw_len);
        switch (read_typed_input(free, sizeof queue.raw - queue.raw_len, got, timeout_ms)) {
            case platform::InputResult::Bytes: queue.raw_len += got; return got != 0;
            case platform::InputResult::Timeout: return false;
            case platform::InputResult::End: queue.end_of_input = true; return false;
            case platform::InputResult::Redraw: {
                console_resume();
                bool was_held = keys_held;
                if (repaint_screen != nullptr) keys_held = !repaint_screen();
                // The keys that waited for the page are read before more come.
                if (was_held && !keys_held) return false;
                break;
            }
        }
    }
}

void drop_raw(std::size_t n) {
    std::memmove(queue.raw, queue.raw + n, queue.raw_len - n);
    queue.raw_len -= n;
}

void push_arrow(unsigned char final_byte) {
    static constexpr unsigned char kPc98[] = {0x0B, 0x0A, 0x0C, 0x08};  // up down right left
    static constexpr unsigned char kDosv[] = {0x48, 0x50, 0x4D, 0x4B};
    int i = final_byte - 'A';
    unsigned char mark = platform::keys_from_terminal() ? kCursorKey : kStartsKey;
    if (console_machine() == ConsoleMachine::PC98) {
        push_key(kPc98[i], mark);
    } else {
        push_key(0x00, mark);
        push_key(kDosv[i], mark | kSameKey);
    }
}

// Length of the escape sequence at the start of raw, 0 while it is not
// complete yet. `arrow` receives A to D for a cursor key, 0 otherwise.
std::size_t sequence_length(unsigned char& arrow) {
    arrow = 0;
    if (queue.raw_len < 2) return 0;
    unsigned char kind = queue.raw[1];
    if (kind == 'O') {
        if (queue.raw_len < 3) return 0;
        unsigned char f = queue.raw[2];
        if (f >= 'A' && f <= 'D') arrow = f;
        return 3;
    }
    if (kind != '[') return 1;  // a lone ESC, then an ordinary key
    bool plain = true;
    for (std::size_t i = 2; i < queue.raw_len; ++i) {
        unsigned char b = queue.raw[i];
        if (b >= 0x40 && b <= 0x7E) {
            // Cursor keys, also with modifiers such as ESC [ 1 ; 5 A.
            if (b >= 'A' && b <= 'D' && plain) arrow = b;
            return i + 1;
        }
        if (b < 0x20 || b > 0x7E) return i;  // broken: drop what came so far
        if (!((b >= '0' && b <= '9') || b == ';')) plain = false;
        if (i + 1 >= kMaxSequence) {
            queue.skipping = true;
            return i + 1;
        }
    }
    return 0;
}

// Drops the rest of an overlong sequence: its parameter and intermediate
// bytes, and its final byte, which ends it. A byte that belongs in no
// sequence ends it too and stays a key.
void skip_overlong() {
    std::size_t n = 0;
    while (queue.skipping && n < queue.raw_len) {
        unsigned char b = queue.raw[n];
        if (b < 0x20 || b > 0x7E) {
            queue.skipping = false;
            break;
        }
        ++n;
        if (b >= 0x40) queue.skipping = false;
    }
    drop_raw(n);
}

// From a terminal one read may hold several keys, each whole: a typed
// double-byte character (its lead byte takes the trail byte with it) is one
// key, every other byte another. (A 00h prefix needs no pairing: read_key
// drops it and takes the code after it for the key.)
void push_typed(unsigned char b) {
    if (platform::keys_from_terminal() && is_sjis_lead(b)) {
        // A trail byte split off by the host comes within moments.
        if (queue.raw_len == 1) read_more(kLoneEscapeMs);
        if (queue.raw_len > 1 && is_sjis_trail(queue.raw[1])) {
            unsigned char next = queue.raw[1];
            push_key(b);
            push_key(next, kSameKey);
            drop_raw(2);
            return;
        }
    }
    push_key(b);
    drop_raw(1);
}

// Moves what has arrived into the key queue; an escape sequence still
// incomplete waits up to the lone-ESC pause for the rest.
void decode() {
    while (queue.raw_len != 0) {
        if (queue.skipping) {
            skip_overlong();
            continue;
        }
        if (queue.raw[0] != 0x1B) {
            push_typed(queue.raw[0]);
            continue;
        }
        unsigned char arrow = 0;
        std::size_t n = sequence_length(arrow);
        while (n == 0 && read_more(kLoneEscapeMs)) n = sequence_length(arrow);
        if (n == 0) n = queue.raw_len;
        if (n == 1) {
            push_key(0x1B);
        } else if (arrow != 0) {
            push_arrow(arrow);
        }
        drop_raw(n);
    }
}

}  // namespace

Repaint set_repaint(Repaint repaint) {
    Repaint before = repaint_screen;
    repaint_screen = repaint;
    return before;
}

bool key_waiting() {
    platform::key_mode(true);
    if (queued() == 0 && read_more(0)) decode();
    return queued() != 0 && !keys_held;
}

bool rest_of_key_waiting() {
    if (!platform::keys_from_terminal()) return key_waiting();
    return queued() != 0 && (queue.marks[queue.head] & kSameKey) != 0;
}

bool last_key_was_cursor() { return (queue.last_mark & kCursorKey) != 0; }

bool read_raw_key(std::uint8_t& key) {
    platform::key_mode(true);
    while (queued() == 0 || keys_held) {
        if (queue.end_of_input) {
            // Nothing more will come, and the run ends; what the queue knew
            // of the input goes with it, as a new run starts with none.
            queue = KeyQueue{};
            return false;
        }
        if (read_more(-1)) decode();
    }
    queue.last_mark = queue.marks[queue.head];
    key = queue.keys[queue.head++];
    return true;
}
