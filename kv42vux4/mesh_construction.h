// Construction of the unstructured mesh from the structured grid: numbered
// nodes, cells numbered zone by zone, faces with their cells, zone and
// orientation, and the periodic node pairs of cyclic boundaries.
//
// Every table is flat and indexed by a padded linear index: cell (i, j, k),
// 1-based, sits at i + j*PI + k*PI*PJ with PI = NI+2, PJ = NJ+2 (k is 0 in
// two dimensions). The padding layer stands for "outside the grid", so a live
// cell in the outermost layer of the grid finds a non-live neighbour without
// a zone there, and no index ever leaves the tables. Node (i, j, k), the
// corner shared by cells (i-1..i, j-1..j, k-1..k), sits at the same index as
// cell (i, j, k).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "kv42vux4/memory_budget.h"

namespace kv42vux4 {

struct Structured_Model;
struct Data_Set;

// Number of zone keys (0-167).
constexpr int mesh_key_count = 168;
// Key table entry of a padding cell: not live, no zone.
constexpr std::uint8_t outside_key = 255;

// One face. The two face values of data mode are kept in a table of their
// own (Face_Values), allocated only in data mode.
struct Face_Record {
    std::int32_t c0;      // first cell number (0 before orientation when not live)
    std::int32_t c1;      // second cell number, 0 when that side is not live
    std::int32_t n1, n2;  // node numbers
    std::int32_t n3, n4;  // node numbers, three dimensions only
    std::int32_t zone;    // zone index of the face's zone, 0 for none
    std::int32_t flipped; // 1 when orientation reversed the record
};

struct Face_Values {
    float value1; // minus the first face value
    float value2; // the second face value
};

// The memory estimate counts the records at these sizes.
static_assert(sizeof(Face_Record) == face_record_bytes);
static_assert(sizeof(Face_Values) == face_values_bytes);

// Memory for a flat table (bytes_held receives what must be released).
void *table_memory(std::size_t bytes, std::size_t &bytes_held);
void release_table_memory(void *memory, std::size_t bytes_held);

// A flat table allocated once and never grown. Its memory is asked for in
// large pages where the system offers them (the tables of a large grid are
// hundreds of megabytes) and is left untouched until it is filled.
template <typename T> class Flat_Table {
  public:
    Flat_Table() = default;
    Flat_Table(Flat_Table &&other) noexcept { swap(other); }
    Flat_Table &operator=(Flat_Table &&other) noexcept {
        Flat_Table gone;
        gone.swap(other);
        swap(gone);
        return *this;
    }
    Flat_Table(const Flat_Table &) = delete;
    Flat_Table &operator=(const Flat_Table &) = delete;
    ~Flat_Table() { release_table_memory(data_, bytes_); }

    // Room for n entries, their values undefined; false when it cannot be had.
    bool allocate(std::size_t n) {
        release_table_memory(data_, bytes_);
        data_ = nullptr;
        size_ = 0;
        bytes_ = 0;
        if (n > SIZE_MAX / sizeof(T)) return false;
        void *p = table_memory(n * sizeof(T), bytes_);
        if (p == nullptr && n != 0) return false;
        data_ = static_cast<T *>(p);
        size_ = n;
        return true;
    }
    void fill(const T &value) { std::fill(data_, data_ + size_, value); }

    T &operator[](std::size_t i) { return data_[i]; }
    const T &operator[](std::size_t i) const { return data_[i]; }
    T *data() { return data_; }
    const T *data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }

  private:
    void swap(Flat_Table &other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(bytes_, other.bytes_);
    }
    T *data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;
};

// Face directions, also the slot tables' order.
enum Face_Direction { face_i = 0, face_j = 1, face_k = 2 };

struct Unstructured_Mesh {
    // Grid size, boundary cells included (nk = 1 in two dimensions).
    int dimensions = 2;
    int ni = 0, nj = 0, nk = 1;
    // Padded extents and strides.
    std::int64_t pi = 0, pj = 0, pk = 0;
    std::int64_t stride_j = 0, stride_k = 0; // PI and PI*PJ (0 in two dimensions)
    std::int64_t table_size = 0;             // PI * PJ * PK

