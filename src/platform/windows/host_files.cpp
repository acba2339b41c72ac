// Windows host calls: the process, file tests, reading and writing files,
// time. Every name goes through the wide calls in cp932 (wide.h), as a full
// path.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/host.h"
#include "platform/host_namespace.h"
#include "platform/windows/control_event.h"
#include "platform/windows/wide.h"

namespace VELMIR_HOST_NAMESPACE {

using namespace platform;  // the boundary's types

namespace {

// The temporary files of the saves, for the control handler: the last few
// names made, in a ring. A name already put in place or dropped names
// nothing any more, and its removal does nothing. The critical section
// keeps the handler (on a thread of its own) out of the pair's renames.
struct Temporaries {
    char names[8][HostPath::capacity + 1];
    int next = 0;
    bool handler_installed = false;
    CRITICAL_SECTION busy;
    Temporaries() { InitializeCriticalSection(&busy); }
};
Temporaries temporaries;

using windows_host::full_wide_path;
using windows_host::kWidePath;
using windows_host::path_to_wide;
using windows_host::to_program_bytes;

// The boundary carries a Windows handle as a plain integer. value_of turns INVALID_HANDLE_VALUE
// into -1, the same value the open and close calls below store for "no file".
HANDLE handle_of(FileHandle file) { return reinterpret_cast<HANDLE>(file.value); }
std::intptr_t value_of(HANDLE h) { return h == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(h); }

// A wide value as the program's bytes (a character cp932 lacks in its kept
// form); false when it is longer than a HostPath.
bool to_line(std::wstring_view wide, HostPath& out) {
    char bytes[HostPath::capacity];
    std::size_t n = 0;
    // The NUL needs room as well, so at most capacity - 1 bytes fit. On failure out keeps what it
    // held before.
    if (!to_program_bytes(wide, bytes, sizeof bytes, n)) return false;
    out = std::string_view(bytes, n);
    return true;
}

// A name that cannot be made into a full wide path gives the same answer as a file that is not
// there, so callers test one value.
DWORD attributes_of(const char* path) {
    wchar_t wide[kWidePath];
    if (!full_wide_path(path, wide, kWidePath)) return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(wide);
}

// The whole PATH; a static buffer because it may hold 32767 units.
std::wstring_view path_variable() {
    // The returned view points into this buffer and the next call overwrites it, so it must be
    // used up before then.
    static wchar_t value[32768];
    DWORD n = GetEnvironmentVariableW(L"PATH", value, sizeof value / sizeof value[0]);
    // When the buffer is too small the call returns the size it needs, not a count of units
    // written. Unset, empty and oversized values all come back as an empty view.
    if (n == 0 || n >= sizeof value / sizeof value[0]) return {};
    return {value, n};
}

// A security descriptor that lets only this user in: what mode 0600 is on
// POSIX, for files that hold passwords. Made once; null when the process
// token cannot be read, and then the folder's inherited rights apply.
SECURITY_ATTRIBUTES* owner_only() {
    // These are static because they point to one another: the attributes hold the descriptor's
    // address and the descriptor holds the list's. All must outlive the call that returns them.
    static bool made = false;
    static SECURITY_ATTRIBUTES attributes;
    static SECURITY_DESCRIPTOR descriptor;
    alignas(8) static unsigned char user[256];
    alignas(8) static unsigned char acl[512];
    static bool ok = false;
    if (made) return ok ? &attributes : nullptr;
    // Set before the work starts, so a failure is remembered too: ok stays false and later calls
    // return null without trying again.
    made = true;
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return nullptr;
    DWORD length = 0;
    bool have_user = GetTokenInformation(token, TokenUser, user, sizeof user, &length) != 0;
    CloseHandle(token);
    if (!have_user) return nullptr;
    // The SID lies inside the user buffer. AddAccessAllowedAce copies it into the list, which ends
    // up with this single entry; a protected list takes no inherited entries from the parent
    // folder.
    PSID sid = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
    auto* list = reinterpret_cast<ACL*>(acl);
    ok = InitializeAcl(list, sizeof acl, ACL_REVISION) &&
         AddAccessAllowedAce(list, ACL_REVISION, FILE_ALL_ACCESS, sid) &&
         InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) &&
         SetSecurityDescriptorDacl(&descriptor, TRUE, list, FALSE) &&
         SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes = {sizeof attributes, &descriptor, FALSE};
    return ok ? &attributes : nullptr;
}

}  // namespace

