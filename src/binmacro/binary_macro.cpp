#include "binmacro/binary_macro.h"

// Not built yet.
void write_binary_macro() {}
