#include "boardlog/board_import.h"

// Not built yet.
void import_board_list(std::string_view) {}
