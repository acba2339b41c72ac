#pragma once
// DOS paths on any host: separators, drive letters, case, full paths.
//
// The program's paths are its own Shift-JIS byte strings, DOS style or not:
// "/" and "\" both separate directories, a name that does not exist exactly
// is matched without regard to ASCII case, and "X:" maps to the folder named
// by VELMIR_DRIVE_X when that is set.
#include <cstddef>
#include <string_view>

#include "text/text.h"

namespace files {

// True when byte i of s separates directories: a "/", or a "\" that is not
// the second byte of a double-byte character (as in 83h 5Ch).
bool is_separator_at(std::string_view s, std::size_t i);
// The length of the directory part of a path: up to and including its last
// separator, 0 when it has none.
std::size_t directory_length(std::string_view path);

// Turns a program path into the host path that names it: the drive letter
// mapped (".." resolved first, never above the drive's root), "\" made "/",
// and, only where the path does not exist as given, each component from the
// first missing one matched without regard to ASCII case (an exact match
// first); DOS text takes the host's encoding there (see
// platform::host_name_of_dos_text). Components that exist in no case are
// kept: the file may be about to be created. False when the result and its
// NUL do not fit in `size` bytes.
bool resolve_path(std::string_view path, char* out, std::size_t size);

// A path as the console shows it: its folders as they were opened (the real
// spelling where case matching found another), its file name lower-cased.
HostPath shown_path(std::string_view path);

// The drive letter (upper case) a path starts with when no VELMIR_DRIVE_
// variable maps it and the host has no such drive; 0 otherwise.
char unmapped_drive(std::string_view path);

// Room for a resolved host path and its NUL: a full HostPath (one that did
// not fit) does not fit here either.
inline constexpr std::size_t kHostPathBytes = HostPath::capacity + 1;

// The running program's directory with its final separator, or empty when
// the host cannot tell it.
HostPath program_directory();

// Joins a search-list entry and a file name with the host's separator
// unless the entry already ends in a separator.
HostPath join_path(std::string_view directory, std::string_view name);

// True for an existing file that is not a directory.
bool is_regular_file(std::string_view path);

// The path with the current directory in front of a relative name and the
// "." and ".." parts resolved; a full HostPath when that does not fit, an
// empty one when a relative name meets a current directory the host cannot
// tell (the caller ends the run).
HostPath full_path(std::string_view path);

}  // namespace files
