#include "driver/driver.h"

#include "binmacro/binary_macro.h"
#include "boardlog/board_import.h"
#include "config/config.h"
#include "console/keys.h"
#include "console/machine.h"
#include "driver/driver_texts.h"
#include "editor/editor.h"
#include "output/report.h"
#include "platform/platform.h"
#include "settings/macro_source.h"
#include "settings/settings.h"

namespace {

void show_usage() {
    using namespace driver_text;
    for (std::string_view line : {usage_1, usage_2, std::string_view{}, usage_4, usage_5, usage_6, usage_7,
                                  usage_8, usage_9})
        console_line(line);
}

bool is_separator_at(std::string_view s, std::size_t i) {
    char c = s[i];
    return c == '\\' || c == ':' || c == '/';
}

void load_tool_config() {
    Line found = search_config_file(driver_text::tool_config_name);
    if (!found.empty()) {
        read_tool_config(found);
        if (tool_config.version == driver_text::tool_version) return;
        console_line();
        console_line(driver_text::tool_config_update);
        ask_tool_config();
        write_tool_config(found);
        return;
    }
    console_line(driver_text::tool_config_missing);
    ask_tool_config();
    Line path(platform::program_directory());
    path.append(driver_text::tool_config_name);
    write_tool_config(path);
}

void load_terminal_config() {
    Line found = search_config_file(driver_text::terminal_config_name);
    if (found.empty()) {
        console_line(driver_text::terminal_config_missing);
        return;
    }
    read_terminal_config(found);
}

void load_settings() {
    Line& name = run_options.settings_name;
    if (name.empty()) {
        new_macro_defaults();
        return;
    }
    SplitName split = split_name(name);
    bool has_dot = split.name.find('.') != std::string_view::npos;
    if (!split.directory.empty()) {
        settings.macro_directory = split.directory;
    } else {
        Line joined(settings.macro_directory);
        joined.append(name);
        name = joined;
    }
    if (!has_dot) name.append(driver_text::default_extension);
    read_macro_source(name);
}

}  // namespace

bool parse_command_line(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i]);
        if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) {
            Line option = lower_sjis(arg.substr(1));
            if (option == "?") return false;
            if (option == "c") run_options.command_line_mode = true;
            if (option == "k") run_options.navo_mode = true;
            if (starts_with(option, "l")) run_options.board_log_name = option.view().substr(1);
            if (option == "x") run_options.detect_xscript = false;
        } else if (run_options.settings_name.empty()) {
            run_options.settings_name = lower_sjis(arg);
        }
    }
    return true;
}

SplitName split_name(std::string_view path) {
    std::size_t cut = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (is_pair_at(path, i)) {
            ++i;
            continue;
        }
        if (is_separator_at(path, i)) cut = i + 1;
    }
    SplitName split;
    split.directory = path.substr(0, cut);
    split.name = path.substr(cut);
    return split;
}

Line search_config_file(std::string_view name) {
    Line found;
    if (platform::is_regular_file(name)) {
        found = name;
    } else {
        Line candidate(platform::program_directory());
        candidate.append(name);
        if (!platform::program_directory().empty() && platform::is_regular_file(candidate)) {
            found = candidate;
        } else {
            Line entry;
            for (int i = 0; found.empty() && platform::path_entry(i, entry); ++i) {
                candidate = platform::join_path(entry, name);
                if (platform::is_regular_file(candidate)) found = candidate;
            }
        }
    }
    if (found.empty()) return found;
    return lower_sjis(platform::full_path(found));
}

void configure_console() {
    set_console_machine(tool_config.machine == MachineType::DOSV ? ConsoleMachine::DOSV : ConsoleMachine::PC98);
    set_key_map({tool_config.key_left, tool_config.key_right, tool_config.key_up, tool_config.key_down});
}

int run_program(int argc, const char* const* argv) {
    console_line(driver_text::banner);
    console_line();
    init_settings();
    if (!parse_command_line(argc, argv)) {
        show_usage();
        return 1;
    }
    load_tool_config();
    configure_console();
    load_terminal_config();
    load_settings();
    if (!run_options.board_log_name.empty()) import_board_list(run_options.board_log_name);
    bool save = run_options.command_line_mode || run_editor();
    if (save) {
        write_macro_source();
        write_binary_macro();
    }
    return 0;
}
