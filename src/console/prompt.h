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
// not echoed.
Line prompt_line(std::uint16_t width, std::string_view label, bool secret = false);
// Shows the two rows of a fixed text; the cursor stays where it was.
void show_prompt(Prompt prompt);
// The same with two lines of the caller's (row 22, row 23); nothing but the
// blanking when line1 is empty.
void show_message(std::string_view line1, std::string_view line2);

// Draws the page again (`draw`) under what the prompt area shows: a
// question, a message, or a text prompt with what has been typed so far
// comes back over the page's key help.
void repaint_under_prompt(void (*draw)());
