// kv42vux4 at a terminal: the progress line while it reads a case that
// arrives through a pipe, and the messages it leaves whole; the runs in which
// the line is never written; and where the input read comes from.
#include "converters/fileio/tests/scratch_folder.h"
#include "converters/progress/progress_line.h"
#include "converters/progress/tests/converter_runs.h"
#include "kv42vux4/case_reader.h"
#include "kv42vux4/messages.h"
#include "kv42vux4/tests/fixture_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace progress::test;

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

// The case is read from standard input; the converted case goes to standard
// output, a file of the scratch folder.
class Progress_Line : public ::testing::Test {
  protected:
    fileio::test::Scratch_Folder scratch;
    Terminal_Options in_scratch() const {
        Terminal_Options options;
        options.directory = scratch.path();
        options.output_path = scratch.path() + "/out.cas";
        return options;
    }
};

TEST_F(Progress_Line, shows_what_was_read_and_leaves_the_messages_whole) {
    Terminal_Run run(built_program("kv42vux4"), {}, drawn_at_once(in_scratch()));
    const Finished_Run r = feed_in_three_parts(run, case_text(), "kv42vux4: reading the case file");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text.messages, messages);
}

// The case file written on standard output, which is the terminal: the line
// would be drawn over it, so it never is.
TEST_F(Progress_Line, is_never_drawn_over_an_output_on_the_terminal) {
    Terminal_Options options = drawn_at_once(in_scratch());
    options.output_path = "";
    Terminal_Run run(built_program("kv42vux4"), {}, options);
    const Finished_Run r = feed_after_a_pause(run, case_text());
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(contains(r.raw, "\033"));
    EXPECT_TRUE(contains(r.raw, "CASE FILE READ.\n"));
}

class Unshown_Progress_Line : public Progress_Line,
                              public ::testing::WithParamInterface<Unshown_Case> {};

TEST_P(Unshown_Progress_Line, leaves_the_error_stream_as_it_was) {
    Terminal_Run run(built_program("kv42vux4"), {}, unshown_options(GetParam(), in_scratch()));
    const Finished_Run r = feed_after_a_pause(run, case_text());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.raw, messages);
}

INSTANTIATE_TEST_SUITE_P(each_case, Unshown_Progress_Line, ::testing::ValuesIn(unshown_cases()),
                         unshown_case_name);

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

} // namespace
