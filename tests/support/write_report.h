#pragma once
// The console after a write as the command line leaves it: the writer's own
// output, then the two report lines of a failure.
#include <string>

#include "settings/derived.h"
#include "support/console_script.h"

inline std::string console_with_report(const WriteReport& report) {
    std::string shown = script::output();
    if (!report.written()) shown += std::string(report.message) + "\n" + std::string(report.cause) + "\n";
    return shown;
}