    // Node coordinates of the structured grid, linear (unpadded) index;
    // a node outside the stored range has the coordinates 0.
    const float *x = nullptr;
    const float *y = nullptr;
    const float *z = nullptr;
    std::int64_t coordinate_count = 0;

    // Per padded cell index.
    Flat_Table<std::uint8_t> key;  // effective key, outside_key for padding
    Flat_Table<std::uint8_t> live; // 1 when the cell becomes a mesh cell
    Flat_Table<std::int32_t> cell_number;
    std::array<Flat_Table<std::int32_t>, 3> face_slot; // i, j and k face slots
    // Per padded node index.
    Flat_Table<std::int32_t> node_number;
    Flat_Table<std::int32_t> periodic_partner;
    // Per node number - 1: its padded node index.
    std::vector<std::int32_t> node_list;

    std::array<std::int32_t, mesh_key_count> zone_index{};

    // Face records, face number f at faces[f - 1]; room for the largest count.
    Flat_Table<Face_Record> faces;
    // Data mode only: the face values of face f at face_values[f - 1].
    Flat_Table<Face_Values> face_values;
    std::int64_t face_capacity = 0;

    std::int64_t node_count = 0;
    std::int64_t cell_count = 0;
    std::int64_t face_count = 0;
    std::int64_t pair_count = 0;
    int zone_count = 0;
    int orientation = 0; // grid_orientation() of the last build

    std::int64_t index(int i, int j, int k) const {
        return i + j * stride_j + (dimensions == 3 ? k * stride_k : 0);
    }
    // Unpadded linear index of the padded index q, or -1 when q lies in the
    // padding (outside the grid's cells).
    std::int64_t linear_index(std::int64_t q) const;
    // Coordinates of the node at padded index q (0 outside the stored nodes).
    void node_coordinates(std::int64_t q, float &cx, float &cy, float &cz) const;
};

// Allocates every table for a grid of ni x nj x nk cells (nk ignored in two
// dimensions) and clears them; the face values only in data mode. Returns
// false, with nothing kept, when the memory cannot be had or the grid is too
// large for 32-bit numbering.
bool allocate_mesh(Unstructured_Mesh &mesh, int dimensions, int ni, int nj, int nk,
                   bool data_flag = false);

// mesh_table_bytes (memory_budget.h) gives the bytes allocate_mesh asks
// for, with the writing order of the faces.

// Fills the key and live tables and the coordinate view from the model.
// Keys outside 0-167 are treated like key 1: no zone and not live.
void load_cells(Unstructured_Mesh &mesh, const Structured_Model &model);

// The steps of build_mesh, in the order it runs them.
int register_zones(Unstructured_Mesh &mesh);
std::int64_t number_nodes(Unstructured_Mesh &mesh);
std::int64_t number_cells(Unstructured_Mesh &mesh);
std::int64_t pair_periodic_nodes(Unstructured_Mesh &mesh);
int grid_orientation(const Unstructured_Mesh &mesh);
// data may be null (no data mode): face values are then 0.
std::int64_t build_faces(Unstructured_Mesh &mesh, bool data_flag, const Data_Set *data);

// Runs the steps over an allocated and loaded mesh.
void build_mesh(Unstructured_Mesh &mesh, bool data_flag, const Data_Set *data);

// A face zone as written: the key that names it, the zone index its faces
// carry and their number. Faces without a zone (towards cells of key 1 or
// outside the grid) form a wall zone of their own at the place of key 1, so
// that every face is written and every cell is closed by its faces.
struct Face_Zone {
    int key;
    std::int32_t zone;
    std::int64_t count;
};
constexpr int unzoned_face_key = 1;

// The face zones that have faces, in writing order (ascending key).
std::vector<Face_Zone> list_face_zones(const Unstructured_Mesh &mesh);

// The face numbers in writing order: zone after zone as listed by
// list_face_zones, and inside a zone for every padded index in linear order
// its i, j and (three dimensions) k face slots. Empty when the memory cannot
// be had.
std::vector<std::int32_t> faces_in_writing_order(const Unstructured_Mesh &mesh,
                                                 const std::vector<Face_Zone> &zones);

} // namespace kv42vux4
