#pragma once
// VELMIR.CFG, the tool's own configuration, and ZOR.CFG, the terminal's.
#include <cstdint>
#include <string_view>

#include "config/config_texts.h"
#include "output/report.h"
#include "settings/settings.h"
#include "text/text.h"

// VELMIR.CFG's four key code lines, in the order the file and the first-run
// questions take them: the line's opening as written (the key and its tabs;
// the reader looks for the key alone, at the first byte of a line), the code
// it sets and the question that asks for the key.
struct ToolConfigKey {
    std::string_view written;
    std::uint16_t ToolConfig::*code;
    std::string_view question;
};

inline constexpr ToolConfigKey kToolConfigKeys[4] = {
    {config_text::cfg_key_left, &ToolConfig::key_left, config_text::ask_left},
    {config_text::cfg_key_right, &ToolConfig::key_right, config_text::ask_right},
    {config_text::cfg_key_up, &ToolConfig::key_up, config_text::ask_up},
    {config_text::cfg_key_down, &ToolConfig::key_down, config_text::ask_down},
};

// The key of a line as written: its opening without the tabs.
constexpr std::string_view config_key_name(std::string_view written) { return written.substr(0, written.find('\t')); }

// The first word: leading blanks and tabs skipped, up to the next blank, tab
// or ";".
Line first_word(std::string_view text);

// Reads a key code value of VELMIR.CFG (already upper-cased): an optional
// sign, then decimal digits or "$" and hex digits, within signed 32 bits.
// False for an empty or invalid value.
bool parse_key_number(std::string_view word, std::uint16_t& code);

// Applies one line of VELMIR.CFG to the tool configuration.
void apply_tool_config_line(std::string_view line);

FileReport read_tool_config(std::string_view path);
FileReport write_tool_config(std::string_view path);

// Applies one line of ZOR.CFG; the directories are filled in the settings.
void apply_terminal_config_line(std::string_view line);
FileReport read_terminal_config(std::string_view path);
