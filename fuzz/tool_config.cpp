// VELMIR.CFG as a whole file: the reader completes on any bytes, and what it
// leaves in the tool configuration is what the lines applied one by one
// leave.
#include "config/config.h"
#include "fuzz/harness.h"
#include "settings/settings.h"

namespace {

struct Snapshot {
    std::string version;
    std::uint16_t keys[4];
    MachineType machine;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot() {
    Snapshot out{std::string(tool_config.version.view()), {}, tool_config.machine};
    for (int i = 0; i < 4; ++i) out.keys[i] = tool_config.*kToolConfigKeys[i].code;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    init_settings();
    for (const std::string& line : fuzz::model_lines(bytes)) apply_tool_config_line(line);
    Snapshot by_lines = snapshot();

    const std::string& path = fuzz::scratch_file(data, size);
    init_settings();
    int code = fuzz::call_catching_exit([&] { return read_tool_config(path); });
    if (code != -1) fuzz::fail("the reader ended the program on a readable file");
    Snapshot by_file = snapshot();
    if (!(by_file == by_lines)) fuzz::fail("file and lines give different configurations");
    if (by_file.machine != MachineType::PC98 && by_file.machine != MachineType::DOSV)
        fuzz::fail("machine type out of range");
    return 0;
}
