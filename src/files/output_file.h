#pragma once
// Output files: written to a temporary file beside the file they replace
// and put in place only once they are complete. Until then, and after any
// failure, the old file is untouched and no temporary file is left.
#include <cstddef>
#include <string_view>

#include "platform/host.h"

namespace files {

struct OutputFile {
    platform::FileHandle handle;
    char target[HostPath::capacity + 1];  // host path of the file to replace (a link's final target)
    char temp[HostPath::capacity + 1];    // host path of the temporary file, "" while there is none
    char buffer[4096];
    std::size_t buffered = 0;
    bool failed = false;
};

// False when the temporary file cannot be made, and when the path names a
// read-only file or something other than a file: those are not replaced
// behind their owner's back.
bool create_output(OutputFile& file, std::string_view path);
// False once anything could not be written (the failure is remembered).
bool write_output(OutputFile& file, std::string_view bytes);
// Flushes, syncs and puts the file in place; false on failure (a write
// that failed before included), and then the temporary file is gone.
bool commit_output(OutputFile& file);

}  // namespace files
