// vsk2kv ended by a signal while it waits for its session file leaves no
// temporary output file behind and dies of the signal.
#include "converters/fileio/tests/signalled_run.h"
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using fileio::test::died_of;
using fileio::test::hidden_files;
using fileio::test::Signal_Case;
using fileio::test::Signalled_Run;
using namespace vsk2kv_test;

class Signals : public ::testing::TestWithParam<Signal_Case> {};

// The session file is a named pipe that the test holds open without
// writing: both outputs are made and the program waits for the session.
TEST_P(Signals, SignalWhileReadingRemovesBothTemporaryOutputs) {
    Temp_Dir dir;
    ASSERT_EQ(::mkfifo((dir / "run.rea").c_str(), 0600), 0);
    write_file(dir / "run.fld", "");
    int writer = ::open((dir / "run.rea").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    Signalled_Run run(program(), {"run.rea"}, dir.path.string());
    ASSERT_TRUE(run.wait_for_hidden_file(dir.path.string(), ".run.dat."));
    ASSERT_TRUE(run.wait_for_hidden_file(dir.path.string(), ".run.cas."));
    run.send(GetParam().signal);
    EXPECT_TRUE(died_of(run.wait_status(), GetParam().signal));
    ::close(writer);
    EXPECT_EQ(hidden_files(dir.path.string()), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "run.cas"));
    EXPECT_FALSE(std::filesystem::exists(dir / "run.dat"));
}

INSTANTIATE_TEST_SUITE_P(EachSignal, Signals, ::testing::ValuesIn(fileio::test::ending_signals()),
                         fileio::test::signal_case_name);

} // namespace
