// Windows console: standard output and keys through the wide console calls,
// and the console's modes, which are restored on every way out. A pipe or a
// file gets and gives the program's own bytes, as on POSIX.
//
// The program speaks cp932 and the escape sequences of a DOS console driver;
// the console takes UTF-16 (WriteConsoleW, ReadConsoleInputW), so it works
// whatever code page the console is set to, and takes the sequences once
// virtual-terminal processing is on (Windows 10 and later).
#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/host.h"
#include "platform/windows/console_pipe.h"
#include "platform/windows/key_events.h"
#include "platform/windows/wide.h"

namespace platform {

namespace {

constexpr DWORD kExitOnControlC = 0xC000013A;  // STATUS_CONTROL_C_EXIT, as Windows' own handler ends

struct OutputState {
    bool checked = false;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool console = false;
    bool sequences = true;  // a console that takes escape sequences
    bool mode_changed = false;
    DWORD saved_mode = 0;
    char restore[64];
    std::size_t restore_length = 0;
};

OutputState out;

struct InputState {
    bool checked = false;
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool console = false;
    bool key_mode = false;
    DWORD saved_mode = 0;
    bool redraw_pending = false;
    // Bytes of a key press that did not fit in the caller's buffer.
    char pending[64];
    std::size_t pending_length = 0;
};

InputState in;

volatile LONG restored = 0;

// ---- writing ---------------------------------------------------------------

// False on failure; never ends the program (the restore on the way out
// writes through here too).
bool write_file(const char* bytes, std::size_t n) {
    while (n != 0) {
        DWORD written = 0;
        DWORD chunk = n > 0x10000 ? 0x10000 : static_cast<DWORD>(n);
        if (!WriteFile(out.handle, bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        n -= written;
    }
    return true;
}

bool write_console(const wchar_t* units, std::size_t n) {
    while (n != 0) {
        DWORD written = 0;
        DWORD chunk = n > 0x4000 ? 0x4000 : static_cast<DWORD>(n);
        if (!WriteConsoleW(out.handle, units, chunk, &written, nullptr) || written == 0) return false;
        units += written;
        n -= written;
    }
    return true;
}

// Converts in pieces that never split a double-byte character.
bool write_plain(std::string_view bytes) {
    if (!out.console) return write_file(bytes.data(), bytes.size());
    constexpr std::size_t kPiece = 1024;
    while (!bytes.empty()) {
        std::size_t n = 0;
        while (n < bytes.size() && n < kPiece) n += is_pair_at(bytes, n) ? 2 : 1;
        wchar_t units[kPiece + 2];
        std::size_t made = windows_host::text_to_wide(bytes.substr(0, n), units, kPiece + 2);
        bytes.remove_prefix(n);
        if (!write_console(units, made)) return false;
    }
    return true;
}

// A character of a host name that cp932 lacks (kept in the form wide.h
// describes) is shown as "?", on the console and through a pipe alike.
bool write_out(std::string_view bytes) {
    for (;;) {
        std::size_t mark = bytes.find(static_cast<char>(windows_host::kKeptMark));
        if (mark == std::string_view::npos) return write_plain(bytes);
        std::size_t kept = windows_host::kept_character_length(bytes.substr(mark));
        std::size_t plain = kept == 0 ? mark + 1 : mark;
        if (!write_plain(bytes.substr(0, plain))) return false;
        if (kept != 0 && !write_plain("?")) return false;
        bytes.remove_prefix(plain + kept);
    }
}

// ---- modes and the way out --------------------------------------------------

// Once, on whichever thread gets there first: the way out.
void restore_console() {
    if (InterlockedExchange(&restored, 1) != 0) return;
    if (in.key_mode) SetConsoleMode(in.handle, in.saved_mode);
    in.key_mode = false;
    if (out.restore_length != 0) write_out({out.restore, out.restore_length});
    if (out.mode_changed) SetConsoleMode(out.handle, out.saved_mode);
}

// Ctrl-C, Ctrl-Break, closing the window, logging off: the handler runs on
// a thread of its own while the program may be waiting for a key.
BOOL WINAPI on_console_event(DWORD) {
    restore_console();
    ExitProcess(kExitOnControlC);
}

void install_handler() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

// Decided once, at the first write: the banner comes before anything else.
void check_output() {
    if (out.checked) return;
    out.checked = true;
    out.handle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    out.console = out.handle != nullptr && out.handle != INVALID_HANDLE_VALUE && GetConsoleMode(out.handle, &mode);
    if (!out.console) return;
    install_handler();
    out.saved_mode = mode;
    // Line ends stay "\n" to CR LF (no DISABLE_NEWLINE_AUTO_RETURN), as a
    // terminal driver does.
    DWORD wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
    if (wanted == mode) return;
    if (SetConsoleMode(out.handle, wanted)) {
        out.mode_changed = true;
    } else {
        out.sequences = false;  // a console older than Windows 10
    }
}

void check_input() {
    if (in.checked) return;
    in.checked = true;
    in.handle = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    in.console = in.handle != nullptr && in.handle != INVALID_HANDLE_VALUE && GetConsoleMode(in.handle, &mode);
}

// ---- input -------------------------------------------------------------------

// Hands out what is left of earlier key presses first.
void take_pending(char* buffer, std::size_t size, std::size_t& got) {
    std::size_t n = in.pending_length < size - got ? in.pending_length : size - got;
    std::memcpy(buffer + got, in.pending, n);
    std::memmove(in.pending, in.pending + n, in.pending_length - n);
    in.pending_length -= n;
    got += n;
}

// Takes the events that have arrived. Keys become bytes; mouse, focus and
// menu events are dropped; a new buffer size asks for a redraw.
InputResult take_events(char* buffer, std::size_t size, std::size_t& got) {
    for (;;) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(in.handle, &waiting)) return InputResult::End;
        if (waiting == 0 || got == size || in.pending_length != 0) break;
        INPUT_RECORD record;
        DWORD n = 0;
        if (!ReadConsoleInputW(in.handle, &record, 1, &n)) return InputResult::End;
        if (n == 0) break;
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            if (got == 0) return InputResult::Redraw;
            in.redraw_pending = true;
            break;
        }
        if (record.EventType != KEY_EVENT) continue;
        const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
        windows_host::KeyEvent event;
        event.down = key.bKeyDown != 0;
        event.virtual_key = key.wVirtualKeyCode;
        event.character = static_cast<char16_t>(key.uChar.UnicodeChar);
        event.repeat = key.wRepeatCount;
        in.pending_length = windows_host::key_event_bytes(event, in.pending, sizeof in.pending);
        take_pending(buffer, size, got);
    }
    return got != 0 ? InputResult::Bytes : InputResult::Timeout;
}

}  // namespace

