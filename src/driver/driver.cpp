#include "driver/driver.h"

#include "binmacro/binary_macro.h"
#include "boardlog/board_import.h"
#include "check/check.h"
#include "config/config.h"
#include "config/config_search.h"
#include "config/config_texts.h"
#include "console/keys.h"
#include "driver/driver_texts.h"
#include "driver/questionnaire.h"
#include "editor/editor.h"
#include "files/output_file.h"
#include "files/paths.h"
#include "output/console_output.h"
#include "output/report.h"
#include "platform/host.h"
#include "settings/derived.h"
#include "settings/macro_source.h"
#include "settings/settings.h"

namespace {

// Input that ends while a key or a line is awaited ends the run at once.
[[noreturn]] void end_at_end_of_input() { platform::exit_with_report(1, "end of input while waiting for a key"); }

void show_usage() {
    using namespace driver_text;
    for (std::string_view line : {usage_1, usage_2, std::string_view{}, usage_4, usage_5, usage_6, usage_7,
                                  usage_8, usage_9, usage_check, usage_help, usage_version})
        console_line(line);
}

Request request = Request::Run;

// The option texts (lower-cased, without the first "-") that ask for
// something other than a run.
Request request_of(std::string_view option) {
    if (option == "?") return Request::Usage;
    if (option == "h" || option == "-help") return Request::Help;
    if (option == "-version") return Request::Version;
    return Request::Run;
}

// The report of a failed read or write on the console; false for a
// failure, after which the run ends with exit code 1.
bool shown(const FileReport& report) {
    show_report(report);
    return report.ok();
}

// A configuration file found by a relative name cannot be shown whole when
// the current folder cannot be told: the run ends there.
[[noreturn]] void end_without_current_folder() { platform::fatal_host_error("cannot read the current directory"); }

bool load_tool_config() {
    HostPath found;
    if (!find_tool_config(found)) end_without_current_folder();
    if (!found.empty()) {
        if (!shown(read_tool_config(found))) return false;
        // The questions that may follow come as the file's machine sends them.
        apply_machine_type();
        if (tool_config_is_current()) return true;
        HostPath target;
        if (!settle_update_target(found, target)) return false;
        if (target.empty()) return true;
        console_line();
        console_line(driver_text::tool_config_update);
        if (target.view() != found.view()) {
            console_write(driver_text::tool_config_elsewhere_before);
            console_write_name(target);
            console_line(driver_text::tool_config_elsewhere_after);
        }
        if (!ask_tool_config()) end_at_end_of_input();
        return shown(write_tool_config(target));
    }
    console_line(driver_text::tool_config_missing);
    HostPath path = new_tool_config_path();
    if (path.empty()) return false;
    if (!ask_tool_config()) end_at_end_of_input();
    return shown(write_tool_config(path));
}

bool load_terminal_config() {
    HostPath found;
    if (!find_terminal_config(found)) end_without_current_folder();
    if (found.empty()) {
        console_line(driver_text::terminal_config_missing);
        return true;
    }
    return shown(read_terminal_config(found));
}

bool load_settings() {
    if (run_options.settings_name.empty()) {
        new_macro_defaults();
        return true;
    }
    settings_source_path();
    return shown(read_macro_source(run_options.settings_name));
}

// Check mode reads VELMIR.CFG when there is one and never writes it: a
// missing or older one leaves the defaults, with no questionnaire.
bool load_tool_config_to_check() {
    HostPath found;
    if (!find_tool_config(found)) end_without_current_folder();
    return found.empty() || shown(read_tool_config(found));
}

// The pair that a save from the command line would write, or with no
// settings file every pair of the macro folder.
int run_check_mode() {
    if (!load_tool_config_to_check() || !load_terminal_config()) return 1;
    bool in_step = run_options.settings_name.empty() ? check_folder(settings.macro_directory)
                                                     : check_launcher(settings_source_path());
    return in_step ? 0 : 1;
}

}  // namespace

HostPath& settings_source_path() {
    HostPath& name = run_options.settings_name;
    SplitName split = split_name(name);
    bool has_dot = split.name.find('.') != std::string_view::npos;
    if (!split.directory.empty()) {
        settings.macro_directory = split.directory;
    } else {
        HostPath joined(settings.macro_directory);
        joined.append(name);
        name = joined;
    }
    if (!has_dot) name.append(driver_text::default_extension);
    return name;
}

