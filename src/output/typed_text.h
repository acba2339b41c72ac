#pragma once
// What a terminal sends besides keys, and what its typed UTF-8 becomes: the
// host reads the bytes, these decide what they are.
#include <cstddef>
#include <string_view>

#include "text/text.h"

// Bytes typed ahead of the program: kept in order, at most 256 (what does
// not fit is dropped, as a full keyboard buffer drops keys).
struct TypedAhead {
    unsigned char bytes[256];
    std::size_t len = 0;

    void keep(unsigned char b) {
        if (len < sizeof bytes) bytes[len++] = b;
    }
    // Moves up to `size` of the oldest bytes to p; their count.
    std::size_t take(unsigned char* p, std::size_t size);
};

// One UTF-8 character (n bytes, whole) into its cp932 form at dest (room for
// 8 bytes); false when cp932 has no such character: the host's typed_to_cp932.
using Utf8ToCp932 = bool (*)(const unsigned char* utf8, std::size_t n, char* dest, std::size_t& made);

// Typed UTF-8 on its way to cp932. A character whose rest has not arrived
// waits in `partial` for the next bytes.
struct TypedUtf8 {
    unsigned char partial[4];
    std::size_t partial_len = 0;
};
// Converts n typed bytes into dest (never more bytes than went in, plus a
// character kept from before): a character cp932 lacks becomes "?", and so
// does a broken sequence (with the continuation bytes it has). A character
// cut off at the end is kept back in typed.partial, unless `final` (the
// input ended or no more will come in time): then it is "?" too.
std::size_t convert_typed(TypedUtf8& typed, const unsigned char* in, std::size_t n, char* dest, bool final,
                          Utf8ToCp932 to_cp932);

// The most bytes CursorReplies holds back at once: the start of what may be
// a reply, which goes to the typed bytes once it is none.
inline constexpr std::size_t kMaxHeldReply = 16;

// Picks the terminal's replies to cursor-position requests ("ESC [ row ;
// column R") out of what the keyboard brings. Every other byte was typed
// and is kept, in order, in `typed`.
struct CursorReplies {
    TypedAhead* typed = nullptr;
    // The first two replies.
    int replies = 0;
    int row[2] = {0, 0};
    int column[2] = {0, 0};
    // The reply being read.
    unsigned char held[kMaxHeldReply];
    std::size_t held_len = 0;
    int number[2] = {0, 0};
    int field = 0;
    int digits = 0;

    void take(unsigned char b);
    // What is held goes to the typed bytes: no more will come.
    void release();
};
