#include "files/paths.h"

#include <cstring>

#include "platform/host.h"

namespace files {

namespace {

bool is_drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The folder that VELMIR_DRIVE_<letter> names for a path that starts with
// a drive letter; false when there is none.
bool drive_root(std::string_view path, HostPath& root) {
    if (path.size() < 2 || path[1] != ':' || !is_drive_letter(path[0])) return false;
    char name[] = "VELMIR_DRIVE_X";
    name[sizeof name - 2] = static_cast<char>(path[0] & ~0x20);
    return platform::environment(name, root) && !root.empty();
}

// Puts the folder of VELMIR_DRIVE_<letter> in front, when the path starts
// with a drive letter whose variable is set, and takes the "X:" off.
bool map_drive(std::string_view& path, char* out, std::size_t size, std::size_t& n) {
    HostPath root;
    if (!drive_root(path, root)) return true;
    if (root.size() + 2 >= size) return false;
    std::memcpy(out, root.bytes, root.size());
    n = root.size();
    if (!is_separator_at(root, n - 1) && path.size() > 2 && !is_separator_at(path, 2)) out[n++] = '/';
    path.remove_prefix(2);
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

// Walks the components of a host path; the first that is missing in exact
// case is looked up without regard to case, and so on to the end.
void match_case(char* out, std::size_t n) {
    std::string_view all(out, n);
    std::size_t start = out[0] == '/' ? 1 : 0;
    while (start < n) {
        std::size_t stop = start;
        while (stop < n && !is_separator_at(all, stop)) ++stop;
        char saved = out[stop];
        out[stop] = '\0';
        if (!platform::entry_exists(out)) {
            char dir[kHostPathBytes];
            std::size_t dir_len = start == 0 ? 0 : start - 1;
            if (dir_len == 0 && out[0] == '/') dir_len = 1;  // the root
            std::memcpy(dir, out, dir_len);
            dir[dir_len] = '\0';
            if (!platform::match_entry_case(dir, out + start)) {
                out[stop] = saved;
                return;  // the rest does not exist in any case
            }
        }
        out[stop] = saved;
        start = stop + 1;
    }
}

}  // namespace

bool is_separator_at(std::string_view s, std::size_t i) {
    return s[i] == '/' || (s[i] == '\\' && !is_second_byte_at(s, i));
}

bool resolve_path(std::string_view path, char* out, std::size_t size) {
    std::size_t n = 0;
    out[0] = '\0';
    if (!map_drive(path, out, size, n)) return false;
    if (!copy_with_slashes(path, out, size, n)) return false;
    if (n != 0 && !platform::entry_exists(out)) match_case(out, n);
    return true;
}

char unmapped_drive(std::string_view path) {
    HostPath root;
    if (path.size() < 2 || path[1] != ':' || !is_drive_letter(path[0]) || drive_root(path, root)) return 0;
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
    if (in_front && !platform::current_directory(here)) platform::fatal_host_error("cannot read the current directory");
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

    // Resolve "." and ".." lexically, one component at a time; each
    // separator kept is the one that stood there.
    std::string_view all(joined, n);
    HostPath out;
    std::size_t i = 0;
    if (n >= 2 && all[1] == ':') {
        out.append(all.substr(0, 2));
        i = 2;
    }
    if (i < all.size() && is_separator_at(all, i)) {
        out.push_back(all[i]);
        ++i;
    }
    std::size_t root = out.size();
    while (i <= all.size()) {
        std::size_t j = i;
        while (j < all.size() && !is_separator_at(all, j)) ++j;
        std::string_view part = all.substr(i, j - i);
        if (part == "..") {
            while (out.size() > root && !is_separator_at(out, out.size() - 1)) out.pop_back();
            if (out.size() > root) out.pop_back();
        } else if (!part.empty() && part != ".") {
            if (out.size() > root) out.push_back(all[i - 1]);
            out.append(part);
        }
        i = j + 1;
    }
    return out;
}

}  // namespace files
