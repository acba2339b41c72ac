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

// The common reasons a file call fails, for the report that names the file.
// None: no call of the host's failed (the program refused on its own).
enum class HostCause {
    None,
    NoEntry,       // no such file or folder
    NoPermission,
    ReadOnlySystem,
    DiskFull,      // the disk or the user's quota
    IsFolder,
    NotFolder,     // a part of the path is a file
    NameTooLong,
    TooManyLinks,
    FileTooLarge,
    Device,
    InUse,         // another program holds the file (Windows)
    InputOutput,   // the disk or the device failed
    Other
};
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
// not fit or the chain cannot be followed.
bool link_target(const char* path, char* out, std::size_t size);
// Makes a directory only its owner may enter; true when it exists afterwards.
bool make_directory(const char* path);

// ---- reading ---------------------------------------------------------------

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
// Renames the temporary file over the target; an existing target's
// permissions (and on Windows its attributes and security) carry over.
bool put_in_place(const char* temp, const char* target);
void remove_file(const char* path);

// ---- time --------------------------------------------------------------------

struct DateTime {
    int year, month, day, hour, minute, second;
};
DateTime local_time();

// ---- console -------------------------------------------------------------

// Standard output is a console (a terminal), not a pipe or a file.
bool console_is_terminal();
// Writes bytes as they are: escape sequences, control bytes and ASCII.
void console_write_raw(std::string_view bytes);
// Writes whole cp932 characters; a console that takes another character set
// gets them converted (UTF-8 terminal, Windows console), a pipe or a file
// gets them as they are.
void console_write_text(std::string_view cp932);
// Writes a host name (a path as the host spells it) the way the console
// shows the host's names, and true; false, having written nothing, for a
// name that is the program's own bytes, which the caller writes as text.
// Under a UTF-8 locale (POSIX) the host's names are UTF-8: a UTF-8 terminal
// gets them as they are, any other console in cp932, "?" for a character
// cp932 lacks. A name that is ASCII alone, holds a control byte or is not
// valid UTF-8 is the program's bytes, and so is every name on a host whose
// names the program already holds in cp932 (Windows).
bool console_write_host_name(std::string_view name);
// False only when standard output is a console that would show escape
// sequences as text (a Windows console before Windows 10), where the editor
// cannot draw; a pipe or a file takes whatever is written.
bool console_takes_sequences();
// Bytes the host writes to the console on every way out (normal end, error
// exit, a signal, stopping), at most 64; "" for none.
void console_set_restore(std::string_view bytes);
// The console's size in characters; false (or zeros) when it reports none.
bool console_size(int& columns, int& rows);

// Standard input is a console (keys are typed), not a pipe or a file.
bool keys_from_terminal();
// Key mode: keys arrive one at a time, unechoed, the return key as 0Dh.
void key_mode(bool on);

enum class InputResult { Bytes, Timeout, End, Redraw };
// Waits at most timeout_ms (-1: as long as it takes, never spinning) for
// console input and takes what has arrived: typed characters as cp932 bytes,
// cursor keys as the terminal sequences ESC [ A..D. Redraw: the program was
// continued after a stop or the console was resized.
InputResult read_console_input(char* buffer, std::size_t size, std::size_t& got, int timeout_ms);

// Whether the resident Transcript program is present.
bool transcript_present();

}  // namespace platform
