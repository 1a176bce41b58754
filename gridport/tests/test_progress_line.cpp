// gridport at a terminal: the progress line while it reads a mesh that
// arrives through a pipe, and the messages it leaves whole; the runs in which
// the line is never written; and where its figures come from.
#include "converters/fileio/tests/scratch_folder.h"
#include "converters/progress/progress_line.h"
#include "converters/progress/tests/converter_runs.h"
#include "gridport/readers/input.h"
#include "gridport/tests/mesh_builders.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>

using namespace gridport;

namespace {

using namespace progress::test;

// A block of 30 x 30 x 30 hexahedra as an ANSYS archive (about 1.9 MB).
const std::string &archive() {
    static const std::string text = [] {
        gp_mesh::Block block;
        block.nx = block.ny = block.nz = 30;
        return gp_mesh::block_archive(block);
    }();
    return text;
}

// What gridport writes on its error stream for the archive, as it always did.
const char *const messages = "\nANSYS file to TRELLON file\n"
                             "\nRead 29791 nodes, 27000 elements, 0 groups.\n"
                             "   27000 hex elements\n\n";

const std::vector<std::string> from_a_pipe = {"-tANSYS", "/dev/stdin", "out.cas"};

class Progress_Line : public ::testing::Test {
  protected:
    fileio::test::Scratch_Folder scratch;
    Terminal_Options in_scratch() const {
        Terminal_Options options;
        options.directory = scratch.path();
        return options;
    }
    bool written(const char *name) const {
        struct stat info;
        return ::stat((scratch.path() + "/" + name).c_str(), &info) == 0;
    }
};

// Standard output is the same terminal, as at an interactive command line,
// but the case goes to its file.
TEST_F(Progress_Line, shows_what_was_read_and_leaves_the_messages_whole) {
    Terminal_Options options = drawn_at_once(in_scratch());
    options.output_path = "";
    Terminal_Run run(built_program("gridport"), from_a_pipe, options);
    const Finished_Run r = feed_in_three_parts(run, archive(), "gridport: reading the ANSYS file");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.text.messages, messages);
    EXPECT_TRUE(written("out.cas"));
}

// The case file written on standard output, which is the terminal: the line
// would be drawn over it, so it never is.
TEST_F(Progress_Line, is_never_drawn_over_an_output_on_the_terminal) {
    Terminal_Options options = drawn_at_once(in_scratch());
    options.output_path = "";
    Terminal_Run run(built_program("gridport"), {"-tANSYS", "/dev/stdin"}, options);
    const Finished_Run r = feed_after_a_pause(run, archive());
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(contains(r.raw, "\033"));
    EXPECT_TRUE(contains(r.raw, "Read 29791 nodes, 27000 elements, 0 groups.\n"));
}

class Unshown_Progress_Line : public Progress_Line,
                              public ::testing::WithParamInterface<Unshown_Case> {};

TEST_P(Unshown_Progress_Line, leaves_the_error_stream_as_it_was) {
    Terminal_Run run(built_program("gridport"), from_a_pipe,
                     unshown_options(GetParam(), in_scratch()));
    const Finished_Run r = feed_after_a_pause(run, archive());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.raw, messages);
}

INSTANTIATE_TEST_SUITE_P(each_case, Unshown_Progress_Line, ::testing::ValuesIn(unshown_cases()),
                         unshown_case_name);

// The figures the line shows come from where the input is read and from the
// model: the offset read up to (back at the start after a rewind), and the
// nodes and elements the model holds.
TEST_F(Progress_Line, figures_come_from_the_input_and_the_model) {
    const std::string path = scratch.path() + "/mesh.ans";
    std::ofstream(path, std::ios::binary) << archive();
    Reader_Input in;
    ASSERT_TRUE(in.open(path));
    progress::set_stage("reading");
    progress::start_input(in.size());
    while (in.read_line() != nullptr) {
    }
    const auto size = static_cast<std::int64_t>(archive().size());
    EXPECT_EQ(progress::current_figures().input_size, size);
    EXPECT_EQ(progress::current_figures().input_done, size);
    ASSERT_TRUE(in.rewind());
    ASSERT_NE(in.read_line(), nullptr);
    EXPECT_LT(progress::current_figures().input_done, size);

    Mesh_Model model;
    gp_mesh::Block block;
    block.nx = 2;
    block.ny = 3;
    block.nz = 4;
    gp_mesh::add_block(model, block);
    EXPECT_EQ(progress::current_figures().counts[progress::NODES], 60);
    EXPECT_EQ(progress::current_figures().counts[progress::ELEMENTS], 24);
}

} // namespace
