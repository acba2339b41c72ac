// POSIX console: standard output, keys from standard input (a terminal or a
// pipe), and the terminal's state, which is restored on every way out.
//
// The program speaks cp932 and the escape sequences of a DOS console driver.
// A terminal whose locale is UTF-8 gets UTF-8 text instead, and its own
// sequences where the PC-98 ones differ; a pipe or a file gets the program's
// bytes as they are.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace platform {

namespace {

constexpr int kIn = 0;
constexpr int kOut = 1;
constexpr int kLoneEscapeMs = 50;
constexpr std::size_t kMaxSequence = 32;

struct KeyState {
    bool checked_terminal = false;
    bool is_terminal = false;
    bool key_mode = false;  // canonical mode and echo are off
    termios saved{};
    ArrowStyle arrows = ArrowStyle::PC98;
    bool end_of_input = false;
    // Bytes as the host delivered them, and keys as the program reads them.
    unsigned char raw[256];
    std::size_t raw_len = 0;
    unsigned char keys[512];
    std::size_t key_head = 0;
    std::size_t key_tail = 0;
};

KeyState state;

struct OutputState {
    bool checked = false;
    bool terminal = false;  // standard output is a terminal
    bool convert = false;   // ... with a UTF-8 locale: text goes out as UTF-8
    iconv_t to_utf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t from_utf8 = reinterpret_cast<iconv_t>(-1);
    // A lead byte that ended a write and waits for its trail byte.
    unsigned char pending_lead = 0;
    // The program asked for the cursor to be hidden; every way out shows it.
    volatile sig_atomic_t cursor_hidden = 0;
    volatile sig_atomic_t stopped_in_key_mode = 0;
};

OutputState out;

constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kHideCursor[] = "\x1b[?25l";

void write_fd(int fd, const char* p, std::size_t n) {
    while (n != 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) fatal_host_error("cannot write to the console");
        p += w;
        n -= static_cast<std::size_t>(w);
    }
}

// ---- terminal modes --------------------------------------------------------

// Safe in a signal handler: only tcsetattr and write.
void restore_terminal() {
    if (state.key_mode) {
        tcsetattr(kIn, TCSANOW, &state.saved);
        state.key_mode = false;
    }
    if (out.cursor_hidden != 0) {
        ssize_t ignored = write(kOut, kShowCursor, sizeof kShowCursor - 1);
        (void)ignored;
    }
}

void enter_key_mode();
void check_output();

void on_fatal_signal(int sig) {
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_stop_signal(int) {
    out.stopped_in_key_mode = state.key_mode ? 1 : 0;
    restore_terminal();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
}

void on_continue(int) {
    signal(SIGTSTP, on_stop_signal);
    if (out.stopped_in_key_mode != 0) enter_key_mode();
    if (out.cursor_hidden != 0) {
        ssize_t ignored = write(kOut, kHideCursor, sizeof kHideCursor - 1);
        (void)ignored;
    }
}

void install_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction sa{};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
    sa.sa_handler = on_stop_signal;
    sigaction(SIGTSTP, &sa, nullptr);
    sa.sa_handler = on_continue;
    sigaction(SIGCONT, &sa, nullptr);
}

void check_terminal() {
    if (state.checked_terminal) return;
    state.checked_terminal = true;
    state.is_terminal = isatty(kIn) == 1 && tcgetattr(kIn, &state.saved) == 0;
}

void enter_key_mode() {
    check_output();
    check_terminal();
    if (!state.is_terminal || state.key_mode) return;
    install_handlers();
    termios raw = state.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // The return key must arrive as 0Dh, as from the DOS console: with the
    // usual CR-to-LF mapping it would be 0Ah, the PC-98 cursor-down code.
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW, not TCSAFLUSH: keys typed ahead are kept.
    if (tcsetattr(kIn, TCSANOW, &raw) == 0) state.key_mode = true;
}

// ---- output -------------------------------------------------------------------

