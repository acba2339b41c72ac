#pragma once
// Standard input that is no console (a pipe, a file), for the console's key
// reading: a pipe cannot be waited on with a timeout, so a thread of its own
// reads it.
#include <windows.h>

#include <cstddef>

#include "platform/host.h"

namespace windows_host {

// As platform::read_console_input, from `input`, which is no console.
platform::InputResult read_piped(HANDLE input, char* buffer, std::size_t size, std::size_t& got, int timeout_ms);

// Milliseconds left of a wait of timeout_ms that began at `start`
// (GetTickCount64); INFINITE for a wait without end (timeout_ms < 0).
DWORD remaining(int timeout_ms, ULONGLONG start);

}  // namespace windows_host