// ---- process -------------------------------------------------------------

bool program_file(HostPath& out) {
    wchar_t path[kWidePath];
    DWORD n = GetModuleFileNameW(nullptr, path, kWidePath);
    // A path that was cut to fit returns the full buffer size, so n equal to kWidePath counts as
    // failure.
    if (n == 0 || n >= kWidePath) return false;
    return to_line({path, n}, out);
}

bool environment(const char* name, HostPath& out) {
    wchar_t wide_name[128];
    if (!path_to_wide(name, wide_name, sizeof wide_name / sizeof wide_name[0])) return false;
    wchar_t value[kWidePath];
    // A return of 0 means either an empty value or no variable, and only the last error tells them
    // apart. It is cleared first so that an older error is not taken for this call's. A variable
    // that is set but empty gives true and an empty out.
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wide_name, value, kWidePath);
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    if (n >= kWidePath) return false;
    return to_line({value, n}, out);
}

// Walks PATH from the start on each call; index counts from 0 and false means there is no such
// entry. With C:\a;;"C:\b" the entries are 0 C:\a, 1 empty and 2 C:\b, its quotes removed. out
// serves as scratch on the way, so after false it may hold an earlier entry.
bool path_entry(int index, HostPath& out) {
    std::wstring_view rest = path_variable();
    if (rest.empty()) return false;
    for (int i = 0;;) {
        std::size_t semicolon = rest.find(L';');
        std::wstring_view entry = rest.substr(0, semicolon);
        if (entry.size() >= 2 && entry.front() == L'"' && entry.back() == L'"') entry = entry.substr(1, entry.size() - 2);
        // An entry too long for a HostPath is passed over without being counted, so the indexes of
        // the others stay free of gaps.
        if (to_line(entry, out)) {
            if (i == index) return true;
            ++i;
        }
        if (semicolon == std::wstring_view::npos) return false;
        // A semicolon at the very end leaves an empty rest, which the next round takes as one last
        // empty entry.
        rest.remove_prefix(semicolon + 1);
    }
}

bool current_directory(HostPath& out) {
    wchar_t dir[kWidePath];
    DWORD n = GetCurrentDirectoryW(kWidePath, dir);
    if (n == 0 || n >= kWidePath) return false;
    return to_line({dir, n}, out);
}

// ---- file tests and directories --------------------------------------------

FileKind file_kind(const char* path) {
    wchar_t wide[kWidePath];
    if (!full_wide_path(path, wide, kWidePath)) return FileKind::Missing;
    // Opened (links followed) rather than only looked up: a device name
    // such as NUL or CON has attributes but is no file.
    HANDLE h = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A link whose target is gone fails here with "not found" and is Missing. Other errors, such
    // as denied access, do not prove absence, so the attributes decide: a name that has them is
    // there and is Other.
    if (h == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                       error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
        return missing || GetFileAttributesW(wide) == INVALID_FILE_ATTRIBUTES ? FileKind::Missing : FileKind::Other;
    }
    FileKind kind = FileKind::Other;
    BY_HANDLE_FILE_INFORMATION info;
    // Devices and pipes are not of the disk type and stay Other, as does a file whose information
    // cannot be read.
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)) {
        kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Directory : FileKind::Regular;
    }
    CloseHandle(h);
    return kind;
}

