// The progress line: when it is wanted, the stream that takes it away before
// every message, and the ticker thread that draws it.
#include "converters/progress/progress_line.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <thread>

#if defined(__GLIBC__)
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace progress {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds default_delay{1000};
constexpr milliseconds redraw_interval{250};
constexpr milliseconds longest_delay{60000};

// The one line of the process.
struct Line {
    std::mutex mutex;
    std::condition_variable wake;
    bool active = false;       // a Run_Line shows the line
    bool stopping = false;     // the ticker is to end
    bool showing = false;      // drawn and not taken away yet
    bool at_line_start = true; // the last message written ended with its line end
    bool broken = false;       // a write to the terminal failed: no more drawing
    std::string program;
    std::string stage;
    std::string shown; // the text drawn last
    Clock::time_point start;
    std::thread ticker;
    std::FILE *line_stream = nullptr;  // stderr while the line is active
    std::FILE *saved_stream = nullptr; // stderr before
    ~Line();
};

Line &the_line() {
    static Line line;
    return line;
}

// The wait before the first drawing: KORVEL_PROGRESS_DELAY_MS when it is a
// number of milliseconds, else a second.
milliseconds first_delay() {
    const char *text = std::getenv("KORVEL_PROGRESS_DELAY_MS");
    if (text == nullptr || *text < '0' || *text > '9') return default_delay;
    char *stop = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &stop, 10);
    if (*stop != '\0' || errno != 0) return default_delay;
    return value > static_cast<unsigned long long>(longest_delay.count())
               ? longest_delay
               : milliseconds(static_cast<long long>(value));
}

} // namespace

std::int64_t regular_file_size(const char *path) {
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return UNKNOWN_SIZE;
    return static_cast<std::int64_t>(info.st_size);
}

std::int64_t regular_file_size(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return UNKNOWN_SIZE;
    return static_cast<std::int64_t>(info.st_size);
}

void set_stage(const std::string &text) {
    Line &line = the_line();
    std::lock_guard<std::mutex> lock(line.mutex);
    line.stage = text;
    detail::figures.input_size.store(NO_INPUT, std::memory_order_relaxed);
    detail::figures.input_done.store(0, std::memory_order_relaxed);
    detail::figures.output_done.store(0, std::memory_order_relaxed);
    for (auto &count : detail::figures.counts)
        count.store(NOT_COUNTED, std::memory_order_relaxed);
}

void start_input(std::int64_t size) {
    detail::figures.input_done.store(0, std::memory_order_relaxed);
    detail::figures.input_size.store(size < 0 ? UNKNOWN_SIZE : size, std::memory_order_relaxed);
}

namespace {

// The figures with the line's lock held.
Line_Figures figures_of(const Line &line) {
    Line_Figures f;
    f.program = line.program;
    f.stage = line.stage;
    f.input_size = detail::figures.input_size.load(std::memory_order_relaxed);
    f.input_done = detail::figures.input_done.load(std::memory_order_relaxed);
    f.output_done = detail::figures.output_done.load(std::memory_order_relaxed);
    for (int kind = 0; kind < COUNT_KINDS; ++kind)
        f.counts[kind] = detail::figures.counts[kind].load(std::memory_order_relaxed);
    if (line.active)
        f.seconds =
            std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - line.start).count();
    return f;
}

} // namespace

Line_Figures current_figures() {
    Line &line = the_line();
    std::lock_guard<std::mutex> lock(line.mutex);
    return figures_of(line);
}

#if defined(__GLIBC__)

