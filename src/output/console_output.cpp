#include "output/console_output.h"

#include "output/console_text.h"
#include "output/escapes.h"
#include "output/typed_text.h"
#include "platform/host.h"
#include "text/text.h"

namespace {

// A lead byte that ended the last write and waits for its trail byte.
unsigned char pending_lead = 0;
// The program hid the cursor (the PC-98 switch, or on a terminal for DOS/V).
bool cursor_hidden = false;
// The editor's pages stand in the terminal's alternate screen.
bool full_screen = false;

unsigned char byte_at(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

// Length of the escape sequence at the start of s: a CSI up to its final
// byte, or ESC and the one byte after it (ESC 0, ESC 1). A CSI cut off by
// the end of the write goes as far as it came.
std::size_t sequence_length(std::string_view s) {
    if (s.size() < 2) return s.size();
    unsigned char kind = byte_at(s, 1);
    if (kind != '[') return kind >= 0x20 && kind < 0x7F ? 2 : 1;
    std::size_t i = 2;
    while (i < s.size() && byte_at(s, i) >= 0x20 && byte_at(s, i) < 0x40) ++i;
    if (i < s.size() && byte_at(s, i) >= 0x40 && byte_at(s, i) <= 0x7E) ++i;
    return i;
}

// Every way out of the program shows the cursor again and leaves the
// alternate screen, in that order: the cursor belongs to both screens.
void update_restore() {
    Text<32> restore;
    if (cursor_hidden) restore.append(esc::kShowCursor);
    if (full_screen) restore.append(esc::kMainScreen);
    platform::console_set_restore(restore);
}

void switch_cursor(bool visible) {
    platform::console_write_raw(visible ? esc::kShowCursor : esc::kHideCursor);
    cursor_hidden = !visible;
    update_restore();
}

// A colour sequence with white among its colours names the default
// foreground in its place; the others stay as they are.
void write_colours(std::string_view seq) {
    Text<64> out;
    std::string_view params = seq.substr(2, seq.size() - 3);
    out.append(seq.substr(0, 2));
    for (std::size_t start = 0;;) {
        std::size_t end = params.find(';', start);
        std::string_view one = params.substr(start, end == std::string_view::npos ? end : end - start);
        out.append(one == esc::kWhite ? esc::kDefaultForeground : one);
        if (end == std::string_view::npos) break;
        out.push_back(';');
        start = end + 1;
    }
    out.push_back('m');
    platform::console_write_raw(out);
}

bool is_colour_sequence(std::string_view seq) {
    return seq.size() <= Text<64>::capacity && colour_sequence_end(seq, 0) == seq.size();
}

void write_sequence(std::string_view seq) {
    if (is_colour_sequence(seq)) {
        write_colours(seq);
    } else if (seq == esc::kEraseScreen) {
        platform::console_write_raw(seq);
        platform::console_write_raw(esc::kHome);
    } else if (seq == esc::kHideCursorPc98 || seq == esc::kShowCursorPc98) {
        switch_cursor(seq == esc::kShowCursorPc98);
    } else if (seq == esc::kTranscriptEnter || seq == esc::kTranscriptLeave) {
        // No resident program listens here; a terminal would take ESC 0 and
        // ESC 1 for something else, or print them.
    } else {
        platform::console_write_raw(seq);
    }
}

void write_to_terminal(std::string_view bytes) {
    std::size_t i = 0;
    if (pending_lead != 0 && !bytes.empty()) {
        char pair[2] = {static_cast<char>(pending_lead), bytes[0]};
        bool whole = is_sjis_trail(byte_at(bytes, 0));
        write_console_text(std::string_view(pair, whole ? 2 : 1));
        pending_lead = 0;
        if (whole) i = 1;
    }
    std::size_t text = i;  // start of the text run not yet written
    auto flush_text = [&](std::size_t end) {
        if (end > text) write_console_text(bytes.substr(text, end - text));
    };
    while (i < bytes.size()) {
        unsigned char b = byte_at(bytes, i);
        if (b == 0x1B) {
            flush_text(i);
            std::size_t n = sequence_length(bytes.substr(i));
            write_sequence(bytes.substr(i, n));
            i += n;
            text = i;
        } else if (is_control_byte(b)) {
            flush_text(i);
            std::size_t end = i;
            while (end < bytes.size() && is_control_byte(byte_at(bytes, end)) && byte_at(bytes, end) != 0x1B) ++end;
            platform::console_write_raw(bytes.substr(i, end - i));
            i = end;
            text = i;
        } else if (is_sjis_lead(b) && i + 1 == bytes.size()) {
            flush_text(i);
            pending_lead = b;
            text = ++i;
        } else {
            i += is_pair_at(bytes, i) ? 2 : 1;
        }
    }
    flush_text(i);
}

// A name is no text of the program's: a control byte in it (ESC, BEL ...)
// or a byte that starts no cp932 character would reach the terminal as what
// it means there, so each is shown as "?". The host's own form of a
// character cp932 lacks stays, for the host to show.
void write_shown_name(std::string_view name) {
    Text<256> shown;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t n = is_pair_at(name, i) ? 2 : platform::host_name_form_length(name.substr(i));
        unsigned char b = byte_at(name, i);
        if (n == 0 && (is_control_byte(b) || !is_cp932_single(b))) {
            shown.push_back('?');
            n = 1;
        } else {
            if (n == 0) n = 1;
            shown.append(name.substr(i, n));
        }
        i += n;
        // Whole characters each time: a host's form is never longer.
        if (shown.size() + 16 > shown.capacity) {
            console_write(shown);
            shown.clear();
        }
    }
    console_write(shown);
}

// A name the host spells in UTF-8: as it is to a console that takes UTF-8,
// in cp932 to any other ("?" for what cp932 lacks), a piece of whole
// characters at a time.
void write_utf8_name(std::string_view name) {
    if (platform::console_converts()) {
        platform::console_write_text(name);
        return;
    }
    constexpr std::size_t kPiece = 256;
    while (!name.empty()) {
        std::size_t n = name.size() < kPiece ? name.size() : kPiece;
        while (n < name.size() && (byte_at(name, n) & 0xC0) == 0x80) --n;
        char cp932[kPiece];
        TypedUtf8 typed;
        std::size_t made = convert_typed(typed, reinterpret_cast<const unsigned char*>(name.data()), n, cp932, true,
                                         platform::typed_to_cp932);
        console_write(std::string_view(cp932, made));
        name.remove_prefix(n);
    }
}

}  // namespace

