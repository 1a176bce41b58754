// The thread counts of the parallel steps: the usable cores from the
// affinity mask and the CPU quota, and the test hook.
#include "converters/parallel/thread_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

// A cgroup file system of our own in a temporary folder: the groups that
// the text of /proc/self/cgroup names are looked up there.
class Quota_Of_Groups : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("thread_count_groups_" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::remove_all(root_);
        put("a/cpu.max", "250000 100000\n");
        put("a/b/cpu.max", "max 100000\n");
        put("c/cpu.max", "max 100000\n");
        put("c/d/cpu.max", "100000 100000\n");
        put("cpu/x/cpu.cfs_quota_us", "200000\n");
        put("cpu/x/cpu.cfs_period_us", "100000\n");
        put("cpu,cpuacct/cpu.cfs_quota_us", "400000\n");
        put("cpu,cpuacct/cpu.cfs_period_us", "100000\n");
        put("cpu,cpuacct/y/cpu.cfs_quota_us", "-1\n");
        put("cpu,cpuacct/y/cpu.cfs_period_us", "100000\n");
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void put(const std::string &name, const std::string &text) {
        const std::filesystem::path path = root_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    std::filesystem::path root_;
};

TEST_F(Quota_Of_Groups, TheSmallestQuotaOfTheGroupAndTheGroupsAboveIt) {
    struct Case {
        const char *groups;
        int cores;
    };
    const Case cases[] = {
        {"0::/a/b\n", 3},               // v2, the quota of the parent
        {"0::/c/d\n", 1},               // v2, the group's own below none
        {"4:memory:/x\n3:cpu:/x\n", 2}, // v1, the cpu controller's group
        {"2:cpuacct,cpu:/y\n", 4},      // v1, none in the group, its parent's
        {"3:cpu:/x\n0::/a/b\n", 2},     // both: the smaller
        {"0::/nowhere\n", 0},           // no such group
        {"4:memory:/a\n", 0},           // no cpu controller
        {"", 0},
        {"garbage\n::\n:", 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parallel::quota_cores_of_groups(c.groups, root_.string()), c.cores)
            << '"' << c.groups << '"';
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
