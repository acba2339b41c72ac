#include "files/output_file.h"

#include <cstring>

#include "files/paths.h"

namespace files {

namespace {

// Remembers why the host call that just failed did so; false.
bool failed_for(OutputFile& file, platform::HostCause cause) {
    if (file.cause == platform::HostCause::None) file.cause = cause;
    return false;
}

bool host_failed(OutputFile& file) { return failed_for(file, platform::last_failure_cause()); }

bool flush_output(OutputFile& file) {
    if (!file.failed && file.buffered != 0 && !platform::write_all(file.handle, file.buffer, file.buffered)) {
        host_failed(file);
        file.failed = true;
    }
    file.buffered = 0;
    return !file.failed;
}

}  // namespace

void discard_output(OutputFile& file) {
    // Closed first, since some hosts refuse to remove an open file.
    if (file.handle.open()) platform::close_written(file.handle);
    if (output_pending(file)) platform::remove_file(file.temp);
    file.temp[0] = '\0';
}

bool create_output(OutputFile& file, std::string_view path) {
    file.handle = {};
    file.temp[0] = '\0';
    file.buffered = 0;
    file.failed = false;
    file.refused_link = false;
    file.cause = platform::HostCause::None;
    char given[sizeof file.target];
    if (!resolve_path(path, given, sizeof given)) return failed_for(file, platform::HostCause::NameTooLong);
    // A launcher is often a link into an emulator's shared folder: the file
    // the terminal reads is the one replaced, and the link stays a link.
    if (!platform::link_target(given, file.target, sizeof file.target)) {
        file.refused_link = platform::entry_exists(given);
        return host_failed(file);
    }
    switch (platform::file_kind(file.target)) {
    case platform::FileKind::Missing:
        break;
    case platform::FileKind::Regular:
        if (!platform::is_writable(file.target)) return host_failed(file);
        break;
    case platform::FileKind::Directory:
        return failed_for(file, platform::HostCause::IsFolder);
    default:
        return failed_for(file, platform::HostCause::Device);
    }
    std::size_t dir_len = directory_length(file.target);
    char directory[sizeof file.target];
    std::memcpy(directory, file.target, dir_len);
    directory[dir_len] = '\0';
    if (platform::create_temporary(directory, file.temp, sizeof file.temp, file.handle)) return true;
    file.temp[0] = '\0';
    return host_failed(file);
}

bool write_output(OutputFile& file, std::string_view bytes) {
    if (file.failed) return false;
    while (!bytes.empty()) {
        std::size_t room = sizeof file.buffer - file.buffered;
        // With 4000 bytes buffered, 200 more go in as 96, a flush, then 104.
        std::size_t n = bytes.size() < room ? bytes.size() : room;
        std::memcpy(file.buffer + file.buffered, bytes.data(), n);
        file.buffered += n;
        bytes.remove_prefix(n);
        if (file.buffered == sizeof file.buffer && !flush_output(file)) return false;
    }
    return true;
}

bool finish_output(OutputFile& file) {
    if (!output_pending(file)) return false;
    bool ok = flush_output(file) && (platform::sync_file(file.handle) || host_failed(file));
    if (!platform::close_written(file.handle)) ok = host_failed(file);
    if (!ok) discard_output(file);
    return ok;
}

bool place_output(OutputFile& file) {
    if (!output_pending(file) || file.handle.open()) return false;
    if (!platform::put_in_place(file.temp, file.target)) {
        host_failed(file);
        discard_output(file);
        return false;
    }
    file.temp[0] = '\0';
    return true;
}

bool commit_output(OutputFile& file) { return finish_output(file) && place_output(file); }

namespace {

// A save waits this long for another one into the same folder: far more
// than a save takes.
constexpr int kPairLockWaitMs = 10000;

// The folder part of a host path, NUL-terminated.
void folder_of(const char* path, char* folder) {
    std::size_t n = directory_length(path);
    std::memcpy(folder, path, n);
    folder[n] = '\0';
}

}  // namespace

bool lock_pair_folder(std::string_view path, platform::FileHandle& lock) {
    lock = {};
    char resolved[HostPath::capacity + 1];
    // A path that names no folder has nothing to lock; its create fails.
    if (!resolve_path(path, resolved, sizeof resolved)) return true;
    char folder[sizeof resolved];
    folder_of(resolved, folder);
    if (!platform::lock_folder(folder, kPairLockWaitMs, lock)) return false;
    platform::remove_stale_temporaries(folder);
    return true;
}

void unlock_pair_folder(platform::FileHandle& lock) {
    if (lock.open()) platform::unlock_folder(lock);
}

PairPlaced place_pair(OutputFile& first, OutputFile& second) {
    platform::hold_ending_signals(true);
    bool first_placed = place_output(first);
    bool second_placed = first_placed && place_output(second);
    platform::hold_ending_signals(false);
    if (!first_placed) {
        discard_output(second);
        return PairPlaced::Neither;
    }
    // The files are in place either way; a folder that cannot be synced
    // keeps them as the file system keeps any rename. A link may have put
    // the second file in a folder of its own.
    char folder[sizeof first.target];
    char second_folder[sizeof second.target];
    folder_of(first.target, folder);
    folder_of(second.target, second_folder);
    (void)platform::sync_directory(folder);
    if (second_placed && std::strcmp(folder, second_folder) != 0) (void)platform::sync_directory(second_folder);
    return second_placed ? PairPlaced::Both : PairPlaced::OnlyFirst;
}

}  // namespace files
