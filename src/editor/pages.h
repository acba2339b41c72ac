#pragma once
// What the editor pages share.
#include <cstdint>
#include <string_view>

#include "console/keys.h"
#include "console/prompt.h"

// How the user left a page.
enum class PageExit : std::uint8_t { Quit = 0, Left = 1, Right = 2 };

// Reads the one-key answer to a yes/no question: Y, y and the space bar
// mean yes, every other key (return included) no.
bool read_yes_no();

// Waits for a key and maps it to its command. A limit message that stands in
// the prompt area gives way to the page's key help first.
KeyCommand next_command(bool& message_shown, Prompt help);

// Names the page that the screen shows, by the function that draws it again
// whole (rows and cursor cell) after the terminal lost the screen. Each page
// names itself where it has just drawn itself whole.
void page_on_screen(void (*draw_whole)());

// The column where the values of the settings pages start.
inline constexpr std::int16_t kValueColumn = 41;

PageExit edit_page2();
PageExit edit_board_list(bool start_at_first_page);
void edit_external_macros();
