// Node_Tree over a chosen part of the nodes: queries find members only,
// the queries made all at once agree with those made one by one, and the
// tree and the results are the same on one thread or on several.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "converters/parallel/thread_count.h"
#include "gridport/core/node_tree.h"

using namespace gridport;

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
        // About a quarter of the nodes start as copies of an earlier one, and about half of those
        // are then shifted along y. Copying also brings over the id, so it is set again, and a NaN
        // z is inherited.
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

// Drains one query completely, since Next_Result continues whatever Start_Query last began on this
// tree.
std::set<int> query(Node_Tree &tree, int q, double r) {
    std::set<int> found;
    for (int c = tree.Start_Query(q, r); c != -1; c = tree.Next_Result())
        found.insert(c);
    return found;
}

// q need not be a member; it is only skipped if it is one. Squaring r makes a radius of -1 act
// like 1, and a NaN difference fails the comparison.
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

// The nodes query k of a Find_All found, -1 alone when it was left
// unfinished.
std::set<int> found_by(const Query_Results &results, std::size_t k) {
    // No node has index -1, so this marker cannot be confused with a real result. Here k is the
    // position in the list given to Find_All, not a node index.
    if (results.Unfinished(k)) return {-1};
    return std::set<int>(results.Begin(k), results.End(k));
}

TEST(Node_Tree_Members, QueriesFindMembersOnlyOneByOneAndAllAtOnce) {
    const std::vector<Node> nodes = cloud(3, 2000);
    std::vector<int> members;
    // Leaves out nodes 1, 4, 7 and so on; they are still queried from below, but must never be
    // found.
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        if (i % 3 != 1) members.push_back(i);
    std::vector<int> every(nodes.size());
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<int>(i);
    // Radius 0 finds exact copies only, 0.04 splits the jittered copies, which move by up to 0.05,
    // and 1 reaches lattice neighbours.
    for (const double r : {0.0, 0.04, 1.0, -1.0}) {
        Node_Tree tree;
        ASSERT_EQ(tree.Build(nodes, members), 1);
        const std::size_t limit = 8;
        Query_Results all;
        tree.Find_All(every, r, limit, all);
        for (int q = 0; q < static_cast<int>(nodes.size()); ++q) {
            std::set<int> want;
            if (std::isfinite(nodes[q].z)) want = brute_force(nodes, members, q, r);
            EXPECT_EQ(query(tree, q, r), want) << "node " << q << ", r " << r;
            // Find_All is expected to leave a query unfinished when it has more than limit results
            // or one with a lower index than q. For q = 10, {12, 15} is reported in full but {3,
            // 12} gives -1. The set is sorted, so its first element is the smallest, and the empty
            // test must precede reading it.
            const bool unfinished = want.size() > limit || (!want.empty() && *want.begin() < q);
            EXPECT_EQ(found_by(all, static_cast<std::size_t>(q)),
                      unfinished ? std::set<int>{-1} : want)
                << "node " << q << ", r " << r;
        }
    }
}

TEST(Node_Tree_Members, NothingFoundWithARadiusThatIsNotANumber) {
    const std::vector<Node> nodes = cloud(5, 50);
    std::vector<int> every(nodes.size());
    for (std::size_t i = 0; i < every.size(); ++i)
        every[i] = static_cast<int>(i);
    Node_Tree tree;
    ASSERT_EQ(tree.Build(nodes, every), 1);
    Query_Results all;
    tree.Find_All(every, std::numeric_limits<double>::quiet_NaN(), 8, all);
    // Each query must count as finished with no results; an unfinished one would show up as {-1}
    // and fail.
    for (std::size_t k = 0; k < every.size(); ++k)
        EXPECT_EQ(found_by(all, k), std::set<int>{}) << "node " << k;
}

// Large enough for subtrees and queries to be made on several threads.
class Node_Tree_Threads : public testing::Test {
  protected:
    // The thread count outlives the test object, so it is reset here, which also happens after a
    // failed ASSERT.
    void TearDown() override { parallel::set_formatting_threads_for_tests(0); }
};

TEST_F(Node_Tree_Threads, SameSlotsAndResultsWithOneThreadAndSeveral) {
    const std::vector<Node> nodes = cloud(7, 150000);
    std::vector<int> members;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i)
        if (i % 5 != 2) members.push_back(i);
    // The thread count is set before both Build and Find_All so that it governs both. ASSERT_EQ
    // requires the lambda to return void, and a failure leaves only the lambda, not the test.
    auto build = [&](int threads, std::vector<int> &slots, std::vector<std::set<int>> &found) {
        parallel::set_formatting_threads_for_tests(threads);
        Node_Tree tree;
        ASSERT_EQ(tree.Build(nodes, members), 1);
        slots.clear();
        for (std::int64_t s = 0; s < tree.Slot_Count(); ++s)
            slots.push_back(tree.Slot(s));
        Query_Results all;
        // Results follow the order of members: nodes 2, 7, 12 are left out, so query 2 belongs to
        // node 3.
        tree.Find_All(members, 0.03, 4, all);
        found.clear();
        for (std::size_t k = 0; k < members.size(); ++k)
            found.push_back(found_by(all, k));
    };
    std::vector<int> one_slots;
    std::vector<std::set<int>> one_found;
    build(1, one_slots, one_found);
    for (const int threads : {2, 3, 4}) {
        std::vector<int> slots;
        std::vector<std::set<int>> found;
        build(threads, slots, found);
        // Slots must match one for one, so even the placing of nodes with equal coordinates may
        // not depend on the thread count.
        EXPECT_EQ(slots, one_slots) << threads << " threads";
        // Unfinished queries are compared too, as {-1}, so which ones are cut off must also stay
        // the same.
        EXPECT_EQ(found, one_found) << threads << " threads";
    }
}

} // namespace
