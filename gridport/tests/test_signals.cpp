// gridport ended by a signal while it reads its input leaves no temporary
// output file behind and dies of the signal.
#include "converters/fileio/tests/signalled_run.h"

#include "converters/fileio/tests/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

using fileio::test::died_of;
using fileio::test::hidden_files;
using fileio::test::Signal_Case;
using fileio::test::Signalled_Run;

std::string gridport() {
    const char *bin = std::getenv("KV_BIN_DIR");
    return std::string(bin != nullptr ? bin : KV_BIN_DIR) + "/gridport";
}

std::string sample_mesh() {
    std::ifstream in(std::string(KV_SOURCE_DIR) + "/../samples/gridport/mixed.ans");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

class Signals : public ::testing::TestWithParam<Signal_Case> {
  protected:
    fileio::test::Scratch_Folder scratch;
    std::string dir = scratch.path();
};

// The input is a pipe that the test holds open: gridport has made its
// temporary output and waits for the mesh when the signal comes.
TEST_P(Signals, signal_while_reading_removes_the_temporary_output) {
    Signalled_Run run(gridport(), {"-tANSYS", "-v", "/dev/stdin", "new.cas"}, dir);
    ASSERT_TRUE(run.wait_for_hidden_file(dir));
    run.send(GetParam().signal);
    EXPECT_TRUE(died_of(run.wait_status(), GetParam().signal));
    EXPECT_EQ(hidden_files(dir), "");
    EXPECT_FALSE(exists(dir + "/new.cas"));
}

INSTANTIATE_TEST_SUITE_P(each_signal, Signals, ::testing::ValuesIn(fileio::test::ending_signals()),
                         fileio::test::signal_case_name);

// gridport -v in.ans new.cas 2>&1 | head -1: the reader of the messages
// goes away, and the next message ends the program by SIGPIPE.
TEST_F(Signals, messages_into_a_closed_pipe_remove_the_temporary_output) {
    Signalled_Run run(gridport(), {"-tANSYS", "-v", "/dev/stdin", "new.cas"}, dir);
    ASSERT_TRUE(run.wait_for_hidden_file(dir));
    run.close_errors();
    run.write_input(sample_mesh());
    run.close_input();
    EXPECT_TRUE(died_of(run.wait_status(), SIGPIPE));
    EXPECT_EQ(hidden_files(dir), "");
    EXPECT_FALSE(exists(dir + "/new.cas"));
}

} // namespace