// ---- output -------------------------------------------------------------------

bool console_is_terminal() {
    check_output();
    return out.console;
}

bool console_takes_sequences() {
    check_output();
    return !out.console || out.sequences;
}

namespace {

// console_keep_going: on, and whether a write failed meanwhile.
bool keep_going = false;
bool given_up = false;

void console_failed() {
    if (!keep_going) fatal_host_error("cannot write to the console");
    given_up = true;
}

}  // namespace

void console_keep_going(bool on) {
    keep_going = on;
    if (!on && given_up) fatal_host_error("cannot write to the console");
}

void console_write_raw(std::string_view bytes) {
    check_output();
    if (!given_up && !write_out(bytes)) console_failed();
}

bool console_converts() {
    check_output();
    return out.console;
}

// The console's form is UTF-16: each character one unit (cp932 holds
// nothing beyond the Basic Multilingual Plane), its bytes as they lie.
std::size_t console_encode(std::string_view text, ConsoleChar& c) {
    std::size_t n = windows_host::kept_character_length(text);
    wchar_t unit = L'?';
    if (n == 0) {
        n = text.size() >= 2 && is_pair_at(text, 0) ? 2 : 1;
        if (windows_host::text_to_wide(text.substr(0, n), &unit, 1) != 1) unit = 0;
    }
    c.size = unit != 0 ? sizeof unit : 0;
    std::memcpy(c.bytes, &unit, sizeof unit);
    c.code = unit;
    return n;
}

void console_write_text(std::string_view form) {
    check_output();
    if (given_up) return;
    if (!out.console) {
        if (!write_file(form.data(), form.size())) console_failed();
        return;
    }
    wchar_t units[512];
    while (!form.empty()) {
        std::size_t n = form.size() / sizeof(wchar_t) < 512 ? form.size() / sizeof(wchar_t) : 512;
        if (n == 0) break;
        std::memcpy(units, form.data(), n * sizeof(wchar_t));
        if (!write_console(units, n)) {
            console_failed();
            return;
        }
        form.remove_prefix(n * sizeof(wchar_t));
    }
}