// Decided once, at the first write: the banner comes before anything else.
void check_output() {
    if (out.checked) return;
    out.checked = true;
    out.terminal = isatty(kOut) == 1;
    if (!out.terminal) return;
    install_handlers();
    // Only the character set of the user's locale matters; everything else
    // stays "C".
    bool utf8 = false;
    if (setlocale(LC_CTYPE, "") != nullptr) {
        const char* codeset = nl_langinfo(CODESET);
        utf8 = codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
        setlocale(LC_CTYPE, "C");
    }
    if (!utf8) return;
    out.to_utf8 = iconv_open("UTF-8", "CP932");
    out.from_utf8 = iconv_open("CP932", "UTF-8");
    iconv_t none = reinterpret_cast<iconv_t>(-1);
    out.convert = out.to_utf8 != none && out.from_utf8 != none;
}

// Converts one character; false when the other side has no such character.
// Both sides are at most 4 bytes, so a small fixed buffer does.
bool convert_char(iconv_t cd, const unsigned char* in, std::size_t n, char* dest, std::size_t& made) {
    char* src = const_cast<char*>(reinterpret_cast<const char*>(in));
    std::size_t left = n;
    char* to = dest;
    std::size_t room = 8;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &left, &to, &room) == static_cast<std::size_t>(-1) || left != 0) return false;
    made = static_cast<std::size_t>(to - dest);
    return made != 0;
}

// Collects what goes to the terminal and writes it in few pieces.
struct OutBuffer {
    char bytes[1024];
    std::size_t used = 0;

    void flush() {
        write_fd(kOut, bytes, used);
        used = 0;
    }
    void put(std::string_view s) {
        if (used + s.size() > sizeof bytes) flush();
        if (s.size() > sizeof bytes) {
            write_fd(kOut, s.data(), s.size());
            return;
        }
        std::memcpy(bytes + used, s.data(), s.size());
        used += s.size();
    }
};

// A double-byte (n = 2) or single-byte (n = 1) cp932 character. One the
// converter does not know keeps its columns as question marks.
void put_character(OutBuffer& buf, const unsigned char* c, std::size_t n) {
    char utf8[8];
    std::size_t made = 0;
    if (out.convert && convert_char(out.to_utf8, c, n, utf8, made)) {
        buf.put({utf8, made});
    } else if (out.convert) {
        buf.put(std::string_view("??", n));
    } else {
        buf.put({reinterpret_cast<const char*>(c), n});
    }
}

// The DOS console driver's sequences that a terminal takes differently:
// erasing the whole screen also homes the cursor there, and the PC-98
// cursor switches become the terminal's own. Returns the bytes used at p.
std::size_t put_sequence(OutBuffer& buf, std::string_view rest) {
    static constexpr std::string_view kErase = "\x1b[2J";
    static constexpr std::string_view kHidePc98 = "\x1b[>5h";
    static constexpr std::string_view kShowPc98 = "\x1b[>5l";
    if (rest.substr(0, kErase.size()) == kErase) {
        buf.put("\x1b[2J\x1b[H");
        return kErase.size();
    }
    if (rest.substr(0, kHidePc98.size()) == kHidePc98) {
        buf.put(kHideCursor);
        out.cursor_hidden = 1;
        return kHidePc98.size();
    }
    if (rest.substr(0, kShowPc98.size()) == kShowPc98) {
        buf.put(kShowCursor);
        out.cursor_hidden = 0;
        return kShowPc98.size();
    }
    buf.put(rest.substr(0, 1));
    return 1;
}

void write_to_terminal(std::string_view bytes) {
    OutBuffer buf;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size();
    std::size_t i = 0;
    if (out.pending_lead != 0 && n != 0) {
        unsigned char pair[2] = {out.pending_lead, p[0]};
        out.pending_lead = 0;
        if (is_sjis_trail(p[0])) {
            put_character(buf, pair, 2);
            i = 1;
        } else {
            put_character(buf, pair, 1);
        }
    }
    while (i < n) {
        unsigned char b = p[i];
        if (b == 0x1B) {
            i += put_sequence(buf, bytes.substr(i));
        } else if (b < 0x80) {
            // Text and control bytes alike; ASCII is the same in both.
            std::size_t run = i;
            while (run < n && p[run] < 0x80 && p[run] != 0x1B) ++run;
            buf.put(bytes.substr(i, run - i));
            i = run;
        } else if (is_sjis_lead(b) && i + 1 == n) {
            out.pending_lead = b;
            ++i;
        } else if (is_sjis_lead(b) && is_sjis_trail(p[i + 1])) {
            put_character(buf, p + i, 2);
            i += 2;
        } else {
            put_character(buf, p + i, 1);
            ++i;
        }
    }
    buf.flush();
}

