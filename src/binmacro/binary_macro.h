#pragma once
// The launcher as the terminal's compiled macro.
void write_binary_macro();
