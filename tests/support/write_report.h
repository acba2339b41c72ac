#pragma once
// The console after a write as the command line leaves it: the writer's own
// output, then the two report lines of a failure.
#include <algorithm>
#include <string>

#include "platform/host.h"
#include "settings/derived.h"
#include "support/console_script.h"

// A path as the progress line shows it: a host whose separator is "\\"
// shows no "/".
inline std::string shown_path(std::string path) {
    if (platform::path_separator() != '/') std::replace(path.begin(), path.end(), '/', platform::path_separator());
    return path;
}

inline std::string console_with_report(const WriteReport& report) {
    std::string shown = script::output();
    if (!report.written()) shown += std::string(report.message) + "\n" + std::string(report.cause) + "\n";
    return shown;
}
