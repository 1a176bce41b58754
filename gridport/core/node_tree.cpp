// Node_Tree: building by stable splits of presorted lists, and radius queries.
#include "gridport/core/node_tree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

#include "converters/parallel/piece_runner.h"
#include "converters/parallel/thread_count.h"

namespace gridport {

namespace {

// A key whose unsigned order is the numeric order of the double, so that
// sorting never depends on comparisons that are undefined for odd values.
std::uint64_t order_key(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x8000000000000000ull) ? ~bits : bits | 0x8000000000000000ull;
}

bool finite_node(const Node &n) {
    return std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z);
}

// A position in the member list and the key of one of its coordinates.
struct Keyed_Position {
    std::uint64_t key;
    int position;
};

// Sorts by key, ties in list order: a stable radix sort on one byte of the
// keys at a time from the lowest, passing over the bytes that every key has
// alike (the low bytes of coordinates read as single precision, for one).
void sort_by_key(std::vector<Keyed_Position> &items, std::vector<Keyed_Position> &scratch) {
    const std::size_t n = items.size();
    if (n < 2) return;
    std::vector<std::array<std::size_t, 256>> counts(8);
    for (auto &digit : counts)
        digit.fill(0);
    for (const Keyed_Position &item : items)
        for (int b = 0; b < 8; ++b)
            ++counts[static_cast<std::size_t>(b)][(item.key >> (8 * b)) & 0xff];
    scratch.resize(n);
    for (int b = 0; b < 8; ++b) {
        std::array<std::size_t, 256> &count = counts[static_cast<std::size_t>(b)];
        if (count[(items[0].key >> (8 * b)) & 0xff] == n) continue;
        std::size_t start = 0;
        for (std::size_t &c : count) {
            const std::size_t here = c;
            c = start;
            start += here;
        }
        for (const Keyed_Position &item : items)
            scratch[count[(item.key >> (8 * b)) & 0xff]++] = item;
        items.swap(scratch);
    }
}

// Subtrees of fewer nodes are built on the thread of their parent.
constexpr int PARALLEL_SPLIT_MINIMUM = 1 << 15;

} // namespace

void Node_Tree::Release() {
    std::vector<int>().swap(tree_);
    std::vector<double>().swap(coords_);
    std::vector<int>().swap(results_);
    std::vector<std::uint8_t>().swap(side_);
    members_ = nullptr;
    nodes_ = nullptr;
    position_ = 0;
}

int Node_Tree::Build(const std::vector<Node> &nodes) {
    std::vector<int> all;
    try {
        all.reserve(nodes.size());
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (finite_node(nodes[i])) all.push_back(static_cast<int>(i));
    } catch (const std::bad_alloc &) {
        Release();
        return 0;
    }
    return build_over(nodes, all);
}

int Node_Tree::Build(const std::vector<Node> &nodes, const std::vector<int> &members) {
    auto finite_member = [&](int i) { return finite_node(nodes[static_cast<std::size_t>(i)]); };
    if (std::all_of(members.begin(), members.end(), finite_member))
        return build_over(nodes, members);
    std::vector<int> finite;
    try {
        std::copy_if(members.begin(), members.end(), std::back_inserter(finite), finite_member);
    } catch (const std::bad_alloc &) {
        Release();
        return 0;
    }
    return build_over(nodes, finite);
}

namespace {

// The positions in members sorted by coordinate axis of their nodes, ties
// in position order.
std::vector<int> sorted_by_axis(const std::vector<Node> &nodes, const std::vector<int> &members,
                                int axis, std::vector<Keyed_Position> &keyed,
                                std::vector<Keyed_Position> &scratch) {
    keyed.resize(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const Node &node = nodes[static_cast<std::size_t>(members[i])];
        keyed[i] = {order_key(axis == 0   ? node.x
                              : axis == 1 ? node.y
                                          : node.z),
                    static_cast<int>(i)};
    }
    sort_by_key(keyed, scratch);
    std::vector<int> list(members.size());
    for (std::size_t i = 0; i < members.size(); ++i)
        list[i] = keyed[i].position;
    return list;
}

} // namespace

