// Conversions between the program's cp932 and the wide calls' UTF-16. The
// code page is named, never the system's ANSI one, so that Japanese names
// work on a Windows of any language.
#include <windows.h>

#include <cstring>

#include "platform/windows/wide.h"

namespace windows_host {

namespace {

constexpr UINT kCp932 = 932;

int size_as_int(std::size_t size) { return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size); }

}  // namespace

bool path_to_wide(const char* path, wchar_t* out, std::size_t size) {
    std::size_t n = std::strlen(path);
    if (size == 0) return false;
    if (n == 0) {
        out[0] = L'\0';
        return true;
    }
    int made = MultiByteToWideChar(kCp932, MB_ERR_INVALID_CHARS, path, size_as_int(n), out, size_as_int(size - 1));
    if (made <= 0) return false;
    for (int i = 0; i < made; ++i) {
        if (out[i] == L'/') out[i] = L'\\';
    }
    out[made] = L'\0';
    return true;
}

bool to_cp932_exact(std::wstring_view wide, char* out, std::size_t size, std::size_t& length) {
    length = 0;
    if (size == 0) return false;
    if (wide.empty()) {
        out[0] = '\0';
        return true;
    }
    BOOL lacked = FALSE;
    int made = WideCharToMultiByte(kCp932, WC_NO_BEST_FIT_CHARS, wide.data(), size_as_int(wide.size()), out,
                                   size_as_int(size - 1), nullptr, &lacked);
    if (made <= 0 || lacked) return false;
    out[made] = '\0';
    length = static_cast<std::size_t>(made);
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
