#include "files/paths.h"

#include <cstring>

#include "platform/host.h"

namespace files {

namespace {

// A name that may be DOS text the host spells otherwise: ASCII is the same
// in every encoding, and a name already in UTF-8 is the host's own.
bool is_dos_text_name(std::string_view name) {
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80) return !is_utf8_name(name);
    return false;
}

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "X:" in front: a DOS drive.
bool starts_with_drive(std::string_view path) { return path.size() >= 2 && path[1] == ':' && is_drive_letter(path[0]); }

// Appends `path` with "." and ".." resolved lexically, one component at a
// time: ".." at the root stays there. Each separator kept is the one that
// stood there; a final one only when asked for.
void append_without_dots(HostPath& out, std::string_view path, bool keep_final_separator) {
    std::size_t i = 0;
    if (!path.empty() && is_separator_at(path, 0)) {
        out.push_back(path[0]);
        i = 1;
    }
    std::size_t root = out.size();
    while (i <= path.size()) {
        std::size_t j = i;
        while (j < path.size() && !is_separator_at(path, j)) ++j;
        std::string_view part = path.substr(i, j - i);
        if (part == "..") {
            while (out.size() > root && !is_separator_at(out, out.size() - 1)) out.pop_back();
            if (out.size() > root) out.pop_back();
        } else if (!part.empty() && part != ".") {
            if (out.size() > root) out.push_back(path[i - 1]);
            out.append(part);
        }
        i = j + 1;
    }
    if (keep_final_separator && !path.empty() && is_separator_at(path, path.size() - 1) && out.size() > root)
        out.push_back(path.back());
}

// The folder that VELMIR_DRIVE_<letter> names for a path that starts with
// a drive letter; false when there is none.
bool drive_root(std::string_view path, HostPath& root) {
    if (!starts_with_drive(path)) return false;
    char name[] = "VELMIR_DRIVE_X";
    name[sizeof name - 2] = static_cast<char>(path[0] & ~0x20);
    return platform::environment(name, root) && !root.empty();
}

// Puts the folder of VELMIR_DRIVE_<letter> in front, when the path starts
// with a drive letter whose variable is set, and takes the "X:" off; the
// rest of the path then comes from `rest`.
bool map_drive(std::string_view& path, char* out, std::size_t size, std::size_t& n, HostPath& rest) {
    HostPath root;
    if (!drive_root(path, root)) return true;
    if (root.size() + 2 >= size) return false;
    // ".." the DOS way before the drive is mapped: a mapped drive is never left.
    rest.clear();
    append_without_dots(rest, path.substr(2), true);
    if (rest.full()) return false;
    path = rest;
    std::memcpy(out, root.bytes, root.size());
    n = root.size();
    if (!is_separator_at(root, n - 1) && !path.empty() && !is_separator_at(path, 0)) out[n++] = '/';
    return true;
}

// Appends `s` with every separator made "/".
bool copy_with_slashes(std::string_view s, char* out, std::size_t size, std::size_t& n) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (n + 2 >= size) return false;
        out[n++] = is_separator_at(s, i) ? '/' : s[i];
    }
    out[n] = '\0';
    return true;
}

// Looks up the component just appended at out[start..n) in the folder in
// front of it, without regard to ASCII case; its real spelling replaces it.
bool match_component(char* out, std::size_t start) {
    if (start == 0) return platform::match_entry_case("", out);
    if (start == 1 && out[0] == '/') return platform::match_entry_case("/", out + 1);
    out[start - 1] = '\0';
    bool found = platform::match_entry_case(out, out + start);
    out[start - 1] = '/';
    return found;
}

bool append_bytes(std::string_view s, char* out, std::size_t size, std::size_t& n) {
    if (n + s.size() + 1 > size) return false;
    std::memcpy(out + n, s.data(), s.size());
    n += s.size();
    out[n] = '\0';
    return true;
}

// Walks the components of a host path; the first that is missing in exact
// case is looked up without regard to case, and so on to the end. A
// component of DOS text has a second spelling in the host's encoding
// (UTF-8): the name as it stands first (a file an earlier version made in
// cp932 bytes is still found), then the host's spelling, each exactly
// before in any case. From the first that exists in no form on, the rest is
// kept for a file about to be made, DOS text in the host's spelling.
bool match_case(char* out, std::size_t& n, std::size_t size) {
    char given[kHostPathBytes];
    if (n + 1 > sizeof given) return false;
    std::memcpy(given, out, n + 1);
    std::string_view all(given, n);
    std::size_t start = given[0] == '/' ? 1 : 0;
    n = start;
    bool missing = false;
    while (start <= all.size()) {
        std::size_t stop = start;
        while (stop < all.size() && all[stop] != '/') ++stop;
        std::string_view part = all.substr(start, stop - start);
        char host[kHostPathBytes];
        std::size_t host_n = 0;
        bool converted = is_dos_text_name(part) && platform::host_name_of_dos_text(part, host, sizeof host, host_n);
        std::size_t at = n;
        bool found = missing || part.empty();
        if (!found) {
            if (!append_bytes(part, out, size, n)) return false;
            found = platform::entry_exists(out);
        }
        if (!found && converted) {
            n = at;
            if (!append_bytes({host, host_n}, out, size, n)) return false;
            found = platform::entry_exists(out) || match_component(out, at);
        }
        if (!found) {
            n = at;
            if (!append_bytes(part, out, size, n)) return false;
            found = match_component(out, at);
            if (!found) missing = true;
        }
        if (missing && converted) {
            n = at;
            if (!append_bytes({host, host_n}, out, size, n)) return false;
        } else if (missing || part.empty()) {
            n = at;
            if (!append_bytes(part, out, size, n)) return false;
        }
        if (stop < all.size() && !append_bytes("/", out, size, n)) return false;
        start = stop + 1;
    }
    return true;
}

}  // namespace

