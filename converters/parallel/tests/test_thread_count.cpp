// The thread counts of the parallel steps: the usable cores from the
// affinity mask and the CPU quota, and the test hook.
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

// The usable cores as a table: the affinity mask's cores within the quota.
TEST(Thread_Count, TheQuotaBoundsTheCoresOfTheMask) {
    struct Case {
        int affinity, quota, cores;
    };
    const Case cases[] = {
        {15, 0, 15}, {15, 3, 3}, {4, 8, 4}, {4, 4, 4}, {1, 0, 1}, {0, 0, 1}, {-3, 2, 1}, {8, 1, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parallel::cores_within_quota(c.affinity, c.quota), c.cores)
            << c.affinity << " cores, quota " << c.quota;
}

} // namespace
