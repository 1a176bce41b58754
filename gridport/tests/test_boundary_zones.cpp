// The faces that groups claim in a volume run: a boundary element claims
// the face with its own nodes (one that matches none claims the boundary
// faces its group's such elements all hold), whether it is an element member
// or a node group's recorded boundary element; a plain node group claims the
// faces whose nodes it all holds, those with a cell on each side only when it
// claims none on the boundary (and says how many it leaves out).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "converters/parallel/thread_count.h"
#include "gridport/core/faces.h"
#include "gridport/core/fix_references.h"
#include "gridport/tests/mesh_builders.h"

using namespace gridport;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Threads_For_Test {
    explicit Threads_For_Test(int n) { parallel::set_formatting_threads_for_tests(n); }
    ~Threads_For_Test() { parallel::set_formatting_threads_for_tests(0); }
};

using Node_Set = std::vector<int>; // node ids, sorted

Node_Set sorted(std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The cells of a block; for tetrahedra, six round each hexahedron's 1-7
// diagonal: unlike the block's own split (round 0-6), some faces inside the
// block then have every corner on the sides x = 0 and z = 0, as in a
// generated mesh.
std::vector<gp_mesh::Cell> cells_of(const gp_mesh::Block &b) {
    if (b.split != gp_mesh::Split::tet) return gp_mesh::block_cells(b);
    std::vector<gp_mesh::Cell> cells;
    for (const gp_mesh::Cell &hex : gp_mesh::block_cells({b.nx, b.ny, b.nz})) {
        static const int tets[6][4] = {{1, 0, 3, 7}, {1, 3, 2, 7}, {1, 2, 6, 7},
                                       {1, 6, 5, 7}, {1, 5, 4, 7}, {1, 4, 0, 7}};
        for (const auto &t : tets)
            cells.push_back({KIND_TET,
                             {hex.nodes[static_cast<std::size_t>(t[0])],
                              hex.nodes[static_cast<std::size_t>(t[1])],
                              hex.nodes[static_cast<std::size_t>(t[2])],
                              hex.nodes[static_cast<std::size_t>(t[3])]}});
    }
    return cells;
}

// The faces of the cells of a block that no other cell has (node ids).
std::vector<Node_Set> boundary_faces(const gp_mesh::Block &b) {
    std::map<Node_Set, int> uses;
    for (const gp_mesh::Cell &c : cells_of(b))
        for (int f = 0; f < Kind_Faces(c.kind); ++f) {
            std::vector<int> ids;
            for (int j = 0; j < Face_Node_Count(c.kind, f); ++j)
                ids.push_back(c.nodes[static_cast<std::size_t>(Face_Node(c.kind, f, j))]);
            ++uses[sorted(ids)];
        }
    std::vector<Node_Set> once;
    for (const auto &[set, n] : uses)
        if (n == 1) once.push_back(set);
    return once;
}

// The coordinates of a node id of the block (unit spacing).
std::array<int, 3> lattice(const gp_mesh::Block &b, int id) {
    const int k = id - b.first_node_id;
    return {k % (b.nx + 1), k / (b.nx + 1) % (b.ny + 1), k / ((b.nx + 1) * (b.ny + 1))};
}

// A run of a block with groups, through reference fixing, faces and zones.
struct Zoning {
    Run_Options options;
    Mesh_Model model{options};
    Default_Zones zones;
    std::string messages;
    gp_mesh::Block block;
    int next_element_id = 100000;

    explicit Zoning(const gp_mesh::Block &b, int dimension = 3) : block(b) {
        options.zoning_method = ZONING_GROUP;
        options.dimension = dimension;
        if (dimension == 3) {
            add_cells(b);
        } else {
            add_plane(b);
        }
    }
    void add_cells(const gp_mesh::Block &b) {
        for (int k = 0; k <= b.nz; ++k)
            for (int j = 0; j <= b.ny; ++j)
                for (int i = 0; i <= b.nx; ++i)
                    model.Add_Node(gp_mesh::node_id(b, i, j, k), i, j, k);
        int id = 1;
        for (gp_mesh::Cell &c : cells_of(b))
            model.Add_Element(id++, c.kind, c.nodes.data());
    }
    // The cells of a block of one layer as triangles (each square split along
    // its 0-2 diagonal) in the plane z = 0.
    void add_plane(const gp_mesh::Block &b) {
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i)
                model.Add_Node(gp_mesh::node_id(b, i, j, 0), i, j, 0);
        int id = 1;
        for (int j = 0; j < b.ny; ++j)
            for (int i = 0; i < b.nx; ++i) {
                int t1[3] = {gp_mesh::node_id(b, i, j, 0), gp_mesh::node_id(b, i + 1, j, 0),
                             gp_mesh::node_id(b, i + 1, j + 1, 0)};
                int t2[3] = {gp_mesh::node_id(b, i, j, 0), gp_mesh::node_id(b, i + 1, j + 1, 0),
                             gp_mesh::node_id(b, i, j + 1, 0)};
                model.Add_Element(id++, KIND_TRI, t1);
                model.Add_Element(id++, KIND_TRI, t2);
            }
    }
    // A boundary element of the given nodes; its element id.
    int add_boundary_element(const Node_Set &ids) {
        std::vector<int> nodes = ids;
        const int kind = nodes.size() == 2 ? KIND_LINE : nodes.size() == 3 ? KIND_TRI : KIND_QUAD;
        model.Add_Element(next_element_id, kind, nodes.data());
        return next_element_id++;
    }
    // A group of element members, one boundary element per node set.
    void element_group(int id, const std::vector<Node_Set> &sets) {
        std::vector<Member> members;
        for (const Node_Set &s : sets)
            members.push_back({MEMBER_ELEMENT, add_boundary_element(s), 0});
        model.Add_Group(id, "g" + std::to_string(id), members);
    }
    // A node group as the readers make it from boundary elements: their
    // nodes as members, the elements recorded beside them.
    void recorded_group(int id, const std::vector<Node_Set> &sets) {
        std::vector<Member> members;
        std::vector<int> elements;
        for (const Node_Set &s : sets) {
            add_boundary_element(s);
            elements.push_back(model.element_count() - 1);
            for (int n : s)
                members.push_back({MEMBER_NODE, n, 0});
        }
        model.Add_Group(id, "g" + std::to_string(id), members, elements);
    }
    void node_group(int id, const std::set<int> &ids) {
        std::vector<Member> members;
        for (int n : ids)
            members.push_back({MEMBER_NODE, n, 0});
        model.Add_Group(id, "g" + std::to_string(id), members);
    }
    void run() {
        CaptureStderr();
        const int ok = Fix_References(model, options) && Make_Faces(model, options) &&
                       Apply_Groups(model, options, zones);
        messages = GetCapturedStderr();
        ASSERT_EQ(ok, 1) << messages;
    }
    // The node ids of face f.
    Node_Set face_ids(const Face_Data &f) const {
        std::vector<int> ids;
        for (int k = 0; k < f.node_count; ++k)
            ids.push_back(model.nodes[static_cast<std::size_t>(f.nodes[k])].id);
        return sorted(ids);
    }
    std::set<Node_Set> zone_faces(int zone) const {
        std::set<Node_Set> faces;
        for (const Face_Data &f : gp_mesh::face_list(model))
            if (f.zone == zone) faces.insert(face_ids(f));
        return faces;
    }
    // The faces whose nodes all lie in ids, with a cell on each side or not.
    std::set<Node_Set> faces_within(const std::set<int> &ids, bool two_sided) const {
        std::set<Node_Set> faces;
        for (const Face_Data &f : gp_mesh::face_list(model)) {
            const Node_Set nodes = face_ids(f);
            const bool inside =
                std::all_of(nodes.begin(), nodes.end(), [&](int n) { return ids.count(n) != 0; });
            if (inside && (f.second_element >= 0) == two_sided) faces.insert(nodes);
        }
        return faces;
    }
};

