// Faces, couplings and zoning: face making with orientation, the face
// lookup rule, group application, couples with their checks, removal of
// invalid elements, zone linking with type decisions, and cell order.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "converters/parallel/thread_count.h"
#include "gridport/core/face_hash.h"
#include "gridport/core/faces.h"
#include "gridport/core/fix_references.h"
#include "gridport/core/stages.h"
#include "gridport/tests/mesh_builders.h"

using namespace gridport;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Fixture {
    Run_Options options;
    Mesh_Model model{options};
    Default_Zones zones;
    Fixture() {
        options.zoning_method = ZONING_GROUP;
        model.keep_element_faces = true; // Element_Face of any element face, quickly
    }
    // Runs Fix_References and the preparation steps up to (and including)
    // the named number of steps: 1 Make_Faces ... 6 Order_Cells.
    int prepare(int steps = 6, std::string *err = nullptr) {
        CaptureStderr();
        int ok = Fix_References(model, options);
        for (int s = 0; ok && s < steps; ++s)
            ok = step(s);
        std::string text = GetCapturedStderr();
        if (err) *err = text;
        return ok;
    }
    // Runs step s (0 Make_Faces ... 5 Order_Cells) alone, its messages
    // captured.
    int prepare_step(int s) {
        CaptureStderr();
        const int ok = step(s);
        GetCapturedStderr();
        return ok;
    }
    int step(int s) {
        switch (s) {
        case 0:
            return Make_Faces(model, options);
        case 1:
            return Apply_Groups(model, options, zones);
        case 2:
            return Couple_Faces(model, options, zones);
        case 3:
            return Remove_Invalid_Elements(model, options);
        case 4:
            return Link_Zones(model, options);
        default:
            return Order_Cells(model, options);
        }
    }
};

// The argument is an index into the node array, not a node ID from the input. Elements hold such
// indices once Fix_References has run, so callers need at least prepare(0) first.
gp_mesh::Vec position(const Mesh_Model &m, int node) {
    const Node &n = m.nodes[static_cast<std::size_t>(node)];
    return {n.x, n.y, n.z};
}

// The right-hand normal of a face points into its first element.
void expect_oriented(const Mesh_Model &m) {
    for (int fi = 0; fi < m.face_count(); ++fi) {
        const Face_Data f = m.Face_At(fi);
        const Element &e = m.elements[static_cast<std::size_t>(f.first_element)];
        gp_mesh::Vec centre{0, 0, 0}, fc{0, 0, 0};
        for (int k = 0; k < Kind_Nodes(e.kind); ++k) {
            gp_mesh::Vec p = position(m, e.nodes[k]);
            centre = {centre.x + p.x / Kind_Nodes(e.kind), centre.y + p.y / Kind_Nodes(e.kind),
                      centre.z + p.z / Kind_Nodes(e.kind)};
        }
        for (int k = 0; k < f.node_count; ++k) {
            gp_mesh::Vec p = position(m, f.nodes[k]);
            fc = {fc.x + p.x / f.node_count, fc.y + p.y / f.node_count, fc.z + p.z / f.node_count};
        }
        gp_mesh::Vec o = position(m, f.nodes[0]);
        gp_mesh::Vec n;
        if (f.node_count == 2) {
            gp_mesh::Vec d = gp_mesh::sub(position(m, f.nodes[1]), o);
            n = {-d.y, d.x, 0}; // left of the edge
        } else {
            n = gp_mesh::cross(gp_mesh::sub(position(m, f.nodes[1]), o),
                               gp_mesh::sub(position(m, f.nodes[2]), o));
        }
        EXPECT_GT(gp_mesh::dot(n, gp_mesh::sub(centre, fc)), 0) << "face " << fi;
    }
}

TEST(MakeFaces, TwoHexesShareOneFace) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 2;
    gp_mesh::add_block(f.model, b);
    ASSERT_EQ(f.prepare(2), 1);
    ASSERT_EQ(f.model.face_count(), 11);
    int shared = 0;
    for (const Face_Data &face : gp_mesh::face_list(f.model)) {
        if (face.second_element >= 0) {
            ++shared;
            EXPECT_EQ(face.first_element, 0);
            EXPECT_EQ(face.second_element, 1);
            EXPECT_EQ(face.zone, f.zones.interior);
        } else {
            EXPECT_EQ(face.zone, f.zones.exterior);
        }
    }
    EXPECT_EQ(shared, 1);
    expect_oriented(f.model);
}

TEST(MakeFaces, StructuredBlocksGiveTheExpectedFaceCounts) {
    struct Case {
        gp_mesh::Split split;
        int nx, ny, nz;
        int faces;
    };
    // Hexes: 3 faces per cell plus the boundary; wedges add one diagonal
    // quad per hex; tets add the six inner triangles and split the quads.
    const Case cases[] = {
        {gp_mesh::Split::hex, 3, 2, 2, (4 * 2 * 2) + (3 * 3 * 2) + (3 * 2 * 3)},
        {gp_mesh::Split::wedge, 3, 2, 2, 2 * (3 * 2 * 3) + (4 * 2 * 2) + (3 * 3 * 2) + 3 * 2 * 2},
        {gp_mesh::Split::tet, 2, 2, 2,
         2 * ((3 * 2 * 2) + (2 * 3 * 2) + (2 * 2 * 3)) + 6 * 2 * 2 * 2},
    };
    for (const Case &c : cases) {
        Fixture f;
        gp_mesh::Block b;
        b.nx = c.nx;
        b.ny = c.ny;
        b.nz = c.nz;
        b.split = c.split;
        gp_mesh::add_block(f.model, b);
        ASSERT_EQ(f.prepare(1), 1);
        EXPECT_EQ(f.model.face_count(), c.faces);
        for (int e = 0; e < f.model.element_count(); ++e) {
            const Element &el = f.model.elements[e];
            for (int k = 0; k < Kind_Faces(el.kind); ++k) {
                const Face_Data face = f.model.Face_At(Element_Face(f.model, e, k));
                EXPECT_TRUE(face.first_element == e || face.second_element == e);
            }
        }
        expect_oriented(f.model);
    }
}

TEST(MakeFaces, SignedMeasureOfMirrorImages) {
    Fixture f;
    f.model.Add_Node(1, 0, 0, 0);
    f.model.Add_Node(2, 1, 0, 0);
    f.model.Add_Node(3, 0, 1, 0);
    f.model.Add_Node(4, 0, 0, 1);  // above: on the right-hand normal side of 0 1 2
    f.model.Add_Node(5, 0, 0, -1); // the mirror image
    int up[4] = {1, 2, 3, 4}, down[4] = {1, 2, 3, 5};
    f.model.Add_Element(1, KIND_TET, up);
    f.model.Add_Element(2, KIND_TET, down);
    ASSERT_EQ(f.prepare(0), 1);
    EXPECT_NEAR(Signed_Measure(f.model, f.model.elements[0], 3), -1.0 / 6, 1e-15);
    EXPECT_NEAR(Signed_Measure(f.model, f.model.elements[1], 3), 1.0 / 6, 1e-15);
    ASSERT_EQ(Make_Faces(f.model, f.options), 1);
    // The first tet's faces are in reverse table order, the mirror's in table order.
    const Face_Data first = f.model.Face_At(Element_Face(f.model, 0, 0));
    EXPECT_EQ(std::vector<int>(first.nodes.begin(), first.nodes.begin() + 3),
              (std::vector<int>{1, 2, 0}));
    const Face_Data mirror = f.model.Face_At(Element_Face(f.model, 1, 1));
    EXPECT_EQ(std::vector<int>(mirror.nodes.begin(), mirror.nodes.begin() + 3),
              (std::vector<int>{0, 1, 4}));
    expect_oriented(f.model);
}

