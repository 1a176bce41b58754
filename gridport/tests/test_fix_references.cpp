// Reference fixing: id maps, node merging by the one-step rule, gluing of
// coupled nodes, group members and couples, the surface collapse, and the
// handling of references to ids that no record has.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "converters/parallel/thread_count.h"
#include "gridport/core/fix_references.h"
#include "gridport/core/stages.h"
#include "gridport/tests/mesh_builders.h"

using namespace gridport;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// options is declared before model because members are initialised in declaration order and model
// is built from options. The tests change options after that construction, and fix hands the
// changed options to Fix_References.
struct Fixture {
    Run_Options options;
    Mesh_Model model{options};
    Fixture() { options.zoning_method = ZONING_GROUP; }
    // The capture spans just the one call, so a test can compare the messages as a whole string. A
    // null err discards the captured text, though it is still kept off the console. The tests
    // expect 1 for success and 0 for failure.
    int fix(std::string *err = nullptr) {
        CaptureStderr();
        int result = Fix_References(model, options);
        std::string text = GetCapturedStderr();
        if (err) *err = text;
        return result;
    }
};

// a and b are node ids, not indices; Fix_References later overwrites them in the element with
// indices.
void add_line(Mesh_Model &m, int id, int a, int b) {
    int n[2] = {a, b};
    m.Add_Element(id, KIND_LINE, n);
}

// The node ids are added out of order, so that id, sorted rank and index all differ: 30, 10, 20
// sit at indices 0, 1, 2. The triangle (10, 20, 30) must therefore become (1, 2, 0), written over
// the ids in the same array.
TEST(FixReferences, IdsBecomeIndices) {
    Fixture f;
    f.model.Add_Node(30, 0, 0, 0);
    f.model.Add_Node(10, 1, 0, 0);
    f.model.Add_Node(20, 0, 1, 0);
    int tri[3] = {10, 20, 30};
    f.model.Add_Element(7, KIND_TRI, tri);
    f.model.Add_Group(1, "g",
                      {{MEMBER_NODE, 20, 0},
                       {MEMBER_ELEMENT, 7, 0},
                       {MEMBER_ELEMENT_FACE, 7, 2},
                       {MEMBER_IGNORED, 99, 0}});
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    EXPECT_EQ(err, "");
    const Element &e = f.model.elements[0];
    EXPECT_EQ(e.nodes[0], 1);
    EXPECT_EQ(e.nodes[1], 2);
    EXPECT_EQ(e.nodes[2], 0);
    const auto &m = f.model.groups[0].members;
    EXPECT_EQ(m[0].index, 2);
    EXPECT_EQ(m[1].index, 0);
    EXPECT_EQ(m[2].index, 0);
    // The face number is local to the element, so mapping the element id 7 to index 0 must leave
    // it unchanged.
    EXPECT_EQ(m[2].face_number, 2);
    EXPECT_EQ(m[3].index, 99); // ignored members stay as they are
}

// Id 5 belongs to the nodes at indices 0 and 1, and id 1 to both lines. Every reference to such an
// id resolves to the later record, even one from an element stored before its namesake; the
// earlier records stay in the arrays, since nothing is merged here.
TEST(FixReferences, LaterRecordWinsASharedId) {
    Fixture f;
    f.model.Add_Node(5, 0, 0, 0);
    f.model.Add_Node(5, 1, 0, 0);
    f.model.Add_Node(6, 2, 0, 0);
    add_line(f.model, 1, 5, 6);
    add_line(f.model, 1, 6, 5);
    f.model.Add_Group(1, "g", {{MEMBER_ELEMENT, 1, 0}});
    ASSERT_EQ(f.fix(), 1);
    EXPECT_EQ(f.model.elements[0].nodes[0], 1);
    EXPECT_EQ(f.model.groups[0].members[0].index, 1);
}