std::set<int> nodes_of(const std::vector<Node_Set> &sets) {
    std::set<int> ids;
    for (const Node_Set &s : sets)
        ids.insert(s.begin(), s.end());
    return ids;
}

// The boundary faces of a block on its planes x = 0 and z = 0 (the walls
// of the cases below): a group that covers two sides, whose nodes along the
// shared edge are the corners of faces inside the block.
std::vector<Node_Set> walls_of(const gp_mesh::Block &b) {
    std::vector<Node_Set> walls;
    for (const Node_Set &f : boundary_faces(b)) {
        bool x0 = true, z0 = true;
        for (int id : f) {
            x0 = x0 && lattice(b, id)[0] == 0;
            z0 = z0 && lattice(b, id)[2] == 0;
        }
        if (x0 || z0) walls.push_back(f);
    }
    return walls;
}

gp_mesh::Block tet_box() {
    gp_mesh::Block b;
    b.nx = 3;
    b.ny = 2;
    b.nz = 2;
    b.split = gp_mesh::Split::tet;
    return b;
}

// The walls of a tetrahedral box given in each form a reader gives them:
// the group takes exactly the faces of its triangles, and none of the faces
// inside the box whose corners all lie on the walls.
TEST(BoundaryZones, BoundaryElementsClaimExactlyTheirFaces) {
    enum Form { element_members, recorded_node_group };
    for (Form form : {element_members, recorded_node_group})
        for (int threads : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "form " << form << ", " << threads << " threads");
            const Threads_For_Test use(threads);
            Zoning z(tet_box());
            const std::vector<Node_Set> walls = walls_of(z.block);
            if (form == element_members)
                z.element_group(1, walls);
            else
                z.recorded_group(1, walls);
            z.run();
            EXPECT_EQ(z.messages, "");
            const std::set<Node_Set> expected(walls.begin(), walls.end());
            EXPECT_EQ(z.zone_faces(0), expected);
            // The faces the old rule also gave the walls: inside the box,
            // along the edge the two sides share. They stay interior.
            const std::set<Node_Set> inside = z.faces_within(nodes_of(walls), true);
            EXPECT_FALSE(inside.empty());
            for (const Node_Set &f : inside)
                EXPECT_EQ(expected.count(f), 0u);
            // The nodes still carry the group's mark.
            for (int id : nodes_of(walls))
                EXPECT_EQ(z.model.nodes[static_cast<std::size_t>(id - 1)].zone, 0) << id;
        }
}

