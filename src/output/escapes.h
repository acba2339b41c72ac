#pragma once
// Every escape sequence the program writes to the console, in one list.
// The program speaks to the DOS console driver's ANSI subset; where a
// terminal of today takes a sequence differently, its own form is listed
// below and console_write puts it in place on a terminal.
#include <string_view>

namespace esc {

// ---- the console driver's sequences, as the program writes them ----------

// Erase from the cursor to the end of the screen (the banner above stays).
inline constexpr std::string_view kEraseBelow = "\x1b[0J";
// Erase from the start of the screen to the cursor.
inline constexpr std::string_view kEraseAbove = "\x1b[1J";
// Erase the whole screen; the DOS driver also homes the cursor.
inline constexpr std::string_view kEraseScreen = "\x1b[2J";
// Cursor position: kCursorTo, row, ";", column, kCursorToEnd (both from 1).
inline constexpr std::string_view kCursorTo = "\x1b[";
inline constexpr char kCursorToEnd = 'H';
// Remember the cursor's position, and go back to it.
inline constexpr std::string_view kSaveCursor = "\x1b[s";
inline constexpr std::string_view kRestoreCursor = "\x1b[u";
// The PC-98 cursor switch: hide, and show again.
inline constexpr std::string_view kHideCursorPc98 = "\x1b[>5h";
inline constexpr std::string_view kShowCursorPc98 = "\x1b[>5l";
// Reverse video: the banner bar, the board and macro list cells.
inline constexpr std::string_view kReverse = "\x1b[7m";
// White reverse video: the settings pages' value cell, the text prompt.
inline constexpr std::string_view kWhiteReverse = "\x1b[37;7m";
// Yellow reverse video: what a text prompt asks for.
inline constexpr std::string_view kYellowReverse = "\x1b[33;7m";
// Back to normal video.
inline constexpr std::string_view kNormal = "\x1b[m";
// For the resident Transcript program, while it is present: written as the
// editor starts, and as it ends. A terminal has no such program: it gets
// neither.
inline constexpr std::string_view kTranscriptEnter = "\x1b" "0";
inline constexpr std::string_view kTranscriptLeave = "\x1b" "1";

// ---- a terminal's own forms ------------------------------------------------

// Home the cursor (written after kEraseScreen: a terminal does not).
inline constexpr std::string_view kHome = "\x1b[H";
// Hide and show the cursor, for the PC-98 switch.
inline constexpr std::string_view kHideCursor = "\x1b[?25l";
inline constexpr std::string_view kShowCursor = "\x1b[?25h";
// The terminal's alternate screen, for the editor's pages: the shell's lines
// come back as they were when the editor leaves it.
inline constexpr std::string_view kAlternateScreen = "\x1b[?1049h";
inline constexpr std::string_view kMainScreen = "\x1b[?1049l";
// The PC-98's white text (the colour 37 of a colour sequence, "ESC [ ... m")
// is the terminal's default foreground: on a light background white would
// vanish on white. Reverse video stays reverse video.
inline constexpr std::string_view kWhite = "37";
inline constexpr std::string_view kDefaultForeground = "39";
// Asks the terminal where its cursor is; it answers "ESC [ row ; column R"
// among the keys (output/typed_text.h picks the answers out).
inline constexpr std::string_view kWhereIsCursor = "\x1b[6n";
// The bell, for a key that a full input field cannot take.
inline constexpr std::string_view kBell = "\a";

}  // namespace esc