// The largest id comes from the first element, so taking the last one's id would give 3. The box
// takes its limits per coordinate and mixes the two nodes: the lower corner has x from node 1 but
// y and z from node 2. The text starts with a newline and ends without one.
TEST(FixReferences, VerboseLinesGiveLargestIdAndBoundingBox) {
    Fixture f;
    f.options.verbose = true;
    f.model.Add_Node(1, -1.5, 2, 3);
    f.model.Add_Node(2, 4, -2, 0.25);
    add_line(f.model, 12, 1, 2);
    add_line(f.model, 3, 2, 1);
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    EXPECT_EQ(err, "\n max_element_id = 12, n_elements = 2"
                   "\n bounding box [-1.5, -2, 0.25] - [4, 2, 3]");
}

// 2147483647 is the largest 32-bit int, so the id range cannot be sized as largest id plus one in
// int arithmetic, and a table indexed by id would need about two billion entries for three nodes.
// Both sides of the couple name the same element, so parent and child must both map to index 0.
TEST(FixReferences, ScatteredIdsAreMappedWithoutAHugeArray) {
    Fixture f;
    f.model.Add_Node(2000000000, 0, 0, 0);
    f.model.Add_Node(3, 1, 0, 0);
    f.model.Add_Node(2147483647, 0, 1, 0);
    int tri[3] = {3, 2147483647, 2000000000};
    f.model.Add_Element(2100000000, KIND_TRI, tri);
    int couple_child = 2100000000;
    int child_face = 1;
    f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, 2100000000, 0, 1, &couple_child, &child_face);
    ASSERT_EQ(f.fix(), 1);
    EXPECT_EQ(f.model.elements[0].nodes[0], 1);
    EXPECT_EQ(f.model.elements[0].nodes[1], 2);
    EXPECT_EQ(f.model.elements[0].nodes[2], 0);
    EXPECT_EQ(f.model.couples[0].parent_element, 0);
    EXPECT_EQ(f.model.couples[0].child_elements[0], 0);
}

TEST(FixReferences, ElementWithUndefinedNodeIsAnError) {
    struct Case {
        int missing;
    };
    // Id 4 is one past the largest node id, while 1000 and 50000000 lie far outside the range. The
    // lookup must reject all of them in the same way, whatever table it uses.
    for (int missing : {4, 1000, 50000000}) {
        Fixture f;
        f.model.Add_Node(1, 0, 0, 0);
        f.model.Add_Node(2, 1, 0, 0);
        f.model.Add_Node(3, 1, 1, 0);
        int tri[3] = {1, missing, 3};
        f.model.Add_Element(9, KIND_TRI, tri);
        std::string err;
        EXPECT_EQ(f.fix(&err), 0);
        EXPECT_EQ(err,
                  "Error: element 9 refers to undefined node " + std::to_string(missing) + ".\n");
    }
}

// Many elements, mapped on several threads: the error names the first
// element in element order that refers to an undefined node, and its first
// such node, for any number of threads.
TEST(FixReferences, FirstElementWithAnUndefinedNodeIsReported) {
    for (int threads : {1, 2, 4}) {
        parallel::set_formatting_threads_for_tests(threads);
        Fixture f;
        f.model.Add_Node(1, 0, 0, 0);
        f.model.Add_Node(2, 1, 0, 0);
        for (int e = 0; e < 100000; ++e) {
            int line[2] = {1, 2};
            if (e == 70000) line[1] = 7;
            if (e == 40000) line[0] = 5;
            if (e == 40000) line[1] = 6;
            f.model.Add_Element(e + 1, KIND_LINE, line);
        }
        std::string err;
        EXPECT_EQ(f.fix(&err), 0) << threads;
        EXPECT_EQ(err, "Error: element 40001 refers to undefined node 5.\n") << threads;
        parallel::set_formatting_threads_for_tests(0);
    }
}

