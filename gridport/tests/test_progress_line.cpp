// gridport at a terminal: the progress line while it reads a mesh that
// arrives through a pipe, and the messages it leaves whole; and the runs in
// which the line is never written.
#include "converters/fileio/tests/scratch_folder.h"
#include "converters/progress/progress_line.h"
#include "converters/progress/tests/terminal_run.h"
#include "gridport/readers/input.h"
#include "gridport/tests/mesh_builders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <sys/stat.h>

using namespace gridport;

namespace {

using progress::test::split_terminal_text;
using progress::test::Terminal_Options;
using progress::test::Terminal_Run;
using progress::test::Terminal_Text;

std::string gridport_program() {
    const char *bin = std::getenv("KV_BIN_DIR");
    return std::string(bin != nullptr ? bin : KV_BIN_DIR) + "/gridport";
}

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

bool has(const std::string &text, const char *part) {
    return text.find(part) != std::string::npos;
}

bool file_exists(const std::string &path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

class Progress_Line : public ::testing::Test {
  protected:
    fileio::test::Scratch_Folder scratch;
    Terminal_Options options_in(bool terminal, const std::vector<std::string> &environment) {
        Terminal_Options options;
        options.directory = scratch.path();
        options.terminal = terminal;
        options.environment = environment;
        return options;
    }
};

// The input arrives in three parts: the line shows what was read of each
// while gridport waits for the next. Standard output is the same terminal,
// as at an interactive command line, but the case goes to its file.
TEST_F(Progress_Line, shows_what_was_read_and_leaves_the_messages_whole) {
    Terminal_Options options = options_in(true, {"KORVEL_PROGRESS_DELAY_MS=0"});
    options.output_path = "";
    Terminal_Run run(gridport_program(), {"-tANSYS", "/dev/stdin", "out.cas"}, options);
    ASSERT_TRUE(run.feed(std::string_view(archive()).substr(0, 300000)));
    EXPECT_TRUE(run.wait_for_draw([](const std::string &d) {
        return has(d, "gridport: reading the ANSYS file: 0.3 MB read");
    })) << run.raw();
    ASSERT_TRUE(run.feed(std::string_view(archive()).substr(300000, 400000)));
    EXPECT_TRUE(run.wait_for_draw([](const std::string &d) {
        return has(d, "gridport: reading the ANSYS file: 0.7 MB read");
    })) << run.raw();
    ASSERT_TRUE(run.feed(std::string_view(archive()).substr(700000)));
    EXPECT_EQ(run.finish(), 0);
    const Terminal_Text text = split_terminal_text(run.raw());
    EXPECT_TRUE(text.faults.empty()) << text.faults.front() << "\nraw: " << run.raw();
    EXPECT_EQ(text.messages, messages);
    EXPECT_GE(text.clears, 1);
    EXPECT_TRUE(file_exists(scratch.path() + "/out.cas"));
}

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
    Terminal_Run run(gridport_program(), {"-tANSYS", "/dev/stdin", "out.cas"},
                     options_in(c.terminal, environment));
    run.read_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(run.feed(archive()));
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
    Terminal_Run run(gridport_program(), {"-tANSYS", "/dev/stdin"}, options);
    run.read_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(run.feed(archive()));
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(run.raw().find('\033'), std::string::npos);
    EXPECT_TRUE(has(run.raw(), "Read 29791 nodes, 27000 elements, 0 groups.\n"));
}

} // namespace
