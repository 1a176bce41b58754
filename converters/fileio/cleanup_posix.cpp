// Removal of the pending temporary files when a converter is ended by
// SIGHUP, SIGINT, SIGPIPE or SIGTERM: the handler removes them, restores
// the default action and raises the signal again, so that the exit status
// still shows the signal.
#include "converters/fileio/cleanup.h"
#include "converters/fileio/temporary_files.h"

#include <cerrno>
#include <csignal>
#include <cstring>

namespace fileio {

namespace {

constexpr int ended_by[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

sigset_t cleanup_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : ended_by)
        sigaddset(&set, signal);
    return set;
}

extern "C" void remove_temporaries_and_die(int signal) {
    int saved_errno = errno;
    remove_pending_temporaries();
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    errno = saved_errno;
    raise(signal);
    // The signal is blocked while its handler runs: let it through now.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace

// The handler takes the place of the default action only: a signal that
// is ignored (nohup, a shell's background job) stays ignored, and one the
// program handles itself stays its own.
void install_cleanup() {
    for (int signal : ended_by) {
        struct sigaction old;
        if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0 ||
            old.sa_handler != SIG_DFL)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = remove_temporaries_and_die;
        action.sa_mask = cleanup_set();
        sigaction(signal, &action, nullptr);
    }
}

Cleanup_Signals_Blocked::Cleanup_Signals_Blocked() {
    sigset_t set = cleanup_set();
    sigprocmask(SIG_BLOCK, &set, &saved_);
}

Cleanup_Signals_Blocked::~Cleanup_Signals_Blocked() {
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

} // namespace fileio
