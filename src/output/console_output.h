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

// After the program was stopped and continued: what the terminal lost on
// the way out is put back (the cursor is hidden again if it was).
void console_resume();
