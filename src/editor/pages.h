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

// The pages below the banner; none before the first is drawn.
enum class EditorPage : std::uint8_t { None, Page1, Page2, BoardList, MacroList };

// Names the page that the screen shows: the one a repaint draws again after
// the terminal lost the screen. Each page names itself where it has just
// drawn itself whole.
void page_on_screen(EditorPage page);

// Each page drawn whole as it stands: its rows, its key help and the
// cursor's cell.
void draw_page1_whole();
void draw_page2_whole();
void draw_board_list_whole();
void draw_macro_list_whole();

// The column where the values of the settings pages start.
inline constexpr std::int16_t kValueColumn = 41;

// Page 1 starts with its cursor on the first row; it keeps the row while
// the other pages are shown. Editing it returns on the left and right keys
// and on Q, which leaves the end question to the caller.
void start_page1();
PageExit edit_page1();
PageExit edit_page2();
PageExit edit_board_list(bool start_at_first_page);
void edit_external_macros();
