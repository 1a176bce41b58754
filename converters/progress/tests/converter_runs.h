// The runs of a converter at a terminal that the tests of the three
// converters share: its input fed through a pipe in parts while the line
// shows what was read, and the runs in which the line is never written.
#pragma once

#include "converters/progress/tests/terminal_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace progress::test {

// A program of the build (the folder KV_BIN_DIR names).
inline std::string built_program(const char *name) {
    const char *bin = std::getenv("KV_BIN_DIR");
    return std::string(bin != nullptr ? bin : KV_BIN_DIR) + "/" + name;
}

inline bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// What a whole run wrote on its error stream, and its status.
struct Finished_Run {
    int status = -1;
    std::string raw;
    Terminal_Text text;
};

inline Finished_Run finished(Terminal_Run &run) {
    Finished_Run r;
    r.status = run.finish();
    r.raw = run.raw();
    r.text = split_terminal_text(r.raw);
    return r;
}

// Feeds the input in three parts: up to 0.3 MB, up to 0.7 MB, the rest.
// While the program waits after each of the first two, the line must show
// reading (the program and its stage) with what was read so far. The line
// must be taken away, and never have covered a message.
inline Finished_Run feed_in_three_parts(Terminal_Run &run, std::string_view input,
                                        const std::string &reading) {
    const std::size_t part_ends[] = {300000, 700000};
    const char *const read_texts[] = {": 0.3 MB read", ": 0.7 MB read"};
    std::size_t start = 0;
    for (int part = 0; part < 2; ++part) {
        EXPECT_TRUE(run.feed(input.substr(start, part_ends[part] - start)));
        const std::string wanted = reading + read_texts[part];
        EXPECT_TRUE(run.wait_for_draw([&](const std::string &d) { return contains(d, wanted); }))
            << "no line with " << wanted << " in:\n"
            << run.raw();
        start = part_ends[part];
    }
    EXPECT_TRUE(run.feed(input.substr(start)));
    Finished_Run r = finished(run);
    EXPECT_TRUE(r.text.faults.empty()) << r.text.faults.front() << "\nraw: " << r.raw;
    EXPECT_GE(r.text.clears, 1) << r.raw;
    return r;
}

// Feeds the whole input after a pause in which a line that is drawn at once
// would have been drawn.
inline Finished_Run feed_after_a_pause(Terminal_Run &run, std::string_view input) {
    run.read_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(run.feed(input));
    return finished(run);
}

// Runs in which the line is never written: the error stream holds what it
// always held, byte for byte.
struct Unshown_Case {
    const char *name;
    bool terminal;
    std::vector<std::string> environment;
};

inline void PrintTo(const Unshown_Case &c, std::ostream *os) {
    *os << c.name;
}

inline const std::vector<Unshown_Case> &unshown_cases() {
    static const std::vector<Unshown_Case> cases = {
        {"turned_off_at_a_terminal", true, {"KORVEL_PROGRESS=0"}},
        {"error_stream_a_pipe", false, {}},
    };
    return cases;
}

inline std::string unshown_case_name(const ::testing::TestParamInfo<Unshown_Case> &info) {
    return info.param.name;
}

// The options of such a run, in which the line would otherwise be drawn at
// once.
inline Terminal_Options unshown_options(const Unshown_Case &c, Terminal_Options options) {
    options.terminal = c.terminal;
    options.environment = c.environment;
    options.environment.push_back("KORVEL_PROGRESS_DELAY_MS=0");
    return options;
}

// The options of a run whose line is drawn at once.
inline Terminal_Options drawn_at_once(Terminal_Options options) {
    options.environment.push_back("KORVEL_PROGRESS_DELAY_MS=0");
    return options;
}

} // namespace progress::test