// Node 3 and element 8 are undefined, and one warning counts both under the group's name. The two
// members keep their places and just change kind to MEMBER_IGNORED, so the positions of the others
// do not shift.
TEST(FixReferences, MembersOfUndefinedIdsAreIgnoredWithAWarning) {
    Fixture f;
    f.model.Add_Node(1, 0, 0, 0);
    f.model.Add_Node(2, 1, 0, 0);
    add_line(f.model, 1, 1, 2);
    f.model.Add_Group(4, "side",
                      {{MEMBER_NODE, 1, 0},
                       {MEMBER_NODE, 3, 0},
                       {MEMBER_ELEMENT, 8, 0},
                       {MEMBER_ELEMENT_FACE, 1, 0}});
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    EXPECT_EQ(err, "Warning: ignoring 2 items of group side that refer to undefined nodes or "
                   "elements.\n");
    const auto &m = f.model.groups[0].members;
    EXPECT_EQ(m[0].member_kind, MEMBER_NODE);
    EXPECT_EQ(m[1].member_kind, MEMBER_IGNORED);
    EXPECT_EQ(m[2].member_kind, MEMBER_IGNORED);
    EXPECT_EQ(m[3].member_kind, MEMBER_ELEMENT_FACE);
}

TEST(FixReferences, UnknownMemberKindFails) {
    // Id 1 exists both as a node and as an element, so the failure can come from the member kind
    // alone and not from a failed lookup.
    for (int kind : {4, 5, -1}) {
        Fixture f;
        f.model.Add_Node(1, 0, 0, 0);
        f.model.Add_Node(2, 1, 0, 0);
        add_line(f.model, 1, 1, 2);
        f.model.Add_Group(1, "g", {{kind, 1, 0}});
        std::string err;
        EXPECT_EQ(f.fix(&err), 0) << kind;
        EXPECT_EQ(err, "Error: unknown group type in Fix_References.\n");
    }
}

// An unknown parent is accepted silently and leaves -1 as parent_element. Code that reads couples
// after Fix_References has to test for -1 before using it as an index.
TEST(FixReferences, CoupleWithUnknownParentKeepsMinusOne) {
    Fixture f;
    f.model.Add_Node(1, 0, 0, 0);
    f.model.Add_Node(2, 1, 0, 0);
    add_line(f.model, 1, 1, 2);
    int child = 1, face = 0;
    f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, 77, 0, 1, &child, &face);
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    EXPECT_EQ(err, "");
    EXPECT_EQ(f.model.couples[0].parent_element, -1);
}

// The first child is valid and the second is not; one bad child is enough to disable the whole
// couple. It stays in the array with parent_element -1, the same mark as for an unknown parent,
// but here a warning is printed. The message gives the couple's index and the child's id.
TEST(FixReferences, CoupleWithUnknownChildIsSkipped) {
    Fixture f;
    f.model.Add_Node(1, 0, 0, 0);
    f.model.Add_Node(2, 1, 0, 0);
    add_line(f.model, 1, 1, 2);
    int children[2] = {1, 55}, faces[2] = {0, 0};
    f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, 1, 0, 2, children, faces);
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    EXPECT_EQ(err, "Warning: face couple 0 refers to undefined element 55; the couple is "
                   "skipped.\n");
    EXPECT_EQ(f.model.couples[0].parent_element, -1);
}

// ---- node merging ------------------------------------------------------------

struct Merge_Case {
    const char *name;
    double tolerance;
    std::vector<std::array<double, 3>> points;
    std::vector<int> survivors; // indices of the nodes that remain, in order
    // Number of nodes that go away, so merged plus the size of survivors equals the number of
    // points.
    int merged;
};

