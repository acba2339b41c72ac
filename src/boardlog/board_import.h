#pragma once
// The board list refreshed from a capture log of the host's listing.
#include <string_view>

void import_board_list(std::string_view log_name);