// The same walls as a plain node group: the faces on the boundary whose
// nodes it holds, and a warning for those inside that it leaves out.
TEST(BoundaryZones, NodeGroupsOnTheBoundaryLeaveTheFacesInside) {
    Zoning z(tet_box());
    const std::vector<Node_Set> walls = walls_of(z.block);
    const std::set<int> ids = nodes_of(walls);
    z.node_group(1, ids);
    z.run();
    EXPECT_EQ(z.zone_faces(0), z.faces_within(ids, false));
    const std::size_t left_out = z.faces_within(ids, true).size();
    ASSERT_GT(left_out, 0u);
    EXPECT_EQ(z.messages, "Warning: group g1 holds every node of " + std::to_string(left_out) +
                              " faces with a cell on each side; they are left out of its "
                              "zone.\n");
    for (const Face_Data &f : gp_mesh::face_list(z.model))
        if (f.zone == 0) {
            EXPECT_LT(f.second_element, 0);
        }
}

// A node group of a plane inside the volume (a baffle or an interface)
// claims the faces on it, which all have a cell on each side.
TEST(BoundaryZones, ANodeGroupInsideTheVolumeKeepsItsPlane) {
    for (gp_mesh::Split split : {gp_mesh::Split::hex, gp_mesh::Split::tet}) {
        gp_mesh::Block b;
        b.nx = 2;
        b.ny = 2;
        b.nz = 2;
        b.split = split;
        Zoning z(b);
        std::set<int> plane;
        for (int k = 0; k <= 2; ++k)
            for (int j = 0; j <= 2; ++j)
                plane.insert(gp_mesh::node_id(b, 1, j, k));
        z.node_group(1, plane);
        z.run();
        EXPECT_EQ(z.messages, "");
        const std::set<Node_Set> claimed = z.zone_faces(0);
        EXPECT_EQ(claimed, z.faces_within(plane, true));
        EXPECT_EQ(claimed.size(), split == gp_mesh::Split::hex ? 4u : 8u);
    }
}

