// Unstructured mesh construction over flat tables indexed by the padded
// linear cell index (see mesh_construction.h).
#include "kv42vux4/mesh_construction.h"

#include "kv42vux4/cell_zones.h"
#include "kv42vux4/data_file.h"
#include "kv42vux4/structured_model.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace kv42vux4 {

namespace {

// Keys of the structured grid that matter here.
constexpr int cyclic_key = 75;

// Loops over the real cells in linear order (i innermost) and calls
// visit(q, i, j, k) with the padded index q.
template <typename Visit> void for_each_cell(const Unstructured_Mesh &mesh, Visit visit) {
    int k_first = mesh.dimensions == 3 ? 1 : 0;
    int k_last = mesh.dimensions == 3 ? mesh.nk : 0;
    for (int k = k_first; k <= k_last; ++k) {
        for (int j = 1; j <= mesh.nj; ++j) {
            std::int64_t q = mesh.index(1, j, k);
            for (int i = 1; i <= mesh.ni; ++i, ++q)
                visit(q, i, j, k);
        }
    }
}

// True when the row (j, k) is cyclic: both its end cells are cyclic cells and
// its second cell is live, so that the low i face of that cell joins the row
// to its last interior cell. Cyclic cells anywhere else (or at one end only)
// are ordinary boundary cells of the periodic zone, so that every cell stays
// closed by its faces.
bool cyclic_row(const Unstructured_Mesh &mesh, int j, int k) {
    if (mesh.ni < 3) return false;
    std::size_t first = static_cast<std::size_t>(mesh.index(1, j, k));
    std::size_t second = static_cast<std::size_t>(mesh.index(2, j, k));
    std::size_t last = static_cast<std::size_t>(mesh.index(mesh.ni, j, k));
    return mesh.key[first] == cyclic_key && mesh.key[last] == cyclic_key && mesh.live[second];
}

// Corner offsets of a cell in the order P0, Pi, Pj, Pij, Pk, Pik, Pjk, Pijk.
std::array<std::int64_t, 8> corner_offsets(const Unstructured_Mesh &mesh) {
    std::int64_t sj = mesh.stride_j, sk = mesh.stride_k;
    return {0, 1, sj, sj + 1, sk, sk + 1, sk + sj, sk + sj + 1};
}

} // namespace

namespace {

constexpr std::size_t large_page = std::size_t(1) << 21;

// Whole pages straight from the system, nullptr when there are none:
// untouched pages cost nothing, and large pages (where the system has
// them) cut the page faults of filling a table.
void *map_pages(std::size_t bytes) {
#ifdef _WIN32
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
#else
    void *p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
    madvise(p, bytes, MADV_HUGEPAGE);
#endif
    return p;
#endif
}

void unmap_pages(void *memory, std::size_t bytes) {
#ifdef _WIN32
    (void)bytes;
    VirtualFree(memory, 0, MEM_RELEASE);
#else
    munmap(memory, bytes);
#endif
}

} // namespace

void *table_memory(std::size_t bytes, std::size_t &bytes_held) {
    bytes_held = 0;
    if (bytes == 0) return nullptr;
    if (bytes < large_page) {
        void *p = std::malloc(bytes);
        if (p != nullptr) bytes_held = bytes;
        return p;
    }
    std::size_t rounded = (bytes + large_page - 1) / large_page * large_page;
    void *p = map_pages(rounded);
    if (p == nullptr) return nullptr;
    bytes_held = rounded;
    return p;
}

void release_table_memory(void *memory, std::size_t bytes_held) {
    if (memory == nullptr) return;
    if (bytes_held < large_page)
        std::free(memory);
    else
        unmap_pages(memory, bytes_held);
}

std::int64_t Unstructured_Mesh::linear_index(std::int64_t q) const {
    if (q < 0 || q >= table_size) return -1;
    std::int64_t i = q % pi;
    std::int64_t rest = q / pi;
    std::int64_t j = rest % pj;
    std::int64_t k = dimensions == 3 ? rest / pj : 1;
    if (i < 1 || i > ni || j < 1 || j > nj || k < 1 || k > nk) return -1;
    return (i - 1) + (j - 1) * ni + (k - 1) * static_cast<std::int64_t>(ni) * nj;
}

