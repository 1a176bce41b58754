// How many threads the converters' parallel steps use: at most the cores the
// process may use, and fewer while other processes keep those cores busy.
#pragma once

#include <string_view>

namespace parallel {

// The cores this process may run on (its affinity mask), at least 1.
int cores_of_this_process();

// The CPU quota of a control group in whole cores (a part of a core counts
// as one), 0 where none is set: from the text of a cgroup v2 "cpu.max" file
// ("max 100000", "150000 100000"), or from a cgroup v1 quota and period in
// microseconds (a quota of -1: none).
int quota_cores_of_cpu_max(std::string_view text);
int quota_cores_of_cfs(long long quota, long long period);

// The cores of an affinity mask of affinity_cores within a quota of
// quota_cores (0: none), at least 1.
int cores_within_quota(int affinity_cores, int quota_cores);
// The cores this process may use: its affinity mask, and its control
// group's CPU quota where one is set (read once).
int usable_cores();

// What the back-off weighs at the start of a pass.
struct Core_Load {
    int cores;          // the cores this process may use
    int online;         // the cores of the machine
    int others_running; // threads of the machine ready to run, besides ours
};

// The threads a pass runs on, at most ceiling and the cores and at least 1:
// as many as leave every thread at least half a core, 2 * cores less the threads of
// other processes on our cores. Those are taken to be spread over the
// machine's cores evenly, so that our share of them is others_running *
// cores / online: one busy process on every core leaves a thread on every
// core, two leave one thread in all.
int threads_under_load(const Core_Load &load, int ceiling);

// The threads ready to run on the machine now besides the calling thread
// and the `own_busy` threads of this process known to be running, or -1
// where the system does not say.
int others_running(int own_busy);

// The number of threads that format text: the usable cores, at most four.
int formatting_threads();
// The number of threads of for_each_piece: the usable cores, at most eight.
int compute_threads();
// The number of threads that parse text: the usable cores, at most eight.
int reading_threads();
// The threads a pass of at most ceiling threads runs on now: ceiling while
// a test has fixed the thread counts, otherwise threads_under_load() of
// the machine's load.
int threads_for_pass(int ceiling, int own_busy);

// Test hook: formatting_threads(), compute_threads() and reading_threads()
// return n from now on and passes do not back off (0: the cores again).
void set_formatting_threads_for_tests(int n);
// Test hook: passes back off as if others threads of other processes were
// running (-1: the machine's own figure again).
void set_others_running_for_tests(int others);

} // namespace parallel