TEST(MakeFaces, TwoDimensionalEdgesKeepTheFirstCellOnTheLeft) {
    struct Case {
        const char *name;
        std::vector<std::array<double, 2>> corners;
        int kind;
        std::vector<std::vector<int>> edges; // node indices per face
    };
    const Case cases[] = {
        {"counter-clockwise triangle",
         {{0, 0}, {1, 0}, {0, 1}},
         KIND_TRI,
         {{0, 1}, {1, 2}, {2, 0}}},
        {"clockwise triangle", {{0, 0}, {0, 1}, {1, 0}}, KIND_TRI, {{1, 0}, {2, 1}, {0, 2}}},
        {"counter-clockwise quad",
         {{0, 0}, {2, 0}, {2, 1}, {0, 1}},
         KIND_QUAD,
         {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.options.dimension = 2;
        int ids[4];
        for (std::size_t i = 0; i < c.corners.size(); ++i) {
            f.model.Add_Node(static_cast<int>(i) + 1, c.corners[i][0], c.corners[i][1], 0);
            ids[i] = static_cast<int>(i) + 1;
        }
        f.model.Add_Element(1, c.kind, ids);
        ASSERT_EQ(f.prepare(1), 1) << c.name;
        ASSERT_EQ(f.model.face_count(), static_cast<int>(c.edges.size()));
        for (std::size_t k = 0; k < c.edges.size(); ++k) {
            const Face_Data face = f.model.Face_At(static_cast<int>(k));
            EXPECT_EQ(face.node_count, 2);
            EXPECT_EQ(face.nodes[0], c.edges[k][0]) << c.name << " edge " << k;
            EXPECT_EQ(face.nodes[1], c.edges[k][1]) << c.name << " edge " << k;
        }
        expect_oriented(f.model);
    }
}

// In surface mode the elements themselves carry the zones, so Make_Faces succeeds without creating
// a face, and later steps must cope with an empty face list.
TEST(MakeFaces, SurfaceModeMakesNoFaces) {
    Fixture f;
    f.options.surface = true;
    f.model.Add_Node(1, 0, 0, 0);
    f.model.Add_Node(2, 1, 0, 0);
    f.model.Add_Node(3, 0, 1, 0);
    int tri[3] = {1, 2, 3};
    f.model.Add_Element(1, KIND_TRI, tri);
    ASSERT_EQ(f.prepare(1), 1);
    EXPECT_EQ(f.model.face_count(), 0);
}

// Runs the test body with the face-making and formatting threads set to n.
struct Threads_For_Test {
    explicit Threads_For_Test(int n) { parallel::set_formatting_threads_for_tests(n); }
    ~Threads_For_Test() { parallel::set_formatting_threads_for_tests(0); }
};

// The lookup returns the newest face of the searched face's bucket (the sum
// of its node indices modulo three buckets per element) that has the same
// node count and contains every searched node, also for degenerate elements
// whose faces repeat a node; compared here with a direct scan over all faces,
// for one thread and for several.
TEST(MakeFaces, LookupFollowsTheContainmentRule) {
    // Seeds 3..6: random degenerate elements; 7..9: structured blocks of
    // tetrahedra, wedges and hexahedra; 10..12: random elements of distinct
    // nodes, many of whose faces have three or more cells.
    for (int threads : {1, 2, 4})
        for (unsigned seed : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u}) {
            SCOPED_TRACE(testing::Message() << threads << " threads, seed " << seed);
            const Threads_For_Test use(threads);
            std::mt19937 rng(seed);
            Fixture f;
            if (seed >= 7 && seed <= 9) {
                gp_mesh::Block b;
                b.nx = 3;
                b.ny = 2;
                b.nz = 2;
                b.split = seed == 7   ? gp_mesh::Split::tet
                          : seed == 8 ? gp_mesh::Split::wedge
                                      : gp_mesh::Split::hex;
                gp_mesh::add_block(f.model, b);
            } else {
                const int nodes = 12;
                for (int i = 0; i < nodes; ++i)
                    f.model.Add_Node(i + 1, i % 3, (i / 3) % 2, i / 6 + 0.1 * (i % 5));
                std::uniform_int_distribution<int> pick(1, nodes);
                for (int e = 0; e < 60; ++e) {
                    Element el;
                    el.id = e + 1;
                    el.kind = (e % 3 == 0) ? KIND_HEX : (e % 3 == 1 ? KIND_TET : KIND_WEDGE);
                    for (int k = 0; k < Kind_Nodes(el.kind); ++k)
                        el.nodes[k] = pick(rng);
                    if (seed >= 10) {
                        std::vector<int> ids(nodes);
                        for (int i = 0; i < nodes; ++i)
                            ids[static_cast<std::size_t>(i)] = i + 1;
                        std::shuffle(ids.begin(), ids.end(), rng);
                        std::copy(ids.begin(), ids.begin() + Kind_Nodes(el.kind), el.nodes.begin());
                    }
                    f.model.elements.push_back(el); // stored as generated, repeats and all
                }
            }
            ASSERT_EQ(f.prepare(0), 1);
            ASSERT_EQ(Make_Faces(f.model, f.options), 1);

            // Replay with a direct scan.
            std::vector<Face_Data> faces;
            std::vector<int> second;
            for (int e = 0; e < f.model.element_count(); ++e) {
                const Element &el = f.model.elements[e];
                const double v = Signed_Measure(f.model, el, 3);
                for (int k = 0; k < Kind_Faces(el.kind); ++k) {
                    const int count = Face_Node_Count(el.kind, k);
                    int n[4];
                    for (int j = 0; j < count; ++j)
                        n[j] = el.nodes[Face_Node(el.kind, k, v > 0 ? j : count - 1 - j)];
                    const long buckets = 3L * f.model.element_count();
                    auto bucket = [buckets](const int *nodes, int count) {
                        long sum = 0;
                        for (int j = 0; j < count; ++j)
                            sum += nodes[j];
                        return sum % buckets;
                    };
                    int found = -1;
                    for (int i = static_cast<int>(faces.size()) - 1; i >= 0 && found < 0; --i) {
                        if (faces[i].node_count != count) continue;
                        if (bucket(faces[i].nodes.data(), count) != bucket(n, count)) continue;
                        bool all = true;
                        for (int j = 0; j < count; ++j)
                            all = all &&
                                  std::find(faces[i].nodes.begin(), faces[i].nodes.begin() + count,
                                            n[j]) != faces[i].nodes.begin() + count;
                        if (all) found = i;
                    }
                    if (found >= 0) {
                        second[found] = e;
                    } else {
                        Face_Data face;
                        face.node_count = count;
                        std::copy(n, n + count, face.nodes.begin());
                        faces.push_back(face);
                        second.push_back(-1);
                        found = static_cast<int>(faces.size()) - 1;
                    }
                    EXPECT_EQ(Element_Face(f.model, e, k), found)
                        << "seed " << seed << " element " << e;
                }
            }
            ASSERT_EQ(f.model.face_count(), static_cast<int>(faces.size())) << seed;
            for (std::size_t i = 0; i < faces.size(); ++i)
                EXPECT_EQ(f.model.faces[i].second_element, second[i]) << "face " << i;
        }
}

// A degenerate quadrilateral written with its last node repeated: its
// collapsed edge (node 5 twice, bucket 10 mod 6) shares a bucket with no
// other edge, so it becomes a face of its own with one cell instead of being
// taken for the element's own edge 2-5 (which would then list the element on
// both sides).
// A mesh of several pieces of elements, whose faces are sorted by owner
// across the pieces, gets the same faces and element face slots with any
// number of threads, also with thread counts that split the nodes unevenly.
TEST(MakeFaces, ManyPiecesGiveTheFacesOfOneThread) {
    auto make = [](int threads) {
        const Threads_For_Test use(threads);
        auto f = std::make_unique<Fixture>();
        gp_mesh::Block b;
        b.nx = 24;
        b.ny = 24;
        b.nz = 32;
        b.split = gp_mesh::Split::wedge; // 36864 wedges: two pieces
        gp_mesh::add_block(f->model, b);
        EXPECT_EQ(f->prepare(1), 1);
        return f;
    };
    const auto one = make(1);
    for (int threads : {2, 3, 8}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const auto many = make(threads);
        ASSERT_EQ(many->model.face_count(), one->model.face_count());
        for (std::size_t i = 0; i < one->model.faces.size(); ++i) {
            const Face_Data a = one->model.Face_At(static_cast<int>(i)),
                            b = many->model.Face_At(static_cast<int>(i));
            ASSERT_EQ(b.node_count, a.node_count) << "face " << i;
            ASSERT_EQ(b.nodes, a.nodes) << "face " << i;
            ASSERT_EQ(b.first_element, a.first_element) << "face " << i;
            ASSERT_EQ(b.second_element, a.second_element) << "face " << i;
        }
        for (int e = 0; e < one->model.element_count(); ++e)
            for (int k = 0; k < MAX_ELEMENT_FACES; ++k)
                ASSERT_EQ(Element_Face(many->model, e, k), Element_Face(one->model, e, k))
                    << "element " << e << " face " << k;
    }
}

// Face making on several threads keeps the faces of the element faces that
// later stages name (couples, element-face members) and finds any other by
// its nodes: both give the faces of every slot kept whole, also after the
// boundary elements before the cells are removed and the cells move down.
TEST(MakeFaces, NamedElementFacesAndTheRestFoundByNodesMatchTheWholeTable) {
    auto faces_of = [](bool keep_all) {
        Fixture f;
        f.model.keep_element_faces = keep_all;
        const gp_mesh::Block b{.nx = 3, .ny = 2, .nz = 2};
        int tri[3] = {gp_mesh::node_id(b, 0, 0, 0), gp_mesh::node_id(b, 0, 1, 0),
                      gp_mesh::node_id(b, 0, 1, 1)};
        f.model.Add_Element(100, KIND_TRI, tri); // a boundary element, removed
        gp_mesh::add_block(f.model, b);
        f.model.Add_Group(1, "side", {{MEMBER_ELEMENT_FACE, 4, 3}, {MEMBER_ELEMENT_FACE, 9, 2}});
        int child = 3, face = 0;
        f.model.Add_Face_Couple(COUPLE_PAIR, 2, 1, 1, &child, &face);
        EXPECT_EQ(f.prepare(4), 1);
        EXPECT_EQ(f.model.element_count(), 12);
        EXPECT_EQ(f.model.element_faces.whole, keep_all);
        if (!keep_all) {
            EXPECT_EQ(f.model.element_faces.slots.size(), 4u);
        }
        std::vector<int> faces;
        for (int e = 0; e < f.model.element_count(); ++e)
            for (int k = 0; k < MAX_ELEMENT_FACES; ++k)
                faces.push_back(Element_Face(f.model, e, k));
        return faces;
    };
    const std::vector<int> whole = faces_of(true);
    EXPECT_EQ(faces_of(false), whole);
    EXPECT_EQ(std::count(whole.begin(), whole.end(), -1), 0);
}

// Tetrahedra that share one node and no face: that node is the smallest of
// three faces of each, all different. Matching them on one thread (one
// owner of every node) stays quick and makes every face once.
TEST(MakeFaces, ManyFacesOfOneSmallestNodeAreMatchedQuickly) {
    const Threads_For_Test use(1);
    Fixture f;
    constexpr int tets = 40000;
    f.model.Add_Node(1, 0, 0, 0);
    for (int t = 0; t < tets; ++t) {
        const double x = 1 + t;
        f.model.Add_Node(2 + 3 * t, x, 0, 0);
        f.model.Add_Node(3 + 3 * t, x, 1, 0);
        f.model.Add_Node(4 + 3 * t, x, 0, 1);
        int nodes[4] = {1, 2 + 3 * t, 3 + 3 * t, 4 + 3 * t};
        f.model.Add_Element(t + 1, KIND_TET, nodes);
    }
    ASSERT_EQ(f.prepare(1), 1);
    ASSERT_EQ(f.model.face_count(), 4 * tets);
    for (const Face &face : f.model.faces)
        ASSERT_LT(face.second_element, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(Element_Face(f.model, tets - 1, k), 4 * (tets - 1) + k);
}

// The faces of the one-pass lookup around one node that every element
// shares (the apex of a fan, with a degenerate element elsewhere in the
// mesh) are spread over many buckets: chained in the node's own few, each
// lookup walked them all and such a mesh took time quadratic in its faces.
TEST(MakeFaces, OnePassLookupSpreadsTheFacesOfOneSmallestNode) {
    constexpr int faces = 60000;
    Face_Hash hash;
    ASSERT_TRUE(hash.Create(2 * faces, faces, false, 2 * faces + 1));
    for (int f = 0; f < faces; ++f) {
        const int nodes[3] = {0, 1 + 2 * f, 2 + 2 * f};
        ASSERT_TRUE(hash.Insert(f, nodes, 3));
    }
    EXPECT_LT(hash.Longest_Bucket(), static_cast<std::size_t>(faces / 100));
}

// Pairs of tetrahedra around one common node 0: pair t shares the face
// {0, x_t, y_t}, and x_t + y_t is the same for every pair, so that all the
// shared faces have the same smallest node and the same node sum (the same
// first place and the same short hash), and the pairs' other faces around
// node 0 lie between them. Each shared face is still made once, with its
// own pair on its two sides, on one thread and on several.
TEST(MakeFaces, FacesOfOneSmallestNodeAndOneNodeSumAreToldApart) {
    constexpr int pairs = 600;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        const Threads_For_Test use(threads);
        Fixture f;
        // Node indices follow the order of the ids: 0, x 1..pairs, y
        // pairs+1..2*pairs, then the two apexes of every pair.
        f.model.Add_Node(1, 0, 0, 0);
        for (int t = 0; t < pairs; ++t)
            f.model.Add_Node(2 + t, 1 + t, 0, 0);
        for (int t = 0; t < pairs; ++t)
            f.model.Add_Node(2 + pairs + t, 1 + (pairs - 1 - t), 1, 0);
        auto x_of = [](int t) { return 1 + t; };
        auto y_of = [](int t) { return 2 * pairs - t; }; // x + y = 2 * pairs + 1
        for (int t = 0; t < pairs; ++t) {
            const int above = 2 + 2 * pairs + 2 * t, below = above + 1;
            f.model.Add_Node(above, 1 + t, 0.5, 1);
            f.model.Add_Node(below, 1 + t, 0.5, -1);
            int a[4] = {1, 1 + x_of(t), 1 + y_of(t), above};
            int b[4] = {1, 1 + x_of(t), 1 + y_of(t), below};
            f.model.Add_Element(1 + 2 * t, KIND_TET, a);
            f.model.Add_Element(2 + 2 * t, KIND_TET, b);
        }
        ASSERT_EQ(f.prepare(1), 1);
        ASSERT_EQ(f.model.face_count(), 7 * pairs);
        int shared = 0;
        for (int i = 0; i < f.model.face_count(); ++i) {
            const Face_Data face = f.model.Face_At(i);
            if (face.second_element < 0) continue;
            const int t = face.first_element / 2;
            ASSERT_EQ(face.first_element, 2 * t) << "face " << i;
            ASSERT_EQ(face.second_element, 2 * t + 1) << "face " << i;
            std::array<int, 3> nodes{face.nodes[0], face.nodes[1], face.nodes[2]};
            std::sort(nodes.begin(), nodes.end());
            EXPECT_EQ(nodes, (std::array<int, 3>{0, x_of(t), y_of(t)})) << "face " << i;
            ++shared;
        }
        EXPECT_EQ(shared, pairs);
    }
}

TEST(MakeFaces, CollapsedEdgeOfADegenerateQuadStaysAFaceOfItsOwn) {
    Fixture f;
    f.options.dimension = 2;
    const double xy[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    for (int i = 0; i < 6; ++i)
        f.model.Add_Node(i + 1, xy[i][0], xy[i][1], 0);
    int a[4] = {1, 2, 5, 4};
    int b[4] = {2, 3, 6, 6};
    f.model.Add_Element(1, KIND_QUAD, a);
    CaptureStderr();
    f.model.Add_Element(2, KIND_QUAD, b);
    GetCapturedStderr();
    ASSERT_EQ(f.prepare(0), 1);
    ASSERT_EQ(Make_Faces(f.model, f.options), 1);
    ASSERT_EQ(f.model.face_count(), 8);
    struct Expect {
        int face;     // element face number
        int nodes[2]; // node indices
        int second;   // second element
    };
    const Expect table[] = {{0, {1, 2}, -1}, {1, {2, 5}, -1}, {2, {5, 5}, -1}, {3, {5, 1}, -1}};
    for (const Expect &e : table) {
        const int index = Element_Face(f.model, 1, e.face);
        ASSERT_GE(index, 4) << "face " << e.face;
        const Face_Data face = f.model.Face_At(index);
        EXPECT_EQ(face.nodes[0], e.nodes[0]) << "face " << e.face;
        EXPECT_EQ(face.nodes[1], e.nodes[1]) << "face " << e.face;
        EXPECT_EQ(face.first_element, 1) << "face " << e.face;
        EXPECT_EQ(face.second_element, e.second) << "face " << e.face;
    }
    EXPECT_NE(Element_Face(f.model, 1, 1), Element_Face(f.model, 1, 2));
}

TEST(Dumps, UnusedNodeSlotsShowMinusOne) {
    Fixture f;
    f.model.Add_Node(1, 0, 0, 0);
    f.model.Add_Node(2, 1, 0, 0);
    f.model.Add_Node(3, 0, 1, 0);
    f.model.Add_Node(4, 0, 0, 1);
    int tet[4] = {1, 2, 3, 4};
    f.model.Add_Element(5, KIND_TET, tet);
    // Two steps are needed because the dump prints zones. With no groups of its own the model has
    // the default fluid, interior and exterior zones as 0, 1 and 2, hence grp 2 on these boundary
    // faces.
    ASSERT_EQ(f.prepare(2), 1);
    CaptureStderr();
    Dump_Element(f.model, 0);
    Dump_Face(f.model, 99); // no such face: nothing
    // The model has one element, so index 3 is out of range and must print nothing, as the exact
    // comparison below confirms.
    Dump_Element(f.model, 3);
    // Face index 0 is listed like any other face.
    EXPECT_EQ(GetCapturedStderr(), " Element 0 ID 5 v[0, 1, 2, 3, -1, -1, -1, -1]\n"
                                   "  0: FaceID 0 grp 2, e0 0 e1 -1 cpl -1 v[1, 2, 0, -1]\n"
                                   "  1: FaceID 1 grp 2, e0 0 e1 -1 cpl -1 v[3, 1, 0, -1]\n"
                                   "  2: FaceID 2 grp 2, e0 0 e1 -1 cpl -1 v[2, 3, 0, -1]\n"
                                   "  3: FaceID 3 grp 2, e0 0 e1 -1 cpl -1 v[1, 3, 2, -1]\n");
}

// ---- Apply_Groups ------------------------------------------------------------

TEST(ApplyGroups, DefaultGroupsAreAppendedInOrder) {
    struct Case {
        bool surface;
        const char *first;
        int first_type;
    };
    // Just the first default group depends on the mode: cells need a fluid zone, while surface
    // elements are themselves walls.
    for (const Case &c : {Case{false, "default-fluid", 1}, Case{true, "default-wall", 3}}) {
        Fixture f;
        f.options.surface = c.surface;
        gp_mesh::Block b;
        if (c.surface) {
            f.model.Add_Node(1, 0, 0, 0);
            f.model.Add_Node(2, 1, 0, 0);
            f.model.Add_Node(3, 0, 1, 0);
            int tri[3] = {1, 2, 3};
            f.model.Add_Element(1, KIND_TRI, tri);
        } else {
            gp_mesh::add_block(f.model, b);
        }
        // The larger ID is added first, which shows that the default groups continue after the
        // highest ID, 41, and not after the last one added, 7.
        f.model.Add_Group(41, "mine");
        f.model.Add_Group(7, "other");
        ASSERT_EQ(f.prepare(2), 1);
        ASSERT_EQ(f.model.group_count(), 6);
        const char *names[4] = {c.first, "default-interior", "default-exterior", "parent"};
        const int types[4] = {c.first_type, 2, 3, 31};
        // Two groups were added before, so the defaults sit at indices 2 to 5 with the IDs 42 to
        // 45. The zone numbers checked below are these indices, not the IDs.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(f.model.groups[2 + k].name, names[k]);
            EXPECT_EQ(f.model.groups[2 + k].type, types[k]);
            EXPECT_EQ(f.model.groups[2 + k].id, 42 + k);
        }
        EXPECT_EQ(f.zones.cell, 2);
        EXPECT_EQ(f.zones.parent, 5);
    }
}

TEST(ApplyGroups, BoundaryElementsMarkTheHexFacesTheyCover) {
    // A 2 x 2 x 1 hex block with two boundary triangles covering the x = 0
    // quad of the first hex; the triangles are dropped later.
    Fixture f;
    gp_mesh::Block b;
    b.nx = 2;
    b.ny = 2;
    gp_mesh::add_block(f.model, b);
    const int a = gp_mesh::node_id(b, 0, 0, 0), c = gp_mesh::node_id(b, 0, 1, 0),
              d = gp_mesh::node_id(b, 0, 0, 1), e = gp_mesh::node_id(b, 0, 1, 1);
    int t1[3] = {a, c, e}, t2[3] = {a, e, d};
    f.model.Add_Element(100, KIND_TRI, t1);
    f.model.Add_Element(101, KIND_TRI, t2);
    f.model.Add_Group(1, "wall-x0", {{MEMBER_ELEMENT, 100, 0}, {MEMBER_ELEMENT, 101, 0}});
    ASSERT_EQ(f.prepare(5), 1);
    EXPECT_EQ(f.model.element_count(), 4);
    int in_group = 0;
    for (const Face_Data &face : gp_mesh::face_list(f.model)) {
        if (face.zone != 0) continue;
        ++in_group;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(f.model.nodes[face.nodes[k]].x, 0);
    }
    EXPECT_EQ(in_group, 1);
    EXPECT_EQ(f.model.groups[0].zone_size, 1);
    EXPECT_EQ(f.model.groups[0].type, 3);
}

TEST(ApplyGroups, NodeGroupsClaimFacesLaterGroupsWin) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 2;
    gp_mesh::add_block(f.model, b);
    // The groups share the two nodes on the edge x = 0, z = 0. The first group claims its two
    // faces before the second takes over those nodes, so it keeps both, and the second gets the
    // one face whose four nodes it holds.
    std::vector<Member> bottom, x0;
    for (int i = 0; i <= 2; ++i)
        for (int j = 0; j <= 1; ++j)
            bottom.push_back({MEMBER_NODE, gp_mesh::node_id(b, i, j, 0), 0});
    for (int j = 0; j <= 1; ++j)
        for (int k = 0; k <= 1; ++k)
            x0.push_back({MEMBER_NODE, gp_mesh::node_id(b, 0, j, k), 0});
    // Every node of the block: claims every face, but earlier ones win back
    // nothing because later groups overwrite.
    f.model.Add_Group(1, "bottom", bottom);
    f.model.Add_Group(2, "x0", x0);
    ASSERT_EQ(f.prepare(5), 1);
    EXPECT_EQ(f.model.groups[0].zone_size, 2);
    EXPECT_EQ(f.model.groups[1].zone_size, 1);
    EXPECT_EQ(f.model.groups[0].type, 3);
    EXPECT_EQ(f.model.groups[1].type, 3);
}

