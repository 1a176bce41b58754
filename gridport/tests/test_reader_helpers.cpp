// The model helpers the readers share: element kind from the node count,
// the collapse of repeated node ids, picking corner nodes, and the
// published face table.
#include <gtest/gtest.h>

#include <vector>

#include "gridport/core/mesh_model.h"

using namespace gridport;

namespace {

// The planar flag decides only between the two kinds with four nodes, quad and tetrahedron; three
// nodes make a triangle either way. Counts that fit no kind, zero and negative ones among them,
// must give -1.
TEST(Reader_Helpers, KindFromNodeCount) {
    struct Row {
        int count;
        bool planar;
        int kind;
    } rows[] = {{2, false, KIND_LINE},  {3, false, KIND_TRI}, {3, true, KIND_TRI},
                {4, true, KIND_QUAD},   {4, false, KIND_TET}, {5, false, KIND_PYRAMID},
                {6, false, KIND_WEDGE}, {8, false, KIND_HEX}, {0, false, -1},
                {1, false, -1},         {7, false, -1},       {9, true, -1},
                {20, false, -1},        {-4, false, -1}};
    for (const Row &r : rows)
        EXPECT_EQ(Kind_For_Node_Count(r.count, r.planar), r.kind) << r.count << " " << r.planar;
    // Either a first argument of 2 or a true second argument is enough to make the elements
    // planar.
    EXPECT_TRUE(Planar_Elements(2, false));
    EXPECT_TRUE(Planar_Elements(3, true));
    EXPECT_FALSE(Planar_Elements(3, false));
}

TEST(Reader_Helpers, CollapseDropsRepeatsOfTheNodeKeptBefore) {
    struct Row {
        std::vector<int> in, out;
    } rows[] = {{{1, 2, 3, 4}, {1, 2, 3, 4}},
                {{1, 2, 3, 3}, {1, 2, 3}},
                {{5, 5, 5, 5, 6, 6, 7, 8}, {5, 6, 7, 8}},
                {{1, 2, 1, 2}, {1, 2, 1, 2}}, // only neighbours collapse
                {{}, {}}};
    // Each row is copied because the ids are compacted in place. The vector keeps its old length,
    // so only the first n entries count: 5 5 5 5 6 6 7 8 returns 4, with 5 6 7 8 in front. The
    // empty row must return 0.
    for (Row r : rows) {
        const int n = Collapse_Repeated_Nodes(r.in.data(), static_cast<int>(r.in.size()));
        EXPECT_EQ(std::vector<int>(r.in.begin(), r.in.begin() + n), r.out);
    }
}

TEST(Reader_Helpers, PickNodesTakesTheGivenPositions) {
    const int tet10[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    // Positions count from 0, so position 9 picks the tenth id, 20.
    const int corners_at[4] = {0, 2, 4, 9};
    int corners[4] = {};
    Pick_Nodes(tet10, corners_at, 4, corners);
    EXPECT_EQ(std::vector<int>(corners, corners + 4), (std::vector<int>{11, 13, 15, 20}));
}

// Every face of the published table names distinct node positions of its
// kind, and the lookups agree with it.
TEST(Reader_Helpers, FaceTableIsConsistent) {
    // The loop takes in KIND_INVALID too, so the tables need an entry for it, and the kinds must
    // be numbered without gaps.
    for (int kind = KIND_LINE; kind <= KIND_INVALID; ++kind) {
        EXPECT_EQ(Kind_Nodes(kind), KIND_NODES[kind]);
        EXPECT_EQ(Kind_Faces(kind), KIND_FACES[kind]);
        for (int f = 0; f < KIND_FACES[kind]; ++f) {
            const Face_Shape &shape = FACE_TABLE[kind][f];
            EXPECT_EQ(Face_Node_Count(kind, f), shape.count);
            for (int j = 0; j < shape.count; ++j) {
                EXPECT_EQ(Face_Node(kind, f, j), shape.node[j]);
                EXPECT_GE(shape.node[j], 0);
                EXPECT_LT(shape.node[j], KIND_NODES[kind]);
                // Comparing with earlier positions only meets each pair once.
                for (int k = 0; k < j; ++k)
                    EXPECT_NE(shape.node[j], shape.node[k]) << kind << " " << f;
            }
        }
    }
}

} // namespace
