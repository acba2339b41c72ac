#pragma once
// The temporary files of a save in progress, for the console's signal
// handlers: a signal that ends the program mid-save leaves no file behind.

namespace platform {

// Removes every temporary file not yet put in place or dropped. Safe in a
// signal handler: the names are kept ready, and only unlink is called.
void remove_temporaries_now();

}  // namespace platform
