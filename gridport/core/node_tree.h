// A three-dimensional search tree over the node indices of a mesh, used to
// find coincident nodes. The tree is a flat array in heap order (the
// children of slot s are 2s + 1 and 2s + 2); the splitting axis cycles x, y,
// z with depth. It is built from three presorted index lists that are split
// stably at every level, so building costs O(N log N). The lists are sorted
// by radix on keys that order the coordinates, ties in index order.
#pragma once

#include <cstdint>
#include <vector>

#include "gridport/core/mesh_model.h"

namespace gridport {

// The results of the queries of Node_Tree::Find_All, query by query.
class Query_Results {
  public:
    // True when query k was left unfinished (it keeps no nodes).
    bool Unfinished(std::size_t k) const { return block(k).unfinished[k % BLOCK] != 0; }
    // The nodes query k found: from Begin(k) up to, not including, End(k).
    const int *Begin(std::size_t k) const {
        const Block &b = block(k);
        const std::size_t j = k % BLOCK;
        return b.nodes.data() + (j == 0 ? 0 : b.ends[j - 1]);
    }
    const int *End(std::size_t k) const {
        const Block &b = block(k);
        return b.nodes.data() + b.ends[k % BLOCK];
    }

  private:
    friend class Node_Tree;
    // The queries in blocks of BLOCK, each block made by one thread.
    static constexpr std::size_t BLOCK = 4096;
    struct Block {
        std::vector<std::size_t> ends; // per query: the end of its nodes
        std::vector<std::uint8_t> unfinished;
        std::vector<int> nodes;
    };
    const Block &block(std::size_t k) const { return blocks_[k / BLOCK]; }
    std::vector<Block> blocks_;
};

class Node_Tree {
  public:
    // Builds the tree over the current nodes of the model. Returns 1, or 0
    // when memory is short (the tree is then absent).
    int Build(const std::vector<Node> &nodes);
    // Builds the tree over the nodes whose indices members lists in
    // increasing order; queries then find members only.
    int Build(const std::vector<Node> &nodes, const std::vector<int> &members);
    // Starts a query for node q with radius r: every other node whose
    // squared distance to q is at most r * r. Returns the first result, or
    // -1 when there is none.
    int Start_Query(int q, double r);
    // The next result of the current query, -1 when all have been taken.
    int Next_Result();
    // The queries with radius r of every node of queries at once, made on
    // several threads (the formatting threads), each with a search of its
    // own. A query is left unfinished, keeping no nodes, as soon as it finds
    // more than limit nodes or a node of a lower index than its own (for
    // node merging, which takes a node into a lower one: such a node is
    // mostly merged before its turn comes, and is asked again if not).
    void Find_All(const std::vector<int> &queries, double r, std::size_t limit,
                  Query_Results &results) const;
    void Release();

    // Number of slots (2^(k+1) - 1 with k = floor(log2(N + 1))); 0 when absent.
    std::int64_t Slot_Count() const { return static_cast<std::int64_t>(tree_.size()); }
    // Node index held by a slot, -1 for an empty slot.
    int Slot(std::int64_t s) const { return tree_[static_cast<std::size_t>(s)]; }

  private:
    // members: increasing indices of nodes with finite coordinates.
    int build_over(const std::vector<Node> &nodes, const std::vector<int> &members);
    // A subtree to build: at slot, from positions p .. p + n - 1 of the
    // lists (none when n is 0).
    struct Split {
        int p = 0, n = 0;
        std::int64_t slot = 0;
        int *primary = nullptr, *secondary = nullptr, *tertiary = nullptr, *scratch = nullptr;
    };
    // Places the median of a subtree in its slot and splits the rest stably
    // into the left subtree (returned) and the right one.
    Split split_once(const Split &at, Split &right);
    // Builds a subtree whole.
    void split(Split at);
    // Builds the tree from the root on up to threads threads.
    void split_all(const Split &root, int threads);
    // A query: the node q at at, and where its nodes go.
    struct Probe {
        const double *at;
        int q;
        int lowest; // a node of a lower index stops the query
        double radius2;
        std::size_t limit; // the size of found beyond which the query stops
        std::vector<int> *found;
    };
    // Appends the nodes of the subtree at slot within the radius of the
    // probe (all but q) to its list while that holds at most limit and no
    // node of a lower index than lowest is found; false once one is, or the
    // list would grow beyond limit.
    bool collect_within(std::int64_t slot, int axis, const Probe &probe) const;
    void find_block(const std::vector<int> &queries, double radius2, std::size_t limit,
                    std::size_t block, Query_Results &results) const;

    std::vector<int> tree_;      // node index per slot, -1 empty
    std::vector<double> coords_; // x, y, z of the node in each slot
    std::vector<int> results_;   // the results of the current query
    // While building: the members (node indices) and per member 0 left, 1
    // median, 2 right of the split being made. The lists that are split
    // hold positions in members.
    const int *members_ = nullptr;
    std::vector<std::uint8_t> side_;
    const std::vector<Node> *nodes_ = nullptr;
    std::size_t position_ = 0; // the next result to take
};

} // namespace gridport
