// A macro source read, written back and read again gives the same settings:
// the writer and the reader agree on every value. The first input byte
// chooses command-line mode for both reads.
//
// Left out are the inputs for which the format itself cannot carry a value:
// a text, board title or board password holding "$" (a key inside a value,
// or inside the board lists that the $U to $Z lines carry, takes the line
// for another row), a board password that holds a full-width blank (81h 40h at any byte: the
// reader removes blanks in one pass, and removing one can join the bytes around it into
// another, which the next reading removes), and an escaped text with a lone lead byte before
// a double quote (escaping drops that byte; see escape_roundtrip.cpp). Differences the format documents are made before
// comparing: boards without a title are not written, nor is an empty last
// external macro entry.
#include <string>

#include "fuzz/harness.h"
#include "settings/macro_fields.h"
#include "settings/macro_source.h"
#include "settings/settings.h"

namespace {

std::string str(std::string_view s) { return std::string(s); }

struct Snapshot {
    std::vector<std::string> texts;
    std::vector<bool> flags;
    std::vector<std::string> boards;
    std::vector<std::string> macros;
    int counts[2];
    bool operator==(const Snapshot&) const = default;
};

// `as_written`: as the writer will put it, without an empty last entry.
Snapshot snapshot(bool as_written) {
    const PilotSettings& s = settings;
    Snapshot out;
    for (const MacroField& field : kMacroFields)
        if (field.value == MacroValue::Text) out.texts.push_back(str(field.text.get()));
    out.texts.push_back(str(s.download_protocol));
    out.texts.push_back(str(s.upload_protocol));
    out.flags.assign(s.options + 1, s.options + kOptionFlags + 1);
    out.flags.push_back(s.auto_message);
    int searched = 0, with_password = 0;
    for (int i = 1; i <= s.board_count; ++i) {
        const BoardEntry& b = s.boards[i];
        if (b.title.empty()) continue;
        out.boards.push_back(str(b.title) + '\0' + str(b.password) + (b.search ? "\1" : "\0"));
        if (b.search) ++searched;
        if (b.search && !b.password.empty()) ++with_password;
    }
    out.counts[0] = searched;
    out.counts[1] = with_password;
    for (int i = 1; i <= s.external_macro_count; ++i) out.macros.push_back(str(s.external_macros[i]));
    if (as_written && !out.macros.empty() && out.macros.back().empty()) out.macros.pop_back();
    return out;
}

std::string joined(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& item : list) out += "[" + item + "]";
    return out;
}

bool lone_lead_before_quote(std::string_view s) {
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (is_pair_at(s, i)) {
            ++i;
            continue;
        }
        if (is_sjis_lead(static_cast<unsigned char>(s[i])) && s[i + 1] == '"') return true;
    }
    return false;
}

bool carried_by_the_format() {
    const PilotSettings& s = settings;
    if (s.log_header.empty()) return false;  // nothing is written then
    for (unsigned char c : s.log_header.view())
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    for (const MacroField& field : kMacroFields)
        if (field.value == MacroValue::Text && field.text.get().find('$') != std::string_view::npos) return false;
    for (int i = 1; i <= s.external_macro_count; ++i)
        if (s.external_macros[i].view().find('$') != std::string_view::npos) return false;
    for (int i = 1; i <= s.board_count; ++i)
        if (s.boards[i].title.view().find('$') != std::string_view::npos ||
            s.boards[i].password.view().find('$') != std::string_view::npos ||
            s.boards[i].password.view().find("\x81\x40") != std::string_view::npos)
            return false;
    for (const MacroField& field : kMacroFields) {
        if (field.value != MacroValue::Text) continue;
        std::string_view t = field.text.get();
        if (field.free_text && lone_lead_before_quote(t)) return false;
        // A lead byte cut off at the end of a text is dropped by the writers.
        if (whole_characters(t).size() != t.size()) return false;
    }
    for (int i = 1; i <= s.external_macro_count; ++i)
        if (whole_characters(s.external_macros[i]).size() != s.external_macros[i].size()) return false;
    for (int i = 1; i <= s.board_count; ++i)
        if (whole_characters(s.boards[i].title).size() != s.boards[i].title.size() ||
            whole_characters(s.boards[i].password).size() != s.boards[i].password.size())
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& path = fuzz::scratch_file(data + 1, size - 1);
    bool command_line = (data[0] & 1) != 0;
    init_settings();
    run_options.command_line_mode = command_line;
    if (fuzz::call_catching_exit([&] { return read_macro_source(path); }) != -1) return 0;
    if (!carried_by_the_format()) return 0;
    Snapshot first = snapshot(true);

    std::string folder = path.substr(0, path.rfind('/') + 1);
    settings.macro_directory = folder;
    if (!write_macro_source().ok()) fuzz::fail("the writer failed");
    std::string written = folder + str(settings.log_header) + ".MAC";

    init_settings();
    run_options.command_line_mode = command_line;
    int code = fuzz::call_catching_exit([&] { return read_macro_source(written); });
    std::remove(written.c_str());
    if (code != -1) fuzz::fail("the written file does not read back");
    Snapshot second = snapshot(false);
    if (!(first == second)) {
        for (std::size_t i = 0; i < first.texts.size(); ++i)
            if (first.texts[i] != second.texts[i]) fuzz::fail("a text differs after the round trip", first.texts[i]);
        if (first.flags != second.flags) fuzz::fail("option flags differ after the round trip");
        if (first.boards != second.boards) fuzz::fail("boards differ after the round trip", joined(first.boards));
        if (first.macros != second.macros)
            fuzz::fail("external macros differ after the round trip", joined(first.macros) + " -> " + joined(second.macros));
        fuzz::fail("board counters differ after the round trip");
    }
    return 0;
}
