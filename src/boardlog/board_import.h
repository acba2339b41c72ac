#pragma once
// The board list refreshed from a capture log of the host's listing.
#include <string_view>

#include "output/report.h"

// A log in which no board line is found leaves the list as it was and is
// reported as a failure, like the import's other failures.
FileReport import_board_list(std::string_view log_name);

// The import in its steps. import_board_list passes over the lines that
// cannot change the list without removing their escapes, and over copies of
// listing lines it has just read; the fuzz target checks it against the
// same steps with every line of the log examined.
FileReport begin_board_import(std::string_view log_name);
// The next line as it stands in the log; false at its end and after a
// failure, which end_board_import returns.
bool next_log_line(std::string_view& raw);
void examine_log_line(std::string_view raw);
FileReport end_board_import();
