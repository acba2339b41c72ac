#pragma once
// The board list refreshed from a capture log of the host's listing.
#include <string_view>

// A log in which no board line is found leaves the list as it was and ends
// the program with exit code 1, like the import's other failures.
void import_board_list(std::string_view log_name);

// The same, with every line of the log stripped of its escapes and examined:
// what import_board_list, which passes over the lines that cannot matter,
// must always agree with.
void import_board_list_every_line(std::string_view log_name);
