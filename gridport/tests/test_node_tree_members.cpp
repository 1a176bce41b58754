// Node_Tree over a chosen part of the nodes: queries find members only,
// the neighbour marks agree with the queries, and the tree is the same when
// built and searched on one thread or on several.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "node_tree.h"
#include "ordered_text.h"

namespace {

// Nodes on a small lattice with exact copies, jittered copies and a few
// coordinates that are not finite.
std::vector<Node> cloud(unsigned seed, int n) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> cell(0, 40);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    std::vector<Node> nodes;
    for (int i = 0; i < n; ++i) {
        Node node;
        node.id = i + 1;
        if (!nodes.empty() && rng() % 4 == 0) {
            node = nodes[rng() % nodes.size()];
            node.id = i + 1;
            if (rng() % 2) node.y += jitter(rng);
        } else {
            node.x = cell(rng);
            node.y = cell(rng);
            node.z = cell(rng) * 0.5;
        }
        if (rng() % 50 == 0) node.z = std::numeric_limits<double>::quiet_NaN();
        nodes.push_back(node);
    }
    return nodes;
}

std::set<int> query(Node_Tree &tree, int q, double r) {
    std::set<int> found;
    for (int c = tree.Start_Query(q, r); c != -1; c = tree.Next_Result())
        found.insert(c);
    return found;
}

std::set<int> brute_force(const std::vector<Node> &nodes, const std::vector<int> &members, int q,
                          double r) {
    std::set<int> found;
    const Node &a = nodes[static_cast<std::size_t>(q)];
    for (const int i : members) {
        const Node &b = nodes[static_cast<std::size_t>(i)];
        const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        if (i != q && dx * dx + dy * dy + dz * dz <= r * r) found.insert(i);
    }
    return found;
}

TEST(Node_Tree_Members, QueriesAndMarksFindMembersOnly) {
    const std::vector<Node> nodes = cloud(3, 2000);
    std::vector<int> members;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        if (i % 3 != 1) members.push_back(i);
    std::vector<int> every(nodes.size());
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<int>(i);
    for (const double r : {0.0, 0.04, 1.0, -1.0}) {
        Node_Tree tree;
        ASSERT_EQ(tree.Build(nodes, members), 1);
        std::vector<std::uint8_t> marked;
        tree.Mark_Neighboured(every, r, marked);
        ASSERT_EQ(marked.size(), nodes.size());
        for (int q = 0; q < static_cast<int>(nodes.size()); ++q) {
            std::set<int> want;
            if (std::isfinite(nodes[q].z)) want = brute_force(nodes, members, q, r);
            EXPECT_EQ(query(tree, q, r), want) << "node " << q << ", r " << r;
            EXPECT_EQ(marked[static_cast<std::size_t>(q)], want.empty() ? 0 : 1)
                << "node " << q << ", r " << r;
        }
    }
}

TEST(Node_Tree_Members, NoMarksWithARadiusThatIsNotANumber) {
    const std::vector<Node> nodes = cloud(5, 50);
    std::vector<int> every(nodes.size());
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<int>(i);
    Node_Tree tree;
    ASSERT_EQ(tree.Build(nodes, every), 1);
    std::vector<std::uint8_t> marked;
    tree.Mark_Neighboured(every, std::numeric_limits<double>::quiet_NaN(), marked);
    EXPECT_EQ(marked, std::vector<std::uint8_t>(nodes.size(), 0));
}

// Large enough for subtrees and marks to be made on several threads.
class Node_Tree_Threads : public testing::Test {
  protected:
    void TearDown() override { casefile::set_formatting_threads_for_tests(0); }
};

TEST_F(Node_Tree_Threads, SameSlotsAndMarksWithOneThreadAndSeveral) {
    const std::vector<Node> nodes = cloud(7, 150000);
    std::vector<int> members;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        if (i % 5 != 2) members.push_back(i);
    auto build = [&](int threads, std::vector<int> &slots, std::vector<std::uint8_t> &marked) {
        casefile::set_formatting_threads_for_tests(threads);
        Node_Tree tree;
        ASSERT_EQ(tree.Build(nodes, members), 1);
        slots.clear();
        for (std::int64_t s = 0; s < tree.Slot_Count(); ++s)
            slots.push_back(tree.Slot(s));
        tree.Mark_Neighboured(members, 0.01, marked);
    };
    std::vector<int> one_slots;
    std::vector<std::uint8_t> one_marks;
    build(1, one_slots, one_marks);
    for (const int threads : {2, 3, 4}) {
        std::vector<int> slots;
        std::vector<std::uint8_t> marks;
        build(threads, slots, marks);
        EXPECT_EQ(slots, one_slots) << threads << " threads";
        EXPECT_EQ(marks, one_marks) << threads << " threads";
    }
}

} // namespace