bool is_separator_at(std::string_view s, std::size_t i) {
    return s[i] == '/' || (s[i] == '\\' && !is_second_byte_at(s, i));
}

bool resolve_path(std::string_view path, char* out, std::size_t size) {
    std::size_t n = 0;
    out[0] = '\0';
    HostPath rest;
    if (!map_drive(path, out, size, n, rest)) return false;
    if (!copy_with_slashes(path, out, size, n)) return false;
    if (n != 0 && !platform::entry_exists(out)) return match_case(out, n, size);
    return true;
}

HostPath shown_path(std::string_view path) {
    HostPath shown(path);
    char host[kHostPathBytes];
    if (!shown.full() && resolve_path(path, host, sizeof host)) {
        // The folders as they were opened: where case matching found
        // another spelling, the real one. The two differ in ASCII case
        // alone, from the end back to the drive or the first name made.
        std::size_t i = shown.size(), j = std::strlen(host);
        while (i > 0 && j > 0) {
            char a = shown.at(i - 1), b = host[j - 1];
            bool both_separators = is_separator_at(shown, i - 1) && b == '/';
            if (!both_separators && lower_ascii(static_cast<unsigned char>(a)) != lower_ascii(static_cast<unsigned char>(b)))
                break;
            if (!both_separators) shown.bytes[i - 1] = b;
            --i;
            --j;
        }
    }
    std::size_t folder = directory_length(shown);
    HostPath out(shown.view().substr(0, folder));
    out.append(lower_sjis_path(shown.view().substr(folder)));
    return out;
}

char unmapped_drive(std::string_view path) {
    HostPath root;
    if (!starts_with_drive(path) || drive_root(path, root)) return 0;
    // A host with drives of its own has this one when its root is there.
    const char drive[] = {path[0], ':', '/', '\0'};
    if (platform::file_kind(drive) == platform::FileKind::Directory) return 0;
    return static_cast<char>(path[0] & ~0x20);
}

std::size_t directory_length(std::string_view path) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (is_separator_at(path, i)) length = i + 1;
    return length;
}

HostPath program_directory() {
    HostPath dir;
    HostPath file;
    if (!platform::program_file(file)) return dir;
    dir = file.view().substr(0, directory_length(file));
    return dir;
}

HostPath join_path(std::string_view directory, std::string_view name) {
    HostPath out(directory);
    // The host's own separator, but never a "\" after a lead byte that
    // lost its second byte: the two would make one character.
    char separator = platform::path_separator();
    if (lead_waits_before(directory, directory.size())) separator = '/';
    if (!directory.empty() && !is_separator_at(directory, directory.size() - 1)) out.push_back(separator);
    out.append(name);
    return out;
}

bool is_regular_file(std::string_view path) {
    char host[kHostPathBytes];
    return resolve_path(path, host, sizeof host) && platform::file_kind(host) == platform::FileKind::Regular;
}

HostPath full_path(std::string_view path) {
    // Room for the current directory and a path, each a whole HostPath.
    static char joined[2 * HostPath::capacity + 1];
    std::size_t n = 0;
    const char host_separator = platform::path_separator();
    bool drive = path.size() >= 2 && path[1] == ':';
    bool absolute = drive || (!path.empty() && is_separator_at(path, 0));
    HostPath here;
    bool in_front = !absolute;
    if (in_front && !platform::current_directory(here)) return {};
    // "z:cfg" is cfg in drive Z's current folder: the current folder, when
    // that is on drive Z.
    if (drive && (path.size() == 2 || !is_separator_at(path, 2)) && platform::current_directory(here) &&
        here.size() >= 2 && here.at(1) == ':' &&
        lower_ascii(static_cast<unsigned char>(here.at(0))) == lower_ascii(static_cast<unsigned char>(path[0]))) {
        path.remove_prefix(2);
        in_front = true;
    }
    if (in_front) {
        std::memcpy(joined, here.bytes, here.size());
        n = here.size();
        if (n == 0 || !is_separator_at(here, n - 1)) joined[n++] = host_separator;
    }
    if (n + path.size() >= sizeof joined) return HostPath(std::string_view(joined, sizeof joined));
    std::memcpy(joined + n, path.data(), path.size());
    n += path.size();

    std::string_view all(joined, n);
    HostPath out;
    std::size_t i = 0;
    if (n >= 2 && all[1] == ':') {
        out.append(all.substr(0, 2));
        i = 2;
    }
    append_without_dots(out, all.substr(i), false);
    return out;
}

}  // namespace files
