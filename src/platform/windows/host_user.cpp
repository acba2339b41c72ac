// The user's own folders: the roaming application data, where Windows
// programs keep their settings.
#include "platform/host.h"

namespace platform {

char path_separator() { return '\\'; }

bool user_config_directory(HostPath& out) {
    // Only an absolute value (a drive and "\", or a network share) names a
    // folder; a value that fills the whole line may have been cut.
    if (!environment("APPDATA", out) || out.full() || out.size() < 3) return false;
    bool drive = out.at(1) == ':' && (out.at(2) == '\\' || out.at(2) == '/');
    bool share = out.at(0) == '\\' && out.at(1) == '\\';
    if (!drive && !share) return false;
    while (out.size() > 3 && (last_character_is(out, '\\') || last_character_is(out, '/'))) out.pop_back();
    return true;
}

}  // namespace platform
