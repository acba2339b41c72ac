#pragma once
// Code page 932 <-> UTF-16 for the Windows host's wide calls. Shared by the
// files and the console code, and tested on its own.
#include <cstddef>
#include <string_view>

namespace windows_host {

// Room for a host path in UTF-16 units, its NUL included.
constexpr std::size_t kWidePath = 2048;

// The program's cp932 path as a NUL-terminated wide path; "/" becomes "\"
// (safe only after the conversion: in cp932 a 5Ch may be a trail byte).
// False when a byte sequence is no cp932 character or it does not fit.
bool path_to_wide(const char* path, wchar_t* out, std::size_t size);

// UTF-16 to cp932 bytes; false when cp932 lacks one of the characters (a
// name must not change on the way) or it does not fit. out is
// NUL-terminated; length excludes the NUL.
bool to_cp932_exact(std::wstring_view wide, char* out, std::size_t size, std::size_t& length);

// UTF-16 to cp932 for what is shown or typed: "?" for a character cp932
// lacks. The count of bytes made (out is not NUL-terminated).
std::size_t to_cp932_lossy(std::wstring_view wide, char* out, std::size_t size);

// cp932 text to UTF-16 for the console; a byte that starts no character
// shows as what the code page makes of it. The count of units made.
std::size_t text_to_wide(std::string_view cp932, wchar_t* out, std::size_t size);

}  // namespace windows_host
