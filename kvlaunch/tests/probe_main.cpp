// kvlaunch_probe: a stand-in product for the command-line tests.  It writes
// its process id, argument vector and environment to standard output, one
// line each ("probe pid=N", "probe argv[N]=TEXT", "probe env NAME=value"),
// then sleeps PROBE_SLEEP_MS
// milliseconds, and ends with the status PROBE_EXIT or by the signal
// PROBE_SIGNAL.
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern char **environ;

namespace {

int number(const char *name) {
    const char *text = std::getenv(name);
    return text ? std::atoi(text) : 0;
}

} // namespace

int main(int argc, char **argv) {
    std::printf("probe pid=%d\n", static_cast<int>(getpid()));
    for (int i = 0; i < argc; ++i)
        std::printf("probe argv[%d]=%s\n", i, argv[i]);
    for (char **e = environ; *e; ++e)
        std::printf("probe env %s\n", *e);
    std::fflush(stdout);
    if (int ms = number("PROBE_SLEEP_MS"); ms > 0) {
        struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
        while (nanosleep(&t, &t) != 0) {
        }
    }
    if (int sig = number("PROBE_SIGNAL"); sig > 0) {
        signal(sig, SIG_DFL);
        raise(sig);
    }
    return number("PROBE_EXIT");
}
