// The thread count of the parallel steps follows the cores of the process
// unless a test sets it.
#include "converters/parallel/thread_count.h"

#include <gtest/gtest.h>

namespace {

TEST(Formatting_Threads, cores_of_the_process_by_default) {
    EXPECT_GE(parallel::formatting_threads(), 1);
    parallel::set_formatting_threads_for_tests(5);
    EXPECT_EQ(parallel::formatting_threads(), 5);
    parallel::set_formatting_threads_for_tests(0);
    EXPECT_GE(parallel::formatting_threads(), 1);
}

} // namespace
