// Mesh construction: numbering, zones, faces, periodic pairs, orientation.
#include "kv42vux4/data_file.h"
#include "kv42vux4/tests/write_test_support.h"

#include <gtest/gtest.h>

namespace kv42vux4 {
namespace {

using test::build;
using test::check_closed_mesh;
using test::picture_grid;
using test::picture_grid_2d;

struct Coordinates {
    float x, y, z;
};

// Node numbers start at 1 while node_list starts at 0, so node 1 is read from entry 0. Passing 0,
// which means "no node", wraps to a huge index and makes at() throw instead of reading a wrong
// node.
Coordinates node_at(const Unstructured_Mesh &mesh, std::int32_t number) {
    Coordinates c{};
    mesh.node_coordinates(mesh.node_list.at(static_cast<std::size_t>(number - 1)), c.x, c.y, c.z);
    return c;
}

// Side of the first cell seen from each face: the sign of the face normal
// (right-hand rule over its nodes; in two dimensions the edge turned by -90
// degrees) against the direction from the face to the first cell's centre.
// Returns the set of signs found over the non-periodic faces.
std::set<int> first_cell_sides(const Unstructured_Mesh &mesh) {
    // In two dimensions a face is an edge, and only n1 and n2 are read from its record.
    const bool three = mesh.dimensions == 3;
    // Indexed by cell number. Numbers start at 1 because 0 in c0 or c1 means "no cell", so entry 0
    // is left unused.
    std::vector<Coordinates> centre(static_cast<std::size_t>(mesh.cell_count) + 1, {0, 0, 0});
    std::vector<int> seen(static_cast<std::size_t>(mesh.cell_count) + 1, 0);
    auto nodes_of = [&](const Face_Record &f) {
        return three ? std::vector<std::int32_t>{f.n1, f.n2, f.n3, f.n4}
                     : std::vector<std::int32_t>{f.n1, f.n2};
    };
    for (std::int64_t n = 0; n < mesh.face_count; ++n) {
        const Face_Record &f = mesh.faces[static_cast<std::size_t>(n)];
        for (std::int32_t cell : {f.c0, f.c1}) {
            if (cell == 0) continue;
            // A corner is added once for each face of the cell that contains it. On a closed cell
            // all corners get equal weight, so the average is the mean corner: a quadrilateral
            // collects 8 additions, 2 per corner, and a hexahedron 24, 3 per corner.
            for (std::int32_t v : nodes_of(f)) {
                Coordinates p = node_at(mesh, v);
                Coordinates &c = centre[static_cast<std::size_t>(cell)];
                c.x += p.x;
                c.y += p.y;
                c.z += p.z;
                ++seen[static_cast<std::size_t>(cell)];
            }
        }
    }
    // Starts at 1 because seen[0] stays 0 and would divide by zero.
    for (std::size_t c = 1; c < centre.size(); ++c) {
        centre[c].x /= static_cast<float>(seen[c]);
        centre[c].y /= static_cast<float>(seen[c]);
        centre[c].z /= static_cast<float>(seen[c]);
    }
    std::set<int> sides;
    const int cyclic_zone = mesh.zone_index[75];
    for (std::int64_t n = 0; n < mesh.face_count; ++n) {
        const Face_Record &f = mesh.faces[static_cast<std::size_t>(n)];
        // The zone index is 0 when the mesh has no periodic zone, and faces towards key 1 also
        // carry zone 0. Without the first test those unzoned faces would be skipped as if they
        // were periodic.
        if (cyclic_zone != 0 && f.zone == cyclic_zone) continue;
        std::vector<std::int32_t> v = nodes_of(f);
        double nx = 0, ny = 0, nz = 0, mx = 0, my = 0, mz = 0;
        // The modulo closes the loop from the last node back to the first. The sum gives twice the
        // face area along the normal: for (0,0,0), (1,0,0), (1,1,0), (0,1,0) only the third edge
        // contributes, (1-0)*(1+1), so nz = 2 and the normal points to +z.
        for (std::size_t a = 0; a < v.size(); ++a) {
            Coordinates p = node_at(mesh, v[a]), q = node_at(mesh, v[(a + 1) % v.size()]);
            // Newell's normal.
            nx += (p.y - q.y) * (p.z + q.z);
            ny += (p.z - q.z) * (p.x + q.x);
            nz += (p.x - q.x) * (p.y + q.y);
            mx += p.x / static_cast<double>(v.size());
            my += p.y / static_cast<double>(v.size());
            mz += p.z / static_cast<double>(v.size());
        }
        // With two nodes the loop above runs the edge forth and back and its terms cancel to zero,
        // so the normal is set here. An edge (dx, dy) becomes (dy, -dx): going from (0,0) to (1,0)
        // gives (0,-1). The midpoint from the loop is still used.
        if (!three) {
            Coordinates p = node_at(mesh, v[0]), q = node_at(mesh, v[1]);
            nx = q.y - p.y;
            ny = -(q.x - p.x);
            nz = 0;
        }
        // Relies on c0 being a real cell on every face, boundary faces included. A 0 here would
        // silently measure against the unused entry at the origin.
        const Coordinates &c = centre[static_cast<std::size_t>(f.c0)];
        double dot = nx * (c.x - mx) + ny * (c.y - my) + nz * (c.z - mz);
        // A degenerate face, or a centre lying in the plane of the face, gives 0. It is kept as a
        // value of its own, so a comparison with {1} fails instead of hiding it.
        sides.insert(dot > 0 ? 1 : dot < 0 ? -1 : 0);
    }
    return sides;
}

// Takes a plain function pointer, so only lambdas without captures can be passed. Each true result
// adds 1 to the count.
std::int64_t faces_with(const Unstructured_Mesh &mesh, bool (*test)(const Face_Record &)) {
    std::int64_t n = 0;
    for (std::int64_t f = 0; f < mesh.face_count; ++f)
        n += test(mesh.faces[static_cast<std::size_t>(f)]);
    return n;
}

TEST(mesh_construction, ring_of_walls_around_two_fluid_cells) {
    Structured_Model model = picture_grid_2d({"WWWW", "W..W", "WWWW"});
    Unstructured_Mesh mesh = build(model);
    // Two cells side by side share one edge: 4 + 4 - 2 = 6 nodes and 4 + 4 - 1 = 7 faces, of which
    // 1 is interior and 6 are on the boundary.
    EXPECT_EQ(mesh.node_count, 6);
    EXPECT_EQ(mesh.cell_count, 2);
    EXPECT_EQ(mesh.face_count, 7);
    EXPECT_EQ(mesh.pair_count, 0);
    EXPECT_EQ(faces_with(mesh, [](const Face_Record &f) { return f.c1 != 0; }), 1);
    EXPECT_EQ(faces_with(mesh, [](const Face_Record &f) { return f.c1 == 0; }), 6);
    EXPECT_EQ(check_closed_mesh(mesh), 0);
    // Only agreement between the faces is required here; which sign they agree on is left open in
    // two dimensions.
    EXPECT_EQ(first_cell_sides(mesh).size(), 1u);
    // Zones registered in first-encounter order: the wall first, then fluid.
    EXPECT_EQ(mesh.zone_index[2], 1);
    // Zone indices start at 1, since 0 stands for a key that was never registered.
    EXPECT_EQ(mesh.zone_index[74], 2);
    EXPECT_EQ(mesh.zone_count, 2);
}

TEST(mesh_construction, nodes_are_numbered_in_corner_order_of_the_live_cells) {
    Structured_Model m = picture_grid_2d({"WWWW", "W..W", "WWWW"});
    Unstructured_Mesh mesh = build(m);
    // Cell (2,2): P0 (2,2), Pi (3,2), Pj (2,3), Pij (3,3); cell (3,2) adds
    // Pi (4,2) and Pij (4,3).
    const std::pair<int, int> expected[] = {{2, 2}, {3, 2}, {2, 3}, {3, 3}, {4, 2}, {4, 3}};
    // The second cell also touches (3,2) and (3,3), but these keep numbers 2 and 4 from the first
    // cell. A two-dimensional mesh table has a single layer, addressed with k = 0.
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(mesh.node_list[static_cast<std::size_t>(n)],
                  mesh.index(expected[n].first, expected[n].second, 0))
            << "node " << n + 1;
}

TEST(mesh_construction, cells_are_numbered_zone_by_zone_in_key_order) {
    // Fluid zone 1 (key 133) met first, plain fluid (74) second: the plain
    // fluid cells still come first.
    Structured_Model m = picture_grid_2d({"WWWWWW", "W11..W", "W.1..W", "WWWWWW"});
    Unstructured_Mesh mesh = build(m);
    ASSERT_EQ(mesh.cell_count, 8);
    std::vector<std::int32_t> fluid, zoned;
    // Walks the grid with i fastest and collects the numbers in that order. Comparing whole
    // vectors therefore checks the order inside each zone as well as the split between zones.
    for (int j = 1; j <= m.nj; ++j)
        for (int i = 1; i <= m.ni; ++i) {
            std::size_t q = static_cast<std::size_t>(mesh.index(i, j, 0));
            // Walls have no cell number, so they must be passed over before sorting by key.
            if (mesh.cell_number[q] == 0) continue;
            (mesh.key[q] == 74 ? fluid : zoned).push_back(mesh.cell_number[q]);
        }
    EXPECT_EQ(fluid, (std::vector<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(zoned, (std::vector<std::int32_t>{6, 7, 8}));
    EXPECT_EQ(check_closed_mesh(mesh), 0);
}

// With NI = 6 the four fluid cells are (2,2) to (5,2), and the cyclic cells sit at i = 1 and i =
// 6.
TEST(mesh_construction, cyclic_row_joins_its_ends) {
    Structured_Model m = picture_grid_2d({"WWWWWW", "C....C", "WWWWWW"});
    Unstructured_Mesh mesh = build(m);
    const int ni = m.ni;
    std::int64_t second = mesh.index(2, 2, 0), last = mesh.index(ni - 1, 2, 0);
    // The low i face of cell (2,2) joins it to cell (NI-1,2), in the
    // periodic zone; no face is made at the high end.
    std::int32_t low = mesh.face_slot[face_i][static_cast<std::size_t>(second)];
    // Face numbers start at 1, so a missing face must stop the test before low - 1 is used as an
    // index.
    ASSERT_NE(low, 0);
    const Face_Record &f = mesh.faces[static_cast<std::size_t>(low - 1)];
    EXPECT_EQ(f.c0, mesh.cell_number[static_cast<std::size_t>(second)]);
    EXPECT_EQ(f.c1, mesh.cell_number[static_cast<std::size_t>(last)]);
    EXPECT_EQ(f.zone, mesh.zone_index[75]);
    // A cell's slot holds its low face, so the high face of the last cell would be stored one step
    // further on, at (6,2).
    EXPECT_EQ(mesh.face_slot[face_i][static_cast<std::size_t>(last + 1)], 0);
    // Nodes (2,2) and (2,3) are paired with (NI,2) and (NI,3).
    EXPECT_EQ(mesh.pair_count, 2);
    // The row has nodes at j = 2 and j = 3, the bottom and top corners of its cells. The partner
    // is stored as a node number, not as a table index.
    for (int j : {2, 3}) {
        std::size_t a = static_cast<std::size_t>(mesh.index(2, j, 0));
        std::size_t b = static_cast<std::size_t>(mesh.index(ni, j, 0));
        // The high end has no i face, yet its nodes must exist because the bottom and top faces of
        // the last cell use them.
        EXPECT_NE(mesh.node_number[b], 0);
        EXPECT_EQ(mesh.periodic_partner[a], mesh.node_number[b]) << "row " << j;
    }
    EXPECT_EQ(mesh.face_count, 4 + 4 + 1 + 3); // bottom, top, periodic, interior
    EXPECT_EQ(check_closed_mesh(mesh), 0);
}

TEST(mesh_construction, cyclic_cells_off_a_cyclic_row_are_plain_boundaries) {
    struct Case {
        const char *name;
        std::vector<std::string> rows;
        // A joined row yields two pairs, one for its lower and one for its upper line of nodes.
        std::int64_t pairs;
    };
    // Joining needs cyclic cells at both ends and a fluid second cell; a cyclic cell in between
    // does not prevent it. In the last case NI = 3, so the second cell and the last interior cell
    // are the same one.
    const Case cases[] = {
        {"cyclic at the high end only", {"WWWWWW", "W....C", "WWWWWW"}, 0},
        {"cyclic at the low end only", {"WWWWWW", "C....W", "WWWWWW"}, 0},
        {"cyclic inside a cyclic row", {"WWWWWW", "C.C..C", "WWWWWW"}, 2},
        {"cyclic inside a plain row", {"WWWWWW", "W..C.W", "WWWWWW"}, 0},
        {"cyclic row with a solid second cell", {"WWWWWW", "CW...C", "WWWWWW"}, 0},
        {"one interior cell joined to itself", {"WWW", "C.C", "WWW"}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Structured_Model model = picture_grid_2d(c.rows);
        Unstructured_Mesh mesh = build(model);
        EXPECT_EQ(mesh.pair_count, c.pairs);
        EXPECT_EQ(check_closed_mesh(mesh), 0);
        // Every face of the periodic zone that is not a joining face has
        // one cell.
        for (std::int64_t n = 0; n < mesh.face_count; ++n) {
            const Face_Record &f = mesh.faces[static_cast<std::size_t>(n)];
            // Limited to the cases without pairs, because a joining face has a cell on both sides
            // and its c1 is not 0.
            if (f.zone == mesh.zone_index[75] && c.pairs == 0) {
                EXPECT_EQ(f.c1, 0);
            }
        }
    }
}

TEST(mesh_construction, faces_towards_cells_of_type_one_have_no_zone) {
    Structured_Model model = picture_grid_2d({"WXWW", "X..W", "WWWW"});
    Unstructured_Mesh mesh = build(model);
    EXPECT_EQ(mesh.zone_index[1], 0);
    // The low i face of (2,2) and the low j face of (2,2) border key 1.
    for (Face_Direction d : {face_i, face_j}) {
        // X stands at (2,1) and (1,2), so cell (2,2) borders it through its low j face and its low
        // i face.
        std::int32_t face = mesh.face_slot[d][static_cast<std::size_t>(mesh.index(2, 2, 0))];
        ASSERT_NE(face, 0);
        EXPECT_EQ(mesh.faces[static_cast<std::size_t>(face - 1)].zone, 0);
    }
    std::vector<Face_Zone> zones = list_face_zones(mesh);
    // Adding up the listed counts shows that faces with zone 0 are not lost when the zones are
    // listed; they form a group of their own, ahead of the registered zones.
    std::int64_t listed = 0;
    for (const Face_Zone &z : zones)
        listed += z.count;
    EXPECT_EQ(listed, mesh.face_count); // every face is in a written zone
    ASSERT_FALSE(zones.empty());
    EXPECT_EQ(zones[0].key, unzoned_face_key);
    // These are the two faces looked up above.
    EXPECT_EQ(zones[0].count, 2);
    EXPECT_EQ(check_closed_mesh(mesh), 0);
}

// A high face is stored one step beyond its cell, so a live cell at i = NI needs a slot at NI + 1.
// The tables must have room for that margin.
TEST(mesh_construction, live_cells_in_the_outermost_layer_stay_inside_the_tables) {
    struct Case {
        const char *name;
        std::vector<std::vector<std::string>> layers;
        bool three;
        std::int64_t cells;
    };
    // The expected counts are the dots in each picture: 4 * 3 = 12, then 3 + 1 = 4 for the corner,
    // then 3 * 2 * 2 = 12.
    const Case cases[] = {
        {"two dimensions, all fluid", {{"....", "....", "...."}}, false, 12},
        {"two dimensions, fluid corner", {{"W...", "WWW.", "WWWW"}}, false, 4},
        {"three dimensions, all fluid", {{"...", "..."}, {"...", "..."}}, true, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Structured_Model model = picture_grid(c.layers, c.three);
        Unstructured_Mesh mesh = build(model);
        EXPECT_EQ(mesh.cell_count, c.cells);
        EXPECT_EQ(check_closed_mesh(mesh), 0);
        std::int64_t listed = 0;
        for (const Face_Zone &z : list_face_zones(mesh))
            listed += z.count;
        EXPECT_EQ(listed, mesh.face_count);
    }
}

TEST(mesh_construction, conducting_walls_are_cells_only_with_temperature) {
    const std::vector<std::string> rows = {"WWWWWW", "I.HH.O", "WWWWWW"};
    struct Case {
        bool temperature;
        std::int64_t cells;
        bool solid_zone;
    };
    // The row holds two fluid cells and two H cells, giving 4 cells with temperature and 2
    // without.
    for (Case c : {Case{true, 4, true}, Case{false, 2, false}}) {
        SCOPED_TRACE(c.temperature ? "temperature on" : "temperature off");
        Structured_Model model = picture_grid_2d(rows, c.temperature);
        Unstructured_Mesh mesh = build(model);
        EXPECT_EQ(mesh.cell_count, c.cells);
        // Cell (3,2) is the first H of the row, so its live flag follows the temperature switch.
        EXPECT_EQ(mesh.live[static_cast<std::size_t>(mesh.index(3, 2, 0))] != 0, c.solid_zone);
        EXPECT_EQ(check_closed_mesh(mesh), 0);
    }
}

TEST(mesh_construction, orientation_follows_the_handedness_of_the_grid) {
    // The H at (3,3,3) is a cell only with temperature. Its faces towards the fluid are thus
    // interior faces in one run and boundary faces in the other, and both kinds get checked for
    // orientation.
    const std::vector<std::vector<std::string>> layers = {
        {"WWWWW", "WWWWW", "WWWWW", "WWWWW"},
        {"SSSSS", "I...O", "I...O", "VVVVV"},
        {"SSSSS", "I...O", "I.H.O", "VVVVV"},
        {"WWWWW", "WWWWW", "WWWWW", "WWWWW"},
    };
    for (bool right : {true, false}) {
        for (bool temperature : {true, false}) {
            SCOPED_TRACE(std::string(right ? "right" : "left") + "-handed, temperature " +
                         (temperature ? "on" : "off"));
            Structured_Model m = picture_grid(layers, true, right, temperature);
            Unstructured_Mesh mesh = build(m);
            EXPECT_EQ(grid_orientation(mesh), right ? 1 : 0);
            EXPECT_EQ(check_closed_mesh(mesh), 0);
            // Whatever the handedness, every face sees its first cell on the
            // same side of its normal.
            EXPECT_EQ(first_cell_sides(mesh), std::set<int>{1});
        }
    }
}

TEST(mesh_construction, flipped_records_follow_the_rule_of_the_handedness) {
    // One live cell: its low faces are built with it as first cell, its high
    // faces with the (non-live) neighbour first.
    const std::vector<std::vector<std::string>> layers = {
        {"WWW", "WWW", "WWW"}, {"WWW", "W.W", "WWW"}, {"WWW", "WWW", "WWW"}};
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "right-handed" : "left-handed");
        Structured_Model model = picture_grid(layers, true, right);
        Unstructured_Mesh mesh = build(model);
        ASSERT_EQ(mesh.face_count, 6);
        std::int64_t q = mesh.index(2, 2, 2);
        // The directions run i, j, k. The low face is found at the cell's own index and the high
        // face at the index of the next cell in that direction, where it counts as a low face.
        for (int d = 0; d < 3; ++d) {
            std::int64_t step = d == 0 ? 1 : d == 1 ? mesh.stride_j : mesh.stride_k;
            std::int32_t low = mesh.face_slot[d][static_cast<std::size_t>(q)];
            std::int32_t high = mesh.face_slot[d][static_cast<std::size_t>(q + step)];
            ASSERT_NE(low, 0);
            ASSERT_NE(high, 0);
            const Face_Record &l = mesh.faces[static_cast<std::size_t>(low - 1)];
            const Face_Record &h = mesh.faces[static_cast<std::size_t>(high - 1)];
            // Right-handed grids reverse the faces whose first cell was live;
            // left-handed ones keep them. Boundary faces end with the cell
            // first either way.
            EXPECT_EQ(l.flipped, right ? 1 : 0) << "direction " << d;
            // High faces are built with the neighbour first, so putting the cell first reverses
            // them for both kinds of grid. Only the low faces tell the two apart.
            EXPECT_EQ(h.flipped, 1) << "direction " << d;
            EXPECT_EQ(l.c0, 1);
            EXPECT_EQ(l.c1, 0);
            EXPECT_EQ(h.c0, 1);
            EXPECT_EQ(h.c1, 0);
        }
        EXPECT_EQ(check_closed_mesh(mesh), 0);
        EXPECT_EQ(first_cell_sides(mesh), std::set<int>{1});
    }
}

TEST(mesh_construction, two_dimensional_boundary_faces_are_reversed_once) {
    Structured_Model model = picture_grid_2d({"WWW", "W.W", "WWW"});
    Unstructured_Mesh mesh = build(model);
    std::int64_t q = mesh.index(2, 2, 0);
    std::int32_t low = mesh.face_slot[face_i][static_cast<std::size_t>(q)];
    std::int32_t high = mesh.face_slot[face_i][static_cast<std::size_t>(q + 1)];
    const Face_Record &l = mesh.faces[static_cast<std::size_t>(low - 1)];
    const Face_Record &h = mesh.faces[static_cast<std::size_t>(high - 1)];
    EXPECT_EQ(l.flipped, 0);
    EXPECT_EQ(h.flipped, 1);
    // Low i face: Pj, P0 as built; high i face: Pij, Pi reversed to Pi, Pij.
    EXPECT_EQ(l.n1, mesh.node_number[static_cast<std::size_t>(q + mesh.stride_j)]);
    EXPECT_EQ(l.n2, mesh.node_number[static_cast<std::size_t>(q)]);
    EXPECT_EQ(h.n1, mesh.node_number[static_cast<std::size_t>(q + 1)]);
    EXPECT_EQ(h.n2, mesh.node_number[static_cast<std::size_t>(q + 1 + mesh.stride_j)]);
    // With coordinates growing along i and j, the low edge runs from (2,3) to (2,2) and the high
    // edge from (3,2) to (3,3). Turned by -90 degrees, both normals point away from the cell, so
    // the faces agree on -1. Without the reversal of the high edge they would disagree.
    EXPECT_EQ(first_cell_sides(mesh).size(), 1u);
}

TEST(mesh_construction, face_values_come_from_the_slot_cell) {
    Structured_Model m = picture_grid_2d({"WWWW", "W..W", "WWWW"});
    Data_Set data;
    data.cells = m.cell_count();
    // Each entry is its array's base plus its own position, so a result names its source: 203 is
    // entry 3 of data_252_3. The extra element allows for positions counted from 1.
    auto fill = [&](Data_Array a, float base) {
        data.arrays[a].resize(static_cast<std::size_t>(data.cells) + 1);
        for (std::size_t n = 0; n < data.arrays[a].size(); ++n)
            data.arrays[a][n] = base + static_cast<float>(n);
    };
    fill(data_253_3, 100.0f); // first value of i faces
    fill(data_252_3, 200.0f); // second value of i faces
    fill(data_254_3, 300.0f); // first value of j faces
    fill(data_252_4, 400.0f); // second value of j faces
    Unstructured_Mesh mesh = build(m, &data);
    for (int d = 0; d < 2; ++d) {
        // Runs one step past the fluid cells to reach the high faces. The high i face of (3,2) is
        // stored at (4,2), so its values are expected from that wall cell, not from the fluid
        // cell.
        for (int i = 2; i <= 4; ++i)
            for (int j = 2; j <= 3; ++j) {
                std::int32_t f = mesh.face_slot[d][static_cast<std::size_t>(mesh.index(i, j, 0))];
                // Not every slot in this range has a face; there is no i face at j = 3, for
                // example.
                if (f == 0) continue;
                float n = static_cast<float>(m.index(i, j, 1));
                const Face_Values &v = mesh.face_values[static_cast<std::size_t>(f - 1)];
                // The first value is expected with its sign changed and the second as stored:
                // entry 6 of the i arrays gives -106 and 206. The rule is the same for low faces,
                // kept as built, and for high faces, which are reversed.
                EXPECT_EQ(v.value1, -((d == 0 ? 100.0f : 300.0f) + n)) << i << "," << j;
                EXPECT_EQ(v.value2, (d == 0 ? 200.0f : 400.0f) + n) << i << "," << j;
            }
    }
}

TEST(mesh_construction, random_grids_are_closed_and_fully_zoned) {
    // Pictures drawn at random from every kind of cell, the outermost layer
    // included: every mesh must be closed, with one orientation, and every
    // face must be in a written zone.
    const std::string kinds = "....1WVHSCOIPX";
    // The fixed seed and wrapping unsigned arithmetic give the same pictures on every run, so a
    // failing round can be repeated. Adding or moving a call to next() changes all pictures drawn
    // after it.
    std::uint32_t state = 12345;
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        // The low bits of a generator modulo a power of two repeat after short periods, so they
        // are dropped before the remainder is taken.
        return state >> 8;
    };
    for (int round = 0; round < 60; ++round) {
        bool three = round % 2 == 1;
        // Sizes run from 3 to 7 in i and from 3 to 6 in j; three-dimensional rounds, the odd ones,
        // have 2 to 5 layers.
        int ni = 3 + static_cast<int>(next() % 5), nj = 3 + static_cast<int>(next() % 4);
        int nk = three ? 2 + static_cast<int>(next() % 4) : 1;
        std::vector<std::vector<std::string>> layers(static_cast<std::size_t>(nk));
        for (auto &layer : layers)
            for (int j = 0; j < nj; ++j) {
                std::string row;
                for (int i = 0; i < ni; ++i)
                    row += kinds[next() % kinds.size()];
                layer.push_back(row);
            }
        for (bool right : {true, false}) {
            SCOPED_TRACE("round " + std::to_string(round) + (right ? " right" : " left"));
            // Both handednesses use the same picture. Temperature is off in every third round,
            // which covers grids of two and of three dimensions.
            Structured_Model model = picture_grid(layers, three, right, round % 3 != 0);
            Unstructured_Mesh mesh = build(model);
            EXPECT_EQ(check_closed_mesh(mesh), 0);
            std::int64_t listed = 0;
            for (const Face_Zone &z : list_face_zones(mesh))
                listed += z.count;
            EXPECT_EQ(listed, mesh.face_count);
            EXPECT_EQ(faces_in_writing_order(mesh, list_face_zones(mesh)).size(),
                      static_cast<std::size_t>(mesh.face_count));
            std::int64_t live = 0;
            // Counts the expected cells from the model alone, independently of the mesh. Cells of
            // key 1 have no zone and so must not be counted even when they are live.
            for (std::int64_t c = 0; c < model.cell_count(); ++c)
                live += is_live_cell(model, c) && zone_key(model, c) > 1;
            EXPECT_EQ(mesh.cell_count, live);
        }
    }
}

TEST(mesh_construction, random_grids_see_every_first_cell_on_one_side) {
    // Boundary cells in the outermost layer (so every corner has stored
    // coordinates), any cells inside: every face of a three-dimensional grid
    // has its first cell on the same side of its normal, whatever the
    // handedness; in two dimensions the side is the same for every face.
    const std::string inside = "....1WVHSOIPX";
    // Neither set contains the cyclic letter C, so no joining faces arise for first_cell_sides to
    // leave out.
    const std::string boundary = "WVSOIPX";
    std::uint32_t state = 777;
    auto next = [&]() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int round = 0; round < 40; ++round) {
        bool three = round % 2 == 0;
        int ni = 3 + static_cast<int>(next() % 5), nj = 3 + static_cast<int>(next() % 4);
        // At least 3 layers, since the first and last are boundary and an inside layer must remain
        // between them.
        int nk = three ? 3 + static_cast<int>(next() % 3) : 1;
        std::vector<std::vector<std::string>> layers(static_cast<std::size_t>(nk));
        for (int k = 1; k <= nk; ++k)
            for (int j = 1; j <= nj; ++j) {
                std::string row;
                for (int i = 1; i <= ni; ++i) {
                    // The k test applies only in three dimensions; a flat grid has k = 1 = nk
                    // everywhere, which would turn every cell into a boundary cell.
                    bool outer =
                        i == 1 || i == ni || j == 1 || j == nj || (three && (k == 1 || k == nk));
                    const std::string &set = outer ? boundary : inside;
                    row += set[next() % set.size()];
                }
                layers[static_cast<std::size_t>(k - 1)].push_back(row);
            }
        for (bool right : {true, false}) {
            SCOPED_TRACE("round " + std::to_string(round) + (right ? " right" : " left"));
            // Left-handed grids are built only in three dimensions; for flat ones this argument is
            // true in both passes.
            Structured_Model model = picture_grid(layers, three, right || !three, round % 4 != 1);
            Unstructured_Mesh mesh = build(model);
            EXPECT_EQ(check_closed_mesh(mesh), 0);
            // The inside may happen to hold no live cell, as a 3 by 3 picture has just one inside
            // cell. The set of sides would then be empty and the size check would fail.
            if (mesh.face_count == 0) continue;
            std::set<int> sides = first_cell_sides(mesh);
            EXPECT_EQ(sides.size(), 1u);
            if (three) {
                EXPECT_EQ(sides, std::set<int>{1});
            }
        }
    }
}

TEST(mesh_construction, allocation_refuses_grids_beyond_the_numbering) {
    Unstructured_Mesh mesh;
    // 2501 cubed is about 15.6 billion cells, while the 32-bit node, cell and face numbers end
    // near 2.1 billion.
    EXPECT_FALSE(allocate_mesh(mesh, 3, 2501, 2501, 2501));
    // Dimensions other than 2 and 3 and empty directions must be refused too, and the same mesh
    // object must still be usable after these refusals.
    EXPECT_FALSE(allocate_mesh(mesh, 4, 3, 3, 3));
    EXPECT_FALSE(allocate_mesh(mesh, 2, 0, 3, 1));
    EXPECT_TRUE(allocate_mesh(mesh, 2, 3, 3, 1));
    // One spare cell on each side makes 3 + 2 = 5 per direction; a flat grid gets no spare layers
    // in k.
    EXPECT_EQ(mesh.table_size, 5 * 5);
}

} // namespace
} // namespace kv42vux4
