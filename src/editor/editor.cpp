#include "editor/editor.h"

// Not built yet: nothing is saved.
bool run_editor() { return false; }
