// The first-run questionnaire that makes VELMIR.CFG, and the console set up
// as the configured machine: both talk to the console, which the
// configuration files themselves never do.
#include "driver/questionnaire.h"

#include "config/config.h"
#include "console/keys.h"
#include "console/machine.h"
#include "output/console_output.h"
#include "output/report.h"
#include "settings/settings.h"

void apply_machine_type() {
    set_console_machine(tool_config.machine == MachineType::DOSV ? ConsoleMachine::DOSV : ConsoleMachine::PC98);
}

bool ask_tool_config() {
    using namespace config_text;
    console_line();
    console_line(ask_intro);
    KeyCode key = 0;
    do {
        console_line();
        console_line(ask_machine);
        if (!read_key(key)) return false;
    } while (key != 0x31 && key != 0x32);
    console_write(ask_machine_answer);
    tool_config.machine = key == 0x31 ? MachineType::PC98 : MachineType::DOSV;
    console_line(key == 0x31 ? answer_pc98 : answer_dosv);
    // The arrows asked for next come as the chosen machine sends them.
    apply_machine_type();

    for (const ToolConfigKey& asked : kToolConfigKeys) {
        std::uint16_t& code = tool_config.*asked.code;
        console_line();
        console_line(asked.question);
        if (!read_key(code)) return false;
        Text<64> answer(key_code_answer);
        Text<8> digits;
        append_decimal(digits, code);
        for (std::size_t pad = digits.size(); pad < 5; ++pad) answer.push_back(' ');
        answer.append(digits);
        console_line(answer);
    }
    console_line();
    return true;
}