// Nodes are taken in index order, and a surviving node absorbs the later nodes within the
// tolerance of itself. A node that was absorbed absorbs nothing. In the chain 0, 0.8, 1.6 with
// tolerance 1, the second joins the first; the third is 0.8 from the second but 1.6 from the
// first, so it stays.
TEST(MergeNodes, OneStepRule) {
    // The diagonal case has offsets of 0.8e-8 in x and y, a distance of about 1.13e-8, so it stays
    // apart although each coordinate is within 1e-8. In the zero tolerance case 1 + 1e-15 is a
    // different double from 1, so node 1 survives while node 2 still joins node 0 across it.
    const Merge_Case cases[] = {
        {"close pair, default tolerance", 1e-8, {{0, 0, 0}, {0.5e-8, 0, 0}}, {0}, 1},
        {"pair too far", 1e-8, {{0, 0, 0}, {2e-8, 0, 0}}, {0, 1}, 0},
        {"chain a-b-c: c stays", 1.0, {{0, 0, 0}, {0.8, 0, 0}, {1.6, 0, 0}}, {0, 2}, 1},
        {"chain in reverse index order", 1.0, {{1.6, 0, 0}, {0.8, 0, 0}, {0, 0, 0}}, {0, 2}, 1},
        {"zero tolerance: only equal positions",
         0.0,
         {{1, 1, 1}, {1, 1, 1 + 1e-15}, {1, 1, 1}, {2, 2, 2}},
         {0, 1, 3},
         1},
        {"distance, not per coordinate", 1e-8, {{0, 0, 0}, {0.8e-8, 0.8e-8, 0}}, {0, 1}, 0},
        {"many at one point", 1e-8, {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, {0}, 3},
    };
    for (const Merge_Case &c : cases) {
        Fixture f;
        f.options.merge_nodes = true;
        f.options.merge_tolerance = c.tolerance;
        int id = 100;
        for (const auto &p : c.points)
            f.model.Add_Node(id++, p[0], p[1], p[2]);
        // Fix_References rewrites the node array in place, so the original ids and positions are
        // copied first.
        std::vector<Node> before = f.model.nodes;
        // One line per node pair (i, last) so that every id is referenced.
        for (int i = 0; i < static_cast<int>(c.points.size()); ++i)
            add_line(f.model, i + 1, 100 + i, 100);
        std::string err;
        ASSERT_EQ(f.fix(&err), 1) << c.name;
        // The lines that merging collapses are reported on a line of their own.
        EXPECT_EQ(err.substr(0, err.find('\n')),
                  " merged " + std::to_string(c.merged) + " nodes (" +
                      std::to_string(c.survivors.size()) + " remain)")
            << c.name;
        ASSERT_EQ(f.model.node_count(), static_cast<int>(c.survivors.size())) << c.name;
        for (std::size_t k = 0; k < c.survivors.size(); ++k) {
            // Survivors are packed together in their original order and keep their own id and
            // position; they are not moved to an average of the merged nodes.
            EXPECT_EQ(f.model.nodes[k].id, before[static_cast<std::size_t>(c.survivors[k])].id)
                << c.name;
            EXPECT_EQ(f.model.nodes[k].x, before[static_cast<std::size_t>(c.survivors[k])].x)
                << c.name;
        }
        // Every element node now names a surviving node within the tolerance.
        for (const Element &e : f.model.elements) {
            ASSERT_GE(e.nodes[0], 0);
            ASSERT_LT(e.nodes[0], f.model.node_count());
            // Element i was built with node i as its first node, so the element's offset in the
            // vector is also the original index of that node.
            const Node &orig = before[static_cast<std::size_t>(&e - &f.model.elements[0])];
            const Node &now = f.model.nodes[static_cast<std::size_t>(e.nodes[0])];
            double d = std::hypot(orig.x - now.x, orig.y - now.y, orig.z - now.z);
            EXPECT_LE(d, c.tolerance) << c.name;
        }
    }
}

TEST(MergeNodes, VerboseLineGivesTheTolerance) {
    Fixture f;
    f.options.merge_nodes = true;
    f.options.verbose = true;
    f.options.merge_tolerance = 0.001;
    f.model.Add_Node(1, 0, 0, 0);
    f.model.Add_Node(2, 0, 0, 0);
    add_line(f.model, 1, 1, 2);
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    // The count follows the tolerance on the same line, which is why the message without verbose
    // starts with a space. Other verbose lines surround it, so the test searches for the text
    // instead of comparing everything.
    EXPECT_NE(err.find("\n merging nodes (tolerance 0.001)... merged 1 nodes (1 remain)"),
              std::string::npos)
        << err;
}

// The first record of id 7 is dropped because the later one replaces it, and this is not counted
// as a merge although three nodes become two. Id 8 moves to index 0 and the later 7 to index 1, so
// the line (7, 8) becomes (1, 0).
TEST(MergeNodes, OnlyTheLastOfASharedIdSurvives) {
    Fixture f;
    f.options.merge_nodes = true;
    f.model.Add_Node(7, 0, 0, 0);
    f.model.Add_Node(8, 5, 0, 0);
    f.model.Add_Node(7, 9, 0, 0);
    add_line(f.model, 1, 7, 8);
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    EXPECT_EQ(err, " merged 0 nodes (2 remain)");
    ASSERT_EQ(f.model.node_count(), 2);
    EXPECT_EQ(f.model.nodes[0].x, 5);
    EXPECT_EQ(f.model.nodes[1].x, 9);
    EXPECT_EQ(f.model.elements[0].nodes[0], 1);
    EXPECT_EQ(f.model.elements[0].nodes[1], 0);
}

// The merge against a direct rendering of the rule over every pair.
TEST(MergeNodes, AgreesWithPairwiseRuleOnClusteredNodes) {
    // The expected result is computed from the nodes actually stored, so the test does not depend
    // on which positions the random distributions produce.
    for (unsigned seed : {1u, 2u, 3u}) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> cell(0, 11);
        std::uniform_real_distribution<double> jitter(-0.3, 0.3);
        // Nodes of one x cell spread over up to 0.6, more than r, so chains occur where the
        // one-step rule matters. Neighbouring cells are at least 0.4 apart in x, 0.5 in y and 1 in
        // z, so clusters do not touch. There are 12 * 12 * 2 = 288 clusters for 1200 nodes, about
        // four in each.
        const double r = 0.35;
        Fixture f;
        f.options.merge_nodes = true;
        f.options.merge_tolerance = r;
        const int n = 1200;
        for (int i = 0; i < n; ++i)
            f.model.Add_Node(i + 1, cell(rng) + jitter(rng), cell(rng) * 0.5,
                             cell(rng) > 5 ? 0 : 1);
        for (int i = 0; i < n; ++i)
            add_line(f.model, i + 1, i + 1, 1);
        std::vector<Node> before = f.model.nodes;

        // rep[i] is the index of the node that replaces node i, and i itself for a survivor.
        std::vector<int> rep(n);
        for (int i = 0; i < n; ++i)
            rep[i] = i;
        for (int i = 0; i + 1 < n; ++i) {
            // A node that was already absorbed must not absorb others, or chains would merge
            // through it.
            if (rep[i] != i) continue;
            for (int c = i + 1; c < n; ++c) {
                // The first survivor to claim a node keeps it, even if a later survivor is nearer.
                if (rep[c] != c) continue;
                double dx = before[c].x - before[i].x, dy = before[c].y - before[i].y,
                       dz = before[c].z - before[i].z;
                // The bound is inclusive, which is what lets equal positions merge at tolerance
                // zero.
                if (dx * dx + dy * dy + dz * dz <= r * r) rep[c] = i;
            }
        }
        // Survivors are numbered consecutively in index order, and k ends as their count. Absorbed
        // nodes keep -1, which is not looked up below because rep[i] names a survivor.
        std::vector<int> new_index(n, -1);
        int k = 0;
        for (int i = 0; i < n; ++i)
            if (rep[i] == i) new_index[i] = k++;

        ASSERT_EQ(f.fix(), 1);
        ASSERT_EQ(f.model.node_count(), k) << seed;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(f.model.elements[static_cast<std::size_t>(i)].nodes[0], new_index[rep[i]])
                << "node " << i << " seed " << seed;
    }
}

