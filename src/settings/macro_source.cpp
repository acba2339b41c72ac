#include "settings/macro_source.h"

// Not built yet.
void write_macro_source() {}
void read_macro_source(std::string_view) {}
