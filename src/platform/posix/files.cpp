// POSIX implementation of paths, text files, output files and time.
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "platform/posix/host_paths.h"

namespace posix_host {

namespace {

// Maps DOS-style program paths onto host names, works out directories and full paths as text, and
// writes output files so that the target changes only once the new contents are complete. File
// tests and output creation send their path through resolve, which tries the spelling as given
// before it searches directories for one that differs in case. An output goes through
// create_output, then write_output as often as needed, then either commit_output or
// discard_output; the OutputFile carries the handle, the buffer and a lasting failure flag between
// these calls.
bool exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

// Finds in `dir` an entry equal to `name` without regard to ASCII case and
// copies its real spelling over `name`.
bool match_case(const char* dir, char* name) {
    DIR* d = opendir(dir[0] ? dir : ".");
    if (d == nullptr) return false;
    bool found = false;
    while (dirent* e = readdir(d)) {
        // Equal lengths let the real spelling overwrite the name in place, inside a longer path,
        // without moving what follows.
        if (strcasecmp(e->d_name, name) == 0 && std::strlen(e->d_name) == std::strlen(name)) {
            std::memcpy(name, e->d_name, std::strlen(name));
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

// Copies `s` with "\" made "/"; a 5Ch that is the second byte of a
// double-byte character stays.
bool copy_with_slashes(std::string_view s, char* out, std::size_t size, std::size_t& n) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Keeps room for a two-byte character and the terminator, whichever comes next: with size
        // 8, n = 5 may still write bytes 5 and 6 and end at 7, while n = 6 is refused.
        if (n + 2 >= size) return false;
        if (is_pair_at(s, i)) {
            out[n++] = s[i];
            out[n++] = s[++i];
        } else {
            out[n++] = s[i] == '\\' ? '/' : s[i];
        }
    }
    out[n] = '\0';
    return true;
}

}  // namespace

bool resolve(std::string_view path, char* out, std::size_t size) {
    std::size_t n = 0;
    out[0] = '\0';
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
        char var[] = "VELMIR_DRIVE_X";
        // Index 13 is the X; clearing bit 20h makes the letter upper case, so "c:" and "C:" read
        // the same variable.
        var[13] = static_cast<char>(path[0] & ~0x20);
        // With the variable unset or empty the drive prefix stays in the path as ordinary
        // characters.
        if (const char* root = std::getenv(var); root != nullptr && *root != '\0') {
            std::size_t len = std::strlen(root);
            if (len + 2 >= size) return false;
            std::memcpy(out, root, len);
            n = len;
            // "C:file" brings no separator of its own, so one is added after the root; "C:\file"
            // does bring one.
            if (out[n - 1] != '/' && path.size() > 2 && path[2] != '\\' && path[2] != '/') out[n++] = '/';
            path.remove_prefix(2);
        }
    }
    if (!copy_with_slashes(path, out, size, n)) return false;
    if (n == 0 || exists(out)) return true;

    // Walk the components; the first that is missing in exact case is looked
    // up without regard to case, and so on to the end.
    std::size_t start = out[0] == '/' ? 1 : 0;
    while (start < n) {
        std::size_t stop = start;
        while (stop < n && out[stop] != '/') ++stop;
        // Cutting the string here makes exists test just the path up to this component; the saved
        // byte goes back before either way out.
        char saved = out[stop];
        out[stop] = '\0';
        if (!exists(out)) {
            char dir[1024];
            std::size_t dir_len = start == 0 ? 0 : start - 1;
            if (dir_len == 0 && out[0] == '/') {
                dir[0] = '/';
                dir[1] = '\0';
            } else {
                std::memcpy(dir, out, dir_len);
                dir[dir_len] = '\0';
            }
            // The real spelling lands in `out` itself, so later components are looked up below the
            // corrected directory.
            if (!match_case(dir, out + start)) {
                out[stop] = saved;
                return true;  // the rest does not exist in any case
            }
        }
        out[stop] = saved;
        start = stop + 1;
    }
    return true;
}

}  // namespace posix_host

namespace platform {

using posix_host::resolve;

Text<67> program_directory() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    Text<67> dir;
    if (n <= 0) return dir;
    std::string_view path(exe, static_cast<std::size_t>(n));
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return dir;
    // A directory longer than a DOS directory may be counts as unknown,
    // never as a cut (and wrong) path.
    if (slash + 1 > Text<67>::capacity) return dir;
    // The slash is kept: "/opt/v/prog" gives "/opt/v/".
    dir = path.substr(0, slash + 1);
    return dir;
}

Line join_path(std::string_view directory, std::string_view name) {
    Line out(directory);
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') out.push_back('/');
    out.append(name);
    return out;
}

bool is_regular_file(std::string_view path) {
    char host[1024];
    if (!resolve(path, host, sizeof host)) return false;
    struct stat st;
    return stat(host, &st) == 0 && S_ISREG(st.st_mode);
}

