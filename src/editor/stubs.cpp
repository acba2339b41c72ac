#include "editor/pages.h"

// Not built yet.
PageExit edit_board_list(bool) { return PageExit::Quit; }
void edit_external_macros() {}
