// POSIX console: standard output, keys from standard input (a terminal or a
// pipe), and the terminal's state, which is restored on every way out.
//
// A terminal whose locale is UTF-8 gets UTF-8 text and types UTF-8; the
// program speaks cp932, so text is converted both ways here. A pipe or a
// file gets the program's bytes as they are.
//
// A terminal that draws the double-byte characters of ambiguous width one
// column wide gets a blank after each (console/east_asian_width.h).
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

#include "console/typed_text.h"
#include "console/east_asian_width.h"
#include "output/escapes.h"
#include "output/output_batch.h"
#include "platform/host.h"
#include "platform/posix/temporaries.h"

namespace platform {

namespace {

constexpr int kIn = 0;
constexpr int kOut = 1;
// How long the rest of a typed UTF-8 character may take to arrive.
constexpr int kRestOfCharacterMs = 50;
// How long the terminal may take to tell where its cursor is; one that
// does not answer by then is taken to draw ambiguous characters narrow.
constexpr int kCursorReplyMs = 200;

struct KeyState {
    bool checked = false;
    bool is_terminal = false;
    volatile sig_atomic_t key_mode = 0;  // canonical mode and echo are off
    termios saved{};
    bool end_of_input = false;
    // Typed UTF-8 whose rest has not arrived.
    TypedUtf8 typed;
    // Bytes typed while the program waited for the terminal's reply to a
    // width probe; they come before anything read afterwards.
    TypedAhead early;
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
    // How the terminal draws a double-byte character of ambiguous width.
    AmbiguousWidth ambiguous;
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

void write_out(const char* p, std::size_t n) { write_fd(kOut, p, n); }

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

// The terminal's character set is what the user's locale variables name,
// whether or not that locale is installed here: LANG=ja_JP.UTF-8 on a
// machine without it still means a UTF-8 terminal.
bool locale_names_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        return locale_value_names_utf8(value);
    }
    return false;
}

// Decided once, at the first write: the banner comes before anything else.
void check_output() {
    if (out.checked) return;
    out.checked = true;
    out.terminal = isatty(kOut) == 1;
    if (!out.terminal) return;
    install_handlers();
    if (!locale_names_utf8()) return;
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

// Keys typed during a width probe first, then what standard input has.
ssize_t take_input(unsigned char* p, std::size_t size) {
    if (keys.early.len == 0) return read_input(p, size);
    return static_cast<ssize_t>(keys.early.take(p, size));
}

bool typed_to_cp932(const unsigned char* utf8, std::size_t n, char* dest, std::size_t& made) {
    return convert_char(out.from_utf8, utf8, n, dest, made);
}

std::size_t convert_typed(const unsigned char* in, std::size_t n, char* dest, bool final) {
    return convert_typed(keys.typed, in, n, dest, final, typed_to_cp932);
}

// ---- width of ambiguous characters -------------------------------------------

// Standard input is the terminal that standard output shows: only then can
// the terminal's answer be read.
bool input_is_output_terminal() {
    check_terminal();
    struct stat in_stat{}, out_stat{};
    return keys.is_terminal && fstat(kIn, &in_stat) == 0 && fstat(kOut, &out_stat) == 0 &&
           in_stat.st_rdev == out_stat.st_rdev;
}

long now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Waits for the two replies until the deadline; false without them.
bool read_replies(CursorReplies& reader) {
    long deadline = now_ms() + kCursorReplyMs;
    unsigned char bytes[64];
    while (reader.replies < 2) {
        long left = deadline - now_ms();
        if (left <= 0) break;
        pollfd p{kIn, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        // What is read must fit into the typed-ahead keys, held bytes too.
        std::size_t room = sizeof keys.early.bytes - keys.early.len;
        if (room <= kMaxHeldReply) break;
        room -= kMaxHeldReply;
        ssize_t got = read(kIn, bytes, room < sizeof bytes ? room : sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got == 0 || errno == EIO) keys.end_of_input = true;
            break;
        }
        for (ssize_t i = 0; i < got; ++i) reader.take(bytes[i]);
    }
    reader.release();
    return reader.replies >= 2;
}

// Draws the character (UTF-8, at most 4 bytes) between two requests for
// the cursor's position and learns from the replies how wide the terminal
// draws such characters. True when it was drawn narrow (or that is to be
// assumed): then it needs its blank. The replies must be neither echoed
// nor held back for a line, so outside key mode the probe turns both off
// for its moment.
bool probe_width(const char* utf8, std::size_t n) {
    constexpr std::string_view where = esc::kWhereIsCursor;
    char request[2 * where.size() + 4];
    std::size_t len = 0;
    std::memcpy(request, where.data(), where.size());
    len += where.size();
    std::memcpy(request + len, utf8, n);
    len += n;
    std::memcpy(request + len, where.data(), where.size());
    len += where.size();

    if (!input_is_output_terminal()) {
        write_fd(kOut, utf8, n);
        return out.ambiguous.assume_narrow();
    }
    bool own_mode = keys.key_mode == 0;
    if (own_mode) {
        // Keys typed meanwhile are kept as key mode gives them (the return
        // key as 0Dh).
        termios quiet = key_mode_settings();
        if (tcsetattr(kIn, TCSANOW, &quiet) != 0) {
            write_fd(kOut, utf8, n);
            return out.ambiguous.assume_narrow();
        }
        keys.key_mode = 1;  // a signal now restores the saved mode
    }
    write_fd(kOut, request, len);
    CursorReplies reader;
    reader.typed = &keys.early;
    bool answered = read_replies(reader);
    if (own_mode) {
        tcsetattr(kIn, TCSANOW, &keys.saved);
        keys.key_mode = 0;
    }
    if (!answered) return out.ambiguous.assume_narrow();
    return out.ambiguous.learn(reader.row[0] == reader.row[1] ? reader.column[1] - reader.column[0] : 0);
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
    OutputBatch buf;
    buf.sink = write_out;
    const auto* p = reinterpret_cast<const unsigned char*>(cp932.data());
    for (std::size_t i = 0; i < cp932.size();) {
        std::size_t n = is_pair_at(cp932, i) ? 2 : 1;
        char utf8[8];
        std::size_t made = 0;
        if (p[i] < 0x80) {
            buf.put(cp932.data() + i, 1);
        } else if (convert_char(out.to_utf8, p + i, n, utf8, made)) {
            bool narrow = false;
            if (n == 2 && is_ambiguous_width(code_point(utf8, made))) {
                if (out.ambiguous.unknown()) {
                    buf.flush();
                    narrow = probe_width(utf8, made);
                } else {
                    buf.put(utf8, made);
                    narrow = out.ambiguous.narrow();
                }
            } else {
                buf.put(utf8, made);
            }
            // Its second column, as on the DOS screen.
            if (narrow) buf.put(" ", 1);
        } else {
            buf.put("??", n);
        }
        i += n;
    }
    buf.flush();
}

bool console_write_host_name(std::string_view name) {
    check_output();
    static int utf8_names = -1;  // the locale is read once, like the terminal's
    if (utf8_names < 0) utf8_names = locale_names_utf8() ? 1 : 0;
    if (utf8_names == 0 || !is_utf8_name(name)) return false;
    if (out.convert) {
        write_fd(kOut, name.data(), name.size());
        return true;
    }
    // A pipe, a file or a terminal without the converter: cp932, as the
    // rest of what the program writes.
    static iconv_t to_cp932 = iconv_open("CP932", "UTF-8");
    if (to_cp932 == reinterpret_cast<iconv_t>(-1)) return false;
    OutputBatch buf;
    buf.sink = write_out;
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    for (std::size_t i = 0; i < name.size();) {
        std::size_t n = utf8_length(p[i]);
        char cp932[8];
        std::size_t made = 0;
        if (n == 1)
            buf.put(name.data() + i, 1);
        else if (convert_char(to_cp932, p + i, n, cp932, made))
            buf.put(cp932, made);
        else
            buf.put("?", 1);
        i += n;
    }
    buf.flush();
    return true;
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
    if (out.redraw != 0) {
        out.redraw = 0;
        return InputResult::Redraw;
    }
    if (keys.early.len == 0) {
        if (keys.end_of_input) return InputResult::End;
        if (!wait_for_input(timeout_ms)) {
            if (out.redraw == 0) return InputResult::Timeout;
            out.redraw = 0;
            return InputResult::Redraw;
        }
    }
    // Converted text is never longer than what was typed; the room left
    // takes the rest of a character that arrives late.
    unsigned char in[256];
    std::size_t limit = size < sizeof in ? size : sizeof in;
    std::size_t n = keys.typed.partial_len;
    std::memcpy(in, keys.typed.partial, n);
    keys.typed.partial_len = 0;
    std::size_t room = limit > n + 4 ? limit - n - 4 : 1;
    ssize_t r = take_input(in + n, room);
    if (r < 0 && n == 0) return InputResult::Timeout;
    if (r == 0) keys.end_of_input = true;
    if (r > 0) n += static_cast<std::size_t>(r);
    if (!out.convert) {
        std::memcpy(buffer, in, n);
        got = n;
    } else {
        got = convert_typed(in, n, buffer, keys.end_of_input);
        // The rest of a character comes within moments of its start. A round
        // turns at most 4 bytes into at most 4; without room for that the
        // kept bytes wait for the next call (a paste of broken UTF-8 keeps
        // starting new characters).
        while (keys.typed.partial_len != 0 && got + 4 <= size &&
               (keys.early.len != 0 || wait_for_input(kRestOfCharacterMs))) {
            std::size_t have = keys.typed.partial_len;
            std::memcpy(in, keys.typed.partial, have);
            keys.typed.partial_len = 0;
            ssize_t more = take_input(in + have, utf8_length(in[0]) - have);
            if (more == 0) keys.end_of_input = true;
            if (more > 0) have += static_cast<std::size_t>(more);
            got += convert_typed(in, have, buffer + got, keys.end_of_input);
        }
        if (keys.typed.partial_len != 0 && got + 4 <= size) {
            std::size_t have = keys.typed.partial_len;
            std::memcpy(in, keys.typed.partial, have);
            keys.typed.partial_len = 0;
            got += convert_typed(in, have, buffer + got, true);
        }
    }
    if (got == 0 && keys.end_of_input) return InputResult::End;
    return got == 0 ? InputResult::Timeout : InputResult::Bytes;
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
