/*
 * Holds the machine setting, consulted afresh at each arrow key decoded.
 */
#include "console/machine.h"

namespace {

ConsoleMachine machine = ConsoleMachine::PC98;

}  // namespace

void set_console_machine(ConsoleMachine m) { machine = m; }
ConsoleMachine console_machine() { return machine; }