namespace {

// The .MAC's progress line stands with "Wait" while both files are put in
// place; the lines end once they are. After a failed second rename the new
// .MAC stands beside the old .MBC, and the .MBC's failure is reported.
FileReport place_launcher_pair(files::OutputFile& source, files::OutputFile& binary) {
    files::PairPlaced placed = files::place_pair(source, binary);
    if (placed == files::PairPlaced::Neither) {
        report_error_mark();
        return macro_source_failure(source);
    }
    report_completed();
    return binary_macro_placed(binary, placed == files::PairPlaced::Both);
}

// Searched boards whose passwords fit in none of the three lists are not in
// the launcher; the user is told how many.
void warn_of_left_out_boards() {
    int left_out = build_password_board_lists().left_out;
    if (left_out == 0) return;
    Line line(driver_text::left_out_before);
    append_decimal(line, static_cast<unsigned long>(left_out));
    line.append(driver_text::left_out_after);
    console_line(line);
}

// The editor does not start where it cannot be seen as it draws: a line says
// why and one how to run without it. False when refused.
bool console_fits_editor() {
    HostPath term;
    if (!platform::environment("TERM", term)) term.clear();
    int columns = 0, rows = 0;
    if (!platform::console_size(columns, rows)) columns = rows = 0;
    Line refusal =
        editor_refusal(platform::console_is_terminal(), columns, rows, term, platform::console_takes_sequences());
    if (refusal.empty()) return true;
    console_line(refusal);
    console_line(driver_text::refusal_way);
    return false;
}

// An absolute path on a host whose paths begin with "/" looks like a DOS
// option. The one-letter options as they stand stay options; otherwise an
// argument that names an existing file is that file ("/Lname" too, should
// such a file exist: a log named so in the root is unlikely), and so is one
// that names it without the extension the settings file is read with. One
// that holds a second "/" is a path, existing or not (a mistyped one is
// reported as a file that cannot be opened), unless it is -L's form.
bool is_option(std::string_view arg) {
    if (arg.empty() || (arg[0] != '-' && arg[0] != '/')) return false;
    if (arg[0] == '-') return true;
    HostPath option = lower_sjis_path(arg.substr(1));
    if (option == "?" || option == "c" || option == "k" || option == "x" || option == "v") return true;
    if (files::is_regular_file(arg)) return false;
    if (contains(arg.substr(1), "/") && !starts_with(option, "l")) return false;
    if (contains(split_name(arg).name, ".")) return true;
    HostPath with_extension(arg);
    with_extension.append(driver_text::default_extension);
    return !files::is_regular_file(with_extension);
}

// The .MBC never replaces the settings file that was read or the pair's
// .MAC, whatever link (or hard link) leads there: the compiled macro would
// take the place of the source. A launcher made from its own .MAC is the
// .MAC landing on the settings file, which is the everyday case.
FileReport binary_lands_elsewhere(const files::OutputFile& source, const files::OutputFile& binary) {
    static HostPath other;
    if (!files::output_pending(binary)) return {};
    char settings_file[files::kHostPathBytes];
    const HostPath& name = run_options.settings_name;
    bool on_settings = !name.empty() && files::resolve_path(name, settings_file, sizeof settings_file) &&
                       platform::same_file(binary.target, settings_file);
    bool on_source = files::output_pending(source) && platform::same_file(binary.target, source.target);
    if (!on_settings && !on_source) return {};
    other = driver_text::other_file_indent;
    other.append(on_settings ? files::shown_path(name) : launcher_path(driver_text::shown_source_extension));
    static HostPath binary_name;
    binary_name = launcher_path(driver_text::shown_binary_extension);
    return {true, driver_text::same_file_before, binary_name, driver_text::same_file_after, other, {}, {}};
}

// A launcher file that is a link the program may not follow is named in the
// report: the user should see which link someone left there.
FileReport naming_a_refused_link(FileReport report, const files::OutputFile& source, const files::OutputFile& binary) {
    static HostPath link;
    if (!source.refused_link && !binary.refused_link) return report;
    link = launcher_path(source.refused_link ? driver_text::shown_source_extension : driver_text::shown_binary_extension);
    report.message = config_text::link_refused_prefix;
    report.path = link;
    report.message_end = config_text::link_refused_suffix;
    return report;
}

}  // namespace

