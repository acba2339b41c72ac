// POSIX host calls: the process, file tests, reading and writing files, time.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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
#include "platform/posix/temporaries.h"

namespace VELMIR_HOST_NAMESPACE {

using namespace platform;  // the boundary's types

// Defined in this file's namespace, which the tests' fault fake renames
// (platform/host_namespace.h); the console calls it as platform's.
void remove_temporaries_now();

namespace {

int fd_of(FileHandle file) { return static_cast<int>(file.value); }

// The temporary files not yet put in place: their names are kept ready for
// a signal handler, which may call nothing but unlink. A save has at most
// two at once (the launcher pair).
struct Temporary {
    char name[PATH_MAX];
    volatile sig_atomic_t armed;
};
Temporary temporaries[4];

// The signals that end the program and should not leave a temporary file:
// blocked while the list of temporaries changes.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct EndingSignalsBlocked {
    sigset_t old;
    EndingSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kEndingSignals) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// The temporary of that name is gone or in place: nothing to remove.
void forget_temporary(const char* name) {
    for (Temporary& t : temporaries)
        if (t.armed != 0 && std::strcmp(t.name, name) == 0) t.armed = 0;
}

// Where the console has no handler of its own (a pipe or a file), an
// ending signal still takes the temporary files with it.
void on_ending_signal(int sig) {
    remove_temporaries_now();
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void remove_temporaries_now() {
    int saved_errno = errno;
    for (Temporary& t : temporaries) {
        if (t.armed == 0) continue;
        unlink(t.name);
        t.armed = 0;
    }
    errno = saved_errno;
}

// ---- process -------------------------------------------------------------

void start_program() {
    // A write past the file-size limit fails with EFBIG and is reported as
    // a failed save; by default SIGXFSZ would end the program mid-save.
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction sa{};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kEndingSignals) {
        struct sigaction old{};
        // A signal the caller has us ignore (nohup) stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) sigaction(sig, &sa, nullptr);
    }
}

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

namespace {

// A device never ends (/dev/zero) or is not the program's to read (a
// disk, a tape): it is no text file. A FIFO is, and reads to its end.
bool is_device(mode_t mode) { return S_ISCHR(mode) || S_ISBLK(mode); }

}  // namespace

bool open_for_reading(const char* path, FileHandle& file) {
    file.value = -1;
    struct stat st;
    if (stat(path, &st) == 0 && is_device(st.st_mode)) {
        errno = ENODEV;  // the cause the report names
        return false;
    }
    int fd;
    do {
        fd = open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // Checked again on what was opened: the name may have changed meanwhile.
    if (fd >= 0 && (fstat(fd, &st) != 0 || is_device(st.st_mode))) {
        close(fd);
        fd = -1;
        errno = ENODEV;
    }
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
    file.value = -1;
    if (n + sizeof kPattern > size || n + sizeof kPattern > sizeof temporaries[0].name) return false;
    // The name is known to the signal handlers from the moment the file
    // exists.
    EndingSignalsBlocked blocked;
    for (Temporary& t : temporaries) {
        if (t.armed != 0) continue;
        std::memcpy(t.name, directory, n);
        std::memcpy(t.name + n, kPattern, sizeof kPattern);
        file.value = mkostemp(t.name, O_CLOEXEC);  // mode 0600
        if (!file.open()) return false;
        t.armed = 1;
        std::memcpy(temp, t.name, n + sizeof kPattern);
        return true;
    }
    return false;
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
    EndingSignalsBlocked blocked;
    if (rename(temp, target) != 0) return false;
    forget_temporary(temp);
    return true;
}

void remove_file(const char* path) {
    EndingSignalsBlocked blocked;
    unlink(path);
    forget_temporary(path);
}

// ---- time --------------------------------------------------------------------

DateTime local_time() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace VELMIR_HOST_NAMESPACE
