#include "output/console_text.h"

#include "output/east_asian_width.h"
#include "output/escapes.h"
#include "output/output_batch.h"
#include "platform/host.h"
#include "text/text.h"

namespace {

// How long the terminal may take to tell where its cursor is; one that does
// not answer by then is taken to draw ambiguous characters narrow.
constexpr int kCursorReplyMs = 200;

AmbiguousWidth width;
KeysDuringProbe during_probe;

void write_form(const char* bytes, std::size_t n) { platform::console_write_text(std::string_view(bytes, n)); }

void write_form(const platform::ConsoleChar& c) { write_form(c.bytes, c.size); }

// The bytes of the character at i: a cp932 pair or single byte, or the
// host's own form of a name's character; 0 for a byte that starts none.
std::size_t character_at(std::string_view s, std::size_t i) {
    if (is_pair_at(s, i)) return 2;
    if (is_cp932_single(static_cast<unsigned char>(s[i]))) return 1;
    return platform::host_name_form_length(s.substr(i));
}

// Waits for the two replies until the deadline; false without them. What
// else comes is kept for the keyboard.
bool read_replies(CursorReplies& reader) {
    std::int64_t deadline = platform::milliseconds() + kCursorReplyMs;
    TypedAhead& typed = during_probe.typed;
    char bytes[64];
    while (reader.replies < 2) {
        std::int64_t left = deadline - platform::milliseconds();
        if (left <= 0) break;
        // What is read must fit into the typed-ahead keys, held bytes too.
        std::size_t room = sizeof typed.bytes - typed.len;
        if (room <= kMaxHeldReply) break;
        room -= kMaxHeldReply;
        std::size_t got = 0;
        platform::InputResult r =
            platform::read_console_input(bytes, room < sizeof bytes ? room : sizeof bytes, got, static_cast<int>(left));
        if (r == platform::InputResult::Redraw) {
            during_probe.redraw = true;
            continue;
        }
        if (r == platform::InputResult::End) during_probe.ended = true;
        if (r != platform::InputResult::Bytes) break;
        for (std::size_t i = 0; i < got; ++i) reader.take(static_cast<unsigned char>(bytes[i]));
    }
    reader.release();
    return reader.replies >= 2;
}

// Draws the character between two requests for the cursor's position. The
// replies must be neither echoed nor held back for a line, so outside key
// mode the probe turns both off for its moment (keys typed meanwhile are
// kept as key mode gives them: the return key as 0Dh).
bool probe_by_reply(const platform::ConsoleChar& c) {
    bool was_key_mode = platform::key_mode(true);
    platform::console_write_raw(esc::kWhereIsCursor);
    write_form(c);
    platform::console_write_raw(esc::kWhereIsCursor);
    CursorReplies reader;
    reader.typed = &during_probe.typed;
    bool answered = read_replies(reader);
    if (!was_key_mode) platform::key_mode(false);
    if (!answered) return width.assume_narrow();
    return width.learn(reader.row[0] == reader.row[1] ? reader.column[1] - reader.column[0] : 0);
}

bool probe_by_call(const platform::ConsoleChar& c) {
    int row[2], column[2];
    bool known = platform::console_cursor(row[0], column[0]);
    write_form(c);
    if (!known || !platform::console_cursor(row[1], column[1])) return width.assume_narrow();
    return width.learn(row[0] == row[1] ? column[1] - column[0] : 0);
}

// Draws the character and learns from the cursor how wide the screen draws
// such characters. True when it was drawn narrow (or that is to be assumed):
// then it needs its blank.
bool probe_width(const platform::ConsoleChar& c) {
    switch (platform::console_cursor_answer()) {
        case platform::CursorAnswer::Reply: return probe_by_reply(c);
        case platform::CursorAnswer::Call: return probe_by_call(c);
        case platform::CursorAnswer::None: break;
    }
    write_form(c);
    return width.assume_narrow();
}

// The console shows the program's bytes: only what is no character changes.
void write_program_bytes(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && character_at(s, i) != 0) i += character_at(s, i);
    if (i == s.size()) {
        platform::console_write_text(s);
        return;
    }
    OutputBatch buf;
    buf.sink = write_form;
    for (i = 0; i < s.size();) {
        std::size_t n = character_at(s, i);
        buf.put(n == 0 ? "?" : s.data() + i, n == 0 ? 1 : n);
        i += n == 0 ? 1 : n;
    }
    buf.flush();
}

// An ASCII character `count` times, in the console's form.
void put_ascii(OutputBatch& buf, char ascii, std::size_t count) {
    platform::ConsoleChar c;
    platform::console_encode(std::string_view(&ascii, 1), c);
    for (std::size_t k = 0; k < count; ++k) buf.put(c.bytes, c.size);
}

}  // namespace

KeysDuringProbe& keys_during_probe() { return during_probe; }

void reset_console_text() {
    width = AmbiguousWidth{};
    during_probe = KeysDuringProbe{};
}

void write_console_text(std::string_view cp932) {
    if (!platform::console_converts()) {
        write_program_bytes(cp932);
        return;
    }
    OutputBatch buf;
    buf.sink = write_form;
    for (std::size_t i = 0; i < cp932.size();) {
        std::size_t n = character_at(cp932, i);
        if (n == 0) {
            put_ascii(buf, '?', 1);
            ++i;
            continue;
        }
        platform::ConsoleChar c;
        platform::console_encode(cp932.substr(i, n), c);
        bool narrow = false;
        if (c.size == 0) {
            // One the console does not know keeps its columns.
            put_ascii(buf, '?', n);
        } else if (n == 2 && is_ambiguous_width(c.code)) {
            if (width.unknown()) {
                buf.flush();
                narrow = probe_width(c);
            } else {
                buf.put(c.bytes, c.size);
                narrow = width.narrow();
            }
        } else {
            buf.put(c.bytes, c.size);
        }
        // Its second column, as on the DOS screen.
        if (narrow) put_ascii(buf, ' ', 1);
        i += n;
    }
    buf.flush();
}
