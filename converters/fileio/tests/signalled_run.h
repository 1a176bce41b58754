// Running a converter as a child process that the test ends with a signal:
// its standard input and error stream are pipes held by the test, so the
// test decides when the program gets its input and sees its messages.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fileio::test {

struct Signal_Case {
    int signal;
    const char *name;
};

inline void PrintTo(const Signal_Case &c, std::ostream *os) {
    *os << c.name;
}

inline const std::vector<Signal_Case> &ending_signals() {
    static const std::vector<Signal_Case> cases = {
        {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}, {SIGPIPE, "SIGPIPE"}, {SIGTERM, "SIGTERM"}};
    return cases;
}

inline std::string signal_case_name(const ::testing::TestParamInfo<Signal_Case> &info) {
    return info.param.name;
}

// The names in a folder that look like the hidden temporary files of
// outputs (".name.XXXXXX").
inline std::string hidden_files(const std::string &dir) {
    std::string names;
    DIR *d = opendir(dir.c_str());
    if (d == nullptr) return "(no folder " + dir + ")";
    while (dirent *e = readdir(d))
        if (e->d_name[0] == '.' && std::strcmp(e->d_name, ".") != 0 &&
            std::strcmp(e->d_name, "..") != 0)
            names += std::string(e->d_name) + " ";
    closedir(d);
    return names;
}

class Signalled_Run {
  public:
    // Starts program with arguments in folder dir, every signal at its
    // default action.
    Signalled_Run(const std::string &program, const std::vector<std::string> &arguments,
                  const std::string &dir) {
        int in[2], err[2];
        if (pipe(in) != 0 || pipe(err) != 0) {
            ADD_FAILURE() << "pipe: " << std::strerror(errno);
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            for (int s = 1; s < NSIG; ++s)
                std::signal(s, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            dup2(in[0], 0);
            dup2(err[1], 2);
            close(in[0]), close(in[1]), close(err[0]), close(err[1]);
            if (chdir(dir.c_str()) != 0) _exit(126);
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(program.c_str()));
            for (const std::string &a : arguments)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(err[1]);
        input_ = in[1];
        errors_ = err[0];
    }
    ~Signalled_Run() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            wait_status();
        }
        close_input();
        close_errors();
    }
    Signalled_Run(const Signalled_Run &) = delete;
    Signalled_Run &operator=(const Signalled_Run &) = delete;

    void write_input(const std::string &text) {
        for (std::size_t done = 0; done < text.size();) {
            ssize_t n = write(input_, text.data() + done, text.size() - done);
            if (n <= 0) return;
            done += static_cast<std::size_t>(n);
        }
    }
    void close_input() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }
    // Reads the error stream until it holds text (true) or ends (false).
    bool read_errors_until(const std::string &text) {
        char buffer[4096];
        while (errors_text_.find(text) == std::string::npos) {
            ssize_t n = read(errors_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            errors_text_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    // The program's next message then meets a pipe without a reader.
    void close_errors() {
        if (errors_ >= 0) close(errors_);
        errors_ = -1;
    }
    // Waits (up to about 20 s) until a hidden file whose name holds `part`
    // appears in dir.
    bool wait_for_hidden_file(const std::string &dir, const std::string &part = ".") {
        for (int i = 0; i < 20000; ++i) {
            if (hidden_files(dir).find(part) != std::string::npos) return true;
            usleep(1000);
        }
        return false;
    }
    void send(int signal) { kill(pid_, signal); }
    int wait_status() {
        if (!waited_) {
            while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
            }
            waited_ = true;
        }
        return status_;
    }
    const std::string &errors_text() const { return errors_text_; }

  private:
    pid_t pid_ = -1;
    int input_ = -1, errors_ = -1;
    int status_ = 0;
    bool waited_ = false;
    std::string errors_text_;
};

// The wait status of a program that died of `signal`, described for a test
// failure message.
inline ::testing::AssertionResult died_of(int status, int signal) {
    if (WIFSIGNALED(status) && WTERMSIG(status) == signal) return ::testing::AssertionSuccess();
    if (WIFSIGNALED(status))
        return ::testing::AssertionFailure() << "died of signal " << WTERMSIG(status);
    return ::testing::AssertionFailure() << "exited with status " << WEXITSTATUS(status);
}

} // namespace fileio::test