// The cases of the rule on small meshes, each with the faces (node ids) its
// groups take: boundary elements over a face they do not match, groups that
// overlap, lines of a two-dimensional mesh.
TEST(BoundaryZones, TheCasesOfTheRule) {
    gp_mesh::Block hex2;
    hex2.nx = 2;
    const int a = gp_mesh::node_id(hex2, 0, 0, 0), c = gp_mesh::node_id(hex2, 0, 1, 0),
              d = gp_mesh::node_id(hex2, 0, 0, 1), e = gp_mesh::node_id(hex2, 0, 1, 1);
    const Node_Set x0 = sorted({a, c, d, e});
    const int m0 = gp_mesh::node_id(hex2, 1, 0, 0), m1 = gp_mesh::node_id(hex2, 1, 1, 0),
              m2 = gp_mesh::node_id(hex2, 1, 0, 1), m3 = gp_mesh::node_id(hex2, 1, 1, 1);
    const Node_Set middle = sorted({m0, m1, m2, m3});
    struct Case {
        const char *name;
        void (*groups)(Zoning &, const Node_Set &, const Node_Set &);
        // The faces of zones 0 and 1.
        std::vector<Node_Set> zone0, zone1;
    };
    const Case cases[] = {
        {"two triangles over a quadrilateral face claim it through their marks",
         [](Zoning &z, const Node_Set &p, const Node_Set &) {
             z.element_group(1, {sorted({p[0], p[1], p[3]}), sorted({p[0], p[3], p[2]})});
         },
         {x0},
         {}},
        {"recorded triangles over a quadrilateral face claim it the same way",
         [](Zoning &z, const Node_Set &p, const Node_Set &) {
             z.recorded_group(1, {sorted({p[0], p[1], p[3]}), sorted({p[0], p[3], p[2]})});
         },
         {x0},
         {}},
        {"unmatched elements never claim a face with a cell on each side",
         [](Zoning &z, const Node_Set &, const Node_Set &q) {
             z.element_group(1, {sorted({q[0], q[1], q[3]}), sorted({q[0], q[3], q[2]})});
         },
         {},
         {}},
        {"a boundary quadrilateral inside the volume claims its face",
         [](Zoning &z, const Node_Set &, const Node_Set &q) { z.element_group(1, {q}); },
         {middle},
         {}},
        {"the later of two groups with the same element takes its face",
         [](Zoning &z, const Node_Set &p, const Node_Set &q) {
             z.element_group(1, {p, q});
             z.recorded_group(2, {p});
         },
         {middle},
         {x0}},
        {"a node group after a boundary element group takes what it holds",
         [](Zoning &z, const Node_Set &p, const Node_Set &) {
             z.element_group(1, {p});
             z.node_group(2, {p.begin(), p.end()});
         },
         {},
         {x0}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Zoning z(hex2);
        k.groups(z, x0, middle);
        z.run();
        EXPECT_EQ(z.zone_faces(0), std::set<Node_Set>(k.zone0.begin(), k.zone0.end()));
        EXPECT_EQ(z.zone_faces(1), std::set<Node_Set>(k.zone1.begin(), k.zone1.end()));
    }
}

// Two dimensions: the lines of two sides of a square of triangles claim
// their edges and not the edge inside that joins the two sides.
TEST(BoundaryZones, LinesClaimTheirEdgesInTwoDimensions) {
    gp_mesh::Block b;
    b.nx = 3;
    b.ny = 3;
    b.nz = 0;
    Zoning z(b, 2);
    std::vector<Node_Set> lines;
    for (int i = 0; i < 3; ++i)
        lines.push_back(sorted({gp_mesh::node_id(b, i, 0, 0), gp_mesh::node_id(b, i + 1, 0, 0)}));
    for (int j = 0; j < 3; ++j) {
        const int x = 3;
        lines.push_back(sorted({gp_mesh::node_id(b, x, j, 0), gp_mesh::node_id(b, x, j + 1, 0)}));
    }
    z.element_group(1, lines);
    z.run();
    EXPECT_EQ(z.zone_faces(0), std::set<Node_Set>(lines.begin(), lines.end()));
    // The diagonal of the corner square joins a node of each side.
    const Node_Set diagonal = sorted({gp_mesh::node_id(b, 2, 0, 0), gp_mesh::node_id(b, 3, 1, 0)});
    EXPECT_EQ(z.faces_within(nodes_of(lines), true).count(diagonal), 1u);
}

// Many groups of every kind (more marks than one pass over the faces
// holds): each face takes the last group that claims it by the rule.
TEST(BoundaryZones, ManyGroupsFollowTheRule) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const Threads_For_Test use(threads);
        Zoning z(tet_box());
        const std::vector<Node_Set> outside = boundary_faces(z.block);
        std::mt19937 rng(7);
        std::uniform_int_distribution<std::size_t> pick(0, outside.size() - 1);
        std::uniform_int_distribution<int> node(1, z.model.node_count());
        struct Claim {
            int kind; // 0 element members, 1 recorded, 2 node group
            std::vector<Node_Set> elements;
            std::set<int> nodes;
        };
        std::vector<Claim> claims;
        for (int g = 0; g < 60; ++g) {
            Claim c;
            c.kind = g % 3;
            if (c.kind < 2) {
                for (int k = 0; k < 4; ++k)
                    c.elements.push_back(outside[pick(rng)]);
                if (c.kind == 0) z.element_group(g + 1, c.elements);
                if (c.kind == 1) z.recorded_group(g + 1, c.elements);
            } else {
                for (const Node_Set &f : {outside[pick(rng)], outside[pick(rng)]})
                    c.nodes.insert(f.begin(), f.end());
                for (int k = 0; k < 3; ++k)
                    c.nodes.insert(node(rng));
                z.node_group(g + 1, c.nodes);
            }
            claims.push_back(c);
        }
        z.run();
        const int n = static_cast<int>(claims.size());
        std::map<Node_Set, int> expected;
        for (const Face_Data &f : gp_mesh::face_list(z.model))
            expected[z.face_ids(f)] = f.second_element >= 0 ? n + 1 : n + 2;
        for (int g = 0; g < n; ++g) {
            const Claim &c = claims[static_cast<std::size_t>(g)];
            if (c.kind < 2) {
                for (const Node_Set &f : c.elements)
                    expected[f] = g;
                continue;
            }
            const std::set<Node_Set> on_boundary = z.faces_within(c.nodes, false);
            for (const Node_Set &f : on_boundary)
                expected[f] = g;
            if (on_boundary.empty())
                for (const Node_Set &f : z.faces_within(c.nodes, true))
                    expected[f] = g;
        }
        int claimed = 0;
        for (const Face_Data &f : gp_mesh::face_list(z.model)) {
            EXPECT_EQ(f.zone, expected[z.face_ids(f)]);
            claimed += f.zone < n;
        }
        EXPECT_GT(claimed, 40);
    }
}

} // namespace
