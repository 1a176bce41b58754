// The variables of a parallel run: the thread count of korvel4 and the
// priority of the smpi compute nodes.  Runs that are not parallel pass
// through untouched.
#include <algorithm>

#include "kvlaunch/launcher.h"

namespace kvlaunch {

namespace {

// korvel4 runs with 1 to 16 threads.
constexpr int min_threads = 1;
constexpr int max_threads = 16;

} // namespace

void set_parallel_environment(Launcher &l, const LaunchRequest &r, const LaunchPlan &) {
    if (!r.parallel) return;
    if (is_product(l, "korvel4")) {
        const int threads = std::clamp(r.process_count, min_threads, max_threads);
        set_env(l, "OMP_NUM_THREADS=" + std::to_string(threads));
    } else if (r.communicator == "smpi" && !l.sys.get_env("MPI_PRIORITY")) {
        set_env(l, "MPI_PRIORITY=11");
    }
}

} // namespace kvlaunch
