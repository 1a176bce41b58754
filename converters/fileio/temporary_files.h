// The temporary files that output files have not yet renamed or removed,
// kept where a signal handler can reach them: a converter ended by SIGHUP,
// SIGINT, SIGPIPE or SIGTERM removes them before it dies of the signal.
#pragma once

#include <csignal>

namespace fileio {

// Blocks the four signals for the lifetime of the object, so that a
// temporary file and its entry in the list change together.
class Cleanup_Signals_Blocked {
  public:
    Cleanup_Signals_Blocked();
    ~Cleanup_Signals_Blocked();
    Cleanup_Signals_Blocked(const Cleanup_Signals_Blocked &) = delete;
    Cleanup_Signals_Blocked &operator=(const Cleanup_Signals_Blocked &) = delete;

  private:
    sigset_t saved_; // the signal mask before
};

// Adds a path to the list; the text must stay unchanged until it is
// forgotten. The signal handler is installed for every one of the four
// signals still at its default action. Returns false when
// the list is full (the file is then not removed on a signal).
bool remember_temporary(const char *path);
void forget_temporary(const char *path);

} // namespace fileio
