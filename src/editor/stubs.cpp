#include "editor/pages.h"

// Not built yet.
