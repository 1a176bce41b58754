// The thread counts of the parallel steps, from the cores of the process and
// its CPU quota.
#include "converters/parallel/thread_count.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <fstream>
#include <sstream>
#include <string>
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

// The calling thread hands every parsed record to the model one at a time:
// more parsing threads than it can keep busy would only take cores from
// others.
constexpr int max_reading_threads = 8;

// A whole number at the start of text (after blanks), or -1.
long long leading_number(std::string_view text) {
    const std::size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos) return -1;
    long long value = -1;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : -1;
}

std::string file_text(const std::string &path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The smaller of two quotas (0: none).
int smaller_quota(int a, int b) {
    return a == 0 ? b : b == 0 ? a : std::min(a, b);
}

// The quota of one control group directory (0: none there).
int quota_of_group(const std::string &directory, bool version2) {
    if (version2) return quota_cores_of_cpu_max(file_text(directory + "/cpu.max"));
    return quota_cores_of_cfs(leading_number(file_text(directory + "/cpu.cfs_quota_us")),
                              leading_number(file_text(directory + "/cpu.cfs_period_us")));
}

// The smallest quota of the group at path below directory and of the
// groups above it (0: none).
int smallest_quota_up_from(const std::string &directory, std::string path, bool version2) {
    int smallest = 0;
    for (;;) {
        smallest = smaller_quota(smallest, quota_of_group(directory + path, version2));
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path.empty()) break;
        path.resize(slash);
    }
    return smallest;
}

// The quota of one line of the groups text: the group of the v2 hierarchy
// ("0::path") or of the v1 cpu controller ("N:cpu,cpuacct:path").
int quota_of_line(const std::string &line, const std::string &root) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) return 0;
    std::string controllers(1, ',');
    controllers.append(line, first + 1, second - first - 1).push_back(',');
    const std::string path = line.substr(second + 1);
    if (controllers == ",,") return smallest_quota_up_from(root, path, true);
    if (controllers.find(",cpu,") == std::string::npos) return 0;
    return smaller_quota(smallest_quota_up_from(root + "/cpu", path, false),
                         smallest_quota_up_from(root + "/cpu,cpuacct", path, false));
}

int capped_cores(int cap) {
    const int n = threads_for_tests.load();
    return n > 0 ? n : std::min(usable_cores(), cap);
}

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

int quota_cores_of_cpu_max(std::string_view text) {
    text.remove_prefix(std::min(text.size(), text.find_first_not_of(" \t")));
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return 0;
    return quota_cores_of_cfs(leading_number(text.substr(0, blank)),
                              leading_number(text.substr(blank + 1)));
}

int quota_cores_of_cfs(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    const long long cores = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<int>(std::min<long long>(cores, INT_MAX));
}

int quota_cores_of_groups(std::string_view groups, const std::string &root) {
    std::istringstream lines{std::string(groups)};
    int smallest = 0;
    for (std::string line; std::getline(lines, line);)
        smallest = smaller_quota(smallest, quota_of_line(line, root));
    return smallest;
}

int usable_cores() {
    // Read once: every pass asks, hundreds of times a run, and a system
    // call each time cost the calling thread milliseconds.
    static const int cores = [] {
#ifdef __linux__
        const int quota = quota_cores_of_groups(file_text("/proc/self/cgroup"), "/sys/fs/cgroup");
#else
        const int quota = 0;
#endif
        return cores_within_quota(cores_of_this_process(), quota);
    }();
    return cores;
}

int cores_within_quota(int affinity_cores, int quota_cores) {
    const int cores = std::max(1, affinity_cores);
    return quota_cores > 0 ? std::min(cores, quota_cores) : cores;
}

int formatting_threads() {
    return capped_cores(max_formatting_threads);
}

int compute_threads() {
    return capped_cores(max_compute_threads);
}

int reading_threads() {
    return capped_cores(max_reading_threads);
}

void set_formatting_threads_for_tests(int n) {
    threads_for_tests.store(n);
}

} // namespace parallel
