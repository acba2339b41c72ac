// What the terminal host makes of its input, in pieces as reads cut it:
// typed UTF-8 never grows on its way to cp932 and keeps at most the start of
// one character back; the cursor's replies take nothing but themselves, so
// input without a reply's final "R" comes through as typed, byte for byte.
// The first byte of the input says where the reads end.
#include <cstring>
#include <string>

#include "output/typed_text.h"
#include "fuzz/harness.h"

namespace {

// A converter of the size the real one has: cp932 holds a character in at
// most two bytes; some characters it lacks.
bool convert(const unsigned char* utf8, std::size_t n, char* dest, std::size_t& made) {
    if ((utf8[n - 1] & 7) == 0) return false;
    made = n < 2 ? n : 2;
    std::memset(dest, '#', made);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t piece = 1 + data[0] % 16;
    const unsigned char* in = data + 1;
    std::size_t n = size - 1 < 200 ? size - 1 : 200;

    TypedUtf8 typed;
    for (std::size_t at = 0; at < n; at += piece) {
        unsigned char read[4 + 16];
        std::size_t have = typed.partial_len;
        if (have > 3) fuzz::fail("more than the start of one character kept back");
        std::memcpy(read, typed.partial, have);
        typed.partial_len = 0;
        std::size_t len = n - at < piece ? n - at : piece;
        std::memcpy(read + have, in + at, len);
        char out[sizeof read];
        bool final = at + piece >= n;
        std::size_t made = convert_typed(typed, read, have + len, out, final, convert);
        if (made > have + len) fuzz::fail("typed text grew");
        if (final && typed.partial_len != 0) fuzz::fail("a character kept back at the end");
    }

    TypedAhead ahead;
    CursorReplies replies;
    replies.typed = &ahead;
    for (std::size_t i = 0; i < n; ++i) replies.take(in[i]);
    replies.release();
    std::string kept(reinterpret_cast<const char*>(ahead.bytes), ahead.len);
    std::string given(reinterpret_cast<const char*>(in), n);
    if (given.find('R') == std::string::npos && kept != given) fuzz::fail("typed bytes lost", kept);
    if (ahead.len > n) fuzz::fail("typed bytes made up");
    return 0;
}
