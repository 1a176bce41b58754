// The memory a conversion may take: what the machine has available now,
// within the limits of the process and of its control group (when any).
#include "kv42vux4/memory_budget.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace kv42vux4 {

namespace {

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

std::atomic<std::int64_t> memory_cap{INT64_MAX};

} // namespace

void limit_available_memory(std::int64_t bytes) {
    std::int64_t current = memory_cap.load();
    while (bytes < current && !memory_cap.compare_exchange_weak(current, bytes)) {
    }
}

std::int64_t available_memory() {
    std::int64_t limit = memory_cap.load();
    auto lower = [&](std::int64_t v) {
        if (v > 0 && v < limit) limit = v;
    };
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long page_size = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_size > 0) lower(static_cast<std::int64_t>(pages) * page_size);
    std::int64_t available = read_number("/proc/meminfo", "MemAvailable:");
    if (available > 0) lower(available * 1024);
    std::int64_t group_limit = read_number("/sys/fs/cgroup/memory.max", "");
    std::int64_t group_used = read_number("/sys/fs/cgroup/memory.current", "");
    if (group_limit > 0) lower(group_limit - std::max<std::int64_t>(group_used, 0));
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        struct rlimit r;
        if (::getrlimit(resource, &r) == 0 && r.rlim_cur != RLIM_INFINITY)
            lower(static_cast<std::int64_t>(r.rlim_cur));
    }
    return limit;
}

bool mesh_table_sizes(int dimensions, int ni, int nj, int nk, Mesh_Table_Sizes &sizes) {
    if (dimensions != 2 && dimensions != 3) return false;
    if (ni < 1 || nj < 1 || (dimensions == 3 && nk < 1)) return false;
    sizes.pi = static_cast<std::int64_t>(ni) + 2;
    sizes.pj = static_cast<std::int64_t>(nj) + 2;
    sizes.pk = dimensions == 3 ? static_cast<std::int64_t>(nk) + 2 : 1;
    // Every face owns one slot, so the slots bound the face count; all
    // numbers written must stay within 32 bits.
    if (__builtin_mul_overflow(sizes.pi, sizes.pj, &sizes.table_size) ||
        __builtin_mul_overflow(sizes.table_size, sizes.pk, &sizes.table_size) ||
        __builtin_mul_overflow(sizes.table_size, dimensions, &sizes.face_capacity))
        return false;
    return sizes.face_capacity < INT32_MAX;
}

std::int64_t mesh_table_bytes(int dimensions, int ni, int nj, int nk, bool data_flag) {
    Mesh_Table_Sizes sizes;
    if (!mesh_table_sizes(dimensions, ni, nj, nk, sizes)) return -1;
    // Per padded index: key, live, cell number, node number, periodic
    // partner, the face slots and the node list.
    const std::int64_t per_index =
        2 * sizeof(std::uint8_t) + (4 + dimensions) * sizeof(std::int32_t);
    // Per face: its record, its place in the writing order and, in data
    // mode, its values.
    const std::int64_t per_face =
        face_record_bytes + sizeof(std::int32_t) + (data_flag ? face_values_bytes : 0);
    return sizes.table_size * per_index + sizes.face_capacity * per_face;
}

} // namespace kv42vux4
