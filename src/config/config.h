#pragma once
// VELMIR.CFG, the tool's own configuration, and ZOR.CFG, the terminal's.
#include <cstdint>
#include <string_view>

#include "output/report.h"
#include "text/text.h"

// The first word: leading blanks and tabs skipped, up to the next blank, tab
// or ";".
Line first_word(std::string_view text);

// Reads a key code value of VELMIR.CFG (already upper-cased): an optional
// sign, then decimal digits or "$" and hex digits, within signed 32 bits.
// False for an empty or invalid value.
bool parse_key_number(std::string_view word, std::uint16_t& code);

// Applies one line of VELMIR.CFG to the tool configuration.
void apply_tool_config_line(std::string_view line);

// The console behaves as the configured machine: its cursor keys and its
// cursor switch.
void apply_machine_type();

FileReport read_tool_config(std::string_view path);
FileReport write_tool_config(std::string_view path);
void ask_tool_config();

// Applies one line of ZOR.CFG; the directories are filled in the settings.
void apply_terminal_config_line(std::string_view line);
FileReport read_terminal_config(std::string_view path);
