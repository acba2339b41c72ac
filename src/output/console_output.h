#pragma once
// The way every byte of the program reaches the console.
#include <string_view>

// Writes the program's own bytes. To a pipe or a file they go out as they
// are. On a terminal the text goes out as whole cp932 characters (a lead
// byte at the end of one write waits for its trail byte in the next) for the
// host to convert, control bytes and escape sequences as they are, except
// the console driver's sequences that a terminal takes differently (see
// output/escapes.h).
void console_write(std::string_view bytes);
// Writes a path as the host has it: with the host's own separator alone
// where that is "\", a name the host spells in another character set
// (UTF-8 under a UTF-8 locale) in the console's form, any other as
// console_write writes it.
void console_write_name(std::string_view name);

// The editor's pages go to the terminal's alternate screen, so that the
// shell's lines are intact when it leaves, and every way out of the program
// leaves it too. A pipe or a file gets nothing.
void console_enter_full_screen();
void console_leave_full_screen();

// Hides or shows the cursor on a terminal only: a console driver that keeps
// its cursor as it is (DOS/V) gets nothing, a terminal hides it all the same.
void console_terminal_cursor(bool visible);

// After the program was stopped and continued, or the terminal resized:
// what the terminal lost on the way out is put back (the alternate screen,
// the hidden cursor). The screen's contents are the caller's to draw.
void console_resume();
