// POSIX console: standard output, keys from standard input (a terminal or a
// pipe), and the terminal's state, which is restored on every way out.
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

void restore_terminal() {
    if (state.key_mode) {
        tcsetattr(kIn, TCSANOW, &state.saved);
        state.key_mode = false;
    }
}

void enter_key_mode();

void on_fatal_signal(int sig) {
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_stop_signal(int) {
    restore_terminal();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
}

void on_continue(int) {
    signal(SIGTSTP, on_stop_signal);
    enter_key_mode();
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
    check_terminal();
    if (!state.is_terminal || state.key_mode) return;
    install_handlers();
    termios raw = state.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSANOW, not TCSAFLUSH: keys typed ahead are kept.
    if (tcsetattr(kIn, TCSANOW, &raw) == 0) state.key_mode = true;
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
        if (n < 0) fatal_host_error("cannot read the keyboard");
        if (n == 0) {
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

// Moves what has arrived into the key queue; an escape sequence still
// incomplete waits up to the lone-ESC pause for the rest.
void translate() {
    while (state.raw_len != 0) {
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

void console_write(std::string_view bytes) { write_fd(kOut, bytes.data(), bytes.size()); }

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
