// Between the list of temporary files (temporary_files.cpp) and the
// system's way of ending a program (cleanup_posix.cpp, cleanup_win32.cpp).
#pragma once

namespace fileio {

// Installs the handler that removes the pending temporary files when the
// program is ended; called with the cleanup held off, more than once.
void install_cleanup();

// Removes every pending temporary file; safe in a signal handler.
void remove_pending_temporaries();

} // namespace fileio
