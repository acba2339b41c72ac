// POSIX host calls: the process, file tests, reading and writing files, time.
#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/file.h>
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

// Blocks the ending signals; the mask before goes to `old`.
void block_ending_signals(sigset_t& old) {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &old);
}

struct EndingSignalsBlocked {
    sigset_t old;
    EndingSignalsBlocked() { block_ending_signals(old); }
    ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

// A temporary file's name: the prefix and six letters or digits that
// mkostemp puts in place of the X's.
constexpr char kTemporaryPattern[] = ".velmir-XXXXXX";
constexpr std::size_t kTemporaryPrefix = sizeof kTemporaryPattern - 1 - 6;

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
    // A closed console pipe makes a console write fail (EPIPE), which the
    // program reports, instead of ending it mid-save.
    signal(SIGPIPE, SIG_IGN);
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

namespace {

// The kernel's protected links, asked of every link followed: in a sticky,
// world-writable folder (/tmp, a shared macro folder) anyone may plant a
// link, so only the user's own or the folder owner's is trusted.
bool may_follow(const char* link, const struct stat& st) {
    char folder[PATH_MAX];
    const char* slash = std::strrchr(link, '/');
    std::size_t n = slash == nullptr ? 0 : static_cast<std::size_t>(slash - link);
    if (n + 2 > sizeof folder) return false;
    if (slash == nullptr) {
        folder[0] = '.';
        n = 1;
    } else if (n == 0) {
        folder[0] = '/';
        n = 1;
    } else {
        std::memcpy(folder, link, n);
    }
    folder[n] = '\0';
    struct stat dir;
    if (stat(folder, &dir) != 0) return false;
    bool shared = (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    return !shared || st.st_uid == geteuid() || st.st_uid == dir.st_uid;
}

}  // namespace

bool link_target(const char* path, char* out, std::size_t size) {
    std::size_t n = std::strlen(path);
    if (n + 1 > size) return false;
    std::memcpy(out, path, n + 1);
    // A chain of links; a relative target is taken from the link's folder.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(out, &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        if (!may_follow(out, st)) {
            errno = EACCES;  // as the kernel answers for a protected link
            return false;
        }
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

bool same_file(const char* a, const char* b) {
    struct stat sa, sb;
    return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The terminal's character set, and so the host's names, are what the
// user's locale variables name, whether or not that locale is installed
// here: LANG=ja_JP.UTF-8 on a machine without it still means UTF-8.
bool host_names_utf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == '\0') continue;
        return locale_value_names_utf8(value);
    }
    return false;
}

