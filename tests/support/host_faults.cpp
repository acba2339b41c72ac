/*
 * Stands between the program's file code and the real host: the platform functions here pass their
 * arguments on to their namesakes in real_host, and some first ask whether this call is to fail or
 * note a step in the trace. A test sets a countdown with fail_nth, calls of that kind run it down
 * to the failure, and last_failure_cause then tells the chosen cause once. The countdowns, the
 * faked program path and the trace are file-wide, so a fault left pending reaches the next test
 * unless reset runs.
 */
#include "support/host_faults.h"

#include "platform/host.h"

// The real host's calls, built into this namespace for the tests (see
// tests/CMakeLists.txt); each has the type of the boundary's own.
namespace real_host {
#define VELMIR_REAL(name) decltype(platform::name) name;
VELMIR_REAL(program_file)
VELMIR_REAL(environment)
VELMIR_REAL(path_entry)
VELMIR_REAL(current_directory)
VELMIR_REAL(file_kind)
VELMIR_REAL(entry_exists)
VELMIR_REAL(is_writable)
VELMIR_REAL(match_entry_case)
VELMIR_REAL(link_target)
VELMIR_REAL(same_file)
VELMIR_REAL(host_name_of_dos_text)
VELMIR_REAL(make_directory)
VELMIR_REAL(open_for_reading)
VELMIR_REAL(read_some)
VELMIR_REAL(close_file)
VELMIR_REAL(create_temporary)
VELMIR_REAL(write_all)
VELMIR_REAL(sync_file)
VELMIR_REAL(close_written)
VELMIR_REAL(put_in_place)
VELMIR_REAL(remove_file)
VELMIR_REAL(local_time)
VELMIR_REAL(lock_folder)
VELMIR_REAL(unlock_folder)
VELMIR_REAL(remove_stale_temporaries)
VELMIR_REAL(hold_ending_signals)
VELMIR_REAL(sync_directory)
VELMIR_REAL(open_directory)
VELMIR_REAL(next_directory_entry)
VELMIR_REAL(close_directory)
VELMIR_REAL(last_failure_cause)
#undef VELMIR_REAL
}  // namespace real_host

namespace {

// Has to match the enumerators of host_faults::Call, whose values index both arrays, from Open at
// 0 to Rename at 6. A new kind of call needs a larger number here, or its index runs past the end.
constexpr int kCalls = 7;
int countdown[kCalls];  // 0: no failure asked for
platform::HostCause causes[kCalls];
// The cause of a faked failure, until last_failure_cause has told it.
platform::HostCause faked_cause = platform::HostCause::None;

// Kept apart from program_file_known, because "the host cannot tell" is itself an answer to fake:
// faked true and known false make program_file fail without asking the real host.
bool program_file_faked = false;
bool program_file_known = false;
std::string program_file_path;

bool tracing = false;
std::vector<std::string> trace_log;

// True when this call is the one to fail.
bool fails(host_faults::Call call) {
    int& left = countdown[static_cast<int>(call)];
    // The test for 0 keeps an idle counter from running below 0. After fail_nth(Call::Write, 2)
    // the first write takes the count to 1 and passes, the second takes it to 0 and fails, and
    // later ones pass again.
    bool now = left != 0 && --left == 0;
    if (now) faked_cause = causes[static_cast<int>(call)];
    return now;
}

}  // namespace

namespace host_faults {

// Each kind has one countdown: a second request for the same kind replaces the first, while other
// kinds count on their own. An n of 0 cancels a pending failure.
void fail_nth(Call call, int n, platform::HostCause cause) {
    countdown[static_cast<int>(call)] = n;
    causes[static_cast<int>(call)] = cause;
}

void set_program_file(bool known, const std::string& path) {
    program_file_faked = true;
    program_file_known = known;
    program_file_path = path;
}

// Switching either way empties the log, so traced() has to be read before trace(false).
void trace(bool on) {
    tracing = on;
    trace_log.clear();
}

void note(const char* event) {
    if (tracing) trace_log.push_back(event);
}

const std::vector<std::string>& traced() { return trace_log; }

// The old causes and program_file_path may stay: neither is read again until fail_nth or
// set_program_file has overwritten it.
void reset() {
    tracing = false;
    trace_log.clear();
    for (int& n : countdown) n = 0;
    faked_cause = platform::HostCause::None;
    program_file_faked = false;
}

}  // namespace host_faults