// Attributes are those of the name itself, with links not followed: a link that leads nowhere
// exists here, while file_kind calls it Missing.
bool entry_exists(const char* path) { return attributes_of(path) != INVALID_FILE_ATTRIBUTES; }

namespace {

// Windows ignores the read-only attribute of a folder, and its rights
// (Program Files, a read-only share) are not told by attributes: a folder
// is writable when a file can be made in it. The probe is gone when closed.
bool folder_takes_a_file(const char* folder) {
    static unsigned counter = 0;
    std::size_t n = std::strlen(folder);
    char probe[kWidePath];
    // The 32 bytes cover a separator, the 14 characters of the probe's prefix, up to ten digits
    // and the NUL, 26 in all.
    if (n + 32 > sizeof probe) return false;
    std::memcpy(probe, folder, n);
    std::string_view given(folder, n);
    // In cp932 the second byte of a character can be 5Ch, the backslash's own code, so the
    // question is about the last character and not the last byte.
    if (n != 0 && !last_character_is(given, '\\') && !last_character_is(given, '/')) probe[n++] = '\\';
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Process 1234 with the counter at 7 gives 123407. The counter moves on at each attempt,
        // so a name already taken is not tried again at once.
        unsigned long id = GetCurrentProcessId() * 100ul + (counter++ % 100);
        int made = std::snprintf(probe + n, sizeof probe - n, ".velmir-probe-%lu", id);
        if (made < 0) return false;
        wchar_t wide[kWidePath];
        if (!path_to_wide(probe, wide, kWidePath)) return false;
        HANDLE h = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            CloseHandle(h);
            return true;
        }
        // A taken name is worth another attempt. Any other error is the answer: the folder takes
        // no file.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

}  // namespace