void Unstructured_Mesh::node_coordinates(std::int64_t q, float &cx, float &cy, float &cz) const {
    cx = cy = cz = 0.0f;
    std::int64_t n = linear_index(q);
    if (n < 0 || n >= coordinate_count) return;
    if (x != nullptr) cx = x[n];
    if (y != nullptr) cy = y[n];
    if (z != nullptr && dimensions == 3) cz = z[n];
}

namespace {

// The padded extents and strides of a grid; false when the grid is not one
// or is too large for 32-bit numbering.
bool size_tables(Unstructured_Mesh &mesh, int dimensions, int ni, int nj, int nk) {
    Mesh_Table_Sizes sizes;
    if (!mesh_table_sizes(dimensions, ni, nj, nk, sizes)) return false;
    mesh.dimensions = dimensions;
    mesh.ni = ni;
    mesh.nj = nj;
    mesh.nk = dimensions == 3 ? nk : 1;
    mesh.pi = sizes.pi;
    mesh.pj = sizes.pj;
    mesh.pk = sizes.pk;
    mesh.stride_j = mesh.pi;
    mesh.stride_k = dimensions == 3 ? mesh.pi * mesh.pj : 0;
    mesh.table_size = sizes.table_size;
    mesh.face_capacity = sizes.face_capacity;
    return true;
}

} // namespace

