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

PromptArea area;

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
    // Reached only by a value outside the enum; the empty rows make show_message blank the area.
    return {};
}

void blank_rows() {
    goto_xy(1, 22);
    console_write(kBlanks75);
    goto_xy(1, 23);
    console_write(kBlanks75);
    goto_xy(1, 22);
}

// Rows 22 and 23 of a text prompt; the cursor ends where the input goes.
void draw_input_rows(std::uint16_t width, std::string_view label) {
    using namespace prompt_text;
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
    // The position saved here, after the row's lead-in, is where the input starts; restoring it
    // brings the cursor back over the blanks just written.
    row23.append(esc::kSaveCursor);
    console_write(row23);
    console_write(kBlanks56);
    console_write(esc::kRestoreCursor);
}

void draw_rows(std::string_view line1, std::string_view line2) {
    save_cursor();
    blank_rows();
    // blank_rows has left the cursor at column 1 of row 22, and the line end after line1 takes it
    // to row 23. An empty line1 drops line2 as well.
    if (!line1.empty()) {
        console_line(line1);
        console_line(line2);
    }
    restore_cursor();
}

// The area as it stood: a question's bell rang when it was first asked.
void redraw_area() {
    switch (area.shows) {
        case PromptArea::Shows::Blank: blank_rows(); return;
        case PromptArea::Shows::Rows: {
            std::string_view line1 = area.line1;
            // Only a bell at the very start of line1 is taken off, and only from this view: the
            // record keeps it, so it still compares equal to the message as first shown.
            if (starts_with(line1, esc::kBell)) line1.remove_prefix(esc::kBell.size());
            draw_rows(line1, area.line2);
            return;
        }
        case PromptArea::Shows::Input:
            blank_rows();
            draw_input_rows(area.width, area.label);
            // Written last, so the cursor stands behind the text already typed and the next
            // character continues it. Secret input stays unshown here too.
            if (!area.secret) console_write(line_being_typed());
            return;
    }
}

}  // namespace

void clear_prompt_area() {
    area.shows = PromptArea::Shows::Blank;
    blank_rows();
}

bool prompt_line(Line& typed, std::uint16_t width, std::string_view label, bool secret) {
    save_cursor();
    set_cursor_visible(true);
    clear_prompt_area();
    draw_input_rows(width, label);
    area.shows = PromptArea::Shows::Input;
    area.width = width;
    area.label = label;
    area.secret = secret;

    // The field holds no more than its width, so the row never wraps.
    if (!read_console_line(typed, !secret, width)) return false;
    // A lead byte whose second byte never came is no character.
    typed.truncate(whole_characters(typed).size());

    set_cursor_visible(false);
    clear_prompt_area();
    restore_cursor();
    return true;
}

PromptArea prompt_area_shown() { return area; }

void restore_prompt_area(const PromptArea& shown) {
    // Compared before `area` is overwritten; if the page's drawing left the same content, nothing
    // is redrawn. Fields left over from an earlier prompt count too, so two blank areas can differ
    // and are then blanked once more.
    bool changed = !area.same_as(shown);
    area = shown;
    if (changed) redraw_area();
}

void show_prompt(Prompt prompt) {
    PromptRows rows = prompt_rows(prompt);
    show_message(rows.line1, rows.line2);
}

void show_message(std::string_view line1, std::string_view line2) {
    // Mirrors the test in draw_rows, so that the record says Blank exactly when nothing but blanks
    // is drawn.
    area.shows = line1.empty() ? PromptArea::Shows::Blank : PromptArea::Shows::Rows;
    area.line1 = line1;
    area.line2 = line2;
    draw_rows(line1, line2);
}