bool is_writable(const char* path) {
    DWORD attributes = attributes_of(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return folder_takes_a_file(path);
    if (!(attributes & FILE_ATTRIBUTE_READONLY)) return true;
    SetLastError(ERROR_ACCESS_DENIED);  // the cause a report names
    return false;
}

// Rewrites name in place to the spelling on the disk: readme.txt becomes README.TXT if the folder
// holds it so. On false, name is unchanged.
bool match_entry_case(const char* directory, char* name) {
    std::size_t length = std::strlen(name);
    // The search call takes * and ? as wildcards and would find some other file.
    if (length == 0 || std::strpbrk(name, "*?") != nullptr) return false;
    char joined[kWidePath];
    std::size_t dir_length = std::strlen(directory);
    if (dir_length + 1 + length + 1 > sizeof joined) return false;
    std::memcpy(joined, directory, dir_length);
    std::string_view dir(directory, dir_length);
    if (dir_length != 0 && !last_character_is(dir, '/') && !last_character_is(dir, '\\')) joined[dir_length++] = '/';
    std::memcpy(joined + dir_length, name, length + 1);
    wchar_t wide[kWidePath];
    if (!full_wide_path(joined, wide, kWidePath)) return false;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(wide, &found);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    // A unit that cp932 lacks takes five bytes, so this holds the longest name the search can
    // return, with its NUL.
    char real[MAX_PATH * 5 + 1];
    std::size_t real_length = 0;
    // The search also matches short (8.3) names: only a long name that
    // differs from the one asked for in ASCII case alone will do.
    if (!to_program_bytes(found.cFileName, real, sizeof real, real_length) || real_length != length) return false;
    if (!equal_ignoring_ascii_case(std::string_view(real, real_length), std::string_view(name, length))) return false;
    // Both lengths are equal, so the caller's buffer is large enough and its NUL stays where it
    // is.
    std::memcpy(name, real, length);
    return true;
}

bool link_target(const char* path, char* out, std::size_t size) {
    std::size_t n = std::strlen(path);
    DWORD attributes = attributes_of(path);
    // A plain file, or a path with nothing there yet, is its own target and is copied as given.
    // Size must have room for the NUL.
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        if (n + 1 > size) return false;
        std::memcpy(out, path, n + 1);
        return true;
    }
    // A symbolic link or junction: the file it finally leads to is the one
    // to replace, so that the link stays a link.
    wchar_t wide[kWidePath];
    if (!full_wide_path(path, wide, kWidePath)) return false;
    HANDLE h = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A link whose target cannot be opened, for example because it is gone, has no final path to
    // give.
    if (h == INVALID_HANDLE_VALUE) return false;
    wchar_t final_path[kWidePath];
    DWORD made = GetFinalPathNameByHandleW(h, final_path, kWidePath, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    CloseHandle(h);
    if (made == 0 || made >= kWidePath) return false;
    std::wstring_view target(final_path, made);
    // The C of UNC is at index 6. Turned into a backslash, it forms the leading pair with the one
    // at index 7, so the share path starts there without moving any text.
    if (target.substr(0, 8) == L"\\\\?\\UNC\\") {
        // \\?\UNC\server\share is \\server\share.
        final_path[6] = L'\\';
        target = std::wstring_view(final_path + 6, made - 6);
    } else if (target.substr(0, 4) == L"\\\\?\\") {
        target.remove_prefix(4);
    }
    std::size_t length = 0;
    return to_program_bytes(target, out, size, length);
}

bool same_file(const char* a, const char* b) {
    BY_HANDLE_FILE_INFORMATION info[2];
    const char* paths[2] = {a, b};
    for (int i = 0; i < 2; ++i) {
        wchar_t wide[kWidePath];
        if (!full_wide_path(paths[i], wide, kWidePath)) return false;
        HANDLE h = CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        bool ok = GetFileInformationByHandle(h, &info[i]) != 0;
        CloseHandle(h);
        if (!ok) return false;
    }
    return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
           info[0].nFileIndexHigh == info[1].nFileIndexHigh && info[0].nFileIndexLow == info[1].nFileIndexLow;
}

// The wide calls take the program's cp932 names as they are: nothing to
// convert.
// The program holds the host's names in cp932 (wide.h), never in UTF-8.
bool host_names_utf8() { return false; }

bool host_name_of_dos_text(std::string_view, char*, std::size_t, std::size_t& n) {
    n = 0;
    return false;
}

// A folder already there counts as success, a file of that name does not. Only the last folder of
// the path is made, so its parent must exist.
bool make_directory(const char* path) {
    wchar_t wide[kWidePath];
    if (!full_wide_path(path, wide, kWidePath)) return false;
    if (CreateDirectoryW(wide, owner_only())) return true;
    return GetLastError() == ERROR_ALREADY_EXISTS && file_kind(path) == FileKind::Directory;
}

// ---- reading ---------------------------------------------------------------

namespace {

// What is left to read of each open disk file: its size when it was
// opened. A pipe has no entry and reads to its end.
struct ReadLimit {
    HANDLE handle = INVALID_HANDLE_VALUE;
    unsigned long long left = 0;
};
ReadLimit read_limits[8];

ReadLimit* read_limit_of(HANDLE h) {
    for (ReadLimit& limit : read_limits)
        if (limit.handle == h) return &limit;
    return nullptr;
}

}  // namespace

bool open_for_reading(const char* path, FileHandle& file) {
    file.value = -1;
    wchar_t wide[kWidePath];
    if (!full_wide_path(path, wide, kWidePath)) return false;
    HANDLE h = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // NUL reads as an empty file and COM1 or AUX waits for a serial line:
    // a character device is no file to read, as on POSIX.
    DWORD type = GetFileType(h);
    LARGE_INTEGER size;
    ReadLimit* limit = type == FILE_TYPE_DISK ? read_limit_of(INVALID_HANDLE_VALUE) : nullptr;
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_UNKNOWN ||
        (type == FILE_TYPE_DISK && (limit == nullptr || !GetFileSizeEx(h, &size)))) {
        DWORD why = type == FILE_TYPE_DISK ? GetLastError() : ERROR_BAD_DEVICE;  // the cause the report names
        CloseHandle(h);
        SetLastError(why);
        return false;
    }
    if (limit != nullptr) *limit = {h, static_cast<unsigned long long>(size.QuadPart)};
    file.value = value_of(h);
    return true;
}

