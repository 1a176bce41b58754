// A process ended by a signal while output files are pending removes their
// temporary files and still dies of the signal.
#include "converters/fileio/output_file.h"
#include "converters/fileio/tests/signalled_run.h"

#include "converters/fileio/tests/scratch_folder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using fileio::test::Signal_Case;

class Signal_Cleanup : public ::testing::TestWithParam<Signal_Case> {
  protected:
    fileio::test::Scratch_Folder scratch;
    std::string dir = scratch.path();
    // Names come in the order readdir gives them, unsorted, so a comparison with a fixed string
    // suits folders that hold one file.
    std::string entries() const {
        std::string names;
        DIR *d = opendir(dir.c_str());
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                names += std::string(e->d_name) + " ";
        closedir(d);
        return names;
    }
    // Runs `body` in a child process with the signal at its default action;
    // returns the wait status.
    template <class Body> int in_child(int signal, Body body) {
        pid_t pid = fork();
        if (pid == 0) {
            // A child inherits ignored signals from its parent, so the default action is set
            // explicitly.
            std::signal(signal, SIG_DFL);
            body();
            // _exit skips destructors and exit handlers, so the child does not tear down its copy
            // of the fixture or of the test program's state.
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }
};

TEST_P(Signal_Cleanup, pending_temporaries_are_removed_and_the_signal_kills) {
    const int signal = GetParam().signal;
    const std::string first = dir + "/a.cas", second = dir + "/a.dat", kept = dir + "/done.cas";
    // Each exit code names the step that went wrong; 5 means that the process outlived the signal.
    int status = in_child(signal, [&] {
        fileio::Output_File done, a, b;
        if (!done.open(kept)) _exit(2);
        done.put("finished\n");
        // This file is committed before the signal, so the cleanup must leave it alone, while the
        // two opened next are both still pending.
        if (!done.commit()) _exit(3);
        if (!a.open(first) || !b.open(second)) _exit(4);
        a.put("partial");
        b.put("partial");
        raise(signal);
        _exit(5);
    });
    EXPECT_TRUE(fileio::test::died_of(status, signal));
    EXPECT_EQ(entries(), "done.cas ");
}

TEST_P(Signal_Cleanup, an_ignored_signal_stays_ignored) {
    const int signal = GetParam().signal;
    int status = in_child(signal, [&] {
        // Set before the open, so that Output_File meets a signal that is already ignored and has
        // to leave it so.
        std::signal(signal, SIG_IGN);
        fileio::Output_File out;
        if (!out.open(dir + "/a.cas")) _exit(2);
        out.put("text\n");
        raise(signal);
        // Reached because raise returns when the signal is ignored; the commit then shows that the
        // temporary file was still there to become a.cas.
        _exit(out.commit() ? 0 : 3);
    });
    // The exit status has a meaning only for a process that exited normally, so this check is
    // fatal.
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(entries(), "a.cas ");
}

INSTANTIATE_TEST_SUITE_P(each_signal, Signal_Cleanup,
                         ::testing::ValuesIn(fileio::test::ending_signals()),
                         fileio::test::signal_case_name);

} // namespace
