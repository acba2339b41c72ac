#pragma once
// Check mode: whether the compiled macro on disk is what its macro source
// compiles to. The source is read as the editor reads it and compiled in
// memory by the program's own reader and builder; nothing is written.
#include <string_view>

// Checks the launcher of one macro source (a host path the run sequence
// has found, with the macro directory set as for a save): one line, then
// the variables that differ and the lines the reader passed over or cut.
// True when the pair is in step.
bool check_launcher(std::string_view source_path);

// Checks every macro source ("*.mac" in any case) of the folder (a program
// path, "" for the current one), one line each in name order, then the
// count. True when every pair is in step.
bool check_folder(std::string_view folder);
