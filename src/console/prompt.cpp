#include "console/prompt.h"

#include "console/prompt_texts.h"
#include "console/report.h"
#include "console/screen.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

constexpr std::string_view kBlanks75 =
    "                                                                           ";
constexpr std::string_view kBlanks56 = kBlanks75.substr(0, 56);

struct PromptEntry {
    std::string_view line1, line2;
};

PromptEntry prompt_entry(int n) {
    using namespace prompt_text;
    switch (n) {
        case 1: return {help_move_pages, entry1_2};
        case 2:
            // The warning that nothing can be saved stands only while the
            // log header is empty.
            if (settings.log_header.empty()) return {entry2_no_header_1, ask_end};
            return {ask_end, kBlanks56};
        case 3: return {entry3_1, kBlanks56};
        case 6: return {help_move_pages, entry6_2};
        case 7: return {entry7_1, no_more_settings};
        case 8: return {entry8_1, kBlanks56};
        case 9: return {help_move_pages, entry9_2};
        case 10: return {entry10_1, entry10_2};
        case 11: return {entry11_1, kBlanks56};
        case 12: return {entry12_1, entry12_2};
        case 13: return {entry13_1, kBlanks56};
        case 14: return {entry14_1, no_more_settings};
        default: return {};
    }
}

}  // namespace

void clear_prompt_area() {
    goto_xy(1, 22);
    platform::console_write(kBlanks75);
    goto_xy(1, 23);
    platform::console_write(kBlanks75);
    goto_xy(1, 22);
}

Line prompt_line(std::uint16_t width, std::string_view label, bool secret) {
    using namespace prompt_text;
    save_cursor();
    set_cursor_visible(true);
    clear_prompt_area();
    Line row22(input_start);
    append_decimal(row22, width);
    row22.append(input_after_width);
    platform::console_write(row22);
    platform::console_write(label);
    console_line(input_after_label);
    platform::console_write(input_row23);
    platform::console_write(kBlanks56);
    platform::console_write("\x1b[u");

    Line typed = platform::read_console_line(!secret);
    typed.truncate(width);
    // A double-byte character that straddles the width goes whole.
    typed.truncate(whole_characters(typed).size());

    set_cursor_visible(false);
    clear_prompt_area();
    restore_cursor();
    return typed;
}

void show_prompt(int n) {
    PromptEntry entry = prompt_entry(n);
    show_message(entry.line1, entry.line2);
}

void show_message(std::string_view line1, std::string_view line2) {
    save_cursor();
    clear_prompt_area();
    if (!line1.empty()) {
        console_line(line1);
        console_line(line2);
    }
    restore_cursor();
}
