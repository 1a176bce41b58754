// Small structured grids drawn as pictures of zone keys, and the structural
// checks of an unstructured mesh, shared by the writer tests.
#pragma once

#include "kv42vux4/cell_zones.h"
#include "kv42vux4/mesh_construction.h"
#include "kv42vux4/structured_model.h"
#include "testing/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kv42vux4::test {

// Picture characters and the cell they stand for.
//   .  fluid (74)              1  fluid of fluid zone 1 (effective key 133)
//   W  wall zone 1 (key 2)     V  wall zone 2 (key 3)
//   H  conducting wall zone 4 (key 5)
//   S  symmetry (73)           C  cyclic (75)          O  outlet (76)
//   I  velocity inlet zone 0 (key 77)
//   P  pressure inlet zone 1 (key 78, marked pressure)
//   X  cell of type 1 (key 1)
struct Picture_Cell {
    int zone;
    int fluid_zone_number;
};

inline Picture_Cell picture_cell(char c) {
    switch (c) {
    case '.':
        return {74, 0};
    case '1':
        return {74, 1};
    case 'W':
        return {2, 0};
    case 'V':
        return {3, 0};
    case 'H':
        return {5, 0};
    case 'S':
        return {73, 0};
    case 'C':
        return {75, 0};
    case 'O':
        return {76, 0};
    case 'I':
        return {77, 0};
    case 'P':
        return {78, 0};
    case 'X':
        return {1, 0};
    default:
        ADD_FAILURE() << "unknown picture character " << c;
        return {74, 0};
    }
}

// A grid from layers of rows: layers[k-1][j-1][i-1] is cell (i, j, k). Two
// dimensions when there is one layer and `three` is false. Node (i, j, k) is
// placed at (s*(i-2), j-2, k-2) with s = 1 (right-handed) or -1
// (left-handed), plus a small shear so that no coordinate repeats.
inline Structured_Model picture_grid(const std::vector<std::vector<std::string>> &layers,
                                     bool three, bool right_handed = true,
                                     bool temperature = false) {
    Structured_Model m;
    m.dimensions = three ? 3 : 2;
    m.nk = three ? static_cast<int>(layers.size()) : 1;
    m.nj = static_cast<int>(layers.at(0).size());
    m.ni = static_cast<int>(layers.at(0).at(0).size());
    m.node_count = {m.ni - 1, m.nj - 1, three ? m.nk - 1 : 1};
    m.grid_type = 2;
    m.coordinate_system = 1;
    std::size_t n = static_cast<std::size_t>(m.cell_count()) + 1;
    m.x.assign(n, 0.0f);
    m.y.assign(n, 0.0f);
    m.z.assign(n, 0.0f);
    m.zone.assign(n, 74);
    m.fluid_zone_number.assign(n, 0);
    m.cell_type.assign(n, 0);
    m.zone_number.assign(n, 0);
    m.allocated = true;
    m.temperature_active = temperature;
    reset_zone_tables(m);
    m.temperature_active = temperature;
    float s = right_handed ? 1.0f : -1.0f;
    for (int k = 1; k <= m.nk; ++k)
        for (int j = 1; j <= m.nj; ++j)
            for (int i = 1; i <= m.ni; ++i) {
                std::size_t c = static_cast<std::size_t>(m.index(i, j, k));
                char ch = layers.at(static_cast<std::size_t>(k - 1))
                              .at(static_cast<std::size_t>(j - 1))
                              .at(static_cast<std::size_t>(i - 1));
                Picture_Cell cell = picture_cell(ch);
                m.zone[c] = cell.zone;
                m.fluid_zone_number[c] = cell.fluid_zone_number;
                if (ch == 'H') {
                    m.conducting[4] = 1;
                    m.conducting_walls_present = true;
                }
                if (ch == 'P') m.pressure[78] = 1;
                if (i >= 2 && j >= 2 && (k >= 2 || !three)) {
                    m.x[c] = s * (static_cast<float>(i - 2) + 0.125f * static_cast<float>(j - 2));
                    m.y[c] = static_cast<float>(j - 2) + 0.0625f * static_cast<float>(k - 1);
                    m.z[c] = three ? static_cast<float>(k - 2) : 0.0f;
                }
            }
    return m;
}

inline Structured_Model picture_grid_2d(const std::vector<std::string> &rows,
                                        bool temperature = false) {
    return picture_grid({rows}, false, true, temperature);
}

// The mesh keeps pointers into the model's coordinates: the model must live
// as long as the mesh.
Unstructured_Mesh build(Structured_Model &&, const Data_Set * = nullptr) = delete;
inline Unstructured_Mesh build(const Structured_Model &m, const Data_Set *data = nullptr) {
    Unstructured_Mesh mesh;
    EXPECT_TRUE(allocate_mesh(mesh, m.dimensions, m.ni, m.nj, m.nk, data != nullptr));
    load_cells(mesh, m);
    build_mesh(mesh, data != nullptr, data);
    return mesh;
}

