// Several outputs committed as one step: nothing is renamed when one cannot
// be finished, and a signal that comes between the renames takes effect
// only after the last of them.
#include "converters/fileio/output_file.h"

#include "converters/fileio/tests/file_text.h"
#include "converters/fileio/tests/scratch_folder.h"
#include "converters/fileio/tests/signalled_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using fileio::test::read_file;
using fileio::test::Signal_Case;
using fileio::test::write_file;

// Checks commit_together on real files: a test opens its outputs, puts new text into them, commits
// them in one call and reads the targets back. Success shows as new contents with no hidden
// temporary left, failure as old contents still in place. The signal tests commit in a forked
// child, where a hook raises the signal between the two renames; the parent then judges the child
// by its wait status and by the files it left.
class Commit_Together : public ::testing::Test {
  protected:
    fileio::test::Scratch_Folder scratch;
    std::string dir = scratch.path();
    std::string case_path = dir + "/run.cas", data_path = dir + "/sub/run.dat";
    void SetUp() override {
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0700), 0);
        write_file(case_path, "old case");
        write_file(data_path, "old data");
    }
};

TEST_F(Commit_Together, both_targets_replaced_in_their_own_folders) {
    fileio::Output_File case_out, data_out;
    ASSERT_TRUE(case_out.open(case_path));
    ASSERT_TRUE(data_out.open(data_path));
    case_out.put("new case");
    data_out.put("new data");
    ASSERT_TRUE(fileio::commit_together({&case_out, &data_out}));
    EXPECT_EQ(read_file(case_path), "new case");
    EXPECT_EQ(read_file(data_path), "new data");
    EXPECT_EQ(fileio::test::hidden_files(dir), "");
    EXPECT_EQ(fileio::test::hidden_files(dir + "/sub"), "");
}

TEST_F(Commit_Together, an_output_that_cannot_be_finished_renames_none) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    fileio::Output_File case_out, full;
    ASSERT_TRUE(case_out.open(case_path));
    ASSERT_TRUE(full.open("/dev/full"));
    case_out.put("new case");
    full.put("cannot be stored");
    EXPECT_FALSE(fileio::commit_together({&case_out, &full}));
    // The error belongs to the output that had it, so case_out still reports ok. It is ended by
    // abandon(), after which its target must be unchanged and no hidden file left.
    EXPECT_TRUE(case_out.ok());
    EXPECT_EQ(full.error(), ENOSPC);
    case_out.abandon();
    EXPECT_EQ(read_file(case_path), "old case");
    EXPECT_EQ(fileio::test::hidden_files(dir), "");
}

TEST_F(Commit_Together, outputs_not_written_to_files_take_part_without_a_rename) {
    fileio::Output_File case_out, device, unused;
    ASSERT_TRUE(case_out.open(case_path));
    ASSERT_TRUE(device.open("/dev/null"));
    case_out.put("new case");
    device.put("discarded");
    // Here device has no target to rename and unused was never opened; neither may make the call
    // fail or keep case_out from replacing its target.
    EXPECT_TRUE(fileio::commit_together({&device, &case_out, &unused}));
    EXPECT_EQ(read_file(case_path), "new case");
}

// The test hook sends the signal between the two renames.
int signal_between_renames = 0;
// The hook takes no argument, so the signal number reaches it through the variable above.
void send_signal() {
    raise(signal_between_renames);
}

class Signal_Between_Renames : public ::testing::TestWithParam<Signal_Case> {
  protected:
    fileio::test::Scratch_Folder scratch;
    std::string dir = scratch.path();
};

TEST_P(Signal_Between_Renames, takes_effect_after_both_targets_are_replaced) {
    const int signal = GetParam().signal;
    const std::string case_path = dir + "/run.cas", data_path = dir + "/run.dat";
    write_file(case_path, "old case");
    write_file(data_path, "old data");
    pid_t pid = fork();
    if (pid == 0) {
        // A signal that the parent ignores stays ignored across fork, and would then not end the
        // child.
        std::signal(signal, SIG_DFL);
        fileio::Output_File case_out, data_out;
        // _exit leaves without running destructors or the rest of the test program in the child.
        // Status 2 makes a failed open show in died_of as an exit, not as a death by signal.
        if (!case_out.open(case_path) || !data_out.open(data_path)) _exit(2);
        case_out.put("new case");
        data_out.put("new data");
        signal_between_renames = signal;
        fileio::set_between_renames_hook(send_signal);
        fileio::commit_together({&case_out, &data_out});
        _exit(3); // not reached: the signal ends the program once unblocked
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(fileio::test::died_of(status, signal));
    EXPECT_EQ(read_file(case_path), "new case");
    EXPECT_EQ(read_file(data_path), "new data");
    EXPECT_EQ(fileio::test::hidden_files(dir), "");
}

INSTANTIATE_TEST_SUITE_P(each_signal, Signal_Between_Renames,
                         ::testing::ValuesIn(fileio::test::ending_signals()),
                         fileio::test::signal_case_name);

} // namespace
