// The progress line of a conversion at a terminal.
//
// While a Run_Line lives and the error stream is a terminal, one line at
// the bottom of the messages says what the run is doing: the program, the
// stage, how much of the input was read, the counts of the stage, the bytes
// written and the seconds ("gridport: reading the ANSYS file: 43% of
// 265.8 MB, 412345 nodes [3 s]"). It appears once the run has taken a
// second, is drawn again at most four times a second, and is taken away
// (carriage return, erase to the end of the line) before any message is
// written and at the end of the run. Nothing of it is ever written when the
// error stream is not a terminal, when the run writes its converted output
// on standard output and that is the same terminal (the line would be drawn
// over the output), when the terminal is "dumb", when the process is not in
// the terminal's foreground, or when the environment sets
// KORVEL_PROGRESS=0.
//
// How messages stay whole: while the line is shown, the C stream stderr is
// a stream of this module whose every write first takes the line away, under
// the one lock that drawing takes as well; every message of the programs
// goes through stderr, so none of them needs to know of the line. The line
// is drawn only when the last message ended with its line end, so a message
// written in pieces is never cut.
//
// The working threads only set figures (relaxed atomic stores, or adds for
// input read in pieces on several threads); one ticker thread draws. The
// figures cost a store each whether or not a line is shown.
//
// KORVEL_PROGRESS_DELAY_MS (for the tests only) sets the wait before the
// first drawing in milliseconds instead of the second.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "converters/progress/line_text.h"

namespace progress {

// Shows the line for the life of the object when the error stream is a
// terminal that wants it (see above); does nothing otherwise, and nothing
// while another Run_Line shows it. The line is also taken away and stderr
// given back when the program ends through exit() meanwhile.
class Run_Line {
  public:
    // writes_standard_output: the run writes its converted output there.
    Run_Line(const char *program, bool writes_standard_output);
    ~Run_Line();
    Run_Line(const Run_Line &) = delete;
    Run_Line &operator=(const Run_Line &) = delete;
    // True when this object shows the line.
    bool shown() const { return owner_; }

  private:
    bool owner_ = false;
};

// The run enters a stage ("reading the ANSYS file"): its input, output and
// counts start again from nothing shown.
void set_stage(const std::string &text);
// The stage reads an input of size bytes (UNKNOWN_SIZE for a pipe) from its
// first byte.
void start_input(std::int64_t size);
// The size of a regular file, else UNKNOWN_SIZE.
std::int64_t regular_file_size(const char *path);
std::int64_t regular_file_size(int fd);

namespace detail {

// The figures the working threads set, each on its own cache line; set up
// before any code runs, so that even a static initialiser may set them.
struct Figures {
    alignas(64) std::atomic<std::int64_t> input_size{NO_INPUT};
    alignas(64) std::atomic<std::int64_t> input_done{0};
    alignas(64) std::atomic<std::int64_t> output_done{0};
    alignas(64) std::atomic<std::int64_t> counts[COUNT_KINDS] = {NOT_COUNTED, NOT_COUNTED};
};
inline constinit Figures figures;

} // namespace detail

// The input of the stage has been read up to offset bytes from its start
// (by a reader that reads it in order).
inline void input_at(std::uint64_t offset) {
    detail::figures.input_done.store(static_cast<std::int64_t>(offset), std::memory_order_relaxed);
}
// bytes more of the input of the stage have been read (by any thread).
inline void input_read(std::uint64_t bytes) {
    detail::figures.input_done.fetch_add(static_cast<std::int64_t>(bytes),
                                         std::memory_order_relaxed);
}
// bytes more have been written (by any thread).
inline void output_written(std::uint64_t bytes) {
    detail::figures.output_done.fetch_add(static_cast<std::int64_t>(bytes),
                                          std::memory_order_relaxed);
}
// The stage holds value of a count (nodes read, elements read).
inline void set_count(Count kind, std::int64_t value) {
    detail::figures.counts[kind].store(value, std::memory_order_relaxed);
}

// What the line would show now (for the tests of the figures' hooks).
Line_Figures current_figures();

} // namespace progress
