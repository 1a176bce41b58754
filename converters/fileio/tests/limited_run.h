// Running a converter as a child process under resource limits: an address
// space limit (the memory it may map) and a file size limit (a write past
// it fails with EFBIG, as on a disk that fills part-way).
//
// The address and thread checkers cannot run under an address-space limit;
// their builds make a twin of each converter without them, NAME_unchecked,
// which limited_program() picks when it is there.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "converters/fileio/tests/signalled_run.h"

namespace fileio::test {

constexpr std::uint64_t megabyte = 1000000;

struct Run_Limits {
    std::uint64_t address_space = 0; // bytes; 0 for no limit
    std::uint64_t file_size = 0;     // bytes; 0 for no limit
};

struct Limited_Result {
    int status = -1; // the exit status, -1 when the program did not exit
    int signal = 0;  // the signal it died of, 0 when it exited
    std::string err; // its error stream
};

// The program to run under limits: the twin without the checkers where the
// build made one, else the program itself.
inline std::string limited_program(const std::string &bin_dir, const std::string &name) {
    const std::string twin = bin_dir + "/" + name + "_unchecked";
    struct stat info;
    return ::stat(twin.c_str(), &info) == 0 ? twin : bin_dir + "/" + name;
}

namespace detail {

inline void set_limit(int resource, std::uint64_t bytes) {
    struct rlimit r;
    r.rlim_cur = r.rlim_max = static_cast<rlim_t>(bytes);
    ::setrlimit(resource, &r);
}

// In the child: limits, signals at their default (SIGXFSZ ignored, so that a
// write past the file size limit fails instead of ending the program), the
// standard streams, then the program.
[[noreturn]] inline void start_child(const std::vector<char *> &argv, const std::string &dir,
                                     const Run_Limits &limits, int input, int errors) {
    for (int s = 1; s < NSIG; ++s)
        std::signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (limits.file_size != 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        set_limit(RLIMIT_FSIZE, limits.file_size);
    }
    if (limits.address_space != 0) set_limit(RLIMIT_AS, limits.address_space);
    int null_out = ::open("/dev/null", O_WRONLY);
    if (input < 0 || errors < 0 || null_out < 0 || ::chdir(dir.c_str()) != 0) _exit(126);
    ::dup2(input, 0);
    ::dup2(null_out, 1);
    ::dup2(errors, 2);
    ::execv(argv[0], argv.data());
    _exit(127);
}

} // namespace detail

// Runs program with the arguments in folder dir under the limits; standard
// input is `input`, standard output is dropped, the error stream is kept
// (through a pipe: a file would take the file size limit too).
inline Limited_Result run_limited(const std::string &program,
                                  const std::vector<std::string> &arguments, const std::string &dir,
                                  const Run_Limits &limits,
                                  const std::string &input = "/dev/null") {
    Limited_Result result;
    int errors[2];
    if (::pipe2(errors, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return result;
    }
    int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : arguments)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) detail::start_child(argv, dir, limits, in, errors[1]);
    if (in >= 0) ::close(in);
    ::close(errors[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(errors[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        result.err.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(errors[0]);
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pid > 0 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (pid > 0 && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// The last line of a text (without its line end).
inline std::string last_line(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
}

// The status of a limited run, described for a test failure message.
inline std::string describe(const Limited_Result &r) {
    std::ostringstream text;
    if (r.signal != 0)
        text << "died of signal " << r.signal;
    else
        text << "exited with status " << r.status;
    text << "; error stream:\n" << r.err;
    return text.str();
}

// Runs the program in folder dir under address-space limits from 20 MB to
// 1 GB, each time after writing an old text into each of its outputs (names
// in dir), and checks that every run ended by itself, left no temporary
// file, and either converted (status 0, the outputs those of a run without a
// limit) or failed with status 1, a memory message (is_memory_message on the
// error stream) and the old outputs kept. The limits must reach from too
// little for the conversion to enough.
template <class Memory_Message>
void expect_conversion_or_memory_message(const std::string &program,
                                         const std::vector<std::string> &arguments,
                                         const std::string &dir,
                                         const std::vector<std::string> &outputs,
                                         const Memory_Message &is_memory_message) {
    auto read = [&](const std::string &name) {
        std::ifstream in(dir + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    Limited_Result free_run = run_limited(program, arguments, dir, {});
    ASSERT_EQ(free_run.status, 0) << describe(free_run);
    std::vector<std::string> expected;
    for (const std::string &name : outputs)
        expected.push_back(read(name));
    int converted = 0, refused = 0;
    for (std::uint64_t limit : {20, 30, 40, 60, 80, 120, 160, 240, 320, 1000}) {
        SCOPED_TRACE(std::to_string(limit) + " MB");
        for (const std::string &name : outputs)
            std::ofstream(dir + "/" + name, std::ios::binary) << "old " << name << "\n";
        Limited_Result r = run_limited(program, arguments, dir, {limit * megabyte, 0});
        ASSERT_EQ(r.signal, 0) << describe(r);
        EXPECT_EQ(hidden_files(dir), "");
        EXPECT_TRUE(r.status == 0 || r.status == 1) << describe(r);
        if (r.status == 0) {
            ++converted;
        } else {
            ++refused;
            EXPECT_TRUE(is_memory_message(r.err)) << describe(r);
        }
        for (std::size_t k = 0; k < outputs.size(); ++k)
            EXPECT_TRUE(read(outputs[k]) ==
                        (r.status == 0 ? expected[k] : "old " + outputs[k] + "\n"))
                << outputs[k];
    }
    EXPECT_GT(converted, 0);
    EXPECT_GT(refused, 0);
}

} // namespace fileio::test
