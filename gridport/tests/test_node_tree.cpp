// Node_Tree: slot counts, the search-tree property of the heap layout, and
// radius queries compared with a brute-force search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "gridport/core/node_tree.h"

using namespace gridport;

namespace {

// Checks Node_Tree from outside: small node sets are built, the tree's slots are read back, and
// its radius queries are compared with a plain scan. make_nodes gives each node an id equal to its
// position, and the tree's slots and query results are read as positions in that same vector. Each
// test builds its tree first, then either walks the slots or drains queries through Start_Query
// and Next_Result. Fixed seeds make the shuffled lattices repeatable from run to run.
std::vector<Node> make_nodes(const std::vector<std::array<double, 3>> &points) {
    std::vector<Node> nodes;
    int id = 0;
    for (const auto &p : points) {
        Node n;
        n.id = id++;
        n.x = p[0];
        n.y = p[1];
        n.z = p[2];
        nodes.push_back(n);
    }
    return nodes;
}

// Returns side cubed times copies nodes: the first copy sits exactly on the integer lattice, later
// ones are moved by up to jitter per axis. With jitter 0 the copies are exact duplicates.
std::vector<Node> lattice_with_jitter(int side, double jitter, unsigned seed, int copies) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-jitter, jitter);
    std::vector<std::array<double, 3>> points;
    for (int c = 0; c < copies; ++c)
        for (int k = 0; k < side; ++k)
            for (int j = 0; j < side; ++j)
                for (int i = 0; i < side; ++i)
                    points.push_back(
                        {i + (c ? u(rng) : 0.0), j + (c ? u(rng) : 0.0), k + (c ? u(rng) : 0.0)});
    // Shuffling comes before make_nodes, so ids still equal positions while neighbours in space
    // are scattered through the vector.
    std::shuffle(points.begin(), points.end(), rng);
    return make_nodes(points);
}

// The reference answer: the bound is inclusive and q itself is left out, but other nodes at the
// same position count.
std::set<int> brute_force(const std::vector<Node> &nodes, int q, double r) {
    std::set<int> found;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
        if (i == q) continue;
        double dx = nodes[i].x - nodes[q].x, dy = nodes[i].y - nodes[q].y,
               dz = nodes[i].z - nodes[q].z;
        if (dx * dx + dy * dy + dz * dz <= r * r) found.insert(i);
    }
    return found;
}

// The query's progress is held in the tree, so one query is drained to -1 before the next starts.
// The set would hide a node returned twice, hence the separate count.
std::set<int> query(Node_Tree &tree, int q, double r, int *count = nullptr) {
    std::set<int> found;
    int n = 0;
    for (int c = tree.Start_Query(q, r); c != -1; c = tree.Next_Result()) {
        found.insert(c);
        ++n;
    }
    if (count) *count = n;
    return found;
}

TEST(NodeTree, SlotCountIsTwoToTheDepthMinusOne) {
    struct Case {
        int nodes;
        long slots;
    };
    // The expected count is the smallest 2^d - 1 strictly above the number of nodes: 6 nodes give
    // 7 slots, but 7 nodes give 15, so a slot always stays empty.
    const Case cases[] = {{1, 3}, {2, 3}, {3, 7}, {6, 7}, {7, 15}, {14, 15}, {15, 31}, {100, 127}};
    for (const Case &c : cases) {
        std::vector<std::array<double, 3>> points;
        for (int i = 0; i < c.nodes; ++i)
            points.push_back({double(i), double(i % 3), double(i % 5)});
        Node_Tree tree;
        ASSERT_EQ(tree.Build(make_nodes(points)), 1);
        EXPECT_EQ(tree.Slot_Count(), c.slots) << c.nodes << " nodes";
    }
}