// Many node groups (random, overlapping node sets) claim the same faces or
// surface elements as a direct rendering of the rule does.
TEST(ApplyGroups, ManyNodeGroupsFollowTheRule) {
    // Up to 64 marking groups share one pass over the items; more test the
    // items round each group's nodes.
    for (int threads : {1, 3})
        for (bool surface : {false, true}) {
            for (int groups : {3, 40, 64, 70}) {
                SCOPED_TRACE(testing::Message() << threads << " threads, " << groups << " groups");
                const Threads_For_Test use(threads);
                Fixture f;
                f.options.surface = surface;
                gp_mesh::Block b;
                b.nx = 4;
                b.ny = 3;
                b.nz = surface ? 0 : 3;
                if (surface) {
                    // A plane of triangles and quads.
                    int id = 1;
                    for (int j = 0; j <= b.ny; ++j)
                        for (int i = 0; i <= b.nx; ++i)
                            f.model.Add_Node(id++, i, j, 0);
                    for (int j = 0; j < b.ny; ++j)
                        for (int i = 0; i < b.nx; ++i) {
                            int a = 1 + i + 5 * j;
                            int q[4] = {a, a + 1, a + 6, a + 5};
                            int t1[3] = {a, a + 1, a + 6}, t2[3] = {a, a + 6, a + 5};
                            if ((i + j) % 2) {
                                f.model.Add_Element(id++, KIND_QUAD, q);
                            } else {
                                f.model.Add_Element(id++, KIND_TRI, t1);
                                f.model.Add_Element(id++, KIND_TRI, t2);
                            }
                        }
                } else {
                    gp_mesh::add_block(f.model, b);
                }
                std::mt19937 rng(static_cast<unsigned>(groups));
                std::uniform_int_distribution<int> node(1, f.model.node_count());
                std::vector<std::vector<int>> sets;
                for (int g = 0; g < groups; ++g) {
                    std::vector<Member> members;
                    std::vector<int> ids;
                    // The nodes of a random box of the lattice, and a few more.
                    std::uniform_int_distribution<int> ci(0, b.nx), cj(0, b.ny), ck(0, b.nz);
                    int i0 = ci(rng), i1 = ci(rng), j0 = cj(rng), j1 = cj(rng), k0 = ck(rng),
                        k1 = ck(rng);
                    for (int k = std::min(k0, k1); k <= std::max(k0, k1); ++k)
                        for (int j = std::min(j0, j1); j <= std::max(j0, j1); ++j)
                            for (int i = std::min(i0, i1); i <= std::max(i0, i1); ++i)
                                ids.push_back(1 + i + (b.nx + 1) * (j + (b.ny + 1) * k));
                    for (int k = 0; k < 3; ++k)
                        ids.push_back(node(rng));
                    for (int id : ids)
                        members.push_back({MEMBER_NODE, id, 0});
                    sets.push_back(ids);
                    f.model.Add_Group(g + 1, "g" + std::to_string(g), members);
                }
                ASSERT_EQ(f.prepare(2), 1);
                // Node ids are 1 + index here.
                std::vector<int> node_zone(static_cast<std::size_t>(f.model.node_count()), -1);
                const int n = groups;
                std::vector<int> expected;
                if (surface) {
                    expected.assign(static_cast<std::size_t>(f.model.element_count()), n);
                } else {
                    for (const Face &face : f.model.faces)
                        expected.push_back(face.second_element >= 0 ? n + 1 : n + 2);
                }
                for (int g = 0; g < groups; ++g) {
                    for (int id : sets[static_cast<std::size_t>(g)])
                        node_zone[static_cast<std::size_t>(id - 1)] = g;
                    const int items = surface ? f.model.element_count() : f.model.face_count();
                    // The faces whose nodes the group all marked; those with
                    // a cell on each side only when none is on the boundary.
                    std::vector<int> claimed_now;
                    bool on_boundary = false;
                    for (int i = 0; i < items; ++i) {
                        bool all = true;
                        if (surface) {
                            const Element &e = f.model.elements[static_cast<std::size_t>(i)];
                            if (expected[static_cast<std::size_t>(i)] != n) continue;
                            for (int k = 0; k < Kind_Nodes(e.kind); ++k)
                                all = all && node_zone[static_cast<std::size_t>(e.nodes[k])] == g;
                        } else {
                            const Face_Data face = f.model.Face_At(i);
                            for (int k = 0; k < face.node_count; ++k)
                                all =
                                    all && node_zone[static_cast<std::size_t>(face.nodes[k])] == g;
                            on_boundary = on_boundary || (all && face.second_element < 0);
                        }
                        if (all) claimed_now.push_back(i);
                    }
                    for (int i : claimed_now)
                        if (surface || !on_boundary ||
                            f.model.faces[static_cast<std::size_t>(i)].second_element < 0)
                            expected[static_cast<std::size_t>(i)] = g;
                }
                int claimed = 0;
                for (std::size_t i = 0; i < expected.size(); ++i) {
                    const int zone =
                        surface ? f.model.elements[i].zone : f.model.Face_Zone(static_cast<int>(i));
                    EXPECT_EQ(zone, expected[i]) << (surface ? "element " : "face ") << i;
                    if (expected[i] < n) ++claimed;
                }
                EXPECT_GT(claimed, 0) << "the groups claim something";
            }
        }
}

