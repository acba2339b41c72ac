#pragma once
// The run: banner, command line, configuration files, the launcher, the
// optional board import, the editor and the two output files.
#include <string_view>

#include "output/report.h"
#include "settings/derived.h"
#include "text/text.h"

// Fills the run options from the arguments (argv[1] on). False when the
// usage text or the version was asked for (command_line_request tells
// which): later arguments are not looked at.
bool parse_command_line(int argc, const char* const* argv);

// What the command line asked for instead of a run: -? (the usage text,
// exit code 1), -h or --help (the usage text, 0), --version (0).
enum class Request { Run, Usage, Help, Version };
Request command_line_request();

// Why the editor cannot run on this console, or empty when it can: a
// terminal (`terminal`: standard output is one) smaller than 80x25, one
// that TERM names "dumb", or a console that would show escape sequences as
// text (`sequences` false: a Windows console before Windows 10). A size of
// 0x0 is a terminal that reports none, taken as large enough. A pipe or a
// file is never refused.
Line editor_refusal(bool terminal, int columns, int rows, std::string_view term, bool sequences = true);

// Splits a name the DOS way: the directory part runs up to and including
// the last single-byte "\", ":" or "/". It is the host's folder of a file
// named on the command line, whole.
struct SplitName {
    HostPath directory;
    std::string_view name;  // what follows the directory part
};
SplitName split_name(std::string_view path);

// The settings file's host path as a save from the command line reads it:
// a bare name in the macro directory, ".mac" added to a name without a dot,
// and the name's own folder made the macro directory. Settles
// run_options.settings_name in that form and gives it back.
HostPath& settings_source_path();

// Writes the launcher pair: both temporaries complete before either is put
// in place, and neither when the compiled form would not fit; the first
// failure ends it and comes back.
FileReport save_launcher();

// Tells the console the machine and the arrow keys of the tool
// configuration.
void configure_console();

// The whole run; returns its exit code (1 after a failure it reported).
int run_program(int argc, const char* const* argv);