// Every node is in exactly one slot, every occupied slot's parent is
// occupied, and each slot separates its subtrees on the axis of its depth.
TEST(NodeTree, HeapLayoutIsASearchTree) {
    for (int n : {1, 2, 5, 64, 1000}) {
        std::vector<Node> nodes = lattice_with_jitter(10, 0.3, 7u + n, 2);
        // The lattice has 2000 points, so this only cuts the vector and never pads it with default
        // nodes.
        nodes.resize(static_cast<std::size_t>(std::min<int>(n, nodes.size())));
        Node_Tree tree;
        ASSERT_EQ(tree.Build(nodes), 1);
        std::vector<int> seen(nodes.size(), 0);
        for (long s = 0; s < tree.Slot_Count(); ++s) {
            int node = tree.Slot(s);
            if (node < 0) continue;
            ++seen[static_cast<std::size_t>(node)];
            if (s > 0) {
                EXPECT_GE(tree.Slot((s - 1) / 2), 0) << "orphan slot " << s;
            }
            int depth = 0;
            // Climbs to the root to count levels: slot 5 goes to 2, then 0, so its depth is 2 and
            // its axis is z.
            for (long t = s; t > 0; t = (t - 1) / 2)
                ++depth;
            const int axis = depth % 3;
            auto coordinate = [&](int i) {
                const Node &m = nodes[static_cast<std::size_t>(i)];
                return axis == 0 ? m.x : axis == 1 ? m.y : m.z;
            };
            // Walk the two subtrees.
            for (int side = 1; side <= 2; ++side) {
                // Whole subtrees are walked, not just the two children, because a deeper node
                // could break the order while each parent and child pair still looks right. Equal
                // coordinates are accepted on both sides.
                std::vector<long> stack{2 * s + side};
                while (!stack.empty()) {
                    long t = stack.back();
                    stack.pop_back();
                    // The range check must come before Slot(t), since children of the lowest level
                    // lie past the end.
                    if (t >= tree.Slot_Count() || tree.Slot(t) < 0) continue;
                    if (side == 1) {
                        EXPECT_LE(coordinate(tree.Slot(t)), coordinate(node));
                    } else {
                        EXPECT_GE(coordinate(tree.Slot(t)), coordinate(node));
                    }
                    stack.push_back(2 * t + 1);
                    stack.push_back(2 * t + 2);
                }
            }
        }
        for (std::size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(seen[i], 1) << "node " << i << " of " << n;
    }
}

TEST(NodeTree, QueriesFindExactlyTheNodesWithinTheRadius) {
    struct Case {
        const char *name;
        int side;
        double jitter;
        int copies;
        double radius;
    };
    // The radii probe the edges of the inclusive bound: at 1.0 the six axis neighbours lie exactly
    // on it, and 1.5 takes in face diagonals (1.414) but not cube diagonals (1.732).
    const Case cases[] = {
        {"exact duplicates, radius 0", 6, 0.0, 3, 0.0},
        {"jittered copies, small radius", 6, 1e-9, 2, 1e-8},
        {"jittered copies, radius misses", 6, 1e-3, 2, 1e-8},
        {"lattice, radius one spacing", 5, 0.0, 1, 1.0},
        {"lattice, radius 1.5", 5, 0.0, 1, 1.5},
        {"jittered, radius 0.7", 5, 0.4, 2, 0.7},
    };
    for (const Case &c : cases) {
        std::vector<Node> nodes = lattice_with_jitter(c.side, c.jitter, 11u, c.copies);
        Node_Tree tree;
        ASSERT_EQ(tree.Build(nodes), 1);
        for (int q = 0; q < static_cast<int>(nodes.size()); ++q) {
            int count = 0;
            std::set<int> got = query(tree, q, c.radius, &count);
            EXPECT_EQ(got, brute_force(nodes, q, c.radius)) << c.name << ", node " << q;
            EXPECT_EQ(count, static_cast<int>(got.size())) << c.name << ": repeated result";
        }
    }
}

TEST(NodeTree, NextResultIsMinusOneAfterTheLast) {
    std::vector<Node> nodes = make_nodes({{0, 0, 0}, {0, 0, 0}, {5, 5, 5}});
    Node_Tree tree;
    ASSERT_EQ(tree.Build(nodes), 1);
    EXPECT_EQ(tree.Start_Query(0, 0.0), 1);
    EXPECT_EQ(tree.Next_Result(), -1);
    // Asking again after the end must keep giving -1 rather than restart the query.
    EXPECT_EQ(tree.Next_Result(), -1);
    EXPECT_EQ(tree.Start_Query(2, 1.0), -1);
}

TEST(NodeTree, NodesWithOddCoordinatesAreNeverFound) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<Node> nodes =
        make_nodes({{0, 0, 0}, {nan, 0, 0}, {0, 0, 0}, {inf, 0, 0}, {0, -inf, nan}, {1e-9, 0, 0}});
    Node_Tree tree;
    ASSERT_EQ(tree.Build(nodes), 1);
    // Node 2 coincides with node 0 and node 5 is 1e-9 away; the odd nodes neither appear nor stop
    // the search from reaching these.
    EXPECT_EQ(query(tree, 0, 1e-8), (std::set<int>{2, 5}));
    EXPECT_TRUE(query(tree, 1, 1e30).empty());
    EXPECT_TRUE(query(tree, 3, 1e30).empty());
    EXPECT_TRUE(query(tree, 0, nan).empty());
}

TEST(NodeTree, ReleaseEmptiesTheTree) {
    std::vector<Node> nodes = make_nodes({{0, 0, 0}, {0, 0, 0}});
    Node_Tree tree;
    ASSERT_EQ(tree.Build(nodes), 1);
    // A released tree must still answer a query, with -1, although the nodes vector is alive.
    tree.Release();
    EXPECT_EQ(tree.Slot_Count(), 0);
    EXPECT_EQ(tree.Start_Query(0, 1.0), -1);
}

} // namespace
