#pragma once
// Key bytes as the program reads them. Bytes from the console go through a
// small queue: one read may hold several keys or half a sequence. Cursor-key
// sequences (ESC [ A..D, ESC O A..D, also with modifiers such as
// ESC [ 1 ; 5 A) become the keys of the console's machine; other escape
// sequences are dropped whole; a lone ESC arrives after a short pause.
// End of input while a key or a line is awaited ends the program with exit
// code 1.
#include <cstdint>

#include "text/text.h"

// True when a key byte can be read without waiting.
bool key_waiting();
// Waits for one key byte.
std::uint8_t read_raw_key();
// Reads one line up to the return key; the line end is not kept. Shown as
// typed, when the keys come from a terminal, unless `echo` is off.
Line read_console_line(bool echo);
