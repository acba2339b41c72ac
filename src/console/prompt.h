#pragma once
// The prompt area, rows 22 and 23: key help, questions, limit messages and
// the one-line text input.
#include <cstdint>
#include <string_view>

#include "text/text.h"

// Blanks columns 1 to 75 of both rows; the cursor ends at column 1, row 22.
void clear_prompt_area();
// Asks for a text of at most `width` bytes; the result is cut there, or a
// byte earlier where a double-byte character straddles the width.
// Returns with the cursor hidden and the area blank. `secret` input is
// not echoed.
Line prompt_line(std::uint16_t width, std::string_view label, bool secret = false);
// Shows the fixed texts of entry n (1 to 3, 6 to 14); the cursor stays
// where it was.
void show_prompt(int n);
// The same with two lines of the caller's (row 22, row 23); nothing but the
// blanking when line1 is empty.
void show_message(std::string_view line1, std::string_view line2);
