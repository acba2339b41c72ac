// Conversions between the program's cp932 and the wide calls' UTF-16. The
// code page is named, never the system's ANSI one, so that Japanese names
// work on a Windows of any language.
#include <windows.h>

#include <cstring>
#include <cwchar>

#include "platform/windows/wide.h"

namespace windows_host {

namespace {

constexpr UINT kCp932 = 932;
constexpr char kHex[] = "0123456789abcdef";
// From this length on a full path goes in the \\?\ form: the plain form
// takes MAX_PATH units with the NUL, a folder 12 fewer (room for an 8.3
// name inside it).
constexpr std::size_t kLongPath = MAX_PATH - 12;

int size_as_int(std::size_t size) { return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size); }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The unit kept at the start of s, or -1 when s does not start with one.
long kept_unit(std::string_view s) {
    if (s.size() < 5 || static_cast<unsigned char>(s[0]) != kKeptMark) return -1;
    long unit = 0;
    for (std::size_t i = 1; i < 5; ++i) {
        int digit = hex_value(s[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

bool is_high_surrogate(long u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(long u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The cp932 bytes of one character (one unit or a pair of surrogates) into
// out (at least 2 bytes); 0 when cp932 lacks it or would give it back as
// another character.
std::size_t exact_character(const wchar_t* units, int count, char* out) {
    BOOL lacked = FALSE;
    int made = WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, units, count, out, 2, nullptr, &lacked);
    if (made <= 0 || lacked) return 0;
    wchar_t back[2];
    int again = MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, out, made, back, 2);
    if (again != count || std::wmemcmp(back, units, static_cast<std::size_t>(count)) != 0) return 0;
    return static_cast<std::size_t>(made);
}

}  // namespace

std::size_t kept_character_length(std::string_view s) {
    long unit = kept_unit(s);
    if (unit < 0) return 0;
    if (is_high_surrogate(unit) && is_low_surrogate(kept_unit(s.substr(5)))) return 10;
    return 5;
}

bool path_to_wide(const char* path, wchar_t* out, std::size_t size) {
    std::string_view rest(path);
    if (size == 0) return false;
    std::size_t made = 0;
    while (!rest.empty()) {
        long unit = kept_unit(rest);
        if (unit >= 0) {
            if (made + 1 >= size) return false;
            out[made++] = static_cast<wchar_t>(unit);
            rest.remove_prefix(5);
            continue;
        }
        // A run of cp932 up to the next FFh, which no cp932 character holds.
        std::size_t run = rest.find(static_cast<char>(kKeptMark), 1);
        if (static_cast<unsigned char>(rest[0]) == kKeptMark) return false;  // FFh with no unit after it
        if (run == std::string_view::npos) run = rest.size();
        int n = MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, rest.data(), size_as_int(run), out + made,
                                    size_as_int(size - 1 - made));
        if (n <= 0) return false;
        made += static_cast<std::size_t>(n);
        rest.remove_prefix(run);
    }
    for (std::size_t i = 0; i < made; ++i) {
        if (out[i] == L'/') out[i] = L'\\';
    }
    out[made] = L'\0';
    return true;
}

bool full_wide_path(const char* path, wchar_t* out, std::size_t size) {
    wchar_t given[kWidePath];
    if (!path_to_wide(path, given, kWidePath) || given[0] == L'\0') return false;
    DWORD n = GetFullPathNameW(given, static_cast<DWORD>(size > kWidePath ? kWidePath : size), out, nullptr);
    if (n == 0 || n >= size) return false;
    std::wstring_view full(out, n);
    if (n < kLongPath || full.substr(0, 4) == L"\\\\?\\" || full.substr(0, 4) == L"\\\\.\\") return true;
    // \\server\share\x is \\?\UNC\server\share\x; C:\x is \\?\C:\x.
    bool share = full.substr(0, 2) == L"\\\\";
    std::wstring_view prefix = share ? L"\\\\?\\UNC" : L"\\\\?\\";
    std::size_t keep_from = share ? 1 : 0;
    std::size_t length = prefix.size() + n - keep_from;
    if (length + 1 > size) return false;
    std::wmemmove(out + prefix.size(), out + keep_from, n - keep_from + 1);
    std::wmemcpy(out, prefix.data(), prefix.size());
    return true;
}

bool to_program_bytes(std::wstring_view wide, char* out, std::size_t size, std::size_t& length) {
    length = 0;
    if (size == 0) return false;
    std::size_t n = 0;
    for (std::size_t i = 0; i < wide.size();) {
        int count = is_high_surrogate(wide[i]) && i + 1 < wide.size() && is_low_surrogate(wide[i + 1]) ? 2 : 1;
        char bytes[2];
        std::size_t made = wide[i] < 0x80 ? (bytes[0] = static_cast<char>(wide[i]), 1)
                                           : exact_character(wide.data() + i, count, bytes);
        if (made != 0) {
            if (n + made + 1 > size) return false;
            std::memcpy(out + n, bytes, made);
            n += made;
        } else {
            for (int u = 0; u < count; ++u) {
                if (n + 5 + 1 > size) return false;
                unsigned unit = wide[i + static_cast<std::size_t>(u)];
                out[n++] = static_cast<char>(kKeptMark);
                for (int shift = 12; shift >= 0; shift -= 4) out[n++] = kHex[(unit >> shift) & 0xF];
            }
        }
        i += static_cast<std::size_t>(count);
    }
    out[n] = '\0';
    length = n;
    return true;
}

std::size_t to_cp932_lossy(std::wstring_view wide, char* out, std::size_t size) {
    if (wide.empty() || size == 0) return 0;
    int made = WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), size_as_int(wide.size()), out,
                                   size_as_int(size), "?", nullptr);
    return made > 0 ? static_cast<std::size_t>(made) : 0;
}

std::size_t text_to_wide(std::string_view cp932, wchar_t* out, std::size_t size) {
    if (cp932.empty() || size == 0) return 0;
    int made = MultiByteToWideChar(kCp932, 0, cp932.data(), size_as_int(cp932.size()), out, size_as_int(size));
    return made > 0 ? static_cast<std::size_t>(made) : 0;
}

}  // namespace windows_host
