#pragma once
// The full-screen settings editor.
#include <cstdint>
#include <string_view>

#include "output/report.h"
#include "settings/derived.h"
#include "settings/settings.h"

// Writes the launcher files; the editor calls it when the user chose to save.
using SaveLauncher = FileReport (*)();

// How the editing ended: the settings saved, left unsaved, or the input
// ended while the editor waited for a key or a line (the screen stays as
// it was; the run ends).
enum class EditorEnd : std::uint8_t { Unsaved, Saved, InputEnded };

// Runs the editor on the settings in memory; Saved when the user chose to
// save them and `save` wrote them. A failed save brings the editor back.
EditorEnd run_editor(SaveLauncher save);
