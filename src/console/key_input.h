#pragma once
// Key bytes as the program reads them. Bytes from the console go through a
// small queue: one read may hold several keys or half a sequence. Cursor-key
// sequences (ESC [ A..D, ESC O A..D, also with modifiers such as
// ESC [ 1 ; 5 A) become the keys of the console's machine; other escape
// sequences are dropped whole; a lone ESC arrives after a short pause.
// End of input while a key or a line is awaited comes back to the caller,
// which returns it up to the driver: the driver ends the run.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/text.h"

// True when a key byte can be read without waiting.
bool key_waiting();
// True when the next key byte is the second byte of the key just read. From
// a terminal the decoder knows where each key begins: a double-byte
// character is one key, a cursor key one, any other byte one. From a pipe
// it cannot know: any byte already waiting.
bool rest_of_key_waiting();
// Waits for one key byte; false when the input ended first.
[[nodiscard]] bool read_raw_key(std::uint8_t& key);
// The byte read last came from a terminal's cursor key (the PC-98 or DOS/V
// code that the decoder made of ESC [ A..D).
bool last_key_was_cursor();
// Reads one line up to the return key; the line end is not kept. False when
// the input ended before the return key. Shown as
// typed, when the keys come from a terminal, unless `echo` is off. The line
// takes at most `limit` bytes of whole characters: once a character does not
// fit, the field is full until something is erased, and each key more rings
// the bell (at a terminal).
[[nodiscard]] bool read_console_line(Line& line, bool echo, std::size_t limit = Line::capacity);
// What has been typed so far of the line being read (empty when none is).
std::string_view line_being_typed();

// Draws the screen again after the terminal lost it (the program was
// stopped and continued, or the terminal was resized), while a key or a
// line is awaited. Returns the one it replaces; none at first. A repaint
// that answers false could not draw (the screen is too small): keys typed
// from then on wait, unread, until a later repaint answers true.
using Repaint = bool (*)();
Repaint set_repaint(Repaint repaint);
