// kvlaunch_prefix: a stand-in for the programs a command prefix starts (a
// debugger, an MPI start program).  It leaves out its own options ("-np N"
// as mpirun takes them), starts the rest of its command line as the
// program to run, waits for it and ends with its status.  On Windows the
// rest is taken from the command line exactly as it was composed, as a
// debugger passes it on; elsewhere the program is its remaining arguments.
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstring>

namespace {

#ifdef _WIN32
// The text after the first word of a command line and the blanks after it;
// a word is quoted or runs to the next blank or tab.
const char *after_word(const char *line) {
    if (*line == '"') {
        ++line;
        while (*line && *line != '"')
            ++line;
        if (*line) ++line;
    } else {
        while (*line && *line != ' ' && *line != '\t')
            ++line;
    }
    while (*line == ' ' || *line == '\t')
        ++line;
    return line;
}

int run_rest() {
    const char *rest = after_word(GetCommandLineA());
    if (std::strncmp(rest, "-np ", 4) == 0) rest = after_word(after_word(rest));
    char *line = _strdup(rest);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "prefix: cannot start %s (error %lu)\n", line, GetLastError());
        return 127;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(process.hProcess, &status);
    return static_cast<int>(status);
}
#endif

} // namespace

int main(int argc, char **argv) {
    std::fflush(stdout);
#ifdef _WIN32
    (void)argc;
    (void)argv;
    return run_rest();
#else
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "-np") == 0) first = 3;
    if (first >= argc) return 127;
    execv(argv[first], argv + first);
    std::perror("prefix");
    return 127;
#endif
}
