// Removal of the pending temporary files when a converter is ended from
// its console: Ctrl+C, Ctrl+Break, the closing of the console window, the
// user's logoff or the system's shutdown. Windows runs the console handler
// on a thread of its own; it takes the lock that the output file holds
// while it changes its temporary files, removes them, and lets the
// system's handler end the program as it would have without it (with
// STATUS_CONTROL_C_EXIT). A program started with Ctrl+C ignored keeps
// ignoring it: the system then does not call the handler for it.
#include "converters/fileio/cleanup.h"
#include "converters/fileio/temporary_files.h"

#include <windows.h>

namespace fileio {

namespace {

// Taken again by the thread that holds it (an open inside a pair of
// renames): a critical section counts its owner's entries.
struct Cleanup_Lock {
    CRITICAL_SECTION section;
    Cleanup_Lock() { InitializeCriticalSection(&section); }
};

CRITICAL_SECTION &cleanup_lock() {
    static Cleanup_Lock lock;
    return lock.section;
}

BOOL WINAPI remove_temporaries_on_console_event(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Held until the program ends, so that no new temporary file is
        // made after the removal.
        EnterCriticalSection(&cleanup_lock());
        remove_pending_temporaries();
        break;
    default:
        break;
    }
    return FALSE; // the next handler, in the end the system's, ends the program
}

bool installed = false;

} // namespace

void install_cleanup() {
    if (installed) return;
    installed = SetConsoleCtrlHandler(remove_temporaries_on_console_event, TRUE) != 0;
}

Cleanup_Signals_Blocked::Cleanup_Signals_Blocked() {
    EnterCriticalSection(&cleanup_lock());
}

Cleanup_Signals_Blocked::~Cleanup_Signals_Blocked() {
    LeaveCriticalSection(&cleanup_lock());
}

} // namespace fileio