namespace {

constexpr char erase_line[] = "\r\033[K";

// Writes all the bytes to the error stream's descriptor; false when a write
// failed.
bool write_all(const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(STDERR_FILENO, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Takes the line away, with the lock held.
void take_away(Line &line) {
    if (!line.showing) return;
    line.showing = false;
    if (!write_all(erase_line, sizeof erase_line - 1)) line.broken = true;
}

// The write function of stderr while the line is active: the line goes
// before the message does.
ssize_t write_message(void *, const char *data, std::size_t size) {
    Line &line = the_line();
    std::lock_guard<std::mutex> lock(line.mutex);
    take_away(line);
    if (!write_all(data, size)) return 0;
    if (size > 0) line.at_line_start = data[size - 1] == '\n';
    return static_cast<ssize_t>(size);
}

// The width of the terminal, 80 when it does not say.
std::size_t terminal_columns() {
    struct winsize size;
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

// The process may draw: it is in the foreground of its terminal (a run in
// the background does not draw over the shell's prompt).
bool in_foreground() {
    const pid_t group = ::tcgetpgrp(STDERR_FILENO);
    return group >= 0 && group == ::getpgrp();
}

// Draws the line when it changed, with the lock held: once the run is in a
// stage, and never in the middle of a message line. When memory runs out
// the line waits for better times: the run's own message says so.
void draw(Line &line) {
    if (line.broken || line.stage.empty() || !line.at_line_start || !in_foreground()) return;
    try {
        std::string text = line_text(figures_of(line), terminal_columns());
        if (line.showing && text == line.shown) return;
        const std::string bytes = "\r" + text + "\033[K";
        line.shown.swap(text);
        line.showing = true;
        if (!write_all(bytes.data(), bytes.size())) line.broken = true;
    } catch (const std::bad_alloc &) {
    }
}

void tick_until_stopped(Line &line, milliseconds delay) {
    std::unique_lock<std::mutex> lock(line.mutex);
    auto stopping = [&line] { return line.stopping; };
    if (line.wake.wait_for(lock, delay, stopping)) return;
    do
        draw(line);
    while (!line.wake.wait_for(lock, redraw_interval, stopping));
}

bool same_terminal(int a, int b) {
    struct stat first, second;
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_rdev == second.st_rdev;
}

// The error stream is a terminal where the line can be drawn and taken away
// without harm to the output.
bool line_wanted(bool writes_standard_output) {
    const char *setting = std::getenv("KORVEL_PROGRESS");
    if (setting != nullptr && std::strcmp(setting, "0") == 0) return false;
    if (!::isatty(STDERR_FILENO)) return false;
    const char *term = std::getenv("TERM");
    if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
    return !(writes_standard_output && ::isatty(STDOUT_FILENO) &&
             same_terminal(STDOUT_FILENO, STDERR_FILENO));
}

// stderr becomes the line's stream; false when it cannot be made.
bool take_stderr(Line &line) {
    cookie_io_functions_t functions = {nullptr, write_message, nullptr, nullptr};
    std::FILE *stream = ::fopencookie(nullptr, "w", functions);
    if (stream == nullptr) return false;
    std::setvbuf(stream, nullptr, _IONBF, 0);
    std::fflush(stderr);
    line.saved_stream = stderr;
    line.line_stream = stream;
    stderr = stream;
    return true;
}

void give_back_stderr(Line &line) {
    stderr = line.saved_stream;
    std::fclose(line.line_stream);
    line.line_stream = line.saved_stream = nullptr;
}

// The state of a new line, with the lock held; false when another line is
// active or there is no memory for the name.
bool reset_line(Line &line, const char *program) {
    if (line.active) return false;
    try {
        line.program = program;
    } catch (const std::bad_alloc &) {
        return false;
    }
    line.start = Clock::now();
    line.stopping = line.showing = line.broken = false;
    line.at_line_start = true;
    line.active = true;
    return true;
}

// Takes stderr and starts the ticker; false, with nothing changed, when
// either cannot be had.
bool start_line(Line &line, const char *program) {
    {
        std::lock_guard<std::mutex> lock(line.mutex);
        if (!reset_line(line, program)) return false;
    }
    bool started = take_stderr(line);
    if (started) {
        try {
            line.ticker = std::thread(tick_until_stopped, std::ref(line), first_delay());
        } catch (const std::exception &) {
            give_back_stderr(line);
            started = false;
        }
    }
    std::lock_guard<std::mutex> lock(line.mutex);
    line.active = started;
    return started;
}

// Ends the ticker, takes the line away and gives stderr back.
void stop_line(Line &line) {
    {
        std::lock_guard<std::mutex> lock(line.mutex);
        if (!line.active) return;
        line.stopping = true;
    }
    line.wake.notify_all();
    if (line.ticker.joinable()) line.ticker.join();
    {
        std::lock_guard<std::mutex> lock(line.mutex);
        take_away(line);
        line.active = false;
    }
    give_back_stderr(line);
}

} // namespace

#else // no terminal line without the C library's custom streams

namespace {

bool line_wanted(bool) {
    return false;
}
bool start_line(Line &, const char *) {
    return false;
}
void stop_line(Line &) {}

} // namespace

#endif

namespace {

Line::~Line() {
    stop_line(*this);
}

} // namespace

Run_Line::Run_Line(const char *program, bool writes_standard_output) {
    owner_ = line_wanted(writes_standard_output) && start_line(the_line(), program);
}

Run_Line::~Run_Line() {
    if (owner_) stop_line(the_line());
}

} // namespace progress
