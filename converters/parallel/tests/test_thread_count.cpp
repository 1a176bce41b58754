// The thread counts of the parallel steps: the usable cores from the
// affinity mask and the CPU quota, the back-off on a busy machine, and the
// test hooks.
#include "converters/parallel/thread_count.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Formatting_Threads, cores_of_the_process_by_default) {
    EXPECT_GE(parallel::formatting_threads(), 1);
    parallel::set_formatting_threads_for_tests(5);
    EXPECT_EQ(parallel::formatting_threads(), 5);
    EXPECT_EQ(parallel::compute_threads(), 5);
    EXPECT_EQ(parallel::reading_threads(), 5);
    parallel::set_formatting_threads_for_tests(0);
    EXPECT_GE(parallel::formatting_threads(), 1);
    EXPECT_LE(parallel::formatting_threads(), parallel::usable_cores());
    EXPECT_LE(parallel::usable_cores(), parallel::cores_of_this_process());
}

TEST(Thread_Count, QuotaTextGivesWholeCores) {
    struct Case {
        const char *text;
        int cores;
    };
    const Case cases[] = {
        {"max 100000\n", 0},
        {"150000 100000\n", 2},
        {"200000 100000", 2},
        {"50000 100000\n", 1},
        {"1 100000", 1},
        {"", 0},
        {"max", 0},
        {"100000", 0},
        {"-1 100000", 0},
        {"100000 0", 0},
        {"abc def", 0},
        {"  300000 100000", 3},
        {"800000 100000\n", 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parallel::quota_cores_of_cpu_max(c.text), c.cores) << '"' << c.text << '"';
    EXPECT_EQ(parallel::quota_cores_of_cfs(-1, 100000), 0);
    EXPECT_EQ(parallel::quota_cores_of_cfs(400000, 100000), 4);
    EXPECT_EQ(parallel::quota_cores_of_cfs(450000, 100000), 5);
    EXPECT_EQ(parallel::quota_cores_of_cfs(0, 100000), 0);
    EXPECT_EQ(parallel::quota_cores_of_cfs(100000, -1), 0);
}

// The rule as a table: cores of the affinity mask, the quota, the machine's
// cores, the threads of others ready to run, and the ceiling of the pass.
TEST(Thread_Count, PassesBackOffWhenOthersFillOurCores) {
    struct Case {
        int affinity, quota, online, others, ceiling, threads;
    };
    const Case cases[] = {
        // An idle machine: the usable cores, up to the ceiling.
        {15, 0, 15, 0, 8, 8},
        {4, 0, 15, 0, 8, 4},
        {15, 3, 15, 0, 8, 3},
        {1, 0, 15, 0, 8, 1},
        {15, 0, 15, 0, 1, 1},
        // One busy process on every core: a thread still gets half a core.
        {15, 0, 15, 15, 8, 8},
        {15, 0, 15, 15, 15, 15},
        {4, 0, 15, 15, 4, 4},
        {2, 0, 15, 15, 8, 2},
        // More than one on every core: one thread fewer for each.
        {15, 0, 15, 22, 15, 8},
        {15, 0, 15, 27, 15, 3},
        {4, 0, 15, 22, 8, 2},
        {15, 4, 15, 22, 8, 2},
        // Two or more on every core: one thread.
        {15, 0, 15, 30, 8, 1},
        {15, 0, 15, 1000, 8, 1},
        {4, 0, 15, 30, 8, 1},
        {8, 4, 16, 16, 8, 4},
        {8, 4, 16, 24, 8, 2},
        // Nonsense figures stay within 1 and the ceiling.
        {0, 0, 0, -5, 0, 1},
        {4, 0, 2, 0, 8, 4},
        {4, 0, 15, 1, 8, 4},
    };
    for (const Case &c : cases) {
        const int cores = parallel::cores_within_quota(c.affinity, c.quota);
        EXPECT_EQ(parallel::threads_under_load({cores, c.online, c.others}, c.ceiling), c.threads)
            << c.affinity << " cores, quota " << c.quota << ", " << c.online << " online, "
            << c.others << " others, ceiling " << c.ceiling;
    }
}

TEST(Thread_Count, TheMachineSaysHowManyAreRunning) {
#ifdef __linux__
    EXPECT_GE(parallel::others_running(0), 0);
    EXPECT_EQ(parallel::others_running(1 << 30), 0);
#endif
}

TEST(Thread_Count, PassesFollowTheHooks) {
    parallel::set_formatting_threads_for_tests(6);
    EXPECT_EQ(parallel::threads_for_pass(6, 0), 6); // fixed by a test: no back-off
    parallel::set_others_running_for_tests(1000);
    EXPECT_EQ(parallel::threads_for_pass(6, 0), 1);
    parallel::set_others_running_for_tests(0);
    EXPECT_EQ(parallel::threads_for_pass(6, 0), std::min(6, parallel::usable_cores()));
    parallel::set_others_running_for_tests(-1);
    parallel::set_formatting_threads_for_tests(0);
    EXPECT_EQ(parallel::threads_for_pass(1, 0), 1);
    EXPECT_GE(parallel::threads_for_pass(4, 0), 1);
    EXPECT_LE(parallel::threads_for_pass(4, 0), 4);
}

} // namespace
