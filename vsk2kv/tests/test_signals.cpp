// vsk2kv ended by a signal while it writes its outputs leaves no temporary
// output file behind and dies of the signal.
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

// The outputs are made once the session and the field file are read. The
// data file is a named pipe that the test holds open without reading it:
// writing a data file larger than the program's buffer and the pipe's keeps
// the program waiting while the case file's temporary file exists.
TEST_P(Signals, SignalWhileWritingRemovesTheTemporaryOutput) {
    Temp_Dir dir;
    const std::filesystem::path data = std::filesystem::path(KV_SOURCE_DIR) / "tests" / "data";
    std::filesystem::copy_file(data / "ring.rea", dir / "run.rea");
    const std::string dumps = read_file(data / "ring.fld");
    std::string field;
    for (int copy = 0; copy < 200; ++copy)
        field += dumps;
    write_file(dir / "run.fld", field);
    ASSERT_EQ(::mkfifo((dir / "run.dat").c_str(), 0600), 0);
    int holder = ::open((dir / "run.dat").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    Signalled_Run run(program(), {"run.rea"}, dir.path.string());
    ASSERT_TRUE(run.wait_for_hidden_file(dir.path.string(), ".run.cas."));
    run.send(GetParam().signal);
    EXPECT_TRUE(died_of(run.wait_status(), GetParam().signal));
    ::close(holder);
    EXPECT_EQ(hidden_files(dir.path.string()), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "run.cas"));
}

INSTANTIATE_TEST_SUITE_P(EachSignal, Signals, ::testing::ValuesIn(fileio::test::ending_signals()),
                         fileio::test::signal_case_name);

} // namespace
