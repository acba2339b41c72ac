#pragma once
// The full-screen settings editor.
#include <string_view>

#include "output/report.h"
#include "settings/derived.h"
#include "settings/settings.h"

// Writes the launcher files; the editor calls it when the user chose to save.
using SaveLauncher = FileReport (*)();

// Runs the editor on the settings in memory; true when the user chose to
// save them and `save` wrote them. A failed save brings the editor back.
bool run_editor(SaveLauncher save);

// Rows 3 to 20 of the first page (settings 1 to 18) and its key help.
void draw_page1();
// Rows 3 to 19 of the second page (settings 19 to 35) and its key help.
void draw_page2();
// The transfer protocol that follows `current` in the cycle YMODEM,
// YMODEM-G, ZMODEM, MLINK; a name outside the cycle starts it again.
std::string_view next_protocol(std::string_view current);
