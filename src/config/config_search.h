#pragma once
// Where the configuration files are looked for, and where VELMIR.CFG is
// written when there is none or the one found is outdated.
#include <string_view>

#include "text/text.h"

// The user's own folder for VELMIR.CFG ("velmir" in the host's folder for
// configuration files), without a final separator; empty when there is none.
HostPath user_config_folder();

// Looks for an existing file in the current directory, the program's
// directory, `user_folder` (when not empty) and the PATH entries; the found
// path comes back expanded (its case as found, never lowered), or empty.
// False when a relative find cannot be expanded because the host cannot
// tell the current folder: the caller ends the run.
[[nodiscard]] bool search_config_file(std::string_view name, HostPath& found, std::string_view user_folder = {});

// VELMIR.CFG, looked for in the user's folder too; ZOR.CFG, which is the
// terminal's and never kept there. Empty when not found; false as above.
[[nodiscard]] bool find_tool_config(HostPath& found);
[[nodiscard]] bool find_terminal_config(HostPath& found);

// True when the VELMIR.CFG read is of this version: an older one is asked
// for again and rewritten.
bool tool_config_is_current();

// Where a new VELMIR.CFG goes, settled before the first question: the
// program's directory; for an installed program, or one whose directory may
// not be written, the user's own folder, made if missing. Without a folder
// the path is empty and the reason stands on the console.
HostPath new_tool_config_path();

// Where the answers go that replace the outdated VELMIR.CFG `found`: `found`
// itself when the user may replace it, else the user's own folder. True,
// with `target` empty, when that folder already holds a current one (read
// now); false after a failure it reported.
bool settle_update_target(std::string_view found, HostPath& target);