TEST(ApplyGroups, ElementFaceMembersAndElementMembers) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 2;
    gp_mesh::add_block(f.model, b);
    f.model.Add_Group(1, "block", {{MEMBER_ELEMENT, 2, 0}});
    f.model.Add_Group(2, "top",
                      {{MEMBER_ELEMENT_FACE, 1, 1},
                       {MEMBER_ELEMENT_FACE, 2, 1},
                       {MEMBER_ELEMENT_FACE, 2, 9},
                       {MEMBER_ELEMENT_FACE, 1, -1}});
    ASSERT_EQ(f.prepare(5), 1);
    EXPECT_EQ(f.model.elements[1].zone, 0);
    EXPECT_EQ(f.model.elements[0].zone, f.zones.cell);
    EXPECT_EQ(f.model.groups[1].zone_size, 2); // face numbers out of range do nothing
    for (int e = 0; e < 2; ++e)
        EXPECT_EQ(f.model.Face_Zone(Element_Face(f.model, e, 1)), 1);
}

TEST(ApplyGroups, ZoningNoneLeavesTheDefaults) {
    Fixture f;
    f.options.zoning_method = ZONING_NONE;
    gp_mesh::Block b;
    b.nx = 2;
    gp_mesh::add_block(f.model, b);
    f.model.Add_Group(1, "block", {{MEMBER_ELEMENT, 2, 0}});
    ASSERT_EQ(f.prepare(5), 1);
    // The group still exists as index 0 but gets nothing. Its element stays in the default cell
    // zone, and the 11 faces divide into 1 interior and 10 exterior ones.
    EXPECT_EQ(f.model.groups[0].zone_size, 0);
    EXPECT_EQ(f.model.groups[1].zone_size, 2);
    EXPECT_EQ(f.model.groups[2].zone_size, 1);
    EXPECT_EQ(f.model.groups[3].zone_size, 10);
    EXPECT_EQ(f.model.groups[4].zone_size, 0);
}