// The program holds the host's names in cp932 already, with the kept form
// for a character cp932 lacks.
std::size_t host_name_form_length(std::string_view name) { return windows_host::kept_character_length(name); }

void console_set_restore(std::string_view bytes) {
    std::size_t n = bytes.size() < sizeof out.restore ? bytes.size() : sizeof out.restore;
    std::memcpy(out.restore, bytes.data(), n);
    out.restore_length = n;
}

bool console_size(int& columns, int& rows) {
    check_output();
    columns = rows = 0;
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!out.console || !GetConsoleScreenBufferInfo(out.handle, &info)) return false;
    columns = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return columns > 0 && rows > 0;
}

CursorAnswer console_cursor_answer() {
    check_output();
    return out.console ? CursorAnswer::Call : CursorAnswer::None;
}

bool console_cursor(int& row, int& column) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!out.console || !GetConsoleScreenBufferInfo(out.handle, &info)) return false;
    row = info.dwCursorPosition.Y;
    column = info.dwCursorPosition.X;
    return true;
}

std::int64_t milliseconds() { return static_cast<std::int64_t>(GetTickCount64()); }

// ---- input -------------------------------------------------------------------

bool keys_from_terminal() {
    check_input();
    return in.console;
}

// Key events come as cp932 already (key_events.h).
bool keys_typed_in_utf8() { return false; }

bool typed_to_cp932(const unsigned char*, std::size_t, char*, std::size_t&) { return false; }

bool key_mode(bool on) {
    check_output();
    check_input();
    bool was = in.key_mode;
    if (!in.console || on == in.key_mode) return was;
    if (!on) {
        SetConsoleMode(in.handle, in.saved_mode);
        in.key_mode = false;
        return was;
    }
    install_handler();
    DWORD mode = 0;
    if (!GetConsoleMode(in.handle, &mode)) return was;
    in.saved_mode = mode;
    // Keys one at a time and unechoed, as events: the arrow keys keep their
    // virtual-key codes (no virtual-terminal input), and Ctrl-C stays the
    // signal that ends the program.
    mode &= ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_MOUSE_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    mode |= ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT;
    if (SetConsoleMode(in.handle, mode)) in.key_mode = true;
    return was;
}

InputResult read_console_input(char* buffer, std::size_t size, std::size_t& got, int timeout_ms) {
    got = 0;
    check_input();
    if (size == 0) return InputResult::Timeout;
    if (!in.console) return windows_host::read_piped(in.handle, buffer, size, got, timeout_ms);
    take_pending(buffer, size, got);
    if (got != 0) return InputResult::Bytes;
    if (in.redraw_pending) {
        in.redraw_pending = false;
        return InputResult::Redraw;
    }
    ULONGLONG start = GetTickCount64();
    for (;;) {
        // The handle is signalled while events wait; once they are taken
        // (dropped ones included) the next wait blocks again.
        DWORD wait = WaitForSingleObject(in.handle, windows_host::remaining(timeout_ms, start));
        if (wait == WAIT_TIMEOUT) return InputResult::Timeout;
        if (wait != WAIT_OBJECT_0) fatal_host_error("cannot wait for the keyboard");
        InputResult result = take_events(buffer, size, got);
        if (result != InputResult::Timeout) return result;
        if (windows_host::remaining(timeout_ms, start) == 0) return InputResult::Timeout;
    }
}

bool transcript_present() { return false; }

void exit_program(int code) {
    if (given_up) fatal_host_error("cannot write to the console");
    restore_console();
    std::exit(code);
}

void exit_with_report(int code, std::string_view what) {
    restore_console();
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    char line[256];
    static constexpr char kPrefix[] = "velmir: ";
    std::size_t n = sizeof kPrefix - 1;
    std::memcpy(line, kPrefix, n);
    std::size_t w = what.size() < sizeof line - n - 2 ? what.size() : sizeof line - n - 2;
    std::memcpy(line + n, what.data(), w);
    n += w;
    line[n++] = '\n';
    DWORD written = 0;
    WriteFile(err, line, static_cast<DWORD>(n), &written, nullptr);
    std::exit(code);
}

void fatal_host_error(std::string_view what) { exit_with_report(2, what); }

}  // namespace platform
