// VELMIR.CFG: machine type and arrow-key codes.
#include "config/config.h"
#include "files/line_reader.h"
#include "files/paths.h"
#include "files/output_file.h"
#include "output/report.h"
#include "platform/host.h"
#include "settings/settings.h"

namespace {

// Gives -1 for a byte that is no digit in the chosen base; lower-case "a" to "f" count as none, so
// the word must be upper-cased first.
int digit_value(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Works in 64 bits and keeps the low 16 of the result: "$14B" gives 331, "-1" gives FFFFh and
// "65536" gives 0. On false, code is left untouched.
bool parse_key_number(std::string_view word, std::uint16_t& code) {
    bool negative = false;
    if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    bool hex = !word.empty() && word[0] == '$';
    if (hex) word.remove_prefix(1);
    // A lone sign or "$" has no digits and is refused here; the loop below would let it through as
    // 0.
    if (word.empty()) return false;
    // The negative side reaches one further, as in two's complement: -2147483648 passes,
    // +2147483648 does not.
    const std::uint64_t limit = negative ? 0x80000000ull : 0x7FFFFFFFull;
    std::uint64_t value = 0;
    for (char c : word) {
        int d = digit_value(c, hex);
        if (d < 0) return false;
        value = value * (hex ? 16 : 10) + static_cast<unsigned>(d);
        // Tested after each digit, so value stays small enough that the next multiplication cannot
        // overflow 64 bits, however long the word is.
        if (value > limit) return false;
    }
    std::uint32_t bits = static_cast<std::uint32_t>(negative ? (0 - value) : value);
    code = static_cast<std::uint16_t>(bits & 0xFFFF);
    return true;
}

void apply_tool_config_line(std::string_view line) {
    using namespace config_text;
    if (starts_with(line, version_prefix)) {
        tool_config.version = strip_blanks(line.substr(version_prefix.size()));
        return;
    }
    std::string_view machine = config_key_name(cfg_machine_key);
    if (starts_with(line, machine)) {
        Line word = upper_sjis(first_word(line.substr(machine.size())));
        if (word == machine_pc98) tool_config.machine = MachineType::PC98;
        if (word == machine_dosv) tool_config.machine = MachineType::DOSV;
        return;
    }
    for (const ToolConfigKey& key : kToolConfigKeys) {
        std::string_view name = config_key_name(key.written);
        if (!starts_with(line, name)) continue;
        Line word = upper_sjis(first_word(line.substr(name.size())));
        std::uint16_t value;
        if (parse_key_number(word, value)) tool_config.*key.code = value;
        return;
    }
}

FileReport read_tool_config(std::string_view path) {
    static files::TextReader reader;
    if (!files::open_text(reader, path)) return naming_file(open_failure(config_text::tool_open_failed), files::shown_path(path), reader);
    report_start(config_text::tool_reading, files::shown_path(path));
    Line line;
    FileReport failure;
    while (next_reported_line(reader, line, failure, config_text::tool_read_failed)) apply_tool_config_line(line);
    if (!failure.ok()) return naming_file(failure, files::shown_path(path), reader);
    finish_reported_read(reader);
    return {};
}

FileReport write_tool_config(std::string_view path) {
    using namespace config_text;
    static files::OutputFile file;
    // A found file is shown as every found file is; a new one under the
    // name it is made with.
    static HostPath shown;
    shown = files::is_regular_file(path) ? files::shown_path(path) : HostPath(path);
    if (!files::create_output(file, path))
        return file.refused_link ? open_failure_naming(link_refused_prefix, shown, link_refused_suffix)
                                 : naming_file(open_failure(tool_open_failed), shown, file.cause);
    report_start(tool_writing, shown);
    Text<64> lines[7];
    lines[0] = cfg_version_line;
    lines[2] = cfg_machine_key;
    lines[2].append(tool_config.machine == MachineType::DOSV ? machine_dosv : machine_pc98);
    for (int i = 0; i < 4; ++i) {
        lines[3 + i] = kToolConfigKeys[i].written;
        append_decimal(lines[3 + i], tool_config.*kToolConfigKeys[i].code);
    }
    for (const auto& line : lines) {
        files::write_output(file, line);
        files::write_output(file, "\r\n");
    }
    bool placed = files::commit_output(file);
    return report_written(placed, naming_file(one_line_failure(tool_write_failed), shown, file.cause));
}

