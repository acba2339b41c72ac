#include "files/dos_names.h"

#include "text/text.h"

namespace files {

namespace {

// Besides control bytes: what DOS refuses in a file name.
constexpr std::string_view kForbiddenInNames = "\"*+,./:;<=>?[\\]|";

}  // namespace

bool is_dos_device_name(std::string_view header) {
    // DOS ignores blanks and dots at the end of a name: "CON " is CON.
    while (!header.empty() && (header.back() == ' ' || header.back() == '.')) header.remove_suffix(1);
    for (std::string_view device : {"con", "prn", "aux", "nul"})
        if (equal_ignoring_ascii_case(header, device)) return true;
    if (header.size() != 4 || header[3] < '1' || header[3] > '9') return false;
    return equal_ignoring_ascii_case(header.substr(0, 3), "com") || equal_ignoring_ascii_case(header.substr(0, 3), "lpt");
}

bool names_a_dos_file(std::string_view header) {
    // Nothing but blanks names no file either (" .MAC" would be ".MAC").
    if (header.empty() || header.find_first_not_of(' ') == std::string_view::npos || is_dos_device_name(header))
        return false;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (is_pair_at(header, i)) {
            // A second byte may be 5Ch or 7Ch: part of its character.
            if (!is_cp932_pair(static_cast<unsigned char>(header[i]), static_cast<unsigned char>(header[i + 1])))
                return false;
            ++i;
            continue;
        }
        unsigned char b = static_cast<unsigned char>(header[i]);
        if (b < 0x20 || b == 0x7F || is_sjis_lead(b) || !is_cp932_single(b) ||
            contains(kForbiddenInNames, header.substr(i, 1)))
            return false;
    }
    return true;
}

}  // namespace files