std::ptrdiff_t read_some(FileHandle file, char* buffer, std::size_t size) {
    ReadLimit* limit = read_limit_of(handle_of(file));
    if (limit != nullptr && limit->left < size) size = static_cast<std::size_t>(limit->left);
    if (size == 0) return 0;
    DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(handle_of(file), buffer, want, &got, nullptr)) {
        return GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    if (limit != nullptr) limit->left -= got;
    return static_cast<std::ptrdiff_t>(got);
}

void close_file(FileHandle& file) {
    if (ReadLimit* limit = read_limit_of(handle_of(file)); file.open() && limit != nullptr)
        limit->handle = INVALID_HANDLE_VALUE;
    if (file.open()) CloseHandle(handle_of(file));
    file.value = -1;
}

// ---- writing ----------------------------------------------------------------

namespace {

// Registered at the first temporary, after the console's own handler
// (installed at the first console write, the banner): Windows calls the
// last one registered first, so the files go before the console's handler
// ends the program.
void remember_temporary(const char* temp) {
    EnterCriticalSection(&temporaries.busy);
    std::size_t n = std::strlen(temp);
    if (n < sizeof temporaries.names[0]) {
        std::memcpy(temporaries.names[temporaries.next], temp, n + 1);
        temporaries.next = (temporaries.next + 1) % 8;
    }
    if (!temporaries.handler_installed) {
        temporaries.handler_installed = true;
        SetConsoleCtrlHandler(remove_temporaries_on_event, TRUE);
    }
    LeaveCriticalSection(&temporaries.busy);
}

bool is_remembered(const char* path) {
    for (const auto& name : temporaries.names)
        if (std::strcmp(name, path) == 0) return true;
    return false;
}

}  // namespace

int __stdcall remove_temporaries_on_event(unsigned long) {
    EnterCriticalSection(&temporaries.busy);
    for (auto& name : temporaries.names) {
        wchar_t wide[kWidePath];
        if (name[0] != '\0' && full_wide_path(name, wide, kWidePath)) DeleteFileW(wide);
        name[0] = '\0';
    }
    LeaveCriticalSection(&temporaries.busy);
    return FALSE;
}

