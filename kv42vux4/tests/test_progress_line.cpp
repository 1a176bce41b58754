// kv42vux4 at a terminal: the progress line while it reads a case that
// arrives through a pipe, and the messages it leaves whole; and the runs in
// which the line is never written.
#include "converters/fileio/tests/scratch_folder.h"
#include "converters/progress/progress_line.h"
#include "converters/progress/tests/terminal_run.h"
#include "kv42vux4/case_reader.h"
#include "kv42vux4/messages.h"
#include "kv42vux4/tests/fixture_writer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

using progress::test::split_terminal_text;
using progress::test::Terminal_Options;
using progress::test::Terminal_Run;
using progress::test::Terminal_Text;

std::string kv42vux4_program() {
    const char *bin = std::getenv("KV_BIN_DIR");
    return std::string(bin != nullptr ? bin : KV_BIN_DIR) + "/kv42vux4";
}

// A walled two-dimensional grid of 600 x 600 cells as a formatted case
// (about 1.5 MB).
const std::string &case_text() {
    using namespace kv42vux4::fixtures;
    static const std::string text =
        render(structured_case(walled_grid(600, 600)), kv42vux4::formatted);
    return text;
}

// What kv42vux4 writes on its error stream for the case, as it always did.
const char *const messages = "READING CASE FILE: -\n"
                             "TITLE:  FIXTURE CASE\n"
                             "GRID:  600 X 600 X 1 CELLS (360000 TOTAL)\n"
                             "CASE FILE READ.\n"
                             "Writing Trellon/VUX case file ...\n"
                             " W1 -> wall-1\n"
                             " .  -> interior-2\n"
                             " .  -> fluid-3\n";

bool has(const std::string &text, const char *part) {
    return text.find(part) != std::string::npos;
}

class Progress_Line : public ::testing::Test {
  protected:
    fileio::test::Scratch_Folder scratch;
    // The case file goes to standard output, a file of the scratch folder.
    Terminal_Options options_in(bool terminal, const std::vector<std::string> &environment) {
        Terminal_Options options;
        options.directory = scratch.path();
        options.output_path = scratch.path() + "/out.cas";
        options.terminal = terminal;
        options.environment = environment;
        return options;
    }
};

// The case arrives in three parts: the line shows what was read of each
// while kv42vux4 waits for the next.
TEST_F(Progress_Line, shows_what_was_read_and_leaves_the_messages_whole) {
    Terminal_Run run(kv42vux4_program(), {}, options_in(true, {"KORVEL_PROGRESS_DELAY_MS=0"}));
    ASSERT_TRUE(run.feed(std::string_view(case_text()).substr(0, 300000)));
    EXPECT_TRUE(run.wait_for_draw([](const std::string &d) {
        return has(d, "kv42vux4: reading the case file: 0.3 MB read");
    })) << run.raw();
    ASSERT_TRUE(run.feed(std::string_view(case_text()).substr(300000, 400000)));
    EXPECT_TRUE(run.wait_for_draw([](const std::string &d) {
        return has(d, "kv42vux4: reading the case file: 0.7 MB read");
    })) << run.raw();
    ASSERT_TRUE(run.feed(std::string_view(case_text()).substr(700000)));
    EXPECT_EQ(run.finish(), 0);
    const Terminal_Text text = split_terminal_text(run.raw());
    EXPECT_TRUE(text.faults.empty()) << text.faults.front() << "\nraw: " << run.raw();
    EXPECT_EQ(text.messages, messages);
    EXPECT_GE(text.clears, 1);
}

// The input read, as the line shows it, comes from where the case file is
// read.
TEST_F(Progress_Line, the_input_read_comes_from_the_record_layer) {
    const std::string path = scratch.path() + "/grid.cas";
    ASSERT_TRUE(kv42vux4::fixtures::write_bytes(path, case_text()));
    kv42vux4::Record_Reader reader;
    ASSERT_EQ(reader.open(path, kv42vux4::formatted, kv42vux4::case_file_channel), 0);
    progress::set_stage("reading");
    progress::start_input(progress::regular_file_size(path.c_str()));
    std::string captured;
    kv42vux4::set_message_capture(&captured);
    kv42vux4::Structured_Model model;
    EXPECT_EQ(kv42vux4::read_case_file(path, reader, model), kv42vux4::status_done);
    kv42vux4::set_message_capture(nullptr);
    const auto size = static_cast<std::int64_t>(case_text().size());
    EXPECT_EQ(progress::current_figures().input_size, size);
    EXPECT_EQ(progress::current_figures().input_done, size);
}

// Where the line is never written the error stream is as it always was, byte
// for byte, even when the line would be drawn at once.
struct Unshown_Case {
    const char *name;
    bool terminal;
    std::vector<std::string> environment;
};

void PrintTo(const Unshown_Case &c, std::ostream *os) {
    *os << c.name;
}

class Unshown_Progress_Line : public Progress_Line,
                              public ::testing::WithParamInterface<Unshown_Case> {};

TEST_P(Unshown_Progress_Line, leaves_the_error_stream_as_it_was) {
    const Unshown_Case &c = GetParam();
    std::vector<std::string> environment = c.environment;
    environment.push_back("KORVEL_PROGRESS_DELAY_MS=0");
    Terminal_Run run(kv42vux4_program(), {}, options_in(c.terminal, environment));
    run.read_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(run.feed(case_text()));
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.raw(), messages);
}

const Unshown_Case unshown_cases[] = {
    {"turned_off_at_a_terminal", true, {"KORVEL_PROGRESS=0"}},
    {"error_stream_a_pipe", false, {}},
};

INSTANTIATE_TEST_SUITE_P(each_case, Unshown_Progress_Line, ::testing::ValuesIn(unshown_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The case file written on standard output, which is the terminal: the line
// would be drawn over it, so it never is.
TEST_F(Progress_Line, is_never_drawn_over_an_output_on_the_terminal) {
    Terminal_Options options = options_in(true, {"KORVEL_PROGRESS_DELAY_MS=0"});
    options.output_path = "";
    Terminal_Run run(kv42vux4_program(), {}, options);
    run.read_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(run.feed(case_text()));
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.raw().find('\033'), std::string::npos);
    EXPECT_TRUE(has(run.raw(), "CASE FILE READ.\n"));
}

} // namespace
