#pragma once
// Output files: written to a temporary file beside the file they replace
// and put in place only once they are complete. Until then, and after any
// failure, the old file is untouched and no temporary file is left.
//
// The launcher is a pair (.MAC and .MBC) that the terminal reads together:
// both are finished (written, synced, closed) before either is put in
// place, and a failure of either before that drops both temporaries.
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
    // create_output refused a link it may not follow: one another user
    // planted in a shared folder, or a chain that leads nowhere.
    bool refused_link = false;
    // Why the file could not be made, written or put in place: None while
    // it could.
    platform::HostCause cause = platform::HostCause::None;
};

// False when the temporary file cannot be made, and when the path names a
// read-only file or something other than a file: those are not replaced
// behind their owner's back.
bool create_output(OutputFile& file, std::string_view path);
// False once anything could not be written (the failure is remembered).
bool write_output(OutputFile& file, std::string_view bytes);
// Flushes, syncs and closes the temporary file, which is then complete but
// not yet in place; false on failure (a write that failed before
// included), and then the temporary file is gone.
bool finish_output(OutputFile& file);
// Puts a finished file in place; false on failure, and then the temporary
// file is gone.
bool place_output(OutputFile& file);
// Finishes the file and puts it in place: a file that stands alone.
bool commit_output(OutputFile& file);
// Drops the temporary file, if there is one, and leaves the old file.
void discard_output(OutputFile& file);
// The lock of a save of the launcher pair into the folder of `path` (a file
// of the pair), held from before its temporaries are made until they are in
// place, so that two saves never mix their files; once it is held, the
// temporaries a killed save left there are removed. False when another save
// keeps it longer than a save takes.
bool lock_pair_folder(std::string_view path, platform::FileHandle& lock);
void unlock_pair_folder(platform::FileHandle& lock);
// How putting the pair in place ended.
enum class PairPlaced { Both, Neither, OnlyFirst };
// Puts two finished files in place one right after the other, with nothing
// between the renames (the ending signals held across them), then syncs the
// folder, so that the new pair survives a power loss. A failure of the
// first rename drops both temporaries and keeps both old files.
PairPlaced place_pair(OutputFile& first, OutputFile& second);
// A temporary file stands ready for the target.
inline bool output_pending(const OutputFile& file) { return file.temp[0] != '\0'; }

}  // namespace files