// ---- Couple_Faces -------------------------------------------------------------

// A coarse hex (element 1) under two fine hexes (elements 2, 3) whose
// bottoms cover its top face; the fine hexes' nodes on the interface are
// the coarse hex's top nodes or new ones between them.
void coarse_and_fine(Fixture &f) {
    // The coarse hex is 2 x 1 x 1, and nodes 9 and 10 halve its long top edges at x = 1. The
    // coarse hex does not use them, so no lookup can join its top to the smaller faces above it;
    // the couple has to do that.
    const double coarse[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {2, 0, 1}, {2, 1, 1}, {0, 1, 1}};
    for (int i = 0; i < 8; ++i)
        f.model.Add_Node(i + 1, coarse[i][0], coarse[i][1], coarse[i][2]);
    f.model.Add_Node(9, 1, 0, 1);
    f.model.Add_Node(10, 1, 1, 1);
    f.model.Add_Node(11, 0, 0, 2);
    f.model.Add_Node(12, 1, 0, 2);
    f.model.Add_Node(13, 1, 1, 2);
    f.model.Add_Node(14, 0, 1, 2);
    f.model.Add_Node(15, 2, 0, 2);
    f.model.Add_Node(16, 2, 1, 2);
    int h1[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int h2[8] = {5, 9, 10, 8, 11, 12, 13, 14};
    int h3[8] = {9, 6, 7, 10, 12, 15, 16, 13};
    f.model.Add_Element(1, KIND_HEX, h1);
    f.model.Add_Element(2, KIND_HEX, h2);
    f.model.Add_Element(3, KIND_HEX, h3);
    // Face 1 of a hex is its top and face 0 its bottom in this node order. The couple names the
    // elements by ID and the faces by number from 0.
    int children[2] = {2, 3}, faces[2] = {0, 0};
    f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, 1, 1, 2, children, faces);
}