void console_write(std::string_view bytes) {
    if (bytes.empty()) return;
    if (platform::console_is_terminal()) {
        write_to_terminal(bytes);
    } else {
        platform::console_write_raw(bytes);
    }
}

void console_write_name(std::string_view name) {
    // A host whose separator is "\" shows no other: a "/" typed or joined
    // is shown as "\", unless it follows a lead byte that lost its second
    // byte (the two would show as one character). Its names are the
    // program's own bytes. Elsewhere the path is shown as it was given.
    const char separator = platform::path_separator();
    if (separator != '/') {
        std::size_t from = 0;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (name[i] != '/' || lead_waits_before(name, i)) continue;
            write_shown_name(name.substr(from, i - from));
            console_write(std::string_view(&separator, 1));
            from = i + 1;
        }
        write_shown_name(name.substr(from));
        return;
    }
    if (platform::host_names_utf8() && is_utf8_name(name)) {
        write_utf8_name(name);
        return;
    }
    write_shown_name(name);
}

// Asked again while in it (a page drawn anew) it only clears the screen.
void console_enter_full_screen() {
    if (!platform::console_is_terminal()) return;
    platform::console_write_raw(esc::kAlternateScreen);
    full_screen = true;
    update_restore();
}

void console_leave_full_screen() {
    if (!full_screen) return;
    platform::console_write_raw(esc::kMainScreen);
    full_screen = false;
    update_restore();
}

void console_terminal_cursor(bool visible) {
    if (platform::console_is_terminal()) switch_cursor(visible);
}

// The stop left the alternate screen (the restore bytes); after a resize the
// program is still in it, where asking for it again changes nothing but the
// screen's contents, which the caller draws anew.
void console_resume() {
    if (!platform::console_is_terminal()) return;
    if (full_screen) platform::console_write_raw(esc::kAlternateScreen);
    if (cursor_hidden) platform::console_write_raw(esc::kHideCursor);
}
