#pragma once
// The prompt area, rows 22 and 23: key help, questions, limit messages and
// the one-line text input.
#include <cstdint>
#include <string_view>

#include "text/text.h"

// The fixed texts the prompt area shows.
enum class Prompt : std::uint8_t {
    Page1Help,
    AskEnd,
    // The end question while nothing can be saved (the log header is empty).
    AskEndUnsaved,
    AskSave,
    Page2Help,
    BoardLimit,
    AskPasswordChange,
    BoardListHelp,
    PasswordBoardLimit,
    AskAutoMessage,
    MacroListHelp,
    AskDeleteMacro,
    MacroLimit,
};

// Blanks columns 1 to 75 of both rows; the cursor ends at column 1, row 22.
void clear_prompt_area();
// Asks for a text of at most `width` bytes; the result is cut there, or a
// byte earlier where a double-byte character straddles the width.
// Returns with the cursor hidden and the area blank. `secret` input is
// not echoed. False, at once and with the question still shown, when the
// input ended before the line did.
[[nodiscard]] bool prompt_line(Line& typed, std::uint16_t width, std::string_view label, bool secret = false);
// Shows the two rows of a fixed text; the cursor stays where it was.
void show_prompt(Prompt prompt);
// The same with two lines of the caller's (row 22, row 23); nothing but the
// blanking when line1 is empty.
void show_message(std::string_view line1, std::string_view line2);

// What the prompt area shows, kept so that a repaint can bring it back.
struct PromptArea {
    enum class Shows : std::uint8_t { Blank, Rows, Input };
    Shows shows = Shows::Blank;
    Line line1, line2;  // Rows
    std::uint16_t width = 0;  // Input: the question, and whether it echoes
    Line label;
    bool secret = false;

    bool same_as(const PromptArea& o) const {
        return shows == o.shows && line1.view() == o.line1.view() && line2.view() == o.line2.view() &&
               width == o.width && label.view() == o.label.view() && secret == o.secret;
    }
};
PromptArea prompt_area_shown();
// After a page was drawn again under it: what `shown` held (a question, a
// message, or a text prompt with what has been typed so far) comes back
// where the page's drawing put something else, its key help.
void restore_prompt_area(const PromptArea& shown);