TEST(CoupleFaces, ParentGoesToTheParentZoneChildrenJoinTheParentElement) {
    for (bool couplings : {true, false}) {
        Fixture f;
        f.options.couplings = couplings;
        coarse_and_fine(f);
        ASSERT_EQ(f.prepare(3), 1);
        const Face_Data parent = f.model.Face_At(Element_Face(f.model, 0, 1));
        EXPECT_EQ(parent.zone, f.zones.parent);
        EXPECT_EQ(f.model.Face_Couple_Of(Element_Face(f.model, 0, 1)), 0);
        for (int e = 1; e <= 2; ++e) {
            const Face_Data child = f.model.Face_At(Element_Face(f.model, e, 0));
            EXPECT_EQ(child.second_element, couplings ? 0 : -1);
            EXPECT_EQ(child.zone, couplings ? f.zones.interior : f.zones.exterior);
        }
    }
}

TEST(CoupleFaces, FailuresWriteTheirMessagesAndDumps) {
    struct Case {
        const char *name;
        int parent_element, parent_face;
        std::vector<int> child_elements, child_faces;
        bool twice;
        std::string message;
    };
    // The numbers in the cases are element IDs, while the messages print indices, so ID 2 appears
    // as element 1. In the last case the child has nodes 8, 9, 7, 4 and the parent's 5 and 6 are
    // missing. The dump there already shows the child joined to element 0, so coverage is checked
    // after the children are linked.
    const Case cases[] = {
        {"parent with two cells",
         2,
         2,
         {3},
         {0},
         false,
         "\nWarning: parent face has two adjacent cells (1 face 2):\n FaceID 8 grp 1, e0 1 e1 2 "
         "cpl -1 v[11, 12, 9, 8]\n Element 1 ID 2 v[4, 8, 9, 7, 10, 11, 12, 13]\n  0: FaceID 6 "
         "grp 2, e0 1 e1 -1 cpl -1 v[8, 9, 7, 4]\n  1: FaceID 7 grp 2, e0 1 e1 -1 cpl -1 v[13, "
         "12, 11, 10]\n  2: FaceID 8 grp 1, e0 1 e1 2 cpl -1 v[11, 12, 9, 8]\n  3: FaceID 9 grp "
         "2, e0 1 e1 -1 cpl -1 v[7, 13, 10, 4]\n  4: FaceID 10 grp 2, e0 1 e1 -1 cpl -1 v[10, 11, "
         "8, 4]\n  5: FaceID 11 grp 2, e0 1 e1 -1 cpl -1 v[9, 12, 13, 7]\n Element 2 ID 3 v[8, "
         "5, 6, 9, 11, 14, 15, 12]\n"},
        {"parent in two couplings",
         1,
         1,
         {2, 3},
         {0, 0},
         true,
         "Error: parent face occurs in multiple couplings (face 1 of element 0).\n FaceID 1 grp "
         "3, e0 0 e1 -1 cpl 0 v[7, 6, 5, 4]\n"},
        {"child already has two cells",
         1,
         1,
         {3},
         {3},
         false,
         "\nError: child face already has two adjacent cells (face 3 of element 2).\n"},
        {"child is a parent",
         1,
         1,
         {1},
         {1},
         false,
         "\nError: child face is also a parent face (face 1 of element 0).\n"},
        {"not covered",
         1,
         1,
         {2},
         {0},
         false,
         "\nError: parent face not covered by children face nodes.\nParent face (face 1 of "
         "element 0):\n FaceID 1 grp 3, e0 0 e1 -1 cpl 0 v[7, 6, 5, 4]\nChildren faces (1):\n  "
         "child face 0 (face 0 of element 1):\n FaceID 6 grp 1, e0 1 e1 0 cpl -1 v[8, 9, 7, "
         "4]\n Element 1 ID 2 v[4, 8, 9, 7, 10, 11, 12, 13]\n  0: FaceID 6 grp 1, e0 1 e1 0 cpl "
         "-1 v[8, 9, 7, 4]\n"},
    };
    for (const Case &c : cases) {
        Fixture f;
        coarse_and_fine(f);
        // Drops the valid couple made by the helper, so the couple of the case is the first one
        // and a failure can be put down to it.
        f.model.couples.clear();
        f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, c.parent_element, c.parent_face,
                                static_cast<int>(c.child_elements.size()), c.child_elements.data(),
                                c.child_faces.data());
        // The second couple is identical and valid in itself; it fails because the first has
        // already claimed the parent face, shown as cpl 0 in the message.
        if (c.twice)
            f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, c.parent_element, c.parent_face,
                                    static_cast<int>(c.child_elements.size()),
                                    c.child_elements.data(), c.child_faces.data());
        std::string err;
        // The first case is worded as a warning, yet it must end the preparation with 0 like the
        // errors.
        EXPECT_EQ(f.prepare(3, &err), 0) << c.name;
        EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ":\n" << err;
    }
}

