// Removal of pending temporary output files when a converter is ended by a
// signal. The handler only reads a fixed table of paths prepared in advance,
// calls unlink for each, restores the default action and raises the signal
// again, so that the exit status still shows the signal.
#include "converters/fileio/temporary_files.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace fileio {

namespace {

constexpr int ended_by[] = {SIGHUP, SIGINT, SIGPIPE, SIGTERM};

// Far more than the outputs one converter has open at a time.
constexpr int slot_count = 32;
const char *volatile pending[slot_count];

sigset_t cleanup_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : ended_by)
        sigaddset(&set, signal);
    return set;
}

extern "C" void remove_temporaries_and_die(int signal) {
    int saved_errno = errno;
    for (int i = 0; i < slot_count; ++i) {
        const char *path = pending[i];
        if (path != nullptr) ::unlink(path);
    }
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

// The handler takes the place of the default action only: a signal that
// is ignored (nohup, a shell's background job) stays ignored, and one the
// program handles itself stays its own.
void install_handler() {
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

} // namespace

Cleanup_Signals_Blocked::Cleanup_Signals_Blocked() {
    sigset_t set = cleanup_set();
    sigprocmask(SIG_BLOCK, &set, &saved_);
}

Cleanup_Signals_Blocked::~Cleanup_Signals_Blocked() {
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

bool remember_temporary(const char *path) {
    Cleanup_Signals_Blocked blocked;
    install_handler();
    for (int i = 0; i < slot_count; ++i) {
        if (pending[i] == nullptr) {
            pending[i] = path;
            return true;
        }
    }
    return false;
}

void forget_temporary(const char *path) {
    Cleanup_Signals_Blocked blocked;
    for (int i = 0; i < slot_count; ++i)
        if (pending[i] == path) pending[i] = nullptr;
}

} // namespace fileio
