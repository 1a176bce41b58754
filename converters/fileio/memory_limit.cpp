// The memory a converter may take: what the machine has available now,
// within what the limits of the process and of its control group (when any)
// leave.
#include "converters/fileio/memory_limit.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace fileio {

namespace {

std::atomic<std::int64_t> memory_cap{INT64_MAX};

// Lowers the limit to a value; a value of 0 or less says nothing.
using Lower = std::function<void(std::int64_t)>;

template <class Unsigned> std::int64_t clamped(Unsigned bytes) {
    return bytes > static_cast<Unsigned>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(bytes);
}

#ifdef _WIN32

// The physical memory of the machine, what of it is available now, and the
// limits of a job object the process runs in (a process or a job memory
// limit).
void lower_to_system_limits(const Lower &lower) {
    MEMORYSTATUSEX status;
    status.dwLength = sizeof status;
    if (GlobalMemoryStatusEx(&status)) {
        lower(clamped(status.ullTotalPhys));
        lower(clamped(status.ullAvailPhys));
        lower(clamped(status.ullAvailVirtual));
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION job;
    if (QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &job, sizeof job,
                                  nullptr)) {
        const DWORD flags = job.BasicLimitInformation.LimitFlags;
        if (flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) lower(clamped(job.ProcessMemoryLimit));
        if (flags & JOB_OBJECT_LIMIT_JOB_MEMORY) lower(clamped(job.JobMemoryLimit));
    }
}

#else

// The number after `key` at the start of a line of the file, -1 when none.
std::int64_t read_number(const char *path, const char *key) {
    std::FILE *file = std::fopen(path, "r");
    if (file == nullptr) return -1;
    char line[256];
    std::int64_t value = -1;
    const std::size_t key_length = std::strlen(key);
    while (std::fgets(line, sizeof line, file) != nullptr) {
        if (std::strncmp(line, key, key_length) != 0) continue;
        char *end = nullptr;
        long long v = std::strtoll(line + key_length, &end, 10);
        if (end != line + key_length) value = v;
        break;
    }
    std::fclose(file);
    return value;
}

// The physical memory of the machine, what of it is available now, and
// what the control group and the process limits leave.
void lower_to_system_limits(const Lower &lower) {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_size > 0) lower(static_cast<std::int64_t>(pages) * page_size);
    std::int64_t available = read_number("/proc/meminfo", "MemAvailable:");
    if (available > 0) lower(available * 1024);
    std::int64_t group_limit = read_number("/sys/fs/cgroup/memory.max", "");
    std::int64_t group_used = read_number("/sys/fs/cgroup/memory.current", "");
    if (group_limit > 0)
        lower(std::max<std::int64_t>(group_limit - std::max<std::int64_t>(group_used, 0), 1));
    // A process limit counts what the process has mapped already (its code,
    // libraries, thread stacks and heap): only the rest may still be had.
    struct Process_Limit {
        int resource;
        const char *in_use; // the line of /proc/self/status with the size in use, in kB
    };
    for (const Process_Limit &p :
         {Process_Limit{RLIMIT_AS, "VmSize:"}, Process_Limit{RLIMIT_DATA, "VmData:"}}) {
        struct rlimit r;
        if (::getrlimit(p.resource, &r) != 0 || r.rlim_cur == RLIM_INFINITY) continue;
        const std::int64_t used = read_number("/proc/self/status", p.in_use);
        const std::int64_t cap = clamped(r.rlim_cur);
        // A limit already reached leaves nothing (1 byte: 0 would mean no limit).
        lower(used > 0 ? std::max<std::int64_t>(cap - used * 1024, 1) : cap);
    }
}

#endif

} // namespace

void limit_available_memory(std::int64_t bytes) {
    std::int64_t current = memory_cap.load();
    while (bytes < current && !memory_cap.compare_exchange_weak(current, bytes)) {
    }
}

std::int64_t available_memory() {
    std::int64_t limit = memory_cap.load();
    lower_to_system_limits([&](std::int64_t v) {
        if (v > 0 && v < limit) limit = v;
    });
    return limit;
}

std::uint64_t stream_memory_limit() {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(available_memory(), 0) / 2);
}

} // namespace fileio
