// The progress line on a pseudo-terminal, shown by progress_script: when it
// appears, what it shows, how it gives way to messages, and when it is never
// written at all.
#include "converters/progress/tests/converter_runs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

using namespace progress::test;

std::string script() {
    return built_program("progress_script");
}

// A terminal whose line is drawn at once.
Terminal_Options at_once() {
    return drawn_at_once(Terminal_Options());
}

// The whole run on the terminal, after its end; the line left no fault.
Terminal_Text ended(Terminal_Run &run, int status = 0) {
    EXPECT_EQ(run.finish(), status);
    Terminal_Text text = split_terminal_text(run.raw());
    EXPECT_TRUE(text.faults.empty()) << text.faults.front() << "\nraw: " << run.raw();
    return text;
}

TEST(Terminal_Line, shows_the_stage_and_its_figures_as_they_change) {
    Terminal_Run run(script(), {}, at_once());
    run.feed("stage reading the case file\ninput 4000000\nat 1000000\n");
    EXPECT_TRUE(run.wait_for_draw([](const std::string &d) {
        return contains(d, "progress_script: reading the case file: 25% of 4.0 MB [");
    })) << run.raw();
    run.feed("at 3000000\nnodes 7\nelements 2\n");
    EXPECT_TRUE(run.wait_for_draw([](const std::string &d) {
        return contains(d, ": 75% of 4.0 MB, 7 nodes, 2 elements [");
    })) << run.raw();
    run.feed("stage writing\nwritten 2500000\nwritten 2500000\n");
    EXPECT_TRUE(run.wait_for_draw([](const std::string &d) {
        return contains(d, "progress_script: writing: 5.0 MB written [");
    })) << run.raw();
    const Terminal_Text text = ended(run);
    EXPECT_EQ(text.messages, "done\n");
    EXPECT_GE(text.clears, 1);
}

TEST(Terminal_Line, waits_for_the_first_stage) {
    Terminal_Run run(script(), {}, at_once());
    run.read_for(std::chrono::milliseconds(400));
    run.feed("stage converting\n");
    EXPECT_TRUE(run.wait_for_draws(1)) << run.raw();
    const Terminal_Text text = ended(run);
    for (const std::string &draw : text.draws)
        EXPECT_TRUE(draw.starts_with("progress_script: converting [")) << draw;
}

TEST(Terminal_Line, input_read_in_pieces_adds_up) {
    Terminal_Run run(script(), {}, at_once());
    run.feed("stage reading\ninput -1\nread 1500000\nread 1500000\n");
    EXPECT_TRUE(run.wait_for_draw([](const std::string &d) {
        return contains(d, "progress_script: reading: 3.0 MB read [");
    })) << run.raw();
    EXPECT_EQ(ended(run).messages, "done\n");
}

TEST(Terminal_Line, gives_way_to_every_message_and_comes_back) {
    Terminal_Run run(script(), {}, at_once());
    run.feed("stage converting\n");
    EXPECT_TRUE(run.wait_for_draws(1)) << run.raw();
    run.feed("say first message\n");
    EXPECT_TRUE(run.wait_for_draws(2)) << run.raw();
    run.feed("say second message\n");
    const Terminal_Text text = ended(run);
    EXPECT_EQ(text.messages, "first message\nsecond message\ndone\n");
    EXPECT_GE(text.draws.size(), 2u);
}

// The line waits for the end of a message written in pieces (ended() finds
// any drawing in the middle of a message line).
TEST(Terminal_Line, never_cuts_a_message_written_in_pieces) {
    Terminal_Run run(script(), {}, at_once());
    run.feed("stage converting\n");
    EXPECT_TRUE(run.wait_for_draws(1)) << run.raw();
    run.feed("part half a line\nat 5\nstage another stage\n");
    run.read_for(std::chrono::milliseconds(700));
    run.feed("say , and its end\n");
    EXPECT_EQ(ended(run).messages, "half a line, and its end\ndone\n");
}

TEST(Terminal_Line, is_cut_to_the_width_of_the_terminal) {
    Terminal_Options options = at_once();
    options.columns = 24;
    Terminal_Run run(script(), {}, options);
    run.feed("stage reading a stage name too long for the terminal\n");
    EXPECT_TRUE(run.wait_for_draws(1)) << run.raw();
    const Terminal_Text text = ended(run);
    ASSERT_FALSE(text.draws.empty());
    EXPECT_EQ(text.draws.front(), "progress_script: readin");
}

TEST(Terminal_Line, is_taken_away_when_the_program_exits_meanwhile) {
    Terminal_Run run(script(), {}, at_once());
    run.feed("stage converting\n");
    EXPECT_TRUE(run.wait_for_draws(1)) << run.raw();
    run.feed("exit 3\n");
    const Terminal_Text text = ended(run, 3);
    EXPECT_EQ(text.messages, "");
    EXPECT_EQ(text.clears, 1);
}

TEST(Terminal_Line, appears_once_the_run_has_taken_a_second) {
    const auto start = std::chrono::steady_clock::now();
    Terminal_Run run(script(), {}, Terminal_Options());
    run.feed("stage converting\n");
    EXPECT_TRUE(run.wait_for_draws(1)) << run.raw();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    EXPECT_EQ(ended(run).messages, "done\n");
}

// Standard output on the same terminal is no hindrance while the run writes
// its output elsewhere (the converters' usual command line at a terminal).
TEST(Terminal_Line, is_shown_while_standard_output_is_the_terminal_but_unused) {
    Terminal_Options options = at_once();
    options.output_path = "";
    Terminal_Run run(script(), {}, options);
    run.feed("stage converting\n");
    EXPECT_TRUE(run.wait_for_draws(1)) << run.raw();
    EXPECT_EQ(ended(run).messages, "done\n");
}

TEST(Terminal_Line, a_run_shorter_than_a_second_shows_nothing) {
    Terminal_Run run(script(), {}, Terminal_Options());
    run.feed("stage converting\nsay quick\n");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.raw(), "quick\ndone\n");
}

// Where the line is never written: the error stream holds the messages
// alone, byte for byte.
struct Silent_Case {
    const char *name;
    std::vector<std::string> environment;
    bool terminal;
    const char *output_path; // "" : standard output is the same terminal
    std::vector<std::string> arguments;
};

void PrintTo(const Silent_Case &c, std::ostream *os) {
    *os << c.name;
}

class Unshown_Line : public ::testing::TestWithParam<Silent_Case> {};

TEST_P(Unshown_Line, leaves_the_messages_alone) {
    const Silent_Case &c = GetParam();
    Terminal_Options options;
    options.environment = c.environment;
    options.environment.push_back("KORVEL_PROGRESS_DELAY_MS=0");
    options.terminal = c.terminal;
    options.output_path = c.output_path;
    Terminal_Run run(script(), c.arguments, options);
    run.feed("stage converting\ninput 100\nat 50\n");
    run.read_for(std::chrono::milliseconds(600));
    run.feed("say a message\n");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.raw(), "a message\ndone\n");
}

const Silent_Case silent_cases[] = {
    {"turned_off", {"KORVEL_PROGRESS=0"}, true, "/dev/null", {}},
    {"error_stream_a_pipe", {}, false, "/dev/null", {}},
    {"output_written_on_the_same_terminal", {}, true, "", {"--standard-output"}},
    {"dumb_terminal", {"TERM=dumb"}, true, "/dev/null", {}},
};

INSTANTIATE_TEST_SUITE_P(each_case, Unshown_Line, ::testing::ValuesIn(silent_cases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
