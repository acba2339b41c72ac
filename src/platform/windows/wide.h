#pragma once
// Code page 932 <-> UTF-16 for the Windows host's wide calls. Shared by the
// files and the console code, and tested on its own.
//
// The program carries host names as cp932 bytes, but Windows names may hold
// characters cp932 lacks (C:\Users\José, an emoji in a folder name). Such a
// character is kept, not lost, in a private form: for each of its UTF-16
// units the byte FFh, which starts no cp932 character, then the unit as four
// lower-case hex digits. The program's rules leave that form alone (FFh is
// no lead byte, hex digits are already lower case and no separator), the
// host turns it back into the unit when it opens a file, and shows it as
// "?". It never reaches a file the terminal reads: a host folder is no value
// of the launcher, and a log header may not hold FFh.
#include <cstddef>
#include <string_view>

namespace windows_host {

// Room for a host path in UTF-16 units, its NUL included: the longest path
// Windows takes in the \\?\ form.
constexpr std::size_t kWidePath = 32768;

// The byte that begins the kept form of a unit cp932 lacks.
constexpr unsigned char kKeptMark = 0xFF;

// The program's cp932 path as a NUL-terminated wide path; "/" becomes "\"
// (safe only after the conversion: in cp932 a 5Ch may be a trail byte), and
// each kept unit becomes itself again. False when a byte sequence is no
// cp932 character or it does not fit.
bool path_to_wide(const char* path, wchar_t* out, std::size_t size);

// The wide path that the file calls get: path_to_wide, made full against
// the current folder (a relative name would leave ReplaceFileW without a
// folder for its work), and in the \\?\ form when it is too long for the
// plain one. False when it cannot be converted or does not fit.
bool full_wide_path(const char* path, wchar_t* out, std::size_t size);

// A host name as the program's bytes: cp932 where cp932 holds the
// character, the kept form where it does not, so that the name never
// changes on the way. False when it does not fit. out is NUL-terminated;
// length excludes the NUL.
bool to_program_bytes(std::wstring_view wide, char* out, std::size_t size, std::size_t& length);

// UTF-16 to cp932 for what is shown or typed: "?" for a character cp932
// lacks. The count of bytes made (out is not NUL-terminated).
std::size_t to_cp932_lossy(std::wstring_view wide, char* out, std::size_t size);

// The length of the kept form at the start of s (5 bytes a unit, 10 for a
// pair of surrogates, which are one character), 0 when s does not start
// with one. What is shown puts one "?" in its place.
std::size_t kept_character_length(std::string_view s);

// cp932 text to UTF-16 for the console; a byte that starts no character
// shows as what the code page makes of it. The count of units made.
std::size_t text_to_wide(std::string_view cp932, wchar_t* out, std::size_t size);

}  // namespace windows_host