// ---- key queue --------------------------------------------------------------

std::size_t queued() { return state.key_tail - state.key_head; }

void push_key(unsigned char b) {
    if (state.key_head == state.key_tail) state.key_head = state.key_tail = 0;
    if (state.key_tail < sizeof state.keys) state.keys[state.key_tail++] = b;
}

// Reads what standard input has, waiting at most timeout_ms (-1: forever).
// False when nothing came in that time.
bool read_more(int timeout_ms) {
    if (state.end_of_input || state.raw_len == sizeof state.raw) return false;
    pollfd p{kIn, POLLIN, 0};
    for (;;) {
        int r = poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) fatal_host_error("cannot wait for the keyboard");
        if (r == 0) return false;
        break;
    }
    for (;;) {
        ssize_t n = read(kIn, state.raw + state.raw_len, sizeof state.raw - state.raw_len);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        // A terminal that has gone away (its window closed) answers EIO.
        if (n < 0 && errno != EIO) fatal_host_error("cannot read the keyboard");
        if (n <= 0) {
            state.end_of_input = true;
            return false;
        }
        state.raw_len += static_cast<std::size_t>(n);
        return true;
    }
}

void drop_raw(std::size_t n) {
    std::memmove(state.raw, state.raw + n, state.raw_len - n);
    state.raw_len -= n;
}

void push_arrow(unsigned char final) {
    static constexpr unsigned char kPc98[] = {0x0B, 0x0A, 0x0C, 0x08};  // up down right left
    static constexpr unsigned char kDosv[] = {0x48, 0x50, 0x4D, 0x4B};
    int i = final - 'A';
    if (state.arrows == ArrowStyle::PC98) {
        push_key(kPc98[i]);
    } else {
        push_key(0x00);
        push_key(kDosv[i]);
    }
}

// Length of the escape sequence at the start of raw, 0 while it is not
// complete yet. `arrow` receives A to D for a cursor key, 0 otherwise.
std::size_t sequence_length(unsigned char& arrow) {
    arrow = 0;
    if (state.raw_len < 2) return 0;
    unsigned char kind = state.raw[1];
    if (kind == 'O') {
        if (state.raw_len < 3) return 0;
        unsigned char f = state.raw[2];
        if (f >= 'A' && f <= 'D') arrow = f;
        return 3;
    }
    if (kind != '[') return 1;  // a lone ESC, then an ordinary key
    bool plain = true;
    for (std::size_t i = 2; i < state.raw_len; ++i) {
        unsigned char b = state.raw[i];
        if (b >= 0x40 && b <= 0x7E) {
            // Cursor keys, also with modifiers such as ESC [ 1 ; 5 A.
            if (b >= 'A' && b <= 'D' && plain) arrow = b;
            return i + 1;
        }
        if (b < 0x20 || b > 0x7E) return i;  // broken: drop what came so far
        if (!((b >= '0' && b <= '9') || b == ';')) plain = false;
        if (i + 1 >= kMaxSequence) return i + 1;
    }
    return 0;
}

// Bytes of the UTF-8 character that starts with b; 1 for a byte that starts
// none.
std::size_t utf8_length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

