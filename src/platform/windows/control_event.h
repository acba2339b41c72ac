#pragma once
// The console's control events (Ctrl-C, Ctrl-Break, closing the window,
// logging off) during a save: the handler of the file calls removes the
// save's temporary files before the program ends, as the POSIX signal
// handlers do.
#include "platform/host_namespace.h"

namespace VELMIR_HOST_NAMESPACE {

// Removes the temporary files not yet put in place; false, so that the
// next handler (the console's, or Windows' own) ends the program.
int __stdcall remove_temporaries_on_event(unsigned long event);

}  // namespace VELMIR_HOST_NAMESPACE
