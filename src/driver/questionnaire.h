#pragma once
// The first-run questions and the console's machine type.

// The console behaves as the configured machine: its cursor keys and its
// cursor switch.
void apply_machine_type();

// The first-run questions: the machine, then the four arrow keys. False when
// the input ended before the last answer (the run ends).
[[nodiscard]] bool ask_tool_config();