bool host_name_of_dos_text(std::string_view name, char* out, std::size_t size, std::size_t& n) {
    n = 0;
    if (!host_names_utf8()) return false;
    static iconv_t to_utf8 = iconv_open("UTF-8", "CP932");
    if (to_utf8 == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(to_utf8, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(name.data());
    std::size_t left = name.size();
    char* dest = out;
    std::size_t room = size;
    if (iconv(to_utf8, &src, &left, &dest, &room) == static_cast<std::size_t>(-1) || left != 0) return false;
    n = static_cast<std::size_t>(dest - out);
    return true;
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

// What is left to read of each open regular file: its size when it was
// opened, so that one that never ends (/proc/self/pagemap) ends there. A
// FIFO has no entry and reads to its end.
struct ReadLimit {
    int fd = -1;
    off_t left = 0;
};
ReadLimit read_limits[8];

ReadLimit* read_limit_of(int fd) {
    for (ReadLimit& limit : read_limits)
        if (limit.fd == fd) return &limit;
    return nullptr;
}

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
    if (fd >= 0 && S_ISREG(st.st_mode)) {
        ReadLimit* limit = read_limit_of(-1);
        if (limit == nullptr) {  // more files open at once than the program ever has
            close(fd);
            return false;
        }
        *limit = {fd, st.st_size};
    }
    file.value = fd;
    return fd >= 0;
}

std::ptrdiff_t read_some(FileHandle file, char* buffer, std::size_t size) {
    ReadLimit* limit = read_limit_of(fd_of(file));
    if (limit != nullptr && static_cast<std::size_t>(limit->left) < size) size = static_cast<std::size_t>(limit->left);
    if (size == 0) return 0;
    for (;;) {
        ssize_t n = read(fd_of(file), buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n > 0 && limit != nullptr) limit->left -= n;
        return n;
    }
}

void close_file(FileHandle& file) {
    if (ReadLimit* limit = read_limit_of(fd_of(file)); file.open() && limit != nullptr) limit->fd = -1;
    if (file.open()) close(fd_of(file));
    file.value = -1;
}

// ---- writing ----------------------------------------------------------------

bool create_temporary(const char* directory, char* temp, std::size_t size, FileHandle& file) {
    std::size_t n = std::strlen(directory);
    file.value = -1;
    if (n + sizeof kTemporaryPattern > size || n + sizeof kTemporaryPattern > sizeof temporaries[0].name) return false;
    // The name is known to the signal handlers from the moment the file
    // exists.
    EndingSignalsBlocked blocked;
    for (Temporary& t : temporaries) {
        if (t.armed != 0) continue;
        std::memcpy(t.name, directory, n);
        std::memcpy(t.name + n, kTemporaryPattern, sizeof kTemporaryPattern);
        file.value = mkostemp(t.name, O_CLOEXEC);  // mode 0600
        if (!file.open()) return false;
        t.armed = 1;
        std::memcpy(temp, t.name, n + sizeof kTemporaryPattern);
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
    // Another user's mode is no request of this one's (a planted 6777 would
    // make root's launcher setuid and everyone's to read): only the user's
    // own file keeps its permission bits, and never setuid, setgid, sticky.
    if (stat(target, &st) == 0 && st.st_uid == geteuid() && chmod(temp, st.st_mode & 0777) != 0) return false;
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

// ---- the launcher pair --------------------------------------------------------

namespace {

// The folder itself, opened to be locked or synced: "" is the current one.
int open_folder(const char* directory) {
    return open(directory[0] ? directory : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

bool is_temporary_name(const char* name) {
    if (std::strncmp(name, kTemporaryPattern, kTemporaryPrefix) != 0) return false;
    const char* rest = name + kTemporaryPrefix;
    if (std::strlen(rest) != 6) return false;
    for (const char* p = rest; *p; ++p)
        if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) return false;
    return true;
}

sigset_t held_signals_old;

}  // namespace

// The lock is on the folder itself (flock of its descriptor): no lock file
// is made, and a killed save lets go of it with its descriptors.
bool lock_folder(const char* directory, int timeout_ms, FileHandle& lock) {
    lock.value = -1;
    int fd = open_folder(directory);
    // No folder to lock: the save's own create fails and says so.
    if (fd < 0) return true;
    for (int waited = 0;; waited += 10) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
        // A file system without locks: the save goes on as it did before.
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (waited >= timeout_ms) {
            close(fd);
            return false;
        }
        struct timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    lock.value = fd;
    return true;
}

void unlock_folder(FileHandle& lock) {
    if (lock.open()) close(fd_of(lock));
    lock.value = -1;
}

void remove_stale_temporaries(const char* directory) {
    std::size_t n = std::strlen(directory);
    DIR* d = opendir(directory[0] ? directory : ".");
    if (d == nullptr) return;
    while (dirent* e = readdir(d)) {
        if (!is_temporary_name(e->d_name)) continue;
        char path[PATH_MAX];
        if (n + std::strlen(e->d_name) + 1 > sizeof path) continue;
        std::memcpy(path, directory, n);
        std::strcpy(path + n, e->d_name);
        struct stat st;
        // Another user's file of that name is not ours to judge.
        if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) continue;
        bool ours = false;
        for (const Temporary& t : temporaries) ours = ours || (t.armed != 0 && std::strcmp(t.name, path) == 0);
        if (!ours) unlink(path);
    }
    closedir(d);
}

void hold_ending_signals(bool on) {
    if (!on) {
        sigprocmask(SIG_SETMASK, &held_signals_old, nullptr);
        return;
    }
    block_ending_signals(held_signals_old);
}

bool sync_directory(const char* directory) {
    int fd = open_folder(directory);
    if (fd < 0) return false;
    // Some file systems sync no folder (EINVAL): their renames are as
    // durable as they get.
    bool ok = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return ok;
}

// ---- directory entries ---------------------------------------------------------

bool open_directory(const char* directory, FileHandle& listing) {
    DIR* d = opendir(directory[0] ? directory : ".");
    listing.value = d == nullptr ? -1 : reinterpret_cast<std::intptr_t>(d);
    return d != nullptr;
}

bool next_directory_entry(FileHandle listing, HostPath& name) {
    DIR* d = reinterpret_cast<DIR*>(listing.value);
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        if (take_whole(e->d_name, name)) return true;
    }
    return false;
}

void close_directory(FileHandle& listing) {
    if (listing.open()) closedir(reinterpret_cast<DIR*>(listing.value));
    listing.value = -1;
}

// ---- time --------------------------------------------------------------------

DateTime local_time() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace VELMIR_HOST_NAMESPACE
