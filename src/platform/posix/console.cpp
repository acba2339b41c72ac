// POSIX console: standard output, keys from standard input (a terminal or a
// pipe), and the terminal's state, which is restored on every way out.
//
// A terminal whose locale is UTF-8 gets UTF-8 text and types UTF-8; the
// program speaks cp932, so one character at a time is converted here, either
// way. A pipe or a file gets the program's bytes as they are.
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/posix/temporaries.h"

namespace platform {

namespace {

constexpr int kIn = 0;
constexpr int kOut = 1;

struct KeyState {
    bool checked = false;
    bool is_terminal = false;
    volatile sig_atomic_t key_mode = 0;  // canonical mode and echo are off
    termios saved{};
    bool end_of_input = false;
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
    // Continued after a stop, or resized: the next wait for input answers
    // Redraw. The signal also writes a byte to `wake`, so that a wait that
    // has just begun ends too.
    volatile sig_atomic_t redraw = 0;
    int wake[2] = {-1, -1};
};

OutputState out;

// console_keep_going: on, and whether a write failed meanwhile.
bool keep_going = false;
bool given_up = false;

void write_fd(int fd, const char* p, std::size_t n) {
    if (given_up) return;
    while (n != 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0 && keep_going) {
            given_up = true;
            return;
        }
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
    // A save cut short leaves no temporary file (it may hold passwords).
    remove_temporaries_now();
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_stop_signal(int) {
    out.stopped_in_key_mode = keys.key_mode;
    restore_terminal();
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
}

void ask_for_redraw() {
    int saved_errno = errno;
    out.redraw = 1;
    if (out.wake[1] != -1) {
        ssize_t ignored = write(out.wake[1], "", 1);
        (void)ignored;
    }
    errno = saved_errno;
}

// What the restore undid is the program's to write again: the next wait for
// input answers Redraw.
void on_continue(int) {
    signal(SIGTSTP, on_stop_signal);
    if (out.stopped_in_key_mode != 0) enter_key_mode();
    ask_for_redraw();
}

void on_resize(int) { ask_for_redraw(); }

void install_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    if (pipe(out.wake) == 0) {
        for (int fd : out.wake) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    } else {
        out.wake[0] = out.wake[1] = -1;
    }
    struct sigaction sa{};
    sa.sa_handler = on_fatal_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
    sa.sa_handler = on_stop_signal;
    sigaction(SIGTSTP, &sa, nullptr);
    // A resize may come at any moment, in the middle of a save too: the
    // calls it interrupts go on, and a wait for input ends by the wake pipe.
    sa.sa_flags = SA_RESTART;
    sa.sa_handler = on_continue;
    sigaction(SIGCONT, &sa, nullptr);
    sa.sa_handler = on_resize;
    sigaction(SIGWINCH, &sa, nullptr);
}

void check_terminal() {
    if (keys.checked) return;
    keys.checked = true;
    keys.is_terminal = isatty(kIn) == 1 && tcgetattr(kIn, &keys.saved) == 0;
}

// The terminal's settings in key mode: keys one at a time, unechoed.
termios key_mode_settings() {
    termios raw = keys.saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    // The return key must arrive as 0Dh, as from the DOS console: with the
    // usual CR-to-LF mapping it would be 0Ah, the PC-98 cursor-down code.
    raw.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

void enter_key_mode() {
    check_output();
    check_terminal();
    if (!keys.is_terminal || keys.key_mode != 0) return;
    install_handlers();
    termios raw = key_mode_settings();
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
    if (!host_names_utf8()) return;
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

// ---- input --------------------------------------------------------------------

// Empties the wake pipe: the redraw it stood for is in out.redraw.
void drain_wake() {
    char bytes[16];
    while (out.wake[0] != -1 && read(out.wake[0], bytes, sizeof bytes) > 0) {
    }
}

// Waits at most timeout_ms for standard input. False when nothing came or
// a redraw is due (the program was continued or resized meanwhile).
bool wait_for_input(int timeout_ms) {
    pollfd p[2] = {{kIn, POLLIN, 0}, {out.wake[0], POLLIN, 0}};
    nfds_t count = out.wake[0] != -1 ? 2 : 1;
    for (;;) {
        if (out.redraw != 0) return false;
        int r = poll(p, count, timeout_ms);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) fatal_host_error("cannot wait for the keyboard");
        if (count == 2 && p[1].revents != 0) {
            drain_wake();
            if (p[0].revents == 0) continue;
        }
        return r != 0 && p[0].revents != 0;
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

// Standard input is the terminal that standard output shows: only then can
// the terminal's answer be read.
bool input_is_output_terminal() {
    check_terminal();
    struct stat in_stat{}, out_stat{};
    return keys.is_terminal && fstat(kIn, &in_stat) == 0 && fstat(kOut, &out_stat) == 0 &&
           in_stat.st_rdev == out_stat.st_rdev;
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

bool console_converts() {
    check_output();
    return out.convert;
}

std::size_t console_encode(std::string_view text, ConsoleChar& c) {
    std::size_t n = text.size() >= 2 && is_pair_at(text, 0) ? 2 : 1;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    c.size = 0;
    if (p[0] < 0x80) {
        c.bytes[0] = text[0];
        c.size = 1;
    } else if (!convert_char(out.to_utf8, p, n, c.bytes, c.size)) {
        c.size = 0;
    }
    c.code = c.size != 0 ? code_point(c.bytes, c.size) : 0;
    return n;
}

void console_write_text(std::string_view form) { console_write_raw(form); }

std::size_t host_name_form_length(std::string_view) { return 0; }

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

CursorAnswer console_cursor_answer() {
    check_output();
    return out.convert && input_is_output_terminal() ? CursorAnswer::Reply : CursorAnswer::None;
}

bool console_cursor(int&, int&) { return false; }

std::int64_t milliseconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool keys_from_terminal() {
    check_terminal();
    return keys.is_terminal;
}

// The terminal's locale says how its keys come, and so it does for keys
// piped in while the output is that terminal.
bool keys_typed_in_utf8() { return console_converts(); }

// Typed text may come without a terminal for the output (a pipe): the
// converter is the typed text's own.
bool typed_to_cp932(const unsigned char* utf8, std::size_t n, char* dest, std::size_t& made) {
    static iconv_t from_utf8 = iconv_open("CP932", "UTF-8");
    return from_utf8 != reinterpret_cast<iconv_t>(-1) && convert_char(from_utf8, utf8, n, dest, made);
}

bool key_mode(bool on) {
    bool was = keys.key_mode != 0;
    if (on) {
        enter_key_mode();
    } else if (was) {
        tcsetattr(kIn, TCSANOW, &keys.saved);
        keys.key_mode = 0;
    }
    return was;
}

InputResult read_console_input(char* buffer, std::size_t size, std::size_t& got, int timeout_ms) {
    got = 0;
    check_output();
    if (out.redraw != 0) {
        out.redraw = 0;
        return InputResult::Redraw;
    }
    if (keys.end_of_input) return InputResult::End;
    if (!wait_for_input(timeout_ms)) {
        if (out.redraw == 0) return InputResult::Timeout;
        out.redraw = 0;
        return InputResult::Redraw;
    }
    ssize_t n = read_input(reinterpret_cast<unsigned char*>(buffer), size);
    if (n < 0) return InputResult::Timeout;
    if (n == 0) {
        keys.end_of_input = true;
        return InputResult::End;
    }
    got = static_cast<std::size_t>(n);
    return InputResult::Bytes;
}

bool transcript_present() { return false; }

void console_keep_going(bool on) {
    keep_going = on;
    if (!on && given_up) fatal_host_error("cannot write to the console");
}

void exit_program(int code) {
    if (given_up) fatal_host_error("cannot write to the console");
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