TEST(CoupleFaces, UnresolvableCouplesAreSkippedAndCounted) {
    Fixture f;
    // The count of skipped couples is part of the progress text, which needs the verbose option.
    f.options.verbose = true;
    coarse_and_fine(f);
    f.model.couples.clear();
    int child = 2, face = 0, bad_face = 7;
    f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, 99, 1, 1, &child, &face);    // no parent
    // Face 6 is the first number beyond the faces 0 to 5 of a hex, so this tests the limit itself.
    f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, 1, 6, 1, &child, &face);     // bad parent face
    f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, 1, 1, 1, &child, &bad_face); // bad child face
    f.model.Add_Face_Couple(COUPLE_PAIR, 1, 1, 0, &child, &face);             // pair without child
    std::string err;
    // A couple that cannot be resolved is no failure, unlike the broken couples of the test
    // before: the step returns 1 and leaves the faces without a couple.
    ASSERT_EQ(f.prepare(3, &err), 1);
    EXPECT_NE(err.find("\n  couple faces ... skipped 4 invalid coupled faces"), std::string::npos)
        << err;
    for (int x = 0; x < f.model.face_count(); ++x)
        EXPECT_EQ(f.model.Face_Couple_Of(x), -1);
}

TEST(CoupleFaces, PairsRecordTheirCoupleOnTheParentFace) {
    Fixture f;
    coarse_and_fine(f);
    f.model.couples.clear();
    int child = 2, face = 4;
    f.model.Add_Face_Couple(COUPLE_PAIR, 1, 4, 1, &child, &face);
    ASSERT_EQ(f.prepare(3), 1);
    EXPECT_EQ(f.model.Face_Couple_Of(Element_Face(f.model, 0, 4)), 0);
    EXPECT_EQ(f.model.Face_Zone(Element_Face(f.model, 0, 4)), f.zones.exterior);
}

TEST(CoupleFaces, SurfaceModeHasNoFacesToCouple) {
    Fixture f;
    f.options.surface = true;
    f.options.verbose = true;
    for (int i = 0; i < 4; ++i)
        f.model.Add_Node(i + 1, i % 2, i / 2, 0);
    int a[3] = {1, 2, 3}, b[3] = {2, 4, 3};
    f.model.Add_Element(1, KIND_TRI, a);
    f.model.Add_Element(2, KIND_TRI, b);
    int child = 2, face = 0;
    // Both kinds of couple and a group with a face member refer to faces that surface mode does
    // not create. All six steps must still succeed, with both couples counted as skipped.
    f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, 1, 1, 1, &child, &face);
    f.model.Add_Face_Couple(COUPLE_PAIR, 1, 1, 1, &child, &face);
    f.model.Add_Group(1, "edge", {{MEMBER_ELEMENT_FACE, 1, 0}});
    std::string err;
    ASSERT_EQ(f.prepare(6, &err), 1);
    EXPECT_NE(err.find(" skipped 2 invalid coupled faces"), std::string::npos) << err;
    EXPECT_EQ(f.model.face_count(), 0);
}

// ---- Remove_Invalid_Elements, Link_Zones, Order_Cells ---------------------------

TEST(RemoveInvalidElements, KeepsElementsOfTheOutputDimension) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 2;
    gp_mesh::add_block(f.model, b);
    int tri[3] = {1, 2, 5};
    f.model.Add_Element(50, KIND_TRI, tri);
    int none[1] = {0};
    f.model.Add_Element(51, KIND_INVALID, none);
    // Reorder so that the dropped ones come first.
    std::rotate(f.model.elements.begin(), f.model.elements.begin() + 2, f.model.elements.end());
    ASSERT_EQ(f.prepare(4), 1);
    ASSERT_EQ(f.model.element_count(), 2);
    EXPECT_EQ(f.model.elements[0].kind, KIND_HEX);
    for (const Face_Data &face : gp_mesh::face_list(f.model)) {
        EXPECT_GE(face.first_element, 0);
        EXPECT_LT(face.first_element, 2);
        EXPECT_LT(face.second_element, 2);
    }
}

TEST(LinkZones, TypesFromNames) {
    struct Case {
        const char *name;
        bool faces; // a boundary face group, else an element group
        bool surface;
        int preset;
        const char *lower;
        int type;
    };
    // "interface" shows that a match on the beginning is enough, and "side" that a name without a
    // match stays 3. A type set beforehand wins, so "inlet" with preset 5 keeps 5. "Solid" gives 3
    // in surface mode, where the elements are walls and the rule for solid cells does not apply.
    const Case cases[] = {
        {"Inlet-Top", true, false, 0, "inlet-top", 10},
        {"vinlet", true, false, 0, "vinlet", 10},
        {"output", true, false, 0, "output", 36},
        {"PIN", true, false, 0, "pin", 4},
        {"pout-1", true, false, 0, "pout-1", 5},
        {"Symmetry", true, false, 0, "symmetry", 7},
        {"side", true, false, 0, "side", 3},
        {"interface", true, false, 0, "interface", 10},
        {"inlet", true, false, 5, "inlet", 5},
        {"solid-block", false, false, 0, "solid-block", 17},
        {"fluid", false, false, 0, "fluid", 1},
        {"Solid", false, true, 0, "solid", 3},
        {"INflow", false, true, 0, "inflow", 10},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.options.surface = c.surface;
        if (c.surface) {
            for (int i = 0; i < 3; ++i)
                f.model.Add_Node(i + 1, i == 1, i == 2, 0);
            int tri[3] = {1, 2, 3};
            f.model.Add_Element(1, KIND_TRI, tri);
        } else {
            gp_mesh::Block b;
            gp_mesh::add_block(f.model, b);
        }
        std::vector<Member> members;
        // The member decides which rules apply: a boundary face makes the group a wall, a volume
        // element makes it a fluid.
        if (c.faces)
            members.push_back({MEMBER_ELEMENT_FACE, 1, 2});
        else
            members.push_back({MEMBER_ELEMENT, 1, 0});
        f.model.Add_Group(1, c.name, members);
        if (c.preset) f.model.Set_Group_Type(1, c.preset);
        ASSERT_EQ(f.prepare(5), 1) << c.name;
        EXPECT_EQ(f.model.groups[0].name, c.lower);
        EXPECT_EQ(f.model.groups[0].type, c.type) << c.name;
    }
}

