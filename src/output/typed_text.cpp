/*
 * Sorts the bytes a terminal sends. CursorReplies::take gets one byte at a time and holds back
 * what may be a reply; when a byte does not fit, release passes the held ones to TypedAhead in
 * order. convert_typed turns typed UTF-8 into cp932 a block at a time.
 */
#include "output/typed_text.h"

#include <cstring>

#include "text/text.h"

std::size_t TypedAhead::take(unsigned char* p, std::size_t size) {
    std::size_t n = len < size ? len : size;
    std::memcpy(p, bytes, n);
    // The two ranges can overlap, hence memmove.
    std::memmove(bytes, bytes + n, len - n);
    len -= n;
    return n;
}

// typed.partial is only written here, so the caller has to put the kept bytes in front of the next
// input.
std::size_t convert_typed(TypedUtf8& typed, const unsigned char* in, std::size_t n, char* dest, bool final,
                          Utf8ToCp932 to_cp932) {
    std::size_t i = 0, made = 0;
    while (i < n) {
        if (in[i] < 0x80) {
            dest[made++] = static_cast<char>(in[i++]);
            continue;
        }
        std::size_t len = utf8_length(in[i]);
        std::size_t have = n - i < len ? n - i : len;
        bool whole = len > 1;
        for (std::size_t k = 1; whole && k < have; ++k) whole = (in[i + k] & 0xC0) == 0x80;
        if (whole && have < len && !final) {
            std::memcpy(typed.partial, in + i, have);
            typed.partial_len = have;
            return made;
        }
        whole = whole && have == len;
        std::size_t got = 0;
        if (whole && to_cp932(in + i, len, dest + made, got)) {
            made += got;
            i += len;
            continue;
        }
        dest[made++] = '?';
        // A broken sequence loses its lead byte and the continuation bytes after it, no more: E3
        // 81 41 gives "?A".
        std::size_t drop = 1;
        if (!whole) {
            while (drop < have && (in[i + drop] & 0xC0) == 0x80) ++drop;
        } else {
            drop = len;
        }
        i += drop;
    }
    return made;
}

void CursorReplies::release() {
    for (std::size_t i = 0; i < held_len; ++i) typed->keep(held[i]);
    held_len = 0;
}

void CursorReplies::take(unsigned char b) {
    if (held_len == 0) {
        if (b != 0x1B) {
            typed->keep(b);
            return;
        }
        number[0] = number[1] = field = digits = 0;
        held[held_len++] = b;
        return;
    }
    bool room = held_len + 1 < sizeof held;
    if (held_len == 1 && b == '[') {
        held[held_len++] = b;
        return;
    }
    // No screen has a row or column of more than four digits.
    if (held_len >= 2 && room && b >= '0' && b <= '9' && digits < 4) {
        number[field] = number[field] * 10 + (b - '0');
        ++digits;
        held[held_len++] = b;
        return;
    }
    if (held_len >= 2 && room && b == ';' && field == 0 && digits != 0) {
        field = 1;
        digits = 0;
        held[held_len++] = b;
        return;
    }
    // ESC [ 12 ; 40 R gives row 12 and column 40. Without both numbers the bytes count as typed;
    // replies after the second are counted but not stored.
    if (held_len >= 2 && b == 'R' && field == 1 && digits != 0) {
        if (replies < 2) {
            row[replies] = number[0];
            column[replies] = number[1];
        }
        ++replies;
        held_len = 0;
        return;
    }
    // The byte that does not fit may itself start a reply: after ESC ESC the first is released and
    // the second held. held_len is 0 by then, so take goes no deeper.
    release();
    take(b);
}
