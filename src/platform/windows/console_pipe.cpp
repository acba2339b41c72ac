// The reader of a standard input that is no console; see console_pipe.h.
#include "platform/windows/console_pipe.h"

#include <cstring>

namespace windows_host {

using platform::InputResult;

namespace {

// A background thread blocks in ReadFile and copies what it gets into a fixed buffer, and
// read_piped empties that buffer for its caller, so a timeout can be kept while the read itself
// blocks. Once the thread runs, both sides touch count, bytes and ended only under lock; arrived
// wakes the caller, drained the thread. The first read_piped call starts the thread, and the
// handle given then serves all later calls.
struct PipeReader {
    bool started = false;
    HANDLE input = INVALID_HANDLE_VALUE;
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE arrived;
    CONDITION_VARIABLE drained;
    char bytes[4096];
    std::size_t count = 0;
    bool ended = false;
};

PipeReader pipe;

DWORD WINAPI read_pipe(void*) {
    char chunk[1024];
    for (;;) {
        DWORD n = 0;
        BOOL ok = ReadFile(pipe.input, chunk, sizeof chunk, &n, nullptr);
        EnterCriticalSection(&pipe.lock);
        // End of input and a failed read are treated alike; bytes already buffered are still
        // handed out before End.
        if (!ok || n == 0) {
            pipe.ended = true;
            WakeAllConditionVariable(&pipe.arrived);
            LeaveCriticalSection(&pipe.lock);
            return 0;
        }
        // A chunk may go in by parts: with 3996 bytes held, 100 of 1024 fit, and the rest waits,
        // the lock released meanwhile, until read_piped makes room.
        for (std::size_t done = 0; done < n;) {
            while (pipe.count == sizeof pipe.bytes) SleepConditionVariableCS(&pipe.drained, &pipe.lock, INFINITE);
            std::size_t take = sizeof pipe.bytes - pipe.count;
            if (take > n - done) take = n - done;
            std::memcpy(pipe.bytes + pipe.count, chunk + done, take);
            pipe.count += take;
            done += take;
            WakeAllConditionVariable(&pipe.arrived);
        }
        LeaveCriticalSection(&pipe.lock);
    }
}

}  // namespace

DWORD remaining(int timeout_ms, ULONGLONG start) {
    if (timeout_ms < 0) return INFINITE;
    ULONGLONG spent = GetTickCount64() - start;
    // Checked before subtracting, since the unsigned difference would wrap: 130 ms spent of 100
    // gives 0.
    return spent >= static_cast<ULONGLONG>(timeout_ms) ? 0 : static_cast<DWORD>(timeout_ms - spent);
}

InputResult read_piped(HANDLE input, char* buffer, std::size_t size, std::size_t& got, int timeout_ms) {
    if (!pipe.started) {
        pipe.started = true;
        pipe.input = input;
        InitializeCriticalSection(&pipe.lock);
        InitializeConditionVariable(&pipe.arrived);
        InitializeConditionVariable(&pipe.drained);
        HANDLE thread = CreateThread(nullptr, 64 * 1024, read_pipe, nullptr, 0, nullptr);
        if (thread == nullptr) platform::fatal_host_error("cannot read the keyboard");
        CloseHandle(thread);
    }
    ULONGLONG start = GetTickCount64();
    EnterCriticalSection(&pipe.lock);
    // A wakeup may be spurious, so the state is tested again and the wait recomputed from start.
    while (pipe.count == 0 && !pipe.ended) {
        DWORD wait = remaining(timeout_ms, start);
        if (wait == 0 || (!SleepConditionVariableCS(&pipe.arrived, &pipe.lock, wait) && GetLastError() == ERROR_TIMEOUT)) {
            // Bytes may have arrived before the lock was retaken.
            if (pipe.count != 0 || pipe.ended) break;
            LeaveCriticalSection(&pipe.lock);
            return InputResult::Timeout;
        }
    }
    if (pipe.count == 0) {
        LeaveCriticalSection(&pipe.lock);
        return InputResult::End;
    }
    got = pipe.count < size ? pipe.count : size;
    std::memcpy(buffer, pipe.bytes, got);
    std::memmove(pipe.bytes, pipe.bytes + got, pipe.count - got);
    pipe.count -= got;
    WakeAllConditionVariable(&pipe.drained);
    LeaveCriticalSection(&pipe.lock);
    return InputResult::Bytes;
}


}  // namespace windows_host
