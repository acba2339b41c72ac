#pragma once
// Host path helpers shared by the POSIX files and console code.
#include <cstddef>
#include <string_view>

namespace posix_host {

// Turns a program path into the host path that names it: drive letters
// mapped, "\" made "/", and each component that does not exist exactly
// matched without regard to ASCII case. Components that exist in no case are
// kept as given (the file may be about to be created). False when the
// result does not fit.
bool resolve(std::string_view path, char* out, std::size_t size);

}  // namespace posix_host