bool allocate_mesh(Unstructured_Mesh &mesh, int dimensions, int ni, int nj, int nk,
                   bool data_flag) {
    mesh = Unstructured_Mesh();
    if (!size_tables(mesh, dimensions, ni, nj, nk)) {
        mesh = Unstructured_Mesh();
        return false;
    }
    std::size_t n = static_cast<std::size_t>(mesh.table_size);
    bool ok = mesh.key.allocate(n) && mesh.live.allocate(n) && mesh.cell_number.allocate(n) &&
              mesh.node_number.allocate(n) && mesh.periodic_partner.allocate(n) &&
              mesh.faces.allocate(static_cast<std::size_t>(mesh.face_capacity));
    for (int d = 0; d < dimensions && ok; ++d)
        ok = mesh.face_slot[d].allocate(n);
    if (ok && data_flag)
        ok = mesh.face_values.allocate(static_cast<std::size_t>(mesh.face_capacity));
    try {
        // The node list is filled in order: its room is reserved untouched.
        if (ok) mesh.node_list.reserve(n);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (!ok) {
        mesh = Unstructured_Mesh();
        return false;
    }
    // Every table starts cleared (the padding is outside the grid); the face
    // records are filled as they are made.
    mesh.key.fill(outside_key);
    mesh.live.fill(0);
    mesh.cell_number.fill(0);
    mesh.node_number.fill(0);
    mesh.periodic_partner.fill(0);
    for (int d = 0; d < dimensions; ++d)
        mesh.face_slot[d].fill(0);
    return true;
}

void load_cells(Unstructured_Mesh &mesh, const Structured_Model &model) {
    mesh.x = model.x.empty() ? nullptr : model.x.data();
    mesh.y = model.y.empty() ? nullptr : model.y.data();
    mesh.z = model.z.empty() ? nullptr : model.z.data();
    std::size_t stored = std::min(
        {model.x.size(), model.y.size(), mesh.dimensions == 3 ? model.z.size() : model.x.size()});
    mesh.coordinate_count = static_cast<std::int64_t>(stored);
    const std::int64_t cells = model.cell_count();
    const std::int64_t per_cell =
        static_cast<std::int64_t>(std::min(model.zone.size(), model.fluid_zone_number.size()));
    for_each_cell(mesh, [&](std::int64_t q, int i, int j, int k) {
        std::int64_t c = model.index(i, j, mesh.dimensions == 3 ? k : 1);
        std::size_t u = static_cast<std::size_t>(q);
        if (c >= cells || c >= per_cell) {
            mesh.key[u] = 1;
            mesh.live[u] = 0;
            return;
        }
        int key = zone_key(model, c);
        // Key 1 is never a zone, so never a cell either; keys outside the
        // key space are treated the same way.
        if (key <= 1 || key >= mesh_key_count) {
            mesh.key[u] = 1;
            mesh.live[u] = 0;
            return;
        }
        mesh.key[u] = static_cast<std::uint8_t>(key);
        mesh.live[u] = is_live_cell(model, c) ? 1 : 0;
    });
}

int register_zones(Unstructured_Mesh &mesh) {
    mesh.zone_index.fill(0);
    int count = 0;
    for_each_cell(mesh, [&](std::int64_t q, int, int, int) {
        int key = mesh.key[static_cast<std::size_t>(q)];
        if (key > 1 && key < mesh_key_count && mesh.zone_index[key] == 0)
            mesh.zone_index[key] = ++count;
    });
    mesh.zone_count = count;
    return count;
}

std::int64_t number_nodes(Unstructured_Mesh &mesh) {
    std::fill(mesh.node_number.begin(), mesh.node_number.end(), 0);
    mesh.node_list.clear();
    auto corners = corner_offsets(mesh);
    int corner_count = mesh.dimensions == 3 ? 8 : 4;
    std::int32_t next = 0;
    for_each_cell(mesh, [&](std::int64_t q, int, int, int) {
        if (!mesh.live[static_cast<std::size_t>(q)]) return;
        for (int c = 0; c < corner_count; ++c) {
            std::int64_t node = q + corners[static_cast<std::size_t>(c)];
            std::int32_t &number = mesh.node_number[static_cast<std::size_t>(node)];
            if (number == 0) {
                number = ++next;
                mesh.node_list.push_back(static_cast<std::int32_t>(node));
            }
        }
    });
    mesh.node_count = next;
    return next;
}

std::int64_t number_cells(Unstructured_Mesh &mesh) {
    std::fill(mesh.cell_number.begin(), mesh.cell_number.end(), 0);
    // Counting pass, then one pass giving every live cell the next number of
    // its zone: the same numbers as one pass per key in ascending order.
    std::array<std::int64_t, mesh_key_count> first{};
    std::array<std::int64_t, mesh_key_count> count{};
    for_each_cell(mesh, [&](std::int64_t q, int, int, int) {
        std::size_t u = static_cast<std::size_t>(q);
        int key = mesh.key[u];
        if (mesh.live[u] && key < mesh_key_count && mesh.zone_index[key] != 0) ++count[key];
    });
    std::int64_t total = 0;
    for (int key = 0; key < mesh_key_count; ++key) {
        first[key] = total + 1;
        total += count[key];
    }
    for_each_cell(mesh, [&](std::int64_t q, int, int, int) {
        std::size_t u = static_cast<std::size_t>(q);
        int key = mesh.key[u];
        if (mesh.live[u] && key < mesh_key_count && mesh.zone_index[key] != 0)
            mesh.cell_number[u] = static_cast<std::int32_t>(first[key]++);
    });
    mesh.cell_count = total;
    return total;
}

std::int64_t pair_periodic_nodes(Unstructured_Mesh &mesh) {
    std::fill(mesh.periodic_partner.begin(), mesh.periodic_partner.end(), 0);
    mesh.pair_count = 0;
    if (mesh.ni < 2) return 0;
    int k_first = mesh.dimensions == 3 ? 1 : 0;
    int k_last = mesh.dimensions == 3 ? mesh.nk : 0;
    for (int k = k_first; k <= k_last; ++k) {
        for (int j = 1; j <= mesh.nj; ++j) {
            std::int64_t second = mesh.index(2, j, k);
            if (mesh.cell_number[static_cast<std::size_t>(second)] == 0) continue;
            if (!cyclic_row(mesh, j, k)) continue;
            std::int64_t last = mesh.index(mesh.ni, j, k);
            std::int64_t offsets[4] = {0, mesh.stride_j, mesh.stride_k,
                                       mesh.stride_j + mesh.stride_k};
            int count = mesh.dimensions == 3 ? 4 : 2;
            for (int n = 0; n < count; ++n) {
                std::size_t node = static_cast<std::size_t>(second + offsets[n]);
                std::size_t partner = static_cast<std::size_t>(last + offsets[n]);
                mesh.periodic_partner[node] = mesh.node_number[partner];
            }
        }
    }
    std::int64_t pairs = 0;
    for (std::int32_t partner : mesh.periodic_partner)
        pairs += partner != 0;
    mesh.pair_count = pairs;
    return pairs;
}

int grid_orientation(const Unstructured_Mesh &mesh) {
    if (mesh.dimensions != 3) return 0;
    std::int64_t found = -1;
    for_each_cell(mesh, [&](std::int64_t q, int, int, int) {
        if (found < 0 && mesh.live[static_cast<std::size_t>(q)]) found = q;
    });
    if (found < 0) return 0;
    float x0, y0, z0, xi, yi, zi, xj, yj, zj, xk, yk, zk;
    mesh.node_coordinates(found, x0, y0, z0);
    mesh.node_coordinates(found + 1, xi, yi, zi);
    mesh.node_coordinates(found + mesh.stride_j, xj, yj, zj);
    mesh.node_coordinates(found + mesh.stride_k, xk, yk, zk);
    // a = Pk - P0, b = Pj - P0, c = Pi - P0; V = c . (a x b), all in single
    // precision.
    float ax = xk - x0, ay = yk - y0, az = zk - z0;
    float bx = xj - x0, by = yj - y0, bz = zj - z0;
    float cx = xi - x0, cy = yi - y0, cz = zi - z0;
    float crossx = ay * bz - az * by;
    float crossy = az * bx - ax * bz;
    float crossz = ax * by - ay * bx;
    float volume = cx * crossx + cy * crossy + cz * crossz;
    return volume < 0.0f ? 1 : 0;
}

namespace {

// Orientation: every face ends with a first cell. A face without a first
// cell takes its second as its first and is flipped; in three dimensions a
// grid of negative orientation (grid_orientation) reverses the node order
// of the faces that keep their cells.
void orient_faces(Unstructured_Mesh &mesh, std::int64_t count) {
    const bool three = mesh.dimensions == 3;
    const int o = grid_orientation(mesh);
    mesh.orientation = o;
    for (std::int64_t n = 0; n < count; ++n) {
        Face_Record &f = mesh.faces[static_cast<std::size_t>(n)];
        if (!three) {
            if (f.c0 != 0) {
                f.flipped = 0;
            } else {
                f.c0 = f.c1;
                f.c1 = 0;
                std::swap(f.n1, f.n2);
                f.flipped = 1;
            }
        } else if (f.c0 != 0) {
            if (o == 1) {
                std::swap(f.n2, f.n4);
                f.flipped = 1;
            } else {
                f.flipped = 0;
            }
        } else {
            f.c0 = f.c1;
            f.c1 = 0;
            if (o == 0) std::swap(f.n2, f.n4);
            f.flipped = 1;
        }
    }
}

} // namespace

std::int64_t build_faces(Unstructured_Mesh &mesh, bool data_flag, const Data_Set *data) {
    for (int d = 0; d < mesh.dimensions; ++d)
        std::fill(mesh.face_slot[d].begin(), mesh.face_slot[d].end(), 0);
    const bool three = mesh.dimensions == 3;
    const std::int64_t sj = mesh.stride_j, sk = mesh.stride_k;
    const bool values = data_flag && data != nullptr &&
                        mesh.face_values.size() >= static_cast<std::size_t>(mesh.face_capacity);
    std::int64_t count = 0;

    auto number_of = [&](std::int64_t q) { return mesh.cell_number[static_cast<std::size_t>(q)]; };
    auto key_of = [&](std::int64_t q) {
        return static_cast<int>(mesh.key[static_cast<std::size_t>(q)]);
    };
    auto zone_of = [&](std::int64_t q) {
        int key = key_of(q);
        return key < mesh_key_count ? mesh.zone_index[key] : 0;
    };
    auto node = [&](std::int64_t q) { return mesh.node_number[static_cast<std::size_t>(q)]; };
    // Makes the face of slot s in direction d unless it exists already.
    auto make = [&](int d, std::int64_t s, std::int32_t c0, std::int32_t c1, std::int64_t a,
                    std::int64_t b, std::int64_t c, std::int64_t e, std::int32_t zone) {
        std::int32_t &slot = mesh.face_slot[d][static_cast<std::size_t>(s)];
        if (slot != 0) return;
        Face_Record &f = mesh.faces[static_cast<std::size_t>(count)];
        slot = static_cast<std::int32_t>(++count);
        f.c0 = c0;
        f.c1 = c1;
        f.n1 = node(a);
        f.n2 = node(b);
        f.n3 = three ? node(c) : 0;
        f.n4 = three ? node(e) : 0;
        f.zone = zone;
        f.flipped = 0;
        if (values) {
            std::int64_t n = mesh.linear_index(s);
            Face_Values &v = mesh.face_values[static_cast<std::size_t>(count - 1)];
            v.value1 = -face_value(*data, d, 0, n);
            v.value2 = face_value(*data, d, 1, n);
        }
    };

    for_each_cell(mesh, [&](std::int64_t q, int i, int j, int k) {
        if (!mesh.live[static_cast<std::size_t>(q)]) return;
        const std::int32_t self = number_of(q);
        const bool cyclic = (i == 2 || i == mesh.ni - 1) && cyclic_row(mesh, j, k);
        const std::int64_t p0 = q, pi = q + 1, pj = q + sj, pij = q + sj + 1;
        const std::int64_t pk = q + sk, pik = q + sk + 1, pjk = q + sk + sj, pijk = q + sk + sj + 1;
        // low i
        {
            std::int32_t c1 = number_of(q - 1);
            if (cyclic && i == 2) c1 = number_of(mesh.index(mesh.ni - 1, j, k));
            make(face_i, q, self, c1, pj, p0, pk, pjk, zone_of(q - 1));
        }
        // high i, not towards the cyclic end of a cyclic row
        if (!(cyclic && i == mesh.ni - 1))
            make(face_i, q + 1, number_of(q + 1), self, pij, pi, pik, pijk, zone_of(q + 1));
        // low and high j
        make(face_j, q, self, number_of(q - sj), p0, pi, pik, pk, zone_of(q - sj));
        make(face_j, q + sj, number_of(q + sj), self, pj, pij, pijk, pjk, zone_of(q + sj));
        if (three) {
            make(face_k, q, self, number_of(q - sk), p0, pj, pij, pi, zone_of(q - sk));
            make(face_k, q + sk, number_of(q + sk), self, pk, pjk, pijk, pik, zone_of(q + sk));
        }
    });

    orient_faces(mesh, count);
    mesh.face_count = count;
    return count;
}

std::vector<Face_Zone> list_face_zones(const Unstructured_Mesh &mesh) {
    std::vector<std::int64_t> per_zone(static_cast<std::size_t>(mesh.zone_count) + 1, 0);
    for (std::int64_t n = 0; n < mesh.face_count; ++n) {
        std::int32_t zone = mesh.faces[static_cast<std::size_t>(n)].zone;
        if (zone >= 0 && zone <= mesh.zone_count) ++per_zone[static_cast<std::size_t>(zone)];
    }
    std::vector<Face_Zone> zones;
    for (int key = 0; key < mesh_key_count; ++key) {
        std::int32_t zone = key == unzoned_face_key ? 0 : mesh.zone_index[key];
        if (key != unzoned_face_key && zone == 0) continue;
        std::int64_t count = per_zone[static_cast<std::size_t>(zone)];
        if (count > 0) zones.push_back({key, zone, count});
    }
    return zones;
}

std::vector<std::int32_t> faces_in_writing_order(const Unstructured_Mesh &mesh,
                                                 const std::vector<Face_Zone> &zones) {
    // Counting sort by zone: the position of each zone's first face, then one
    // pass over the slots in linear order.
    std::vector<std::int64_t> next(static_cast<std::size_t>(mesh.zone_count) + 1, -1);
    std::int64_t total = 0;
    for (const Face_Zone &zone : zones) {
        if (zone.zone < 0 || zone.zone > mesh.zone_count) continue;
        next[static_cast<std::size_t>(zone.zone)] = total;
        total += zone.count;
    }
    std::vector<std::int32_t> order;
    try {
        order.resize(static_cast<std::size_t>(total));
    } catch (const std::bad_alloc &) {
        return {};
    }
    const int directions = mesh.dimensions;
    for (std::int64_t q = 0; q < mesh.table_size; ++q) {
        for (int d = 0; d < directions; ++d) {
            std::int32_t f = mesh.face_slot[d][static_cast<std::size_t>(q)];
            if (f == 0) continue;
            std::int32_t zone = mesh.faces[static_cast<std::size_t>(f - 1)].zone;
            if (zone < 0 || zone > mesh.zone_count) continue;
            std::int64_t &at = next[static_cast<std::size_t>(zone)];
            if (at >= 0) order[static_cast<std::size_t>(at++)] = f;
        }
    }
    return order;
}

void build_mesh(Unstructured_Mesh &mesh, bool data_flag, const Data_Set *data) {
    register_zones(mesh);
    number_nodes(mesh);
    number_cells(mesh);
    pair_periodic_nodes(mesh);
    build_faces(mesh, data_flag, data);
}

} // namespace kv42vux4