// The name rules apply to walls only: an interior face group or a fluid
// element group keeps its type whatever its name begins with, and of the
// wall rules the first matching prefix wins.
TEST(LinkZones, NameRulesOnlyForWallsFirstPrefixWins) {
    struct Case {
        const char *name;
        int member; // MEMBER_ELEMENT_FACE on the shared face, or MEMBER_ELEMENT
        int face;   // face number for the face member
        int type;
    };
    // In a row of two hexes face 2 of the first is shared with the second and face 4 is on the
    // boundary. The name "i" is too short for the rule that "inlet" meets and stays 3, and "solid"
    // changes the type of cells but not of a wall.
    const Case cases[] = {
        {"Inlet-Gap", MEMBER_ELEMENT_FACE, 2, 2}, // the face between the two hexes
        {"outlet", MEMBER_ELEMENT_FACE, 2, 2},    {"symmetry", MEMBER_ELEMENT_FACE, 2, 2},
        {"inlet", MEMBER_ELEMENT, 0, 1},          {"solidx", MEMBER_ELEMENT, 0, 17},
        {"Vinyl", MEMBER_ELEMENT_FACE, 4, 10},    {"pinch", MEMBER_ELEMENT_FACE, 4, 4},
        {"POUT", MEMBER_ELEMENT_FACE, 4, 5},      {"symbolic", MEMBER_ELEMENT_FACE, 4, 7},
        {"outer", MEMBER_ELEMENT_FACE, 4, 36},    {"i", MEMBER_ELEMENT_FACE, 4, 3},
        {"solid", MEMBER_ELEMENT_FACE, 4, 3},
    };
    for (const Case &c : cases) {
        Fixture f;
        gp_mesh::Block b;
        b.nx = 2;
        gp_mesh::add_block(f.model, b);
        f.model.Add_Group(1, c.name, {{c.member, 1, c.face}});
        ASSERT_EQ(f.prepare(5), 1) << c.name;
        EXPECT_EQ(f.model.groups[0].type, c.type) << c.name;
    }
}

TEST(LinkZones, InteriorFaceGroupAndEmptyGroups) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 2;
    gp_mesh::add_block(f.model, b);
    f.model.Add_Group(1, "Between", {{MEMBER_ELEMENT_FACE, 1, 2}});
    f.model.Add_Group(2, "Nothing");
    ASSERT_EQ(f.prepare(5), 1);
    EXPECT_EQ(f.model.groups[0].type, 2);
    // A group without members has neither faces nor cells to take a type from, so it keeps 0; its
    // name is still turned to lower case.
    EXPECT_EQ(f.model.groups[1].type, 0);
    EXPECT_EQ(f.model.groups[1].zone_size, 0);
    EXPECT_EQ(f.model.groups[1].name, "nothing");
}

TEST(LinkZones, GroupWithFacesAndElementsFails) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 2;
    gp_mesh::add_block(f.model, b);
    // The two members belong to different elements, so the conflict lies in the group as a whole.
    // The message gives the group's index 0, not its ID 1.
    f.model.Add_Group(1, "both", {{MEMBER_ELEMENT, 1, 0}, {MEMBER_ELEMENT_FACE, 2, 1}});
    std::string err;
    EXPECT_EQ(f.prepare(5, &err), 0);
    EXPECT_EQ(err, "\nError: group 0 has both faces and elements.\n");
}

// The face order lists the faces zone after zone in group order, each
// zone's faces from the highest index down; faces of no zone are left out.
TEST(LinkZones, FaceOrderListsEachZoneFromTheHighestIndexDown) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 3;
    b.ny = 2;
    gp_mesh::add_block(f.model, b);
    f.model.Add_Group(1, "side", {{MEMBER_ELEMENT_FACE, 1, 3}, {MEMBER_ELEMENT_FACE, 4, 3}});
    ASSERT_EQ(f.prepare(4), 1);
    f.model.face_zones[0] = -1;
    ASSERT_EQ(f.prepare_step(4), 1);
    std::vector<int> expected;
    int start = 0;
    for (int g = 0; g < f.model.group_count(); ++g) {
        const Group &group = f.model.groups[static_cast<std::size_t>(g)];
        std::vector<int> zone;
        for (int i = f.model.face_count() - 1; i >= 0; --i)
            if (f.model.Face_Zone(i) == g) zone.push_back(i);
        EXPECT_EQ(group.face_start, start) << g;
        EXPECT_EQ(group.face_total, static_cast<int>(zone.size())) << g;
        EXPECT_EQ(group.face_list, zone.empty() ? -1 : zone[0]) << g;
        const std::span<const int> listed = f.model.Zone_Faces(group);
        EXPECT_EQ(std::vector<int>(listed.begin(), listed.end()), zone) << g;
        expected.insert(expected.end(), zone.begin(), zone.end());
        start += static_cast<int>(zone.size());
    }
    EXPECT_EQ(f.model.face_order, expected);
    EXPECT_EQ(f.model.groups[0].face_total, 2);
}

TEST(OrderCells, NumbersZoneByZoneInListOrder) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 4;
    gp_mesh::add_block(f.model, b);
    f.model.Add_Group(1, "a", {{MEMBER_ELEMENT, 2, 0}, {MEMBER_ELEMENT, 4, 0}});
    ASSERT_EQ(f.prepare(6), 1);
    // Group a lists elements 3, 1 (highest index first); then default-fluid 2, 0.
    EXPECT_EQ(f.model.elements[3].id, 0);
    EXPECT_EQ(f.model.elements[1].id, 1);
    EXPECT_EQ(f.model.elements[2].id, 2);
    EXPECT_EQ(f.model.elements[0].id, 3);
}

TEST(PrepareSteps, VerboseProgressLines) {
    Fixture f;
    f.options.verbose = true;
    gp_mesh::Block b;
    gp_mesh::add_block(f.model, b);
    std::string err;
    ASSERT_EQ(f.prepare(6, &err), 1);
    // The text is searched as one unbroken piece, so an extra message between these steps would
    // fail the test. Linking the zones has no line of its own, which is why the removal is
    // followed directly by the ordering.
    EXPECT_NE(err.find("\n  making faces ...\n  apply groups ...\n  create default groups ...\n  "
                       "couple faces ...\n  remove invalid elements ...\n  order  cells ..."),
              std::string::npos)
        << err;
}

} // namespace