// Checks that every face has a first cell, that every cell has 2*dimensions
// faces and is closed by them with one orientation: taking each face's edges
// forwards for its first cell and backwards for its second, the directed
// edges of every cell cancel. Periodic faces reach their second cell through
// the node pairs. Returns the number of failures found.
inline int check_closed_mesh(const Unstructured_Mesh &mesh) {
    int failures = 0;
    const bool three = mesh.dimensions == 3;
    std::map<std::int32_t, std::int32_t> partner; // node at low i -> node at high i
    for (std::int64_t q = 0; q < mesh.table_size; ++q)
        if (mesh.periodic_partner[static_cast<std::size_t>(q)] != 0)
            partner[mesh.node_number[static_cast<std::size_t>(q)]] =
                mesh.periodic_partner[static_cast<std::size_t>(q)];
    std::vector<int> face_count(static_cast<std::size_t>(mesh.cell_count) + 1, 0);
    // Per cell: directed edge (a < b) -> net count.
    std::vector<std::map<std::pair<std::int32_t, std::int32_t>, int>> edges(
        static_cast<std::size_t>(mesh.cell_count) + 1);
    const int cyclic_zone = mesh.zone_index[75];
    for (std::int64_t n = 0; n < mesh.face_count; ++n) {
        const Face_Record &f = mesh.faces[static_cast<std::size_t>(n)];
        if (f.c0 < 1 || f.c0 > mesh.cell_count) {
            ADD_FAILURE() << "face " << n + 1 << " has first cell " << f.c0;
            ++failures;
            continue;
        }
        // A cyclic row of one interior cell joins that cell to itself.
        bool periodic = cyclic_zone != 0 && f.zone == cyclic_zone;
        if (f.c1 < 0 || f.c1 > mesh.cell_count || (f.c1 == f.c0 && !periodic)) {
            ADD_FAILURE() << "face " << n + 1 << " has second cell " << f.c1;
            ++failures;
            continue;
        }
        std::vector<std::int32_t> nodes = {f.n1, f.n2};
        if (three) nodes = {f.n1, f.n2, f.n3, f.n4};
        for (std::int32_t v : nodes)
            if (v < 1 || v > mesh.node_count) {
                ADD_FAILURE() << "face " << n + 1 << " has node " << v;
                ++failures;
            }
        for (int side = 0; side < 2; ++side) {
            std::int32_t cell = side == 0 ? f.c0 : f.c1;
            if (cell == 0) continue;
            ++face_count[static_cast<std::size_t>(cell)];
            std::vector<std::int32_t> ring = nodes;
            if (side == 1 && cyclic_zone != 0 && f.zone == cyclic_zone)
                for (std::int32_t &v : ring)
                    if (partner.count(v)) v = partner[v];
            int sign = side == 0 ? 1 : -1;
            std::size_t edge_count = three ? 4 : 1;
            for (std::size_t e = 0; e < edge_count; ++e) {
                std::int32_t a = ring[e], b = ring[(e + 1) % ring.size()];
                if (a < b)
                    edges[static_cast<std::size_t>(cell)][{a, b}] += sign;
                else
                    edges[static_cast<std::size_t>(cell)][{b, a}] -= sign;
            }
        }
    }
    for (std::int64_t c = 1; c <= mesh.cell_count; ++c) {
        if (face_count[static_cast<std::size_t>(c)] != 2 * mesh.dimensions) {
            ADD_FAILURE() << "cell " << c << " has " << face_count[static_cast<std::size_t>(c)]
                          << " faces";
            ++failures;
        }
        if (three) {
            for (const auto &[edge, net] : edges[static_cast<std::size_t>(c)])
                if (net != 0) {
                    ADD_FAILURE() << "cell " << c << " is open at edge " << edge.first << "-"
                                  << edge.second;
                    ++failures;
                }
        } else {
            // In two dimensions a face is an edge: every node of the cell
            // is left as often as it is reached.
            std::map<std::int32_t, int> degree;
            for (const auto &[edge, net] : edges[static_cast<std::size_t>(c)]) {
                degree[edge.first] += net;
                degree[edge.second] -= net;
            }
            for (const auto &[node, net] : degree)
                if (net != 0) {
                    ADD_FAILURE() << "cell " << c << " is open at node " << node;
                    ++failures;
                }
        }
    }
    return failures;
}

using kv_test::read_file;

inline void write_file(const std::string &path, const std::string &text) {
    kv_test::write_file(path, text);
}

// Compares text with a golden file of tests/golden/. With the environment
// variable KV_UPDATE_GOLDEN set, the golden file is written instead.
inline void expect_golden(const std::string &name, const std::string &text) {
    std::string path = std::string(KV_SOURCE_DIR) + "/tests/golden/" + name;
    if (std::getenv("KV_UPDATE_GOLDEN") != nullptr) write_file(path, text);
    std::string expected = read_file(path);
    EXPECT_FALSE(expected.empty()) << "golden file " << path << " is missing";
    EXPECT_EQ(text, expected) << "differs from " << path;
}

} // namespace kv42vux4::test
