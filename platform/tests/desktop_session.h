// A private X server for the tests of the desktop dialogs, and the tools that
// find, photograph and answer the dialogs on it (xdotool, import).  Every
// process is started with an argument vector and ends within a time limit;
// the server and the programs are killed when their objects go.
#pragma once

#include "testing/scratch_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace desktop_test {

// How long a tool, a window or a program may take before the test fails:
// generous, for a loaded machine running the tests side by side.
constexpr int tool_ms = 30000;
constexpr int window_ms = 30000;

inline bool on_path(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::string list = path ? path : "";
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t colon = list.find(':', start);
        if (colon == std::string::npos) colon = list.size();
        const std::string dir = list.substr(start, colon - start);
        start = colon + 1;
        if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// The tools the desktop tests need that are not installed ("" when all are).
inline std::string missing_tools() {
    std::string missing;
    for (const char *tool : {"Xvfb", "zenity", "xdotool", "import", "compare"})
        if (!on_path(tool)) missing += std::string(missing.empty() ? "" : ", ") + tool;
    return missing;
}

// This process's environment without any graphical session, with the
// variables of extra put in (NAME=value texts; they replace those of the
// same name).
inline std::vector<std::string> environment_with(const std::vector<std::string> &extra) {
    std::vector<std::string> env;
    auto replaced = [&](const std::string &e) {
        const std::string name = e.substr(0, e.find('='));
        if (name == "DISPLAY" || name == "WAYLAND_DISPLAY") return true;
        for (const std::string &x : extra)
            if (x.substr(0, x.find('=')) == name) return true;
        return false;
    };
    for (char **e = environ; e && *e; ++e)
        if (!replaced(*e)) env.emplace_back(*e);
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

inline std::vector<char *> pointers(std::vector<std::string> &texts) {
    std::vector<char *> out;
    for (std::string &t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

using Clock = std::chrono::steady_clock;

inline int ms_left(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for pid until the deadline; the status, or no value when it runs on.
inline std::optional<int> wait_until(pid_t pid, Clock::time_point deadline) {
    while (true) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return status;
        if (r < 0 && errno != EINTR) return -1;
        if (ms_left(deadline) == 0) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

struct Tool_Result {
    int status = -1; // exit status; -1 when it could not run or was killed
    std::string out;
};

// Runs a tool with the environment given; standard output is captured,
// standard error dropped; killed after timeout_ms.
inline Tool_Result run_tool(std::vector<std::string> argv, std::vector<std::string> env,
                            int timeout_ms = tool_ms) {
    Tool_Result result;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char *> args = pointers(argv), envp = pointers(env);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return result;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (true) {
        struct pollfd p = {out[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, ms_left(deadline));
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    std::optional<int> status = wait_until(pid, deadline);
    if (!status) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return result;
    }
    result.status = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    return result;
}

// The screen of the test server: the dialogs must fit on it.
constexpr int screen_width = 1280;
constexpr int screen_height = 1024;

// Where a window is and how large it is, in pixels of the screen.
struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
    bool fits_the_screen() const {
        return x >= 0 && y >= 0 && width > 0 && height > 0 && x + width <= screen_width &&
               y + height <= screen_height;
    }
};

// The program that reads the clipboard back (built with the X library's
// headers); "" when it was not built.
inline std::string clipboard_reader();

// Xvfb on a display number it chooses itself (-displayfd), so that tests
// running side by side never share a display.
class X_Server {
  public:
    X_Server() = default;
    X_Server(const X_Server &) = delete;
    X_Server &operator=(const X_Server &) = delete;
    ~X_Server() { stop(); }

    // Starts the server; false (with the reason in error) when it does not
    // come up within the time limit.
    bool start(std::string &error) {
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0) return error = "no pipe", false;
        const std::string screen =
            std::to_string(screen_width) + "x" + std::to_string(screen_height) + "x24";
        std::vector<std::string> argv = {"Xvfb",    "-displayfd", "3",    "-nolisten", "tcp",
                                         "-screen", "0",          screen, "-noreset"};
        std::vector<std::string> env = environment_with({});
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
        std::vector<char *> args = pointers(argv), envp = pointers(env);
        const int rc = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        if (rc != 0) {
            ::close(ready[0]);
            pid_ = 0;
            return error = "Xvfb cannot be started", false;
        }
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(tool_ms);
        std::string number;
        while (number.find('\n') == std::string::npos) {
            struct pollfd p = {ready[0], POLLIN, 0};
            if (::poll(&p, 1, ms_left(deadline)) <= 0) break;
            char buffer[32];
            const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
            if (n <= 0) break;
            number.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(ready[0]);
        if (number.find('\n') == std::string::npos) return error = "Xvfb did not start", false;
        display_ = ":" + number.substr(0, number.find('\n'));
        return true;
    }

    void stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!wait_until(pid_, Clock::now() + std::chrono::milliseconds(2000))) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
    }

    const std::string &display() const { return display_; }

    // The environment of a program in this session.
    std::vector<std::string> environment(std::vector<std::string> extra = {}) const {
        extra.push_back("DISPLAY=" + display_);
        // No accessibility bus to wait for in a bare X server.
        extra.push_back("NO_AT_BRIDGE=1");
        return environment_with(extra);
    }

    Tool_Result tool(const std::vector<std::string> &argv) const {
        return run_tool(argv, environment());
    }

    // The first visible window whose title matches the regular expression
    // and is none of those in seen; "" when none comes within the limit.
    // A window is known by its id and the process that shows it (the server
    // gives the id of a closed window to the next program).
    std::string wait_for_window(const std::string &title,
                                const std::set<std::string> &seen = {}) const {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(window_ms);
        while (true) {
            const Tool_Result found = tool({"xdotool", "search", "--onlyvisible", "--name", title});
            std::size_t start = 0;
            while (start < found.out.size()) {
                std::size_t end = found.out.find('\n', start);
                if (end == std::string::npos) end = found.out.size();
                const std::string id = found.out.substr(start, end - start);
                start = end + 1;
                if (id.empty()) continue;
                const std::string key = window_key(id);
                // A window that has no process any more is closing.
                if (key.size() > id.size() + 1 && !seen.count(key)) return id;
            }
            if (ms_left(deadline) == 0) return "";
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // What names a window in the seen sets of wait_for_window.
    std::string window_key(const std::string &id) const {
        return id + " " + tool({"xdotool", "getwindowpid", id}).out;
    }

    std::string window_name(const std::string &id) const {
        std::string name = tool({"xdotool", "getwindowname", id}).out;
        if (!name.empty() && name.back() == '\n') name.pop_back();
        return name;
    }

    // The number of distinct colours in a screenshot of the window (0 when
    // it cannot be taken); a blank window has one.
    int colours(const std::string &id) const {
        const Tool_Result shot = tool({"import", "-window", id, "-format", "%k", "info:"});
        return shot.status == 0 ? std::atoi(shot.out.c_str()) : 0;
    }

    // Gives the window the keyboard and presses the keys (xdotool names).
    bool press(const std::string &id, const std::vector<std::string> &keys) const {
        std::vector<std::string> argv = {"xdotool", "windowfocus", "--sync", id, "key"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        return tool(argv).status == 0;
    }

    // The window's place and size; no value when it cannot be read.
    std::optional<Geometry> geometry(const std::string &id) const {
        const Tool_Result shell = tool({"xdotool", "getwindowgeometry", "--shell", id});
        if (shell.status != 0) return std::nullopt;
        Geometry g;
        std::istringstream lines(shell.out);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string name = line.substr(0, eq);
            const int value = std::atoi(line.c_str() + eq + 1);
            if (name == "X") g.x = value;
            if (name == "Y") g.y = value;
            if (name == "WIDTH") g.width = value;
            if (name == "HEIGHT") g.height = value;
        }
        return g;
    }

    // The whole text of the window's text area as the user can copy it: a
    // click at (x, y) in the window, Ctrl+A, Ctrl+C, and the clipboard read
    // back; again while nothing was copied (a loaded machine may drop keys
    // that come too early).  No value when nothing could be copied.
    std::optional<std::string> copied_text(const std::string &id, int x, int y) const {
        const std::string reader = clipboard_reader();
        if (reader.empty()) return std::nullopt;
        for (int attempt = 0; attempt < 5; ++attempt) {
            tool({"xdotool", "windowfocus", "--sync", id, "mousemove", "--window", id,
                  std::to_string(x), std::to_string(y), "click", "1", "key", "ctrl+a", "ctrl+c"});
            for (int poll = 0; poll < 10; ++poll) {
                const Tool_Result copied = tool({reader});
                if (copied.status == 0 && !copied.out.empty()) return copied.out;
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        return std::nullopt;
    }

  private:
    pid_t pid_ = 0;
    std::string display_;
};

// A program started as from a desktop menu: in a session of its own, without
// a terminal, standard input /dev/null, standard output and error into
// files.  It and every dialog it started are killed when the object goes.
class Started_Program {
  public:
    Started_Program(std::vector<std::string> argv, std::vector<std::string> env,
                    const std::string &out_file, const std::string &err_file) {
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char *> args = pointers(argv), envp = pointers(env);
        if (::posix_spawn(&pid_, args[0], &actions, &attr, args.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    Started_Program(const Started_Program &) = delete;
    Started_Program &operator=(const Started_Program &) = delete;
    ~Started_Program() {
        if (pid_ > 0 && !ended_) {
            ::kill(-pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    bool started() const { return pid_ > 0; }

    // The exit status once the program ended within the limit; -1 otherwise
    // (or when it was killed by a signal).
    int exit_status(int timeout_ms = window_ms) {
        if (pid_ <= 0) return -1;
        const std::optional<int> status =
            wait_until(pid_, Clock::now() + std::chrono::milliseconds(timeout_ms));
        if (!status) return -1;
        ended_ = true;
        return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

  private:
    pid_t pid_ = 0;
    bool ended_ = false;
};

// The built programs.
inline std::string bin_dir() {
    const char *dir = std::getenv("KV_BIN_DIR");
    return dir && *dir ? dir : KV_BIN_DIR;
}

inline std::string clipboard_reader() {
    const std::string path = bin_dir() + "/platform_clipboard";
    return ::access(path.c_str(), X_OK) == 0 ? path : "";
}

inline std::string read_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Tests on one X server for the whole suite, each in a temporary folder of
// its own.  They are skipped, saying so, where the tools are not installed.
class Desktop_Test : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        missing_ = missing_tools();
        if (!missing_.empty()) return;
        server_ = std::make_unique<X_Server>();
        if (!server_->start(server_error_)) server_.reset();
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!missing_.empty())
            GTEST_SKIP() << "desktop dialogs not tested: " << missing_ << " not installed";
        ASSERT_TRUE(server_) << server_error_;
        scratch_ = std::make_unique<kv_test::Scratch_Folder>("desktop");
        ASSERT_FALSE(scratch_->path().empty());
        folder = scratch_->path();
        out = folder + "/out.txt";
        err = folder + "/err.txt";
    }
    void TearDown() override { scratch_.reset(); }

    const X_Server &x() const { return *server_; }

    std::string folder, out, err;

  private:
    std::unique_ptr<kv_test::Scratch_Folder> scratch_;
    static inline std::string missing_;
    static inline std::string server_error_;
    static inline std::unique_ptr<X_Server> server_;
};

} // namespace desktop_test
