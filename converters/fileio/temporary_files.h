// The temporary files that output files have not yet renamed or removed,
// kept where the cleanup can reach them: a converter ended by SIGHUP,
// SIGINT, SIGPIPE or SIGTERM (on Windows: Ctrl+C, Ctrl+Break or the closing
// of its console) removes them before it ends.
#pragma once

#ifndef _WIN32
#include <csignal>
#endif

namespace fileio {

// Holds the cleanup off for the lifetime of the object, so that a temporary
// file and its entry in the list change together, and so that several
// renames are done as one step. On POSIX systems the four signals are
// blocked (a signal that comes meanwhile takes effect at the end); on
// Windows the console handler waits for the end.
class Cleanup_Signals_Blocked {
  public:
    Cleanup_Signals_Blocked();
    ~Cleanup_Signals_Blocked();
    Cleanup_Signals_Blocked(const Cleanup_Signals_Blocked &) = delete;
    Cleanup_Signals_Blocked &operator=(const Cleanup_Signals_Blocked &) = delete;

  private:
#ifndef _WIN32
    sigset_t saved_; // the signal mask before
#endif
};

// Adds a path to the list; the text must stay unchanged until it is
// forgotten. The cleanup is installed the first time (on POSIX systems for
// every one of the four signals still at its default action). Returns false
// when the list is full (the file is then not removed at the end).
bool remember_temporary(const char *path);
void forget_temporary(const char *path);

} // namespace fileio
