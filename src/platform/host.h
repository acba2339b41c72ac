#pragma once
// The host boundary: every call the program makes into the operating system.
// Each is a thin wrapper over the host's own call; everything that does not
// need the operating system (line rules, path rules, key decoding, output
// framing) is the program's own and lives outside src/platform/.
//
// Host paths are NUL-terminated byte strings that the program has already
// resolved (drive letters mapped, "\" made "/", case matched): raw bytes on
// POSIX, cp932 on Windows (the host converts them for its wide calls; a
// character cp932 lacks is in a form of the host's own, see
// windows/wide.h, that the program's rules leave as it is).
// They are as long as a HostPath holds, shorter than HostPath::capacity.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/host_cause.h"
#include "text/text.h"

namespace platform {

// A file handle; what the value means is the host's (a descriptor on POSIX,
// a HANDLE on Windows). -1 is no file.
struct FileHandle {
    std::intptr_t value = -1;
    bool open() const { return value != -1; }
};

// ---- process -------------------------------------------------------------

// The host's own arrangements, before anything else runs. On POSIX a
// file-size limit makes a write fail (EFBIG) like any failed write instead
// of ending the program (SIGXFSZ), and INT, TERM, HUP and QUIT remove the
// temporary files of a save that they cut short.
void start_program();

// The program's arguments as the program's bytes, taken before anything
// else: as given on POSIX; on Windows from the wide command line through
// cp932 ("?" for a character it lacks), whatever the system's code page.
void command_line(int& argc, char**& argv);
// The host's names (the running program, the environment, PATH, the
// current and the configuration folder) come whole: each call below is
// false when its value does not fit in a HostPath, never a cut one.
//
// The running program's own file, as the program's bytes; false when the
// host cannot tell it (or, on Windows, cp932 cannot hold it).
bool program_file(HostPath& out);
// An environment variable; false when it is unset.
bool environment(const char* name, HostPath& out);
// Entry `index` (from 0) of the PATH search list, split the host's way;
// false past the last one. An entry that does not fit names nothing: it
// comes back full (POSIX) or is passed over (Windows).
bool path_entry(int index, HostPath& out);
// The current directory; false when the host cannot tell it.
bool current_directory(HostPath& out);
// The separator of the host's own paths: "/" on POSIX, "\" on Windows. The
// program joins a folder and a name with it, and a host that has "\" shows
// every path with "\" alone ("/" is one too there, but the user never sees
// it); on POSIX a path is shown with the separators it was given.
char path_separator();
// The folder for the user's own configuration files, without a final
// separator: $XDG_CONFIG_HOME or ~/.config on POSIX, %APPDATA% on Windows.
// False when the host names none.
bool user_config_directory(HostPath& out);

// Restores the console (see console_set_restore) and ends the program.
[[noreturn]] void exit_program(int code);
// Ends the program at once after a failure the program has no message for;
// `what` is a short English description, written to standard error. Exit
// code 2.
[[noreturn]] void fatal_host_error(std::string_view what);
// Restores the console, writes the short English report `what` to standard
// error as fatal_host_error does, and ends the program with `code` (end of
// input while a key is awaited ends with 1).
[[noreturn]] void exit_with_report(int code, std::string_view what);

// ---- failures ----------------------------------------------------------------

// Why the host call that just failed did so: errno on POSIX, GetLastError
// on Windows. Asked right after the failure, before any other host call.
HostCause last_failure_cause();

// ---- file tests and directories --------------------------------------------

enum class FileKind { Missing, Regular, Directory, Other };
// What the path names, links followed.
FileKind file_kind(const char* path);
// True when an entry of that name exists, also a link that leads nowhere.
bool entry_exists(const char* path);
// True when the file or directory may be written by this process.
bool is_writable(const char* path);
// Looks in `directory` ("" for the current one) for an entry equal to `name`
// without regard to ASCII case and copies its real spelling over `name`
// (same length). False when there is none.
bool match_entry_case(const char* directory, char* name);
// The path that a chain of symbolic links at `path` finally leads to, into
// out (size bytes); the path itself when it is no link. False when it does
// not fit or the chain cannot be followed, and for a link that another user
// may have planted: on POSIX, as the kernel's protected links have it, a
// link in a sticky, world-writable folder is followed only when it is the
// user's own or the folder owner's.
bool link_target(const char* path, char* out, std::size_t size);
// True when both paths name one file (links followed): the same device and
// inode, on Windows the same volume and file index.
bool same_file(const char* a, const char* b);
// True when the host's names are UTF-8 (POSIX under a UTF-8 locale); a
// console that converts then takes them as they are.
bool host_names_utf8();
// A name made of DOS text (a log header, a ZOR.CFG folder) in the host's
// encoding, into out (size bytes, n of them used): on a POSIX host under a
// UTF-8 locale, cp932 made UTF-8. False, having made nothing, where the
// name stays as it is: not cp932, or a host whose names are the program's
// bytes (any other locale, Windows). The program asks only for names that
// are neither ASCII alone nor valid UTF-8 already.
bool host_name_of_dos_text(std::string_view name, char* out, std::size_t size, std::size_t& n);
// Makes a directory only its owner may enter; true when it exists afterwards.
bool make_directory(const char* path);

// ---- reading ---------------------------------------------------------------

// False for a device (its type asked at open: NUL, COM1, /dev/zero are no
// files). A regular file is read no further than the size it had when it
// was opened: one that never ends (/proc/self/pagemap) ends there.
bool open_for_reading(const char* path, FileHandle& file);
// Reads up to `size` bytes; the count read, 0 at the end, -1 on failure.
std::ptrdiff_t read_some(FileHandle file, char* buffer, std::size_t size);
void close_file(FileHandle& file);

// ---- writing ----------------------------------------------------------------
// A file is written to a temporary file beside its target and put in place
// only once it is complete.

// Makes a new temporary file in `directory` (with its final separator, or ""),
// readable and writable by its owner only; its path goes to temp (size bytes).
bool create_temporary(const char* directory, char* temp, std::size_t size, FileHandle& file);
// Writes all of the bytes; false on failure.
bool write_all(FileHandle file, const char* bytes, std::size_t count);
// Flushes what was written to the disk.
bool sync_file(FileHandle file);
// Closes a written file; false when the close reports a failure.
bool close_written(FileHandle& file);
// Renames the temporary file over the target. An existing target of the
// user's own keeps its permission bits (never setuid, setgid or sticky);
// one of another user's gets the new file's 0600. On Windows its
// attributes and security carry over.
bool put_in_place(const char* temp, const char* target);
void remove_file(const char* path);

// ---- the launcher pair --------------------------------------------------------
// Saves of the pair into one folder take turns, and nothing but its two
// renames may come between them.

// Takes the advisory lock of saves into `directory` (with its final
// separator, or ""), waiting at most timeout_ms while another save holds it;
// false when it stays held. A folder that cannot be opened or locked is
// saved into unlocked (its save fails on its own, or the file system has
// no locks). It leaves no file behind.
bool lock_folder(const char* directory, int timeout_ms, FileHandle& lock);
void unlock_folder(FileHandle& lock);
// Removes the temporary files an earlier save that was killed left in
// `directory`: the user's own files of the temporaries' pattern. Only while
// the folder's lock is held.
void remove_stale_temporaries(const char* directory);
// Holds INT, TERM, HUP and QUIT (on Windows the console's control events)
// back while on; one that came meanwhile acts once they are let go.
void hold_ending_signals(bool on);
// Writes the folder's entries (the renames) to the disk.
bool sync_directory(const char* directory);

// ---- directory entries ---------------------------------------------------------

// The names in a directory ("" for the current one), one at a time; "." and
// ".." are left out, and so is a name a HostPath cannot hold.
bool open_directory(const char* directory, FileHandle& listing);
bool next_directory_entry(FileHandle listing, HostPath& name);  // false after the last
void close_directory(FileHandle& listing);

// ---- time --------------------------------------------------------------------

struct DateTime {
    int year, month, day, hour, minute, second;
};
DateTime local_time();

// ---- console -------------------------------------------------------------
// The host moves bytes: it writes them, reads them, encodes one character
// for its console and says where the cursor is. What the bytes mean (the
// walk over the text, the blank after a character of ambiguous width, "?",
// typed UTF-8 reassembled, the cursor's replies among the keys) is the
// program's own.

// Standard output is a console (a terminal), not a pipe or a file.
bool console_is_terminal();
// Writes bytes as they are: escape sequences, control bytes and ASCII.
void console_write_raw(std::string_view bytes);
// True when the console takes text in a form of its own: a terminal whose
// locale is UTF-8 (POSIX), a Windows console. Then each character of the
// program's text goes through console_encode; otherwise the program's own
// bytes are what the console shows.
bool console_converts();
// One character of the program's text in the console's own form.
struct ConsoleChar {
    char bytes[8];
    std::size_t size = 0;  // 0: the console has no such character
    char32_t code = 0;     // its code point
};
// Encodes the character at the start of `text` (a cp932 character, or the
// host's own form of a name's character that cp932 lacks, which the console
// shows as "?"); returns the bytes of `text` it took, at least 1.
std::size_t console_encode(std::string_view text, ConsoleChar& out);
// Writes text in the console's own form: what console_encode made, or the
// program's bytes where the console does not convert.
void console_write_text(std::string_view form);
// The length of the host's own form of a character cp932 lacks at the start
// of a name (windows/wide.h), 0 when there is none.
std::size_t host_name_form_length(std::string_view name);
// False only when standard output is a console that would show escape
// sequences as text (a Windows console before Windows 10), where the editor
// cannot draw; a pipe or a file takes whatever is written.
bool console_takes_sequences();
// Bytes the host writes to the console on every way out (normal end, error
// exit, a signal, stopping), at most 64; "" for none.
void console_set_restore(std::string_view bytes);
// While on, a console write that fails (a closed pipe) ends nothing: the
// console is given up and the run goes on, so that a save completes; the
// program then ends with exit code 2 and a report on the error output at
// its end, or at once when this is switched off again.
void console_keep_going(bool on);
// The console's size in characters; false (or zeros) when it reports none.
bool console_size(int& columns, int& rows);

// How the console can tell where its cursor is: not at all (a pipe, a
// terminal that is not standard input's), by a call (console_cursor), or by
// the terminal's reply ("ESC [ row ; column R") among the keys to a request
// written to it.
enum class CursorAnswer { None, Call, Reply };
CursorAnswer console_cursor_answer();
// The cursor's row and column (from 0); false when the console cannot say.
bool console_cursor(int& row, int& column);
// Milliseconds from some fixed moment, never going back.
std::int64_t milliseconds();

// Standard input is a console (keys are typed), not a pipe or a file.
bool keys_from_terminal();
// True when typed text arrives as UTF-8 (a terminal whose locale is UTF-8):
// the program puts each character together and asks typed_to_cp932 for it.
bool keys_typed_in_utf8();
// One whole typed UTF-8 character (n bytes) into cp932 at dest (room for 8
// bytes); false when cp932 has no such character.
bool typed_to_cp932(const unsigned char* utf8, std::size_t n, char* dest, std::size_t& made);
// Key mode: keys arrive one at a time, unechoed, the return key as 0Dh.
// True when the console was in key mode before the call.
bool key_mode(bool on);

enum class InputResult { Bytes, Timeout, End, Redraw };
// Waits at most timeout_ms (-1: as long as it takes, never spinning) for
// console input and takes the bytes that have arrived: typed characters
// (UTF-8 where keys_typed_in_utf8, cp932 otherwise), cursor keys as the
// terminal sequences ESC [ A..D. Redraw: the program was continued after a
// stop or the console was resized.
InputResult read_console_input(char* buffer, std::size_t size, std::size_t& got, int timeout_ms);

// Whether the resident Transcript program is present.
bool transcript_present();

}  // namespace platform