// Works on the text alone, so the path need not exist and symbolic links are not followed when
// ".." is taken away.
Line full_path(std::string_view path) {
    char joined[4096];
    std::size_t n = 0;
    bool drive = path.size() >= 2 && path[1] == ':';
    bool absolute = drive || (!path.empty() && (path[0] == '/' || path[0] == '\\'));
    if (!absolute) {
        if (getcwd(joined, sizeof joined - 2) == nullptr) fatal_host_error("cannot read the current directory");
        n = std::strlen(joined);
        if (n == 0 || joined[n - 1] != '/') joined[n++] = '/';
    }
    if (n + path.size() >= sizeof joined) fatal_host_error("path too long");
    std::memcpy(joined + n, path.data(), path.size());
    n += path.size();

    // Resolve "." and ".." lexically, one component at a time.
    std::string_view all(joined, n);
    Line out;
    std::size_t i = 0;
    if (drive) {
        out.append(all.substr(0, 2));
        i = 2;
    }
    char sep = '/';
    if (i < all.size() && (all[i] == '/' || all[i] == '\\')) {
        sep = all[i];
        out.push_back(sep);
        ++i;
    }
    // What ".." may not remove: the drive and the leading separator, so "/.." stays "/".
    std::size_t root = out.size();
    // At i == size the part is empty and adds nothing; the step past it then ends the loop.
    while (i <= all.size()) {
        std::size_t j = i;
        while (j < all.size() && !(all[j] == '/' || (all[j] == '\\' && !(j > 0 && is_pair_at(all, j - 1))))) ++j;
        std::string_view part = all.substr(i, j - i);
        // Drops the last component, then its separator: for "/a/b/../c", "/a/b" becomes "/a", and
        // "c" makes it "/a/c".
        if (part == "..") {
            while (out.size() > root && out.back() != '/' && out.back() != '\\') out.pop_back();
            if (out.size() > root) out.pop_back();
        } else if (!part.empty() && part != ".") {
            if (out.size() > root) out.push_back(j < all.size() ? all[j] : sep);
            out.append(part);
        }
        i = j + 1;
    }
    return out;
}

// ---- output files ----------------------------------------------------------

bool create_output(OutputFile& file, std::string_view path) {
    file.handle = -1;
    file.buffered = 0;
    file.failed = false;
    file.replaces = false;
    if (!resolve(path, file.target, sizeof file.target)) return false;
    struct stat st;
    if (stat(file.target, &st) == 0) {
        // A read-only or special file is not replaced behind its owner's back.
        if (!S_ISREG(st.st_mode) || access(file.target, W_OK) != 0) return false;
        file.replaces = true;
        file.old_mode = st.st_mode & 07777;
    }
    const char* slash = std::strrchr(file.target, '/');
    std::size_t dir_len = slash ? static_cast<std::size_t>(slash - file.target + 1) : 0;
    static constexpr char kPattern[] = ".velmir-XXXXXX";
    if (dir_len + sizeof kPattern > sizeof file.temp) return false;
    std::memcpy(file.temp, file.target, dir_len);
    std::memcpy(file.temp + dir_len, kPattern, sizeof kPattern);
    // mkostemp writes the name it chose over the X's, so file.temp is the real name from here on.
    file.handle = mkostemp(file.temp, O_CLOEXEC);  // mode 0600
    return file.handle >= 0;
}

namespace {

// A write may take fewer bytes than asked, so the rest is offered again; a result of 0 counts as
// failure, or the loop might never end.
bool write_all(int fd, const char* p, std::size_t n) {
    while (n != 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// After one failed write nothing more reaches the file, and the buffered bytes are dropped.
bool flush_output(OutputFile& file) {
    if (!file.failed && file.buffered != 0 && !write_all(file.handle, file.buffer, file.buffered)) file.failed = true;
    file.buffered = 0;
    return !file.failed;
}

}  // namespace

// True means the bytes were accepted, perhaps only into the buffer; a write error may first show
// in a later call or in commit_output.
bool write_output(OutputFile& file, std::string_view bytes) {
    if (file.failed) return false;
    while (!bytes.empty()) {
        std::size_t room = sizeof file.buffer - file.buffered;
        std::size_t n = bytes.size() < room ? bytes.size() : room;
        std::memcpy(file.buffer + file.buffered, bytes.data(), n);
        file.buffered += n;
        bytes.remove_prefix(n);
        // Flushing as soon as the buffer fills means there is room at the top of each pass, so the
        // loop moves forward.
        if (file.buffered == sizeof file.buffer && !flush_output(file)) return false;
    }
    return true;
}

bool commit_output(OutputFile& file) {
    bool ok = flush_output(file);
    if (ok && file.replaces) ok = fchmod(file.handle, file.old_mode) == 0;
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on incomplete data.
    if (ok) ok = fsync(file.handle) == 0;
    // Closed even after a failure, so the handle is not leaked; close can itself report a late
    // write error.
    if (close(file.handle) != 0) ok = false;
    file.handle = -1;
    // Until this succeeds the old target is untouched; any failure removes the temporary file
    // instead.
    if (ok) ok = rename(file.temp, file.target) == 0;
    if (!ok) unlink(file.temp);
    return ok;
}

// The way out without a commit: buffered bytes are dropped and the target stays as it was.
void discard_output(OutputFile& file) {
    if (file.handle >= 0) close(file.handle);
    file.handle = -1;
    unlink(file.temp);
}

}  // namespace platform
