// POSIX console: standard output, keys from standard input (a terminal or a
// pipe), and the terminal's state, which is restored on every way out.
//
// A terminal whose locale is UTF-8 gets UTF-8 text and types UTF-8; the
// program speaks cp932, so text is converted both ways here. A pipe or a
// file gets the program's bytes as they are.
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"

namespace platform {

namespace {

constexpr int kIn = 0;
constexpr int kOut = 1;
// How long the rest of a typed UTF-8 character may take to arrive.
constexpr int kRestOfCharacterMs = 50;

struct KeyState {
    bool checked = false;
    bool is_terminal = false;
    volatile sig_atomic_t key_mode = 0;  // canonical mode and echo are off
    termios saved{};
    bool end_of_input = false;
    // The first bytes of a UTF-8 character whose rest has not arrived.
    unsigned char partial[4];
    std::size_t partial_len = 0;
};

KeyState keys;

struct OutputState {
    bool checked = false;
    bool terminal = false;  // standard output is a terminal
    bool convert = false;   // ... with a UTF-8 locale: text goes out as UTF-8
    iconv_t to_utf8 = reinterpret_cast<iconv_t>(-1);
    iconv_t from_utf8 = reinterpret_cast<iconv_t>(-1);
    // What every way out writes; its length is set last, so that a signal
    // in between sees either the old bytes or none.
    char restore[64];
    volatile sig_atomic_t restore_len = 0;
    volatile sig_atomic_t stopped_in_key_mode = 0;
    volatile sig_atomic_t continued = 0;
};

OutputState out;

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
    if (keys.key_mode != 0) {
        tcsetattr(kIn, TCSANOW, &keys.saved);
        keys.key_mode = 0;
    }
    if (out.restore_len != 0) {
        ssize_t ignored = write(kOut, out.restore, static_cast<std::size_t>(out.restore_len));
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
    out.stopped_in_key_mode = keys.key_mode;
    restore_terminal();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
}

// What the restore undid is the program's to write again: the next wait for
// input answers Redraw.
void on_continue(int) {
    signal(SIGTSTP, on_stop_signal);
    if (out.stopped_in_key_mode != 0) enter_key_mode();
    out.continued = 1;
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
    if (keys.checked) return;
    keys.checked = true;
    keys.is_terminal = isatty(kIn) == 1 && tcgetattr(kIn, &keys.saved) == 0;
}

void enter_key_mode() {
    check_output();
    check_terminal();
    if (!keys.is_terminal || keys.key_mode != 0) return;
    install_handlers();
    termios raw = keys.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // The return key must arrive as 0Dh, as from the DOS console: with the
    // usual CR-to-LF mapping it would be 0Ah, the PC-98 cursor-down code.
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW, not TCSAFLUSH: keys typed ahead are kept.
    if (tcsetattr(kIn, TCSANOW, &raw) == 0) keys.key_mode = 1;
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
    void put(const char* p, std::size_t n) {
        if (used + n > sizeof bytes) flush();
        std::memcpy(bytes + used, p, n);
        used += n;
    }
};

// ---- input --------------------------------------------------------------------

// Waits at most timeout_ms for standard input. False when nothing came or
// the program was continued meanwhile.
bool wait_for_input(int timeout_ms) {
    pollfd p{kIn, POLLIN, 0};
    for (;;) {
        if (out.continued != 0) return false;
        int r = poll(&p, 1, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) fatal_host_error("cannot wait for the keyboard");
        return r != 0;
    }
}

// Reads what standard input has into p; -1 when there was nothing after
// all, 0 at the end of input.
ssize_t read_input(unsigned char* p, std::size_t size) {
    for (;;) {
        ssize_t n = read(kIn, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return -1;
        // A terminal that has gone away (its window closed) answers EIO.
        if (n < 0 && errno != EIO) fatal_host_error("cannot read the keyboard");
        return n < 0 ? 0 : n;
    }
}

// Bytes of the UTF-8 character that starts with b; 1 for a byte that starts
// none.
std::size_t utf8_length(unsigned char b) {
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 1;
}

// Typed UTF-8 becomes cp932, a character cp932 lacks "?", and so does a
// broken sequence (with the continuation bytes it has). A character whose
// rest has not arrived is kept back in keys.partial, unless `final`.
std::size_t convert_typed(const unsigned char* in, std::size_t n, char* dest, bool final) {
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
            std::memcpy(keys.partial, in + i, have);
            keys.partial_len = have;
            return made;
        }
        whole = whole && have == len;
        std::size_t got = 0;
        if (whole && convert_char(out.from_utf8, in + i, len, dest + made, got)) {
            made += got;
            i += len;
            continue;
        }
        dest[made++] = '?';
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

}  // namespace

// ---- console -----------------------------------------------------------------

bool console_is_terminal() {
    check_output();
    return out.terminal;
}

void console_write_raw(std::string_view bytes) {
    check_output();
    write_fd(kOut, bytes.data(), bytes.size());
}

// A double-byte or single-byte cp932 character. One the converter does not
// know keeps its columns as question marks; ASCII is the same in both.
void console_write_text(std::string_view cp932) {
    check_output();
    if (!out.convert) {
        write_fd(kOut, cp932.data(), cp932.size());
        return;
    }
    OutBuffer buf;
    const auto* p = reinterpret_cast<const unsigned char*>(cp932.data());
    for (std::size_t i = 0; i < cp932.size();) {
        std::size_t n = is_pair_at(cp932, i) ? 2 : 1;
        char utf8[8];
        std::size_t made = 0;
        if (p[i] < 0x80) {
            buf.put(cp932.data() + i, 1);
        } else if (convert_char(out.to_utf8, p + i, n, utf8, made)) {
            buf.put(utf8, made);
        } else {
            buf.put("??", n);
        }
        i += n;
    }
    buf.flush();
}

// A terminal takes escape sequences; a pipe or a file passes them on.
bool console_takes_sequences() { return true; }

void console_set_restore(std::string_view bytes) {
    out.restore_len = 0;
    std::size_t n = bytes.size() < sizeof out.restore ? bytes.size() : sizeof out.restore;
    if (n != 0) std::memcpy(out.restore, bytes.data(), n);
    out.restore_len = static_cast<sig_atomic_t>(n);
}

bool console_size(int& columns, int& rows) {
    winsize w{};
    columns = rows = 0;
    if (ioctl(kOut, TIOCGWINSZ, &w) != 0 || w.ws_col == 0 || w.ws_row == 0) return false;
    columns = w.ws_col;
    rows = w.ws_row;
    return true;
}

bool keys_from_terminal() {
    check_terminal();
    return keys.is_terminal;
}

void key_mode(bool on) {
    if (on) {
        enter_key_mode();
    } else if (keys.key_mode != 0) {
        tcsetattr(kIn, TCSANOW, &keys.saved);
        keys.key_mode = 0;
    }
}

InputResult read_console_input(char* buffer, std::size_t size, std::size_t& got, int timeout_ms) {
    got = 0;
    check_output();
    if (out.continued != 0) {
        out.continued = 0;
        return InputResult::Redraw;
    }
    if (keys.end_of_input) return InputResult::End;
    if (!wait_for_input(timeout_ms)) {
        if (out.continued == 0) return InputResult::Timeout;
        out.continued = 0;
        return InputResult::Redraw;
    }
    // Converted text is never longer than what was typed; the room left
    // takes the rest of a character that arrives late.
    unsigned char in[256];
    std::size_t limit = size < sizeof in ? size : sizeof in;
    std::size_t n = keys.partial_len;
    std::memcpy(in, keys.partial, n);
    keys.partial_len = 0;
    std::size_t room = limit > n + 4 ? limit - n - 4 : 1;
    ssize_t r = read_input(in + n, room);
    if (r < 0 && n == 0) return InputResult::Timeout;
    if (r == 0) keys.end_of_input = true;
    if (r > 0) n += static_cast<std::size_t>(r);
    if (!out.convert) {
        std::memcpy(buffer, in, n);
        got = n;
    } else {
        got = convert_typed(in, n, buffer, keys.end_of_input);
        // The rest of a character comes within moments of its start.
        while (keys.partial_len != 0 && wait_for_input(kRestOfCharacterMs)) {
            std::size_t have = keys.partial_len;
            std::memcpy(in, keys.partial, have);
            keys.partial_len = 0;
            ssize_t more = read_input(in + have, utf8_length(in[0]) - have);
            if (more == 0) keys.end_of_input = true;
            if (more > 0) have += static_cast<std::size_t>(more);
            got += convert_typed(in, have, buffer + got, keys.end_of_input);
        }
        if (keys.partial_len != 0) {
            std::size_t have = keys.partial_len;
            std::memcpy(in, keys.partial, have);
            keys.partial_len = 0;
            got += convert_typed(in, have, buffer + got, true);
        }
    }
    if (got == 0 && keys.end_of_input) return InputResult::End;
    return got == 0 ? InputResult::Timeout : InputResult::Bytes;
}

bool transcript_present() { return false; }

void exit_program(int code) {
    restore_terminal();
    std::exit(code);
}

void exit_with_report(int code, std::string_view what) {
    restore_terminal();
    static constexpr char kPrefix[] = "velmir: ";
    ssize_t ignored = write(2, kPrefix, sizeof kPrefix - 1);
    ignored = write(2, what.data(), what.size());
    ignored = write(2, "\n", 1);
    (void)ignored;
    std::exit(code);
}

void fatal_host_error(std::string_view what) { exit_with_report(2, what); }

}  // namespace platform