namespace platform {

using host_faults::Call;

bool program_file(HostPath& out) {
    if (!program_file_faked) return real_host::program_file(out);
    // `out` is filled even when the result is false, so only the return value tells whether the
    // path counts.
    out = program_file_path;
    return program_file_known;
}
bool environment(const char* name, HostPath& out) { return real_host::environment(name, out); }
bool path_entry(int index, HostPath& out) { return real_host::path_entry(index, out); }
bool current_directory(HostPath& out) { return real_host::current_directory(out); }

FileKind file_kind(const char* path) { return real_host::file_kind(path); }
bool entry_exists(const char* path) { return real_host::entry_exists(path); }
bool is_writable(const char* path) { return real_host::is_writable(path); }
bool match_entry_case(const char* directory, char* name) { return real_host::match_entry_case(directory, name); }
bool link_target(const char* path, char* out, std::size_t size) { return real_host::link_target(path, out, size); }
bool same_file(const char* a, const char* b) { return real_host::same_file(a, b); }
bool host_name_of_dos_text(std::string_view name, char* out, std::size_t size, std::size_t& n) {
    return real_host::host_name_of_dos_text(name, out, size, n);
}
bool make_directory(const char* path) { return real_host::make_directory(path); }

bool open_for_reading(const char* path, FileHandle& file) {
    if (!fails(Call::Open)) return real_host::open_for_reading(path, file);
    // The real host was not asked, so nothing is open; clearing the handle keeps an earlier value
    // from passing for an open file.
    file = {};
    return false;
}
std::ptrdiff_t read_some(FileHandle file, char* buffer, std::size_t size) {
    // A faked failure reads nothing: the buffer and the file's position stay as they were.
    return fails(Call::Read) ? -1 : real_host::read_some(file, buffer, size);
}
void close_file(FileHandle& file) { real_host::close_file(file); }

bool create_temporary(const char* directory, char* temp, std::size_t size, FileHandle& file) {
    if (!fails(Call::Create)) return real_host::create_temporary(directory, temp, size, file);
    // After a faked failure no temporary file has been made, and `temp` still holds what the
    // caller had in it.
    file = {};
    return false;
}
bool write_all(FileHandle file, const char* bytes, std::size_t count) {
    // The && stops a faked failure short of the real host, so not one byte of this call is
    // written.
    return !fails(Call::Write) && real_host::write_all(file, bytes, count);
}
// A faked failure leaves the file open, and its owner still has to close it.
bool sync_file(FileHandle file) { return !fails(Call::Sync) && real_host::sync_file(file); }
// A close that reports a failure has still closed the file.
bool close_written(FileHandle& file) { return real_host::close_written(file) && !fails(Call::Close); }
bool put_in_place(const char* temp, const char* target) {
    // Noted before the fault is asked for, so the trace shows a rename that was tried, whether or
    // not it worked. A faked failure leaves both `temp` and `target` in place.
    host_faults::note("rename");
    return !fails(Call::Rename) && real_host::put_in_place(temp, target);
}
void remove_file(const char* path) { real_host::remove_file(path); }

DateTime local_time() { return real_host::local_time(); }

bool lock_folder(const char* directory, int timeout_ms, FileHandle& lock) {
    // Marks the attempt: "lock" in the trace does not say that the lock was obtained.
    host_faults::note("lock");
    return real_host::lock_folder(directory, timeout_ms, lock);
}
void unlock_folder(FileHandle& lock) {
    host_faults::note("unlock");
    real_host::unlock_folder(lock);
}
void remove_stale_temporaries(const char* directory) { real_host::remove_stale_temporaries(directory); }
void hold_ending_signals(bool on) {
    host_faults::note(on ? "hold" : "release");
    real_host::hold_ending_signals(on);
}
bool sync_directory(const char* directory) {
    // Call::Sync does not reach this function: it fails sync_file, which in turn leaves no entry
    // in the trace.
    host_faults::note("sync");
    return real_host::sync_directory(directory);
}
bool open_directory(const char* directory, FileHandle& listing) {
    return real_host::open_directory(directory, listing);
}
bool next_directory_entry(FileHandle listing, HostPath& name) { return real_host::next_directory_entry(listing, name); }
void close_directory(FileHandle& listing) { real_host::close_directory(listing); }
// Telling a faked cause uses it up, so a second call asks the real host. Until then it hides the
// cause of a real failure that came later, so a test should read it right after the faked one.
HostCause last_failure_cause() {
    HostCause faked = faked_cause;
    faked_cause = HostCause::None;
    return faked != HostCause::None ? faked : real_host::last_failure_cause();
}

}  // namespace platform
