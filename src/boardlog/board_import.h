#pragma once
// The board list refreshed from a capture log of the host's listing.
#include <string_view>

void import_board_list(std::string_view log_name);

// The same, with every line of the log stripped of its escapes and examined:
// what import_board_list, which passes over the lines that cannot matter,
// must always agree with.
void import_board_list_every_line(std::string_view log_name);
