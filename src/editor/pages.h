#pragma once
// What the editor pages share.
#include <cstdint>
#include <string_view>

#include "console/keys.h"
#include "console/prompt.h"

// How the user left a page; Ended: the input ended while the page waited
// for a key or a line, and the run ends.
enum class PageExit : std::uint8_t { Quit = 0, Left = 1, Right = 2, Ended = 3 };

// The one-key answer to a yes/no question: Y, y and the space bar mean yes,
// every other key (return included) no.
enum class Answer : std::uint8_t { No, Yes, Ended };
Answer read_yes_no();

// Waits for a key and maps it to its command. A limit message that stands in
// the prompt area gives way to the page's key help first. False when the
// input ended first.
[[nodiscard]] bool next_command(KeyCommand& command, bool& message_shown, Prompt help);

// The pages below the banner; none before the first is drawn. Page 1, page 2
// and the board list form the ring that the left and right keys walk; the
// external macro list is opened from page 2 and leads back to it.
enum class EditorPage : std::uint8_t { None, Page1, Page2, BoardList, MacroList };

// What a page's handling of one command asks of the editor's loop.
enum class PageStep : std::uint8_t {
    Stay,   // the page takes the next key
    Left,   // the user left the page with the left key
    Right,  // ... with the right key
    Quit,   // ... with the quit key (on page 1: and confirmed the end)
    Open,   // the page opens the page it leads to (page 2: the external macros)
    Ended,  // the input ended while the command waited for a key or a line
};

// How the loop comes to a page.
enum class Arrival : std::uint8_t {
    Forward,    // by the right key, or opened: a paged page shows its first page
    Backward,   // by the left key: a paged page shows its last page
    Returning,  // back from the page it opened
};

// A page as the editor's loop runs it: its state on arrival, drawing it
// whole as it stands (its rows, its key help and the cursor's cell), and one
// command. A command that leaves a message in the prompt area sets
// message_shown; the key help comes back at the next key.
struct PageEntry {
    void (*open)(Arrival arrival);
    void (*draw_whole)();
    PageStep (*handle)(KeyCommand command, bool& message_shown);
    Prompt help;       // the key help that a message gives way to
    EditorPage opens = EditorPage::None;  // the page that PageStep::Open leads to
};

extern const PageEntry kPage1;
extern const PageEntry kPage2;
extern const PageEntry kBoardList;
extern const PageEntry kMacroList;

// Rows 3 to 20 of the first page (settings 1 to 18) and its key help.
void draw_page1();
// Rows 3 to 19 of the second page (settings 19 to 35) and its key help.
void draw_page2();
// The transfer protocol that follows `current` in the cycle YMODEM,
// YMODEM-G, ZMODEM, MLINK; a name outside the cycle starts it again.
std::string_view next_protocol(std::string_view current);

// The column where the values of the settings pages start.
inline constexpr std::int16_t kValueColumn = 41;

// Page 1 starts with its cursor on the first row; it keeps the row while
// the other pages are shown.
void start_page1();

// One page on its own, drawn and run until the user leaves it (and what it
// opens, until the user is back on it): page 2, the board list at its first
// or its last page, the external macro list.
PageExit edit_page2();
PageExit edit_board_list(bool start_at_first_page);
PageExit edit_external_macros();
