// Running a program with a pseudo-terminal (or a pipe) as its error stream,
// for the tests of the progress line: its standard input is a pipe that the
// test feeds, its standard output a file (or the same terminal), and what it
// writes on the terminal is kept byte for byte and split into the drawings
// of the progress line and the messages.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace progress::test {

// What a program wrote on its error stream, taken apart: each drawing of
// the line ("\r" text "\033[K"), the messages without the line's bytes, and
// what went wrong with the line: a message written over it, a drawing in the
// middle of a message line, a line left at the end.
struct Terminal_Text {
    std::vector<std::string> draws;
    std::string messages;
    std::vector<std::string> faults;
    int clears = 0; // "\r\033[K" alone: the line taken away
};

inline Terminal_Text split_terminal_text(std::string_view raw) {
    static constexpr std::string_view erase = "\033[K";
    Terminal_Text t;
    bool showing = false;
    for (std::size_t i = 0; i < raw.size();) {
        const std::size_t end = raw[i] == '\r' ? raw.find(erase, i) : std::string_view::npos;
        if (end == std::string_view::npos) {
            if (showing) t.faults.push_back("message over the line before: " + t.messages);
            showing = false;
            t.messages += raw[i++];
            continue;
        }
        const std::string text(raw.substr(i + 1, end - i - 1));
        if (text.empty()) {
            ++t.clears;
            showing = false;
        } else {
            if (!t.messages.empty() && t.messages.back() != '\n')
                t.faults.push_back("line drawn in a message line after: " + t.messages);
            t.draws.push_back(text);
            showing = true;
        }
        i = end + erase.size();
    }
    if (showing) t.faults.push_back("line left at the end");
    return t;
}

struct Terminal_Options {
    std::vector<std::string> environment; // NAME=value, over the test's own
    // Standard output: this file (created), or the terminal when empty.
    std::string output_path = "/dev/null";
    std::string directory = ".";
    bool terminal = true; // false: the error stream is a pipe
    unsigned short columns = 200;
};

