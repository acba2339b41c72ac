#pragma once
// The machine the console behaves as, set once the tool configuration is
// known: its cursor keys and whether its cursor can be hidden.
#include <cstdint>

enum class ConsoleMachine : std::uint8_t { PC98, DOSV };

// PC-98: cursor keys arrive as 0Bh 0Ah 0Ch 08h and the cursor switch is
// written. DOS/V: cursor keys arrive as 00h followed by 48h 50h 4Dh 4Bh and
// the cursor stays as it is. PC-98 until set.
void set_console_machine(ConsoleMachine machine);
ConsoleMachine console_machine();
