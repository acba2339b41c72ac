#include "console/prompt.h"

#include "console/key_input.h"
#include "console/prompt_texts.h"
#include "console/screen.h"
#include "output/console_output.h"
#include "output/escapes.h"
#include "output/report.h"

namespace {

constexpr std::string_view kBlanks75 =
    "                                                                           ";
constexpr std::string_view kBlanks56 = kBlanks75.substr(0, 56);

struct PromptRows {
    std::string_view line1, line2;
};

PromptRows prompt_rows(Prompt prompt) {
    using namespace prompt_text;
    switch (prompt) {
        case Prompt::Page1Help: return {help_move_pages, entry1_2};
        case Prompt::AskEnd: return {ask_end, kBlanks56};
        case Prompt::AskEndUnsaved: return {entry2_no_header_1, ask_end};
        case Prompt::AskSave: return {entry3_1, kBlanks56};
        case Prompt::Page2Help: return {help_move_pages, entry6_2};
        case Prompt::BoardLimit: return {entry7_1, no_more_settings};
        case Prompt::AskPasswordChange: return {entry8_1, kBlanks56};
        case Prompt::BoardListHelp: return {help_move_pages, entry9_2};
        case Prompt::PasswordBoardLimit: return {entry10_1, entry10_2};
        case Prompt::AskAutoMessage: return {entry11_1, kBlanks56};
        case Prompt::MacroListHelp: return {entry12_1, entry12_2};
        case Prompt::AskDeleteMacro: return {entry13_1, kBlanks56};
        case Prompt::MacroLimit: return {entry14_1, no_more_settings};
    }
    return {};
}

}  // namespace

void clear_prompt_area() {
    goto_xy(1, 22);
    console_write(kBlanks75);
    goto_xy(1, 23);
    console_write(kBlanks75);
    goto_xy(1, 22);
}

Line prompt_line(std::uint16_t width, std::string_view label, bool secret) {
    using namespace prompt_text;
    save_cursor();
    set_cursor_visible(true);
    clear_prompt_area();
    Line row22(input_lead);
    row22.append(esc::kWhiteReverse);
    row22.append(input_before_width);
    append_decimal(row22, width);
    row22.append(input_after_width);
    row22.append(esc::kYellowReverse);
    console_write(row22);
    console_write(label);
    Line rest(esc::kWhiteReverse);
    rest.append(input_after_label);
    rest.append(esc::kNormal);
    console_line(rest);
    Line row23(input_row23);
    row23.append(esc::kSaveCursor);
    console_write(row23);
    console_write(kBlanks56);
    console_write(esc::kRestoreCursor);

    Line typed = read_console_line(!secret);
    typed.truncate(width);
    // A double-byte character that straddles the width goes whole.
    typed.truncate(whole_characters(typed).size());

    set_cursor_visible(false);
    clear_prompt_area();
    restore_cursor();
    return typed;
}

void show_prompt(Prompt prompt) {
    PromptRows rows = prompt_rows(prompt);
    show_message(rows.line1, rows.line2);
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
