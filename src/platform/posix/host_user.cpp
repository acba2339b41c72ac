// The user's own folders, by the freedesktop.org conventions.
#include "platform/host.h"

namespace platform {

namespace {

// Only an absolute value names a folder; one too long to open names none.
bool absolute_variable(const char* name, HostPath& out) {
    if (!environment(name, out) || out.empty() || out.at(0) != '/' || out.full()) return false;
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return true;
}

}  // namespace

char path_separator() { return '/'; }

bool user_config_directory(HostPath& out) {
    // A relative XDG_CONFIG_HOME is to be ignored, as if it were unset.
    if (absolute_variable("XDG_CONFIG_HOME", out)) return true;
    if (!absolute_variable("HOME", out)) return false;
    out.append("/.config");
    return !out.full();
}

}  // namespace platform
