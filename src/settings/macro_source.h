#pragma once
// The launcher as macro source text, written and read back.
#include <string_view>

void write_macro_source();
void read_macro_source(std::string_view path);
