#pragma once
// A fake of the host's file calls for the unit tests: it passes every call
// on to the real host unless a test has asked for one to fail, so that the
// failure paths of the file code run on any host.
#include <string>
#include <vector>

#include "platform/host.h"

namespace host_faults {

enum class Call {
    Open,    // open_for_reading
    Create,  // create_temporary: opening a file to write
    Read,    // read_some
    Write,   // write_all
    Sync,    // sync_file
    Close,   // close_written
    Rename,  // put_in_place
};

// The nth call of that kind from now on (1: the next one) fails, for the
// reason `cause` (what last_failure_cause then tells).
void fail_nth(Call call, int n, platform::HostCause cause = platform::HostCause::Other);
// What program_file tells from now on; `known` false: the host cannot tell.
void set_program_file(bool known, const std::string& path = "");
// Every call goes to the real host again (and tracing stops).
void reset();

// The order of a save's steps: from trace(true) on, the lock ("lock",
// "unlock"), the held signals ("hold", "release"), the renames ("rename"),
// the folder's sync ("sync") and every console write ("console") are noted.
void trace(bool on);
void note(const char* event);
const std::vector<std::string>& traced();

}  // namespace host_faults