// ---- gluing of coupled nodes --------------------------------------------------

// A parent quad (ids 1..4) and a child quad whose nodes (ids 11..14) lie
// near the parent's corners, offset by the given amount in each coordinate.
void coupled_quads(Fixture &f, double offset, int kind) {
    const double p[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        f.model.Add_Node(1 + i, p[i][0], p[i][1], 0);
    for (int i = 0; i < 4; ++i)
        f.model.Add_Node(11 + i, p[i][0] + offset, p[i][1] + offset, offset);
    // The parent's nodes have indices 0 to 3 and the child's 4 to 7. Corner k of the child
    // therefore reads k after gluing and 4 + k when it was left alone, which is what the tests
    // below check.
    int a[4] = {1, 2, 3, 4}, b[4] = {11, 12, 13, 14};
    f.model.Add_Element(1, KIND_QUAD, a);
    f.model.Add_Element(2, KIND_QUAD, b);
    int child = 2, face = 0;
    f.model.Add_Face_Couple(kind, 1, 0, 1, &child, &face);
}

// An offset of 0.9e-8 in all three coordinates is a distance of about 1.56e-8. Gluing still
// accepts it because it compares each coordinate separately, unlike merging, which uses the
// distance. The child element's references change, not the node array.
TEST(GlueCoupledNodes, ChildNodesWithinToleranceTakeTheParentNodes) {
    Fixture f;
    f.options.verbose = true;
    coupled_quads(f, 0.9e-8, COUPLE_NONCONFORMAL); // per coordinate within 1e-8
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(f.model.elements[1].nodes[k], k);
    EXPECT_NE(err.find("Merging node IDs 1, 11\nMerging node IDs 2, 12\nMerging node IDs 3, "
                       "13\nMerging node IDs 4, 14\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(f.model.node_count(), 8); // glued nodes stay in the array
}

// A couple that is skipped because one of its children names an undefined
// element has no effect at all: its other children keep their own nodes.
TEST(GlueCoupledNodes, SkippedCoupleGluesNothing) {
    Fixture f;
    f.options.verbose = true;
    coupled_quads(f, 0.9e-8, COUPLE_NONCONFORMAL);
    // The valid couple made by the helper is removed so that the one with the bad child becomes
    // couple 0. The good child 2 comes first in the list, so all children must be resolved before
    // any node is glued.
    f.model.couples.clear();
    int children[2] = {2, 77}, faces[2] = {0, 0};
    f.model.Add_Face_Couple(COUPLE_NONCONFORMAL, 1, 0, 2, children, faces);
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(f.model.elements[1].nodes[k], 4 + k);
    EXPECT_EQ(err.find("Merging node IDs"), std::string::npos) << err;
    EXPECT_NE(err.find("Warning: face couple 0 refers to undefined element 77; the couple is "
                       "skipped.\n"),
              std::string::npos)
        << err;
    EXPECT_EQ(f.model.couples[0].parent_element, -1);
}

TEST(GlueCoupledNodes, FarChildReportsNoCommonNodesInVerboseMode) {
    struct Case {
        int kind;
        bool verbose;
        bool warned;
    };
    // The warning needs both verbose mode and a nonconformal couple. An offset of 1e-3 is far
    // beyond the gluing tolerance, so in all three cases the child keeps its node at index 4,
    // warned or not.
    const Case cases[] = {{COUPLE_NONCONFORMAL, true, true},
                          {COUPLE_NONCONFORMAL, false, false},
                          {COUPLE_PAIR, true, false}};
    for (const Case &c : cases) {
        Fixture f;
        f.options.verbose = c.verbose;
        coupled_quads(f, 1e-3, c.kind);
        std::string err;
        ASSERT_EQ(f.fix(&err), 1);
        EXPECT_EQ(f.model.elements[1].nodes[0], 4);
        const std::string warning =
            "\n Warning: face couple 0 child 0 has no nodes in common with the parent element.\n"
            "  Parent element 1 face 0, child element 2 face 0.\n";
        EXPECT_EQ(err.find(warning) != std::string::npos, c.warned) << err;
    }
}

TEST(GlueCoupledNodes, NotDoneWhenMerging) {
    Fixture f;
    f.options.merge_nodes = true;
    // The merge tolerance is far below the offset, so merging joins nothing, while gluing would
    // have accepted the same nodes. The child's unchanged index 4 thus shows that gluing was left
    // out.
    f.options.merge_tolerance = 1e-12;
    coupled_quads(f, 0.9e-8, COUPLE_NONCONFORMAL);
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    EXPECT_EQ(err, " merged 0 nodes (8 remain)");
    EXPECT_EQ(f.model.elements[1].nodes[0], 4);
}

// ---- surface collapse ----------------------------------------------------------

TEST(SurfaceCollapse, CollapsedQuadsAndTriangles) {
    struct Case {
        int kind;
        std::vector<int> nodes;
        int kind_after;
        std::vector<int> nodes_after;
    };
    // A quad with one repeated pair of neighbouring corners loses one of them and becomes a
    // triangle; the last and first corners count as neighbours, so (7, 8, 9, 7) gives (7, 8, 9). A
    // repeat across the diagonal or a triple leaves no usable triangle and gives KIND_INVALID, as
    // does any repeat in a triangle.
    const Case cases[] = {
        {KIND_QUAD, {7, 7, 8, 9}, KIND_TRI, {7, 8, 9}},
        {KIND_QUAD, {7, 8, 8, 9}, KIND_TRI, {7, 8, 9}},
        {KIND_QUAD, {7, 8, 9, 9}, KIND_TRI, {7, 8, 9}},
        {KIND_QUAD, {7, 8, 9, 7}, KIND_TRI, {7, 8, 9}},
        {KIND_QUAD, {7, 8, 7, 9}, KIND_INVALID, {}},
        {KIND_QUAD, {8, 7, 9, 7}, KIND_INVALID, {}},
        {KIND_QUAD, {7, 7, 7, 9}, KIND_INVALID, {}},
        {KIND_QUAD, {6, 7, 8, 9}, KIND_QUAD, {6, 7, 8, 9}},
        {KIND_TRI, {6, 6, 8}, KIND_INVALID, {}},
        {KIND_TRI, {6, 8, 8}, KIND_INVALID, {}},
        {KIND_TRI, {8, 6, 8}, KIND_INVALID, {}},
        {KIND_TRI, {6, 7, 8}, KIND_TRI, {6, 7, 8}},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.options.surface = true;
        // The points lie on a parabola, so no two coincide and no three are in line; a collapse
        // can come from repeated ids alone.
        for (int id = 6; id <= 9; ++id)
            f.model.Add_Node(id, id, id * id, 0);
        // Elements are stored as given (no degenerate scan for this test).
        Element e;
        e.id = 1;
        e.kind = c.kind;
        for (std::size_t k = 0; k < c.nodes.size(); ++k)
            e.nodes[k] = c.nodes[k];
        f.model.elements.push_back(e);
        ASSERT_EQ(f.fix(), 1);
        const Element &after = f.model.elements[0];
        EXPECT_EQ(after.kind, c.kind_after);
        // Ids 6 to 9 sit at indices 0 to 3, hence the subtraction. For KIND_INVALID the list is
        // empty and the node slots are not checked.
        for (std::size_t k = 0; k < c.nodes_after.size(); ++k)
            EXPECT_EQ(after.nodes[k], c.nodes_after[k] - 6) << k;
    }
}

// Nodes 6 to 9 and the quadrilateral (7, 7, 8, 9), stored as given (no
// degenerate scan).
void add_quad_with_repeated_node(Fixture &f) {
    for (int id = 6; id <= 9; ++id)
        f.model.Add_Node(id, id, id * id, 0);
    Element e;
    e.id = 1;
    e.kind = KIND_QUAD;
    e.nodes = {7, 7, 8, 9};
    f.model.elements.push_back(e);
}

TEST(SurfaceCollapse, OnlyInSurfaceMode) {
    Fixture f;
    add_quad_with_repeated_node(f);
    ASSERT_EQ(f.fix(), 1);
    EXPECT_EQ(f.model.elements[0].kind, KIND_QUAD);
}

} // namespace

// ---- elements collapsed by node merging ----------------------------------------

namespace {

// A unit hexahedron of the given size with its corner at (x0, 0, 0); node ids
// from first_node, element id id.
void add_hex(Mesh_Model &m, int id, int first_node, double x0, double size) {
    // The corners go round the z = 0 face and then round the z = 1 face in the same order, so
    // corner k + 4 lies directly above corner k.
    static const int corner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                     {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    int nodes[8];
    for (int k = 0; k < 8; ++k) {
        nodes[k] = first_node + k;
        m.Add_Node(nodes[k], x0 + size * corner[k][0], size * corner[k][1], size * corner[k][2]);
    }
    m.Add_Element(id, KIND_HEX, nodes);
}

struct Collapse_Case {
    const char *name;
    double tolerance;
    bool surface;
    int result;
    // Compared only when result is 1; after a failure the state of the elements is not checked.
    std::vector<int> kinds_after; // per element
    const char *message;          // expected in the messages ("" for none)
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Collapse_Case. Failures then show the case name instead of raw bytes.
void PrintTo(const Collapse_Case &c, std::ostream *os) {
    *os << c.name;
}

class Merged_Collapse : public ::testing::TestWithParam<Collapse_Case> {};

// A tiny hexahedron beside a unit one (volume cases), or a unit square
// beside a tiny one and a square whose one edge is short (surface cases).
TEST_P(Merged_Collapse, DropsElementsThatLoseCorners) {
    const Collapse_Case &c = GetParam();
    Fixture f;
    f.options.merge_nodes = true;
    f.options.merge_tolerance = c.tolerance;
    f.options.surface = c.surface;
    if (!c.surface) {
        // The tiny hexahedron has a diagonal of about 1.7e-3, so a tolerance of 0.01 merges its
        // eight nodes into one and leaves the unit one whole. At 1e-6 nothing merges, and at 1e6
        // both shrink to a single node, which is the error case.
        add_hex(f.model, 1, 1, 0, 1e-3);
        add_hex(f.model, 2, 11, 5, 1);
    } else {
        f.options.dimension = 3;
        // At tolerance 0.01 the first square shrinks to one node and is dropped, and the second is
        // untouched. The third has its last two corners 1e-3 apart and becomes a triangle; it is
        // not counted as collapsed, so the warning says 1.
        const double quads[3][4][2] = {{{0, 0}, {1e-3, 0}, {1e-3, 1e-3}, {0, 1e-3}},
                                       {{5, 0}, {6, 0}, {6, 1}, {5, 1}},
                                       {{9, 0}, {10, 0}, {10, 1}, {10 - 1e-3, 1}}};
        for (int q = 0; q < 3; ++q) {
            int nodes[4];
            for (int k = 0; k < 4; ++k) {
                nodes[k] = 1 + 4 * q + k;
                f.model.Add_Node(nodes[k], quads[q][k][0], quads[q][k][1], 0);
            }
            f.model.Add_Element(q + 1, KIND_QUAD, nodes);
        }
    }
    std::string err;
    EXPECT_EQ(f.fix(&err), c.result);
    std::vector<int> kinds;
    for (const Element &e : f.model.elements)
        kinds.push_back(e.kind);
    if (c.result == 1) {
        EXPECT_EQ(kinds, c.kinds_after);
    }
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // Searching for an empty string succeeds at position 0, so the check above proves nothing for
    // such a case, and the absence of a collapse message is tested here.
    if (*c.message == '\0') {
        EXPECT_EQ(err.find("collapsed"), std::string::npos) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tolerances, Merged_Collapse,
    ::testing::Values(
        Collapse_Case{"NothingMerges", 1e-6, false, 1, {KIND_HEX, KIND_HEX}, ""},
        Collapse_Case{"TinyHexIsDropped",
                      0.01,
                      false,
                      1,
                      {KIND_INVALID, KIND_HEX},
                      "Warning: 1 elements collapsed when nodes were merged (tolerance 0.01) "
                      "and are dropped.\n"},
        Collapse_Case{"EveryHexCollapsesIsAnError",
                      1e6,
                      false,
                      0,
                      {},
                      "Error: every element collapsed when nodes were merged (tolerance 1e+06).\n"},
        Collapse_Case{"SurfaceQuadWithAShortEdgeBecomesATriangle",
                      0.01,
                      true,
                      1,
                      {KIND_INVALID, KIND_QUAD, KIND_TRI},
                      "Warning: 1 elements collapsed"}),
    [](const ::testing::TestParamInfo<Collapse_Case> &info) { return info.param.name; });

} // namespace

// The quad repeats node 7 before any merging, so the repeat is not put down to the merge: no
// element is counted or dropped. Surface mode is off too, so the quad is not turned into a
// triangle either.
TEST(MergedCollapse, ElementDegenerateBeforeMergingIsLeftAlone) {
    Fixture f;
    f.options.merge_nodes = true;
    add_quad_with_repeated_node(f);
    std::string err;
    ASSERT_EQ(f.fix(&err), 1);
    EXPECT_EQ(f.model.elements[0].kind, KIND_QUAD);
    EXPECT_EQ(err.find("collapsed"), std::string::npos) << err;
}
