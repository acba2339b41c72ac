#include "console/typed_input.h"

#include <cstring>

#include "output/console_text.h"
#include "output/typed_text.h"
#include "text/text.h"

namespace {

// How long the rest of a typed UTF-8 character may take to arrive.
constexpr int kRestOfCharacterMs = 50;

// Typed UTF-8 whose rest has not arrived.
TypedUtf8 typed;

using platform::InputResult;

// Keys typed during a width probe first, then what the console has.
InputResult take_input(unsigned char* p, std::size_t size, std::size_t& got, int timeout_ms) {
    KeysDuringProbe& early = keys_during_probe();
    got = 0;
    if (early.typed.len != 0) {
        got = early.typed.take(p, size);
        return InputResult::Bytes;
    }
    // The host answers End again once the input has ended.
    if (early.ended) return InputResult::End;
    return platform::read_console_input(reinterpret_cast<char*>(p), size, got, timeout_ms);
}

// Puts the start of a character kept back before the bytes to come; its
// length.
std::size_t resume_partial(unsigned char* in) {
    std::size_t n = typed.partial_len;
    std::memcpy(in, typed.partial, n);
    typed.partial_len = 0;
    return n;
}

}  // namespace

InputResult read_typed_input(char* buffer, std::size_t size, std::size_t& got, int timeout_ms) {
    got = 0;
    KeysDuringProbe& early = keys_during_probe();
    if (early.redraw) {
        early.redraw = false;
        return InputResult::Redraw;
    }
    if (!platform::keys_typed_in_utf8())
        return take_input(reinterpret_cast<unsigned char*>(buffer), size, got, timeout_ms);

    // Converted text is never longer than what was typed; the room left
    // takes the rest of a character that arrives late.
    unsigned char in[256];
    std::size_t limit = size < sizeof in ? size : sizeof in;
    std::size_t kept = typed.partial_len;
    std::size_t room = limit > kept + 4 ? limit - kept - 4 : 1;
    std::size_t n = 0;
    InputResult r = take_input(in + kept, room, n, timeout_ms);
    if (r == InputResult::Redraw || (r != InputResult::Bytes && kept == 0)) return r;
    n += resume_partial(in);
    bool ended = r == InputResult::End;
    got = convert_typed(typed, in, n, buffer, ended, platform::typed_to_cp932);
    // The rest of a character comes within moments of its start; one that
    // does not is "?". A round turns at most 4 bytes into at most 4; without
    // room for that the kept bytes wait for the next call (a paste of broken
    // UTF-8 keeps starting new characters).
    while (typed.partial_len != 0 && got + 4 <= size) {
        std::size_t have = resume_partial(in);
        std::size_t more = 0;
        InputResult rest = take_input(in + have, utf8_length(in[0]) - have, more, kRestOfCharacterMs);
        if (rest == InputResult::Redraw) early.redraw = true;
        ended = ended || rest == InputResult::End;
        got += convert_typed(typed, in, have + more, buffer + got, rest != InputResult::Bytes,
                             platform::typed_to_cp932);
    }
    if (got == 0 && ended) return InputResult::End;
    return got == 0 ? InputResult::Timeout : InputResult::Bytes;
}
