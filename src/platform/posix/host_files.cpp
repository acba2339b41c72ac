// POSIX host calls: the process, file tests, reading and writing files, time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/host.h"
#include "platform/host_namespace.h"

namespace VELMIR_HOST_NAMESPACE {

using namespace platform;  // the boundary's types

namespace {

int fd_of(FileHandle file) { return static_cast<int>(file.value); }

}  // namespace

// ---- process -------------------------------------------------------------

// The arguments are the bytes the program was given.
void command_line(int&, char**&) {}

// A value the host gives whole, or false when a HostPath cannot hold it.
bool take_whole(std::string_view value, HostPath& out) {
    if (value.size() >= HostPath::capacity) return false;
    out = value;
    return true;
}

bool program_file(HostPath& out) {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof exe) return false;
    return take_whole(std::string_view(exe, static_cast<std::size_t>(n)), out);
}

bool environment(const char* name, HostPath& out) {
    const char* value = std::getenv(name);
    return value != nullptr && take_whole(value, out);
}

bool path_entry(int index, HostPath& out) {
    const char* list = std::getenv("PATH");
    if (list == nullptr) return false;
    std::string_view rest(list);
    for (int i = 0;; ++i) {
        std::size_t colon = rest.find(':');
        if (i == index) {
            // An entry too long to open fills the HostPath: it names
            // nothing (empty would name the current folder).
            out = rest.substr(0, colon);
            return true;
        }
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

// A folder whose name is longer than the host opens (getcwd answers
// ERANGE) cannot be told.
bool current_directory(HostPath& out) {
    char dir[HostPath::capacity];
    if (getcwd(dir, sizeof dir) == nullptr) return false;
    return take_whole(dir, out);
}

// ---- file tests and directories --------------------------------------------

FileKind file_kind(const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) return FileKind::Missing;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Directory;
    return FileKind::Other;
}

bool entry_exists(const char* path) {
    struct stat st;
    return lstat(path, &st) == 0;
}

bool is_writable(const char* path) { return access(path, W_OK) == 0; }

bool match_entry_case(const char* directory, char* name) {
    DIR* d = opendir(directory[0] ? directory : ".");
    if (d == nullptr) return false;
    bool found = false;
    std::size_t length = std::strlen(name);
    while (dirent* e = readdir(d)) {
        if (equal_ignoring_ascii_case(e->d_name, std::string_view(name, length))) {
            std::memcpy(name, e->d_name, length);
            found = true;
            break;
        }
    }
    closedir(d);
    return found;
}

bool link_target(const char* path, char* out, std::size_t size) {
    std::size_t n = std::strlen(path);
    if (n + 1 > size) return false;
    std::memcpy(out, path, n + 1);
    // A chain of links; a relative target is taken from the link's folder.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char target[PATH_MAX];
        ssize_t t = readlink(out, target, sizeof target - 1);
        if (t <= 0) return false;
        target[t] = '\0';
        if (target[0] == '/') {
            if (static_cast<std::size_t>(t) + 1 > size) return false;
            std::memcpy(out, target, static_cast<std::size_t>(t) + 1);
        } else {
            const char* slash = std::strrchr(out, '/');
            std::size_t dir = slash ? static_cast<std::size_t>(slash - out + 1) : 0;
            if (dir + static_cast<std::size_t>(t) + 1 > size) return false;
            std::memcpy(out + dir, target, static_cast<std::size_t>(t) + 1);
        }
    }
    return false;
}

bool make_directory(const char* path) {
    if (mkdir(path, 0700) == 0) return true;
    return errno == EEXIST && file_kind(path) == FileKind::Directory;
}

// ---- reading ---------------------------------------------------------------

bool open_for_reading(const char* path, FileHandle& file) {
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    file.value = fd;
    return fd >= 0;
}

std::ptrdiff_t read_some(FileHandle file, char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = read(fd_of(file), buffer, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

void close_file(FileHandle& file) {
    if (file.open()) close(fd_of(file));
    file.value = -1;
}

// ---- writing ----------------------------------------------------------------

bool create_temporary(const char* directory, char* temp, std::size_t size, FileHandle& file) {
    static constexpr char kPattern[] = ".velmir-XXXXXX";
    std::size_t n = std::strlen(directory);
    if (n + sizeof kPattern > size) return false;
    std::memcpy(temp, directory, n);
    std::memcpy(temp + n, kPattern, sizeof kPattern);
    file.value = mkostemp(temp, O_CLOEXEC);  // mode 0600
    return file.open();
}

bool write_all(FileHandle file, const char* bytes, std::size_t count) {
    while (count != 0) {
        ssize_t w = write(fd_of(file), bytes, count);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        bytes += w;
        count -= static_cast<std::size_t>(w);
    }
    return true;
}

bool sync_file(FileHandle file) { return fsync(fd_of(file)) == 0; }

bool close_written(FileHandle& file) {
    bool ok = close(fd_of(file)) == 0;
    file.value = -1;
    return ok;
}

bool put_in_place(const char* temp, const char* target) {
    struct stat st;
    if (stat(target, &st) == 0 && chmod(temp, st.st_mode & 07777) != 0) return false;
    return rename(temp, target) == 0;
}

void remove_file(const char* path) { unlink(path); }

// ---- time --------------------------------------------------------------------

DateTime local_time() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace VELMIR_HOST_NAMESPACE
