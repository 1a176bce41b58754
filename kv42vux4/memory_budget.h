// The memory a conversion may ask for before it allocates its tables, and
// what the tables of the unstructured mesh of a grid take: the case reader
// checks the whole conversion against the memory before it allocates its
// own tables, the writer before it allocates the mesh.
#pragma once

#include <cstdint>

namespace kv42vux4 {

// The converters' shared rule (fileio::available_memory and
// fileio::limit_available_memory in memory_limit.h), under the names the
// stages of this converter use.
std::int64_t available_memory();
void limit_available_memory(std::int64_t bytes);

// The sizes of the flat tables of the unstructured mesh of a grid of
// ni x nj x nk cells (nk ignored in two dimensions): one layer of padding
// around the grid, PI = NI+2, PJ = NJ+2, PK = NK+2 (1 in two dimensions),
// and a face slot per direction at every padded index.
struct Mesh_Table_Sizes {
    std::int64_t pi = 0, pj = 0, pk = 0;
    std::int64_t table_size = 0;    // PI * PJ * PK
    std::int64_t face_capacity = 0; // table_size * dimensions: bounds the face count
};

// The table sizes of a grid; false when the grid is not one (a dimension
// other than 2 or 3, a cell count below 1) or is too large for the 32-bit
// numbers of the file.
bool mesh_table_sizes(int dimensions, int ni, int nj, int nk, Mesh_Table_Sizes &sizes);

// Bytes of a face record and of the two face values of data mode
// (mesh_construction.h holds both records to these sizes).
constexpr std::int64_t face_record_bytes = 32;
constexpr std::int64_t face_values_bytes = 8;

// The bytes the mesh tables of a grid take, with the writing order of the
// faces; -1 when the grid cannot be allocated at all.
std::int64_t mesh_table_bytes(int dimensions, int ni, int nj, int nk, bool data_flag);

} // namespace kv42vux4
