#pragma once
// The console after a write as the command line leaves it: the writer's own
// output, then the two report lines of a failure.
#include <algorithm>
#include <string>

#include "platform/host.h"
#include "output/report.h"
#include "support/console_script.h"

// A path as the progress line shows it: a host whose separator is "\\"
// shows no "/".
inline std::string shown_path(std::string path) {
    if (platform::path_separator() != '/') std::replace(path.begin(), path.end(), '/', platform::path_separator());
    return path;
}

// How the driver ends a run on the report: its lines on the console, and
// exit code 1 for a failure; -1 (as for a call that returned) when the file
// was read or written.
inline int shown_as_run(const FileReport& report) {
    show_report(report);
    return report.ok() ? -1 : 1;
}

inline std::string console_with_report(const FileReport& report) {
    std::string shown = script::output();
    if (!report.ok()) shown += std::string(report.message) + "\n" + std::string(report.cause) + "\n";
    return shown;
}