// The program runs from the constructor on; finish() waits for its end.
class Terminal_Run {
  public:
    Terminal_Run(const std::string &program, const std::vector<std::string> &arguments,
                 const Terminal_Options &options) {
        old_pipe_action_ = std::signal(SIGPIPE, SIG_IGN);
        std::vector<std::string> words = {program};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = child_environment(options.environment);
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || !open_errors(options)) {
            ADD_FAILURE() << "no pipe or terminal: " << std::strerror(errno);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) run_child(words, environment, options, input[0]);
        ::close(input[0]);
        ::close(child_errors_);
        input_ = input[1];
        ::fcntl(input_, F_SETFL, O_NONBLOCK);
        ::fcntl(errors_, F_SETFL, O_NONBLOCK);
        if (pid_ < 0) ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    }

    ~Terminal_Run() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (input_ >= 0) ::close(input_);
        if (errors_ >= 0) ::close(errors_);
        std::signal(SIGPIPE, old_pipe_action_);
    }
    Terminal_Run(const Terminal_Run &) = delete;
    Terminal_Run &operator=(const Terminal_Run &) = delete;

    // Writes the bytes to the program's standard input, reading its error
    // stream meanwhile; false when the program stopped taking them.
    bool feed(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(input_, bytes.data(), bytes.size());
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else if (!read_errors(POLLOUT)) {
                return false;
            }
        }
        return true;
    }
    void close_input() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // Reads the error stream until done is true of what it holds; false
    // when that does not come within a minute.
    bool wait_until(const std::function<bool(const Terminal_Text &)> &done) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        bool more = true;
        while (std::chrono::steady_clock::now() < give_up) {
            if (done(split_terminal_text(raw_))) return true;
            if (!more) return false;
            more = read_errors(0);
        }
        return false;
    }
    // Until the line is drawn with a text for which wanted is true.
    bool wait_for_draw(const std::function<bool(const std::string &)> &wanted) {
        return wait_until([&](const Terminal_Text &t) {
            for (const std::string &draw : t.draws)
                if (wanted(draw)) return true;
            return false;
        });
    }
    // Until the line has been drawn count times.
    bool wait_for_draws(std::size_t count) {
        return wait_until([&](const Terminal_Text &t) { return t.draws.size() >= count; });
    }
    // Reads the error stream for that long.
    void read_for(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until && read_errors(0)) {
        }
    }

    // Closes the input, reads the error stream to its end and waits for the
    // program: its exit status, or -1 when it did not end within two minutes
    // or not by itself.
    int finish() {
        close_input();
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (read_errors(0))
            if (std::chrono::steady_clock::now() > give_up) return -1;
        int status = 0;
        const pid_t pid = pid_;
        pid_ = -1;
        if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    const std::string &raw() const { return raw_; }

  private:
    // The test's environment without the progress settings, TERM (the
    // test's own terminal, if any, says nothing here) and the given names;
    // then TERM=xterm and the given ones.
    static std::vector<std::string> child_environment(const std::vector<std::string> &given) {
        auto name_of = [](std::string_view entry) { return entry.substr(0, entry.find('=') + 1); };
        auto given_name = [&](std::string_view entry) {
            for (const std::string &g : given)
                if (name_of(g) == name_of(entry)) return true;
            return false;
        };
        std::vector<std::string> all;
        for (char **e = environ; *e != nullptr; ++e) {
            const std::string_view entry(*e);
            if (entry.starts_with("KORVEL_PROGRESS") || entry.starts_with("TERM=") ||
                given_name(entry))
                continue;
            all.emplace_back(entry);
        }
        if (!given_name("TERM=")) all.emplace_back("TERM=xterm");
        all.insert(all.end(), given.begin(), given.end());
        return all;
    }

    bool open_errors(const Terminal_Options &options) {
        if (!options.terminal) {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC) != 0) return false;
            errors_ = fds[0];
            child_errors_ = fds[1];
            return true;
        }
        // A terminal in raw mode, so that every byte arrives as written.
        errors_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char name[128];
        if (errors_ < 0 || ::grantpt(errors_) != 0 || ::unlockpt(errors_) != 0 ||
            ::ptsname_r(errors_, name, sizeof name) != 0)
            return false;
        child_errors_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios raw_mode{};
        if (child_errors_ < 0 || ::tcgetattr(child_errors_, &raw_mode) != 0) return false;
        ::cfmakeraw(&raw_mode);
        winsize size{};
        size.ws_row = 24;
        size.ws_col = options.columns;
        return ::tcsetattr(child_errors_, TCSANOW, &raw_mode) == 0 &&
               ::ioctl(child_errors_, TIOCSWINSZ, &size) == 0;
    }

    // In the child: only calls that are safe after fork, then the program.
    [[noreturn]] void run_child(const std::vector<std::string> &words,
                                const std::vector<std::string> &environment,
                                const Terminal_Options &options, int input) {
        std::vector<char *> argv, envp;
        for (const std::string &w : words)
            argv.push_back(const_cast<char *>(w.c_str()));
        argv.push_back(nullptr);
        for (const std::string &e : environment)
            envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        ::sigaction(SIGPIPE, &action, nullptr);
        if (options.terminal) {
            ::setsid();
            ::ioctl(child_errors_, TIOCSCTTY, 0);
        }
        int output = child_errors_;
        if (!options.output_path.empty())
            output = ::open(options.output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::dup2(input, 0) < 0 || ::dup2(output, 1) < 0 || ::dup2(child_errors_, 2) < 0 ||
            ::chdir(options.directory.c_str()) != 0)
            ::_exit(126);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }

    // Waits for the error stream (and for room in the input when events
    // asks for POLLOUT) and reads what there is; false at its end.
    bool read_errors(short events) {
        pollfd fds[2] = {{errors_, POLLIN, 0}, {input_, events, 0}};
        const int n = ::poll(fds, events != 0 ? 2 : 1, 100);
        if (n < 0 && errno != EINTR) return false;
        if (fds[0].revents == 0) return true;
        char buffer[4096];
        const ssize_t got = ::read(errors_, buffer, sizeof buffer);
        if (got > 0) raw_.append(buffer, static_cast<std::size_t>(got));
        // A terminal whose other side is closed reads as an error (EIO).
        return got > 0 || (got < 0 && (errno == EAGAIN || errno == EINTR));
    }

    pid_t pid_ = -1;
    int input_ = -1;
    int errors_ = -1;
    int child_errors_ = -1;
    std::string raw_;
    void (*old_pipe_action_)(int) = SIG_DFL;
};

} // namespace progress::test
