// The memory a conversion may take: the converters' shared rule.
#include "kv42vux4/memory_budget.h"

#include <cstdint>

#include "converters/fileio/memory_limit.h"

namespace kv42vux4 {

void limit_available_memory(std::int64_t bytes) {
    fileio::limit_available_memory(bytes);
}

std::int64_t available_memory() {
    return fileio::available_memory();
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