// A character typed on a UTF-8 terminal becomes its cp932 bytes, or "?"
// where cp932 has no such character.
void translate_utf8() {
    std::size_t n = utf8_length(state.raw[0]);
    while (state.raw_len < n && read_more(kLoneEscapeMs)) {
    }
    std::size_t have = state.raw_len < n ? state.raw_len : n;
    bool whole = have == n && n > 1;
    for (std::size_t i = 1; whole && i < n; ++i) whole = (state.raw[i] & 0xC0) == 0x80;
    char sjis[8];
    std::size_t made = 0;
    if (whole && convert_char(out.from_utf8, state.raw, n, sjis, made)) {
        for (std::size_t i = 0; i < made; ++i) push_key(static_cast<unsigned char>(sjis[i]));
        drop_raw(n);
        return;
    }
    push_key('?');
    // A broken sequence goes as one "?" with the continuation bytes it has.
    std::size_t drop = 1;
    if (!whole) {
        while (drop < have && (state.raw[drop] & 0xC0) == 0x80) ++drop;
    } else {
        drop = n;
    }
    drop_raw(drop);
}

// Moves what has arrived into the key queue; an escape sequence still
// incomplete waits up to the lone-ESC pause for the rest.
void translate() {
    while (state.raw_len != 0) {
        if (state.raw[0] >= 0x80 && out.convert) {
            translate_utf8();
            continue;
        }
        if (state.raw[0] != 0x1B) {
            push_key(state.raw[0]);
            drop_raw(1);
            continue;
        }
        unsigned char arrow = 0;
        std::size_t n = sequence_length(arrow);
        while (n == 0 && read_more(kLoneEscapeMs)) n = sequence_length(arrow);
        if (n == 0) n = state.raw_len == 1 ? 1 : state.raw_len;
        if (n == 1) {
            push_key(0x1B);
        } else if (arrow != 0) {
            push_arrow(arrow);
        }
        drop_raw(n);
    }
}

[[noreturn]] void end_of_input() {
    restore_terminal();
    static constexpr char kMsg[] = "velmir: end of input while waiting for a key\n";
    ssize_t ignored = write(2, kMsg, sizeof kMsg - 1);
    (void)ignored;
    std::exit(1);
}

}  // namespace

void console_write(std::string_view bytes) {
    check_output();
    if (out.terminal) {
        write_to_terminal(bytes);
    } else {
        write_fd(kOut, bytes.data(), bytes.size());
    }
}

void set_arrow_style(ArrowStyle style) { state.arrows = style; }

bool key_waiting() {
    enter_key_mode();
    if (queued() == 0 && read_more(0)) translate();
    return queued() != 0;
}

std::uint8_t read_raw_key() {
    enter_key_mode();
    while (queued() == 0) {
        if (state.end_of_input) end_of_input();
        if (read_more(-1)) translate();
    }
    return state.keys[state.key_head++];
}

Line read_console_line(bool echo) {
    enter_key_mode();
    bool show = echo && state.is_terminal;
    Line line;
    for (;;) {
        unsigned char b = read_raw_key();
        if (b == '\r' || b == '\n') {
            if (show) console_write("\n");
            return line;
        }
        if (b == 0x08 || b == 0x7F) {
            // Erase a whole character, a double-byte one included.
            std::size_t start = 0, last = 0;
            while (start < line.size()) {
                last = start;
                start += is_pair_at(line, start) ? 2 : 1;
            }
            if (line.empty()) continue;
            std::size_t width = line.size() - last;
            line.truncate(last);
            if (show) {
                for (std::size_t i = 0; i < width; ++i) console_write("\b \b");
            }
            continue;
        }
        if (b == 0x00) {  // a DOS/V cursor or function key: its code follows
            read_raw_key();
            continue;
        }
        if (b < 0x20) continue;
        if (line.full()) continue;
        line.push_back(static_cast<char>(b));
        if (show) console_write(std::string_view(reinterpret_cast<const char*>(&b), 1));
    }
}

bool transcript_present() { return false; }

void exit_program(int code) {
    restore_terminal();
    std::exit(code);
}

void fatal_host_error(std::string_view what) {
    restore_terminal();
    static constexpr char kPrefix[] = "velmir: ";
    ssize_t ignored = write(2, kPrefix, sizeof kPrefix - 1);
    ignored = write(2, what.data(), what.size());
    ignored = write(2, "\n", 1);
    (void)ignored;
    std::exit(2);
}

}  // namespace platform
