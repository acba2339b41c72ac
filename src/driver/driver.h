#pragma once
// The run: banner, command line, configuration files, the launcher, the
// optional board import, the editor and the two output files.
#include <string_view>

#include "text/text.h"

// Fills the run options from the arguments (argv[1] on). False when the
// usage text was asked for.
bool parse_command_line(int argc, const char* const* argv);

// Splits a name the DOS way: the directory part runs up to and including
// the last single-byte "\", ":" or "/" and is at most 67 bytes.
struct SplitName {
    Text<67> directory;
    std::string_view name;  // what follows the directory part
};
SplitName split_name(std::string_view path);

// Looks for an existing file in the current directory, the program's
// directory and the PATH entries; the found path comes back expanded and
// lower-cased, or empty.
Line search_config_file(std::string_view name);

// Tells the console the machine and the arrow keys of the tool
// configuration.
void configure_console();

// The whole run; returns the exit code of a normal end.
int run_program(int argc, const char* const* argv);