Line editor_refusal(bool terminal, int columns, int rows, std::string_view term, bool sequences) {
    Line why;
    if (!terminal) return why;
    if (!sequences) {
        why = driver_text::refusal_sequences;
        return why;
    }
    if (term == "dumb") {
        why = driver_text::refusal_dumb;
        return why;
    }
    bool no_size = columns == 0 && rows == 0;
    if (no_size || (columns >= 80 && rows >= 25)) return why;
    why = driver_text::refusal_size_before;
    append_decimal(why, static_cast<unsigned long>(columns < 0 ? 0 : columns));
    why.push_back('x');
    append_decimal(why, static_cast<unsigned long>(rows < 0 ? 0 : rows));
    why.append(driver_text::refusal_size_after);
    return why;
}

FileReport save_launcher() {
    static files::OutputFile source, binary;
    // The terminal reads the two files together: both temporaries are
    // complete before either is put in place, and a failure until then
    // leaves both old files. A save into the same folder waits for this
    // one. The console is written before the two renames and after them,
    // never between: a console that blocks or is gone cannot leave a new
    // .MAC beside an old .MBC, and a closed one does not stop the save.
    source.refused_link = binary.refused_link = false;
    FileReport report = check_binary_macro_fits();
    if (!report.ok()) return report;
    platform::console_keep_going(true);
    platform::FileHandle lock;
    if (!files::lock_pair_folder(launcher_path(driver_text::source_extension), lock))
        report = write_failure(driver_text::pair_locked, driver_text::pair_locked_cause);
    if (report.ok()) report = open_macro_source(source);
    if (report.ok()) report = prepare_binary_macro(binary);
    if (!report.ok()) report = naming_a_refused_link(report, source, binary);
    if (report.ok()) report = binary_lands_elsewhere(source, binary);
    if (report.ok()) report = fill_macro_source(source);
    if (report.ok()) report = place_launcher_pair(source, binary);
    files::unlock_pair_folder(lock);
    if (!report.ok()) {
        files::discard_output(source);
        files::discard_output(binary);
    } else {
        warn_of_left_out_boards();
    }
    platform::console_keep_going(run_options.command_line_mode);
    return report;
}

bool parse_command_line(int argc, const char* const* argv) {
    request = Request::Run;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg(argv[i]);
        if (is_option(arg)) {
            HostPath option = lower_sjis_path(arg.substr(1));
            request = request_of(option);
            if (request != Request::Run) return false;
            if (option == "c") run_options.command_line_mode = true;
            if (option == "k") run_options.navo_mode = true;
            // The letter in either case; the log's name as it was given.
            if (starts_with(option, "l")) run_options.board_log_name = arg.substr(2);
            if (option == "x") run_options.detect_xscript = false;
            if (option == "v") run_options.check_mode = true;
        } else if (run_options.settings_name.empty()) {
            // A host path is opened as given: lower-cased, it could name
            // another file (mac/HOST1.MAC beside mac/host1.mac).
            run_options.settings_name = arg;
        }
    }
    return true;
}

Request command_line_request() { return request; }

SplitName split_name(std::string_view path) {
    std::size_t cut = 0;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (files::is_separator_at(path, i) || path[i] == ':') cut = i + 1;
    SplitName split;
    split.directory = path.substr(0, cut);
    split.name = path.substr(cut);
    return split;
}

void configure_console() {
    apply_machine_type();
    set_key_map({tool_config.key_left, tool_config.key_right, tool_config.key_up, tool_config.key_down});
}

int run_program(int argc, const char* const* argv) {
    // From the command line the files are the job: a console that is gone
    // (a closed pipe) does not stop it, and the exit code tells. Until the
    // arguments say which mode it is, a failure waits.
    platform::console_keep_going(true);
    // The command line is read before the banner, which --version replaces.
    init_settings();
    bool run = parse_command_line(argc, argv);
    if (!run && request == Request::Version) {
        console_line(driver_text::version_line);
        return 0;
    }
    console_line(driver_text::banner);
    console_line();
    if (!run) {
        show_usage();
        return request == Request::Help ? 0 : 1;
    }
    // The check writes nothing and asks nothing; it runs on any console.
    if (run_options.check_mode) return run_check_mode();
    platform::console_keep_going(run_options.command_line_mode);
    // Before any question is asked or file read: the editor could not show it.
    if (!run_options.command_line_mode && !console_fits_editor()) return 1;
    if (!load_tool_config()) return 1;
    configure_console();
    if (!load_terminal_config() || !load_settings()) return 1;
    if (!run_options.board_log_name.empty() && !shown(import_board_list(run_options.board_log_name))) return 1;
    if (!run_options.command_line_mode) {
        if (run_editor(save_launcher) == EditorEnd::InputEnded) end_at_end_of_input();
        return 0;
    }
    return shown(save_launcher()) ? 0 : 1;
}
