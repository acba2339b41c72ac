#pragma once
// The console's input as the key decoder takes it: the keys typed during a
// width probe first, then what the host reads, and typed UTF-8 put together
// character by character and made cp932 ("?" for what cp932 lacks).
#include <cstddef>

#include "platform/host.h"

// As platform::read_console_input, the bytes always the program's own.
platform::InputResult read_typed_input(char* buffer, std::size_t size, std::size_t& got, int timeout_ms);