bool create_temporary(const char* directory, char* temp, std::size_t size, FileHandle& file) {
    static constexpr char kPrefix[] = ".velmir-";
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    static unsigned long long counter = 0;
    file.value = -1;
    std::size_t n = std::strlen(directory);
    std::size_t name = n + sizeof kPrefix - 1;
    if (name + 6 + 1 > size) return false;
    std::memcpy(temp, directory, n);
    std::memcpy(temp + n, kPrefix, sizeof kPrefix - 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long seed = GetTickCount64() * 0x9E3779B97F4A7C15ULL ^ (GetCurrentProcessId() * 0x100000001B3ULL) ^ ++counter * 0xBF58476D1CE4E5B9ULL;
        for (std::size_t i = 0; i < 6; ++i) {
            temp[name + i] = kDigits[seed % 36];
            seed /= 36;
        }
        temp[name + 6] = '\0';
        wchar_t wide[kWidePath];
        if (!full_wide_path(temp, wide, kWidePath)) return false;
        HANDLE h = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE | DELETE, 0, owner_only(), CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            file.value = value_of(h);
            remember_temporary(temp);
            return true;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

// Repeats until everything is written, since one call may take less than it was given. A write of
// 0 bytes counts as failure, or the loop would not end.
bool write_all(FileHandle file, const char* bytes, std::size_t count) {
    while (count != 0) {
        DWORD chunk = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
        DWORD written = 0;
        if (!WriteFile(handle_of(file), bytes, chunk, &written, nullptr) || written == 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

// Needs the handle still open, so it comes before close_written.
bool sync_file(FileHandle file) { return FlushFileBuffers(handle_of(file)) != 0; }

// Expects an open file and, unlike close_file, reports whether closing worked. The temporary file
// admits no sharing, so it must be closed before put_in_place can move it.
bool close_written(FileHandle& file) {
    bool ok = CloseHandle(handle_of(file)) != 0;
    file.value = -1;
    return ok;
}

bool put_in_place(const char* temp, const char* target) {
    wchar_t wide_temp[kWidePath];
    wchar_t wide_target[kWidePath];
    if (!full_wide_path(temp, wide_temp, kWidePath) || !full_wide_path(target, wide_target, kWidePath)) return false;
    WIN32_FIND_DATAW found;
    // The search tells whether the target exists, which picks the call below: ReplaceFileW needs
    // an old file, MoveFileExW serves a new name.
    HANDLE search = FindFirstFileW(wide_target, &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        // The name is the old file's as it is spelled on the disk, not as the
        // program lower-cased it: the file is replaced in place. Its
        // attributes, rights and creation time carry over to the new one.
        wchar_t* name = wide_target;
        // Leaves name at the last part of the path: index 7, a.txt, in C:\dir\a.txt.
        for (wchar_t* p = wide_target; *p != L'\0'; ++p) {
            if (*p == L'\\' || *p == L':') name = p + 1;
        }
        std::size_t room = kWidePath - static_cast<std::size_t>(name - wide_target);
        // The search also matches short 8.3 names. The found name is taken over when it differs in
        // case alone; otherwise the given spelling stays.
        if (std::wcslen(found.cFileName) < room && _wcsicmp(found.cFileName, name) == 0) {
            std::wcscpy(name, found.cFileName);
        }
        // Attributes or rights that cannot be carried over do not stop the replacement. No backup
        // of the old file is kept.
        return ReplaceFileW(wide_target, wide_temp, nullptr,
                            REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr) != 0;
    }
    // No replace flag is given, so a file that appeared since the search makes this fail instead
    // of being overwritten. Copying is not allowed either, so both names must be on one volume.
    return MoveFileExW(wide_temp, wide_target, MOVEFILE_WRITE_THROUGH) != 0;
}

// Failure is not reported, whether the name cannot be converted or the file cannot be deleted.
void remove_file(const char* path) {
    wchar_t wide[kWidePath];
    if (full_wide_path(path, wide, kWidePath)) DeleteFileW(wide);
}

// ---- the launcher pair --------------------------------------------------------

namespace {

constexpr char kTemporaryPattern[] = ".velmir-??????";
// The lock of a folder: a hidden file that only one save can have open,
// and that Windows removes when its handle closes, however the program
// ends. (A folder takes no byte-range lock.)
constexpr char kLockName[] = ".velmir-lock";

// `directory` and a name, as a full wide path; "" is the current folder.
bool wide_in_folder(const char* directory, const char* name, wchar_t* wide) {
    char joined[HostPath::capacity + 32];
    std::size_t n = std::strlen(directory);
    if (n + std::strlen(name) + 1 > sizeof joined) return false;
    std::memcpy(joined, directory, n);
    std::strcpy(joined + n, name);
    return full_wide_path(joined, wide, kWidePath);
}

// The folder's own wide name: "" is the current folder.
bool wide_folder(const char* directory, wchar_t* wide) {
    return full_wide_path(directory[0] ? directory : ".", wide, kWidePath);
}

}  // namespace

bool lock_folder(const char* directory, int timeout_ms, FileHandle& lock) {
    lock.value = -1;
    wchar_t wide[kWidePath];
    if (!wide_in_folder(directory, kLockName, wide)) return true;
    for (int waited = 0;; waited += 10) {
        HANDLE h = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE | DELETE, 0, owner_only(), OPEN_ALWAYS,
                               FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            lock.value = value_of(h);
            return true;
        }
        DWORD error = GetLastError();
        // Held by another save (or being let go): wait. Any other failure
        // (a folder that takes no file) leaves the save to fail on its own.
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) return true;
        if (waited >= timeout_ms) return false;
        Sleep(10);
    }
}

void unlock_folder(FileHandle& lock) {
    if (lock.open()) CloseHandle(handle_of(lock));
    lock.value = -1;
}

void remove_stale_temporaries(const char* directory) {
    wchar_t pattern[kWidePath];
    if (!wide_in_folder(directory, kTemporaryPattern, pattern)) return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        char name[MAX_PATH * 5 + 1];
        std::size_t length = 0;
        // The pattern's "?" also matches fewer characters: only six will do.
        if (!to_program_bytes(found.cFileName, name, sizeof name, length) || length != sizeof kTemporaryPattern - 1)
            continue;
        char path[HostPath::capacity + 32];
        std::size_t n = std::strlen(directory);
        if (n + length + 1 > sizeof path) continue;
        std::memcpy(path, directory, n);
        std::memcpy(path + n, name, length + 1);
        EnterCriticalSection(&temporaries.busy);
        wchar_t wide[kWidePath];
        if (!is_remembered(path) && full_wide_path(path, wide, kWidePath)) DeleteFileW(wide);
        LeaveCriticalSection(&temporaries.busy);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

void hold_ending_signals(bool on) {
    if (on)
        EnterCriticalSection(&temporaries.busy);
    else
        LeaveCriticalSection(&temporaries.busy);
}

// The renames written through: the folder's entries flushed like a file's
// data (ReplaceFileW has no write-through of its own).
bool sync_directory(const char* directory) {
    wchar_t wide[kWidePath];
    if (!wide_folder(directory, wide)) return false;
    HANDLE h = CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = FlushFileBuffers(h) != 0;
    CloseHandle(h);
    return ok;
}

// ---- directory entries ---------------------------------------------------------

namespace {

// A listing in progress: the search and the entry it found but not yet gave.
struct Listing {
    HANDLE search = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW found;
    bool waiting = false;
};
Listing listings[2];

}  // namespace

bool open_directory(const char* directory, FileHandle& listing) {
    listing.value = -1;
    for (std::size_t i = 0; i < sizeof listings / sizeof listings[0]; ++i) {
        Listing& l = listings[i];
        if (l.search != INVALID_HANDLE_VALUE) continue;
        wchar_t pattern[kWidePath];
        if (!wide_in_folder(directory[0] ? directory : "./", "*", pattern)) return false;
        l.search = FindFirstFileW(pattern, &l.found);
        if (l.search == INVALID_HANDLE_VALUE) return false;
        l.waiting = true;
        listing.value = static_cast<std::intptr_t>(i);
        return true;
    }
    return false;
}

bool next_directory_entry(FileHandle listing, HostPath& name) {
    Listing& l = listings[listing.value];
    for (;;) {
        if (!l.waiting && !FindNextFileW(l.search, &l.found)) return false;
        l.waiting = false;
        std::wstring_view entry(l.found.cFileName);
        if (entry == L"." || entry == L"..") continue;
        if (to_line(entry, name)) return true;
    }
}

void close_directory(FileHandle& listing) {
    if (!listing.open()) return;
    Listing& l = listings[listing.value];
    FindClose(l.search);
    l.search = INVALID_HANDLE_VALUE;
    listing.value = -1;
}

// ---- time --------------------------------------------------------------------

DateTime local_time() {
    SYSTEMTIME t;
    GetLocalTime(&t);
    return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace VELMIR_HOST_NAMESPACE
