#pragma once
// The full-screen settings editor; true when the user chose to save.
bool run_editor();
