// How many threads the converters' parallel steps use: the cores the process
// may use, up to a cap per kind of step. The load of the machine does not
// lower the count: under a fair scheduler every thread of ours on a core
// shared with busy processes still gets its share of that core, so fewer
// threads would only mean a smaller share; the passes cut their work into
// several pieces per thread, so that a thread kept waiting by another
// process does not hold up the pass while the others run out of work.
#pragma once

#include <string>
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

// The quota in whole cores of the control groups that the text of
// /proc/self/cgroup names, in the cgroup file system mounted at root (v2
// there, v1 in its cpu or cpu,cpuacct folder): the smallest of the groups'
// and of the groups above them, 0 where none is set.
int quota_cores_of_groups(std::string_view groups, const std::string &root);

// The cores of an affinity mask of affinity_cores within a quota of
// quota_cores (0: none), at least 1.
int cores_within_quota(int affinity_cores, int quota_cores);
// The cores this process may use: its affinity mask, and its control
// group's CPU quota where one is set (both read once, at the first call).
int usable_cores();

// The number of threads that format text: the usable cores, at most four.
int formatting_threads();
// The number of threads of for_each_piece: the usable cores, at most eight.
int compute_threads();
// The number of threads that parse text: the usable cores, at most eight.
int reading_threads();
// Test hook: formatting_threads(), compute_threads() and reading_threads()
// return n from now on (0: the cores again).
void set_formatting_threads_for_tests(int n);

} // namespace parallel
