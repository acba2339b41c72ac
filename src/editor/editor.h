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
