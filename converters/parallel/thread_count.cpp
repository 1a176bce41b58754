// The thread counts of the parallel steps, from the cores of the process.
#include "converters/parallel/thread_count.h"

#include <algorithm>
#include <atomic>
#ifdef __linux__
#include <sched.h>
#endif
#include <thread>

namespace parallel {

namespace {

std::atomic<int> threads_for_tests{0};

// One thread writes the pieces, at the speed of its write calls: beyond a
// few formatting threads the others only wait for it, and on a busy machine
// they take the cores from it.
constexpr int max_formatting_threads = 4;

// The passes over the items of a model have no such bottleneck; beyond
// about eight threads they are held by the memory bus.
constexpr int max_compute_threads = 8;

} // namespace

int cores_of_this_process() {
#ifdef __linux__
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return std::max(1, CPU_COUNT(&set));
#else
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
#endif
}

int formatting_threads() {
    const int n = threads_for_tests.load();
    return n > 0 ? n : std::min(cores_of_this_process(), max_formatting_threads);
}

int compute_threads() {
    const int n = threads_for_tests.load();
    return n > 0 ? n : std::min(cores_of_this_process(), max_compute_threads);
}

void set_formatting_threads_for_tests(int n) {
    threads_for_tests.store(n);
}

} // namespace parallel