int Node_Tree::build_over(const std::vector<Node> &nodes, const std::vector<int> &members) {
    Release();
    nodes_ = &nodes;
    members_ = members.data();
    const int n = static_cast<int>(members.size());

    int k = 0;
    while ((std::int64_t{2} << k) <= static_cast<std::int64_t>(n) + 1)
        ++k; // k = floor(log2(n + 1))
    const std::int64_t slots = (std::int64_t{2} << k) - 1;

    {
        // The sort's buffers are given back before the tree is made, so
        // that they are never held together with it.
        std::vector<int> lists[4];
        try {
            std::vector<Keyed_Position> keyed, scratch;
            for (int axis = 0; axis < 3; ++axis)
                lists[axis] = sorted_by_axis(nodes, members, axis, keyed, scratch);
        } catch (const std::bad_alloc &) {
            Release();
            return 0;
        }
        try {
            lists[3].resize(members.size());
            tree_.assign(static_cast<std::size_t>(slots), -1);
            coords_.assign(static_cast<std::size_t>(slots) * 3, 0.0);
            side_.assign(members.size(), 0);
        } catch (const std::bad_alloc &) {
            Release();
            return 0;
        }
        if (n > 0)
            split_all({0, n, 0, lists[0].data(), lists[1].data(), lists[2].data(), lists[3].data()},
                      parallel::formatting_threads());
    }
    members_ = nullptr;
    std::vector<std::uint8_t>().swap(side_);
    try {
        results_.reserve(members.size());
    } catch (const std::bad_alloc &) {
        Release();
        return 0;
    }
    return 1;
}

Node_Tree::Split Node_Tree::split_once(const Split &at, Split &right) {
    const int half = at.n / 2;
    const int m = at.p + half;
    const int median = at.primary[m];
    const std::size_t s = static_cast<std::size_t>(at.slot);
    tree_[s] = members_[median];
    const Node &node = (*nodes_)[static_cast<std::size_t>(members_[median])];
    coords_[3 * s] = node.x;
    coords_[3 * s + 1] = node.y;
    coords_[3 * s + 2] = node.z;
    right = {};
    if (at.n == 1) return {};

    for (int i = at.p; i < m; ++i)
        side_[static_cast<std::size_t>(at.primary[i])] = 0;
    side_[static_cast<std::size_t>(median)] = 1;
    for (int i = m + 1; i < at.p + at.n; ++i)
        side_[static_cast<std::size_t>(at.primary[i])] = 2;

    // Stable partitions: left nodes to p .. m - 1, right nodes from m + 1.
    auto partition = [&](const int *from, int *to) {
        int left = at.p, right_at = m + 1;
        for (int i = at.p; i < at.p + at.n; ++i) {
            int v = from[i];
            std::uint8_t side = side_[static_cast<std::size_t>(v)];
            if (side == 0)
                to[left++] = v;
            else if (side == 2)
                to[right_at++] = v;
        }
    };
    partition(at.secondary, at.scratch);
    partition(at.tertiary, at.secondary);

    // Next level: the rewritten scratch list is primary, the rewritten
    // secondary storage is secondary, the old primary list is tertiary and
    // the old tertiary storage becomes scratch.
    right = {m + 1,        at.n - half - 1, 2 * at.slot + 2, at.scratch,
             at.secondary, at.primary,      at.tertiary};
    return {at.p, half, 2 * at.slot + 1, at.scratch, at.secondary, at.primary, at.tertiary};
}

void Node_Tree::split(Split at) {
    while (at.n > 0) {
        Split right;
        const Split left = split_once(at, right);
        split(left);
        at = right;
    }
}

void Node_Tree::split_all(const Split &root, int threads) {
    // The top levels are split one level at a time, the subtrees of a level
    // on several threads, until there is a subtree for every thread or they
    // are small; then every subtree is built whole on a thread of its own.
    // The subtrees use separate parts of the lists and slots.
    std::vector<Split> level = {root};
    while (level.size() < static_cast<std::size_t>(threads)) {
        const bool large = std::all_of(level.begin(), level.end(), [](const Split &at) {
            return at.n >= 2 * PARALLEL_SPLIT_MINIMUM;
        });
        if (!large) break;
        std::vector<Split> next(2 * level.size());
        parallel::for_each_piece(
            level.size(), static_cast<std::size_t>(threads),
            [&](std::size_t i) { next[2 * i] = split_once(level[i], next[2 * i + 1]); });
        level.swap(next);
    }
    parallel::for_each_piece(level.size(), static_cast<std::size_t>(threads),
                             [&](std::size_t i) { split(level[i]); });
}

