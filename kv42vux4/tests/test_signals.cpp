// kv42vux4 ended by a signal while it writes a large case file leaves no
// temporary output file behind and dies of the signal.
#include "converters/fileio/tests/signalled_run.h"
#include "kv42vux4/tests/write_cli_support.h"

#include <gtest/gtest.h>

namespace kv42vux4::test {
namespace {

using fileio::test::died_of;
using fileio::test::hidden_files;
using fileio::test::Signal_Case;
using fileio::test::Signalled_Run;

class Signals : public ::testing::TestWithParam<Signal_Case> {};

// A grid large enough that writing its case file takes far longer than the
// test needs to send the signal after the writer's first message.
TEST_P(Signals, signal_while_writing_removes_the_temporary_output) {
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(folder / "big.cas",
                                     fixtures::structured_case(fixtures::walled_grid(500, 500)),
                                     unformatted));
    Signalled_Run run(program(), {"big.cas", "out.cas"}, folder.path());
    run.close_input();
    ASSERT_TRUE(run.read_errors_until("Writing Trellon/VUX case file")) << run.errors_text();
    run.send(GetParam().signal);
    const int status = run.wait_status();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        GTEST_SKIP() << "the conversion ended before the signal came";
    EXPECT_TRUE(died_of(status, GetParam().signal));
    EXPECT_EQ(hidden_files(folder.path()), "");
    EXPECT_FALSE(file_exists(folder / "out.cas"));
}

INSTANTIATE_TEST_SUITE_P(each_signal, Signals, ::testing::ValuesIn(fileio::test::ending_signals()),
                         fileio::test::signal_case_name);

} // namespace
} // namespace kv42vux4::test
