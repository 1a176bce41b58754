/*
 * Starts a program in a forked child with its standard streams redirected, then gathers what it
 * writes and how it ended. The work that allocates or searches PATH comes before the fork, so the
 * child only rewires descriptors, sets its timer and executes. The parent drops its write ends of
 * the pipes, reads both until they end or a deadline passes, closes them and waits. The scratch
 * folder that may hold the input text lives until run_program returns.
 */
#include "testing/program_run.h"

#include "testing/files.h"
#include "testing/scratch_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

extern char **environ;

namespace kv_test {

std::string bin_dir() {
    const char *env = std::getenv("KV_BIN_DIR");
    return env != nullptr && *env != '\0' ? env : KV_TEST_BIN_DIR;
}

namespace {

// The file that exec would run for program: itself when it names a path,
// else the first executable of that name on PATH.
std::string resolved(const std::string &program) {
    if (program.find('/') != std::string::npos) return program;
    const char *path = std::getenv("PATH");
    const std::string list = path != nullptr ? path : "/usr/bin:/bin";
    // The <= lets an empty last entry be tried: "/bin:" has size 5, so start = 5 gives one more
    // round with an empty dir, which stands for the current folder.
    for (std::size_t start = 0; start <= list.size();) {
        std::size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        const std::string dir = list.substr(start, colon - start);
        start = colon + 1;
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    // execve does no PATH search, so a name that was not found is tried in the child's working
    // folder and, if absent there, gives exit status 127.
    return program;
}

// The result points into texts, which must outlive it and stay unchanged until the exec; the
// closing null is how execve finds the end.
std::vector<char *> pointers(std::vector<std::string> &texts) {
    std::vector<char *> out;
    for (std::string &t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// Everything the child needs, made before fork: after it, only calls that
// are safe in the child of a threaded process.
struct Child_Plan {
    std::string program, in_path, cwd;
    std::vector<std::string> argv, env;
    bool own_environment = false, errors_into_output = false;
    int timeout_seconds = 60;
};

[[noreturn]] void run_child(const Child_Plan &plan, const int out[2], const int err[2],
                            char *const *argv, char *const *envp) {
    const int in = ::open(plan.in_path.c_str(), O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out[1], 1) < 0) ::_exit(127);
    if (::dup2(plan.errors_into_output ? out[1] : err[1], 2) < 0) ::_exit(127);
    // The input is already open, so a relative in_path counts from the parent's folder, while a
    // relative program path counts from cwd.
    if (!plan.cwd.empty() && ::chdir(plan.cwd.c_str()) != 0) ::_exit(127);
    // The timer survives execve, so it limits the program itself; it_interval stays zero for a
    // single signal, and a timeout of 0 seconds sets no timer.
    struct itimerval limit = {};
    limit.it_value.tv_sec = plan.timeout_seconds;
    ::setitimer(ITIMER_REAL, &limit, nullptr);
    ::execve(plan.program.c_str(), argv, envp);
    ::_exit(127);
}

Child_Plan plan_of(const std::string &program, const std::vector<std::string> &args,
                   const Run_Options &options, const std::string &stdin_file) {
    Child_Plan plan;
    plan.program = resolved(program);
    plan.in_path = options.stdin_text ? stdin_file : options.stdin_path;
    if (options.stdin_text) write_file(stdin_file, *options.stdin_text);
    plan.cwd = options.cwd;
    plan.argv.push_back(options.argv0.empty() ? program : options.argv0);
    plan.argv.insert(plan.argv.end(), args.begin(), args.end());
    plan.own_environment = options.environment.has_value();
    if (options.environment) plan.env = *options.environment;
    plan.errors_into_output = options.errors_into_output;
    plan.timeout_seconds = options.timeout_seconds;
    return plan;
}

// Reads both pipes until every writer has closed them (the program and
// anything it started that kept them) or the deadline passes.
void read_streams(int out, int err, int seconds, Run_Result &result) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    struct pollfd fds[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    std::string *texts[2] = {&result.out, &result.err};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        for (int k = 0; k < 2; ++k) {
            // poll skips negative descriptors, so -1 marks a finished stream. A hang-up without
            // data also sets revents, and the read then returns 0 and ends the stream.
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0) texts[k]->append(buffer, static_cast<std::size_t>(n));
            if (n == 0 || (n < 0 && errno != EINTR)) fds[k].fd = -1;
        }
    }
}

void close_both(const int fds[2]) {
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace

Run_Result run_program(const std::string &program, const std::vector<std::string> &args,
                       const Run_Options &options) {
    Scratch_Folder scratch("kv-run");
    const Child_Plan plan = plan_of(program, args, options, scratch.file("stdin"));
    std::vector<std::string> argv_texts = plan.argv, env_texts = plan.env;
    std::vector<char *> argv = pointers(argv_texts), envp = pointers(env_texts);
    char *const *environment = plan.own_environment ? envp.data() : environ;
    int out[2], err[2];
    // Without O_CLOEXEC the program would inherit the original write ends and could hold a pipe
    // open after closing its own output; the copies dup2 makes do not carry the flag.
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    if (::pipe2(err, O_CLOEXEC) != 0) return close_both(out), Run_Result{};
    const pid_t pid = ::fork();
    if (pid == 0) run_child(plan, out, err, argv.data(), environment);
    ::close(out[1]);
    ::close(err[1]);
    Run_Result result;
    // The ten extra seconds let SIGALRM end the program first; the deadline then matters mainly
    // for processes it started that keep a pipe open.
    if (pid > 0) read_streams(out[0], err[0], plan.timeout_seconds + 10, result);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    pid_t waited = -1;
    while (pid > 0 && (waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (waited == pid && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

} // namespace kv_test