int Node_Tree::Start_Query(int q, double r) {
    const double radius2 = r * r;
    results_.clear();
    position_ = 0;
    if (nodes_ == nullptr || tree_.empty() || q < 0 ||
        static_cast<std::size_t>(q) >= nodes_->size())
        return -1;
    const Node &node = (*nodes_)[static_cast<std::size_t>(q)];
    // A node with an odd coordinate, or a radius that is not a number, has
    // no node within the radius.
    if (!finite_node(node) || std::isnan(radius2)) return -1;
    const double at[3] = {node.x, node.y, node.z};
    // results_ has room for every member, so that nothing is allocated.
    const Probe probe{at,       q, std::numeric_limits<int>::min(), radius2, results_.capacity(),
                      &results_};
    collect_within(0, 0, probe);
    return Next_Result();
}

int Node_Tree::Next_Result() {
    if (position_ >= results_.size()) return -1;
    return results_[position_++];
}

bool Node_Tree::collect_within(std::int64_t slot, int axis, const Probe &probe) const {
    const std::int64_t slots = static_cast<std::int64_t>(tree_.size());
    const double *at = probe.at;
    while (slot < slots) {
        const std::size_t s = static_cast<std::size_t>(slot);
        const int node = tree_[s];
        if (node < 0) return true;
        const double *c = &coords_[3 * s];
        if (node != probe.q) {
            const double dx = c[0] - at[0], dy = c[1] - at[1], dz = c[2] - at[2];
            if (dx * dx + dy * dy + dz * dz <= probe.radius2) {
                if (node < probe.lowest || probe.found->size() == probe.limit) return false;
                probe.found->push_back(node);
            }
        }
        const double diff = at[axis] - c[axis];
        const std::int64_t near_child = at[axis] < c[axis] ? 2 * slot + 1 : 2 * slot + 2;
        const std::int64_t far_child = at[axis] < c[axis] ? 2 * slot + 2 : 2 * slot + 1;
        axis = axis == 2 ? 0 : axis + 1;
        if (!collect_within(near_child, axis, probe)) return false;
        if (diff * diff > probe.radius2) return true;
        slot = far_child;
    }
    return true;
}

// The queries of one block, as Start_Query makes them.
void Node_Tree::find_block(const std::vector<int> &queries, double radius2, std::size_t limit,
                           std::size_t block, Query_Results &results) const {
    Query_Results::Block &b = results.blocks_[block];
    const std::size_t start = block * Query_Results::BLOCK;
    const std::size_t count = std::min(queries.size() - start, Query_Results::BLOCK);
    b.ends.assign(count, 0);
    b.unfinished.assign(count, 0);
    for (std::size_t j = 0; j < count; ++j) {
        const int q = queries[start + j];
        const std::size_t before = b.nodes.size();
        if (nodes_ != nullptr && !tree_.empty() && q >= 0 &&
            static_cast<std::size_t>(q) < nodes_->size() && !std::isnan(radius2)) {
            const Node &node = (*nodes_)[static_cast<std::size_t>(q)];
            const double at[3] = {node.x, node.y, node.z};
            const Probe probe{at, q, q, radius2, before + limit, &b.nodes};
            if (finite_node(node) && !collect_within(0, 0, probe)) {
                b.nodes.resize(before);
                b.unfinished[j] = 1;
            }
        }
        b.ends[j] = b.nodes.size();
    }
}

void Node_Tree::Find_All(const std::vector<int> &queries, double r, std::size_t limit,
                         Query_Results &results) const {
    const double radius2 = r * r;
    const std::size_t blocks = (queries.size() + Query_Results::BLOCK - 1) / Query_Results::BLOCK;
    results.blocks_.assign(blocks, {});
    // The blocks are taken in turn by the threads; memory running short on
    // one of them stops them all and is thrown again here.
    parallel::for_each_piece(
        blocks, [&](std::size_t block) { find_block(queries, radius2, limit, block, results); });
}

} // namespace gridport
