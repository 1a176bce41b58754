// Node_Tree: building by stable splits of presorted lists, and radius queries.
#include "node_tree.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <exception>
#include <thread>
#include <utility>

#include "ordered_text.h"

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
    std::vector<int>().swap(members_);
    std::vector<double>().swap(member_coords_);
    std::vector<std::uint8_t>().swap(side_);
    nodes_ = nullptr;
    query_ = -1;
    result_count_ = 0;
    position_ = 0;
}

int Node_Tree::Build(const std::vector<Node> &nodes) {
    std::vector<int> all;
    try {
        all.resize(nodes.size());
    } catch (const std::bad_alloc &) {
        Release();
        return 0;
    }
    for (std::size_t i = 0; i < nodes.size(); ++i)
        all[i] = static_cast<int>(i);
    return build_over(nodes, std::move(all));
}

int Node_Tree::Build(const std::vector<Node> &nodes, const std::vector<int> &members) {
    std::vector<int> copy;
    try {
        copy = members;
    } catch (const std::bad_alloc &) {
        Release();
        return 0;
    }
    return build_over(nodes, std::move(copy));
}

int Node_Tree::build_over(const std::vector<Node> &nodes, std::vector<int> &&members) {
    Release();
    nodes_ = &nodes;
    // Nodes with a coordinate that is not finite are never within any
    // distance of another node, so they are left out of the tree.
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](int i) {
                                     return !finite_node(nodes[static_cast<std::size_t>(i)]);
                                 }),
                  members.end());
    members_ = std::move(members);
    const int n = static_cast<int>(members_.size());

    int k = 0;
    while ((std::int64_t{2} << k) <= static_cast<std::int64_t>(n) + 1)
        ++k; // k = floor(log2(n + 1))
    const std::int64_t slots = (std::int64_t{2} << k) - 1;

    std::vector<int> lists[4];
    try {
        tree_.assign(static_cast<std::size_t>(slots), -1);
        coords_.assign(static_cast<std::size_t>(slots) * 3, 0.0);
        results_.assign(members_.size(), 0);
        side_.assign(members_.size(), 0);
        member_coords_.resize(members_.size() * 3);
        for (std::size_t i = 0; i < members_.size(); ++i) {
            const Node &node = nodes[static_cast<std::size_t>(members_[i])];
            member_coords_[3 * i] = node.x;
            member_coords_[3 * i + 1] = node.y;
            member_coords_[3 * i + 2] = node.z;
        }
        std::vector<Keyed_Position> keyed(members_.size()), scratch;
        for (int axis = 0; axis < 3; ++axis) {
            for (int i = 0; i < n; ++i)
                keyed[static_cast<std::size_t>(i)] = {
                    order_key(member_coords_[3 * static_cast<std::size_t>(i) +
                                             static_cast<std::size_t>(axis)]),
                    i};
            sort_by_key(keyed, scratch);
            lists[axis].resize(members_.size());
            for (int i = 0; i < n; ++i)
                lists[axis][static_cast<std::size_t>(i)] =
                    keyed[static_cast<std::size_t>(i)].position;
        }
        lists[3].resize(members_.size());
    } catch (const std::bad_alloc &) {
        Release();
        return 0;
    }
    if (n > 0)
        split(0, n, 0, lists[0].data(), lists[1].data(), lists[2].data(), lists[3].data(),
              casefile::formatting_threads() - 1);
    std::vector<int>().swap(members_);
    std::vector<double>().swap(member_coords_);
    std::vector<std::uint8_t>().swap(side_);
    return 1;
}

void Node_Tree::split(int p, int n, std::int64_t slot, int *primary, int *secondary,
                      int *tertiary, int *scratch, int spare_threads) {
    std::vector<std::thread> helpers;
    for (;;) {
        const int half = n / 2;
        const int m = p + half;
        const int median = primary[m];
        const std::size_t s = static_cast<std::size_t>(slot);
        tree_[s] = members_[static_cast<std::size_t>(median)];
        for (std::size_t a = 0; a < 3; ++a)
            coords_[3 * s + a] = member_coords_[3 * static_cast<std::size_t>(median) + a];
        if (n == 1) break;

        for (int i = p; i < m; ++i)
            side_[static_cast<std::size_t>(primary[i])] = 0;
        side_[static_cast<std::size_t>(median)] = 1;
        for (int i = m + 1; i < p + n; ++i)
            side_[static_cast<std::size_t>(primary[i])] = 2;

        // Stable partitions: left nodes to p .. m - 1, right nodes from m + 1.
        auto partition = [&](const int *from, int *to) {
            int left = p, right = m + 1;
            for (int i = p; i < p + n; ++i) {
                int v = from[i];
                std::uint8_t side = side_[static_cast<std::size_t>(v)];
                if (side == 0)
                    to[left++] = v;
                else if (side == 2)
                    to[right++] = v;
            }
        };
        partition(secondary, scratch);
        partition(tertiary, secondary);

        // Next level: the rewritten scratch list is primary, the rewritten
        // secondary storage is secondary, the old primary list is tertiary
        // and the old tertiary storage becomes scratch.
        int *next_primary = scratch;
        int *next_secondary = secondary;
        int *next_tertiary = primary;
        int *next_scratch = tertiary;
        const int right_n = n - half - 1;
        // The two subtrees use separate parts of the lists and slots, so a
        // large left one is built on a thread of its own while this one
        // goes on with the right.
        if (half >= PARALLEL_SPLIT_MINIMUM && spare_threads > 0) {
            const int left_spare = (spare_threads - 1) / 2;
            try {
                helpers.emplace_back([=, this] {
                    split(p, half, 2 * slot + 1, next_primary, next_secondary, next_tertiary,
                          next_scratch, left_spare);
                });
                spare_threads -= 1 + left_spare;
            } catch (const std::exception &) {
                split(p, half, 2 * slot + 1, next_primary, next_secondary, next_tertiary,
                      next_scratch, 0);
            }
        } else if (half > 0) {
            split(p, half, 2 * slot + 1, next_primary, next_secondary, next_tertiary,
                  next_scratch, 0);
        }
        if (right_n <= 0) break;
        p = m + 1;
        n = right_n;
        slot = 2 * slot + 2;
        primary = next_primary;
        secondary = next_secondary;
        tertiary = next_tertiary;
        scratch = next_scratch;
    }
    for (std::thread &helper : helpers)
        helper.join();
}

int Node_Tree::Start_Query(int q, double r) {
    query_ = q;
    radius2_ = r * r;
    result_count_ = 0;
    position_ = 0;
    if (nodes_ == nullptr || tree_.empty() || q < 0 ||
        static_cast<std::size_t>(q) >= nodes_->size())
        return -1;
    const Node &node = (*nodes_)[static_cast<std::size_t>(q)];
    // A node with an odd coordinate, or a radius that is not a number, has
    // no node within the radius.
    if (!finite_node(node) || std::isnan(radius2_)) return -1;
    qx_ = node.x;
    qy_ = node.y;
    qz_ = node.z;
    search(0, 0);
    return Next_Result();
}

int Node_Tree::Next_Result() {
    if (position_ >= result_count_) return -1;
    return results_[static_cast<std::size_t>(position_++)];
}

void Node_Tree::search(int depth, std::int64_t slot) {
    const std::int64_t slots = static_cast<std::int64_t>(tree_.size());
    int axis = depth % 3;
    while (slot < slots) {
        const std::size_t s = static_cast<std::size_t>(slot);
        const int node = tree_[s];
        if (node < 0) return;
        const double *c = &coords_[3 * s];
        if (node != query_) {
            const double dx = c[0] - qx_, dy = c[1] - qy_, dz = c[2] - qz_;
            if (dx * dx + dy * dy + dz * dz <= radius2_)
                results_[static_cast<std::size_t>(result_count_++)] = node;
        }
        const double qc = axis == 0 ? qx_ : axis == 1 ? qy_ : qz_;
        const double diff = qc - c[axis];
        const std::int64_t near_child = qc < c[axis] ? 2 * slot + 1 : 2 * slot + 2;
        const std::int64_t far_child = qc < c[axis] ? 2 * slot + 2 : 2 * slot + 1;
        ++depth;
        axis = axis == 2 ? 0 : axis + 1;
        search(depth, near_child);
        if (diff * diff > radius2_) return;
        slot = far_child;
    }
}

bool Node_Tree::any_within(std::int64_t slot, int axis, int q, const double *at,
                           double radius2) const {
    const std::int64_t slots = static_cast<std::int64_t>(tree_.size());
    while (slot < slots) {
        const std::size_t s = static_cast<std::size_t>(slot);
        const int node = tree_[s];
        if (node < 0) return false;
        const double *c = &coords_[3 * s];
        if (node != q) {
            const double dx = c[0] - at[0], dy = c[1] - at[1], dz = c[2] - at[2];
            if (dx * dx + dy * dy + dz * dz <= radius2) return true;
        }
        const double diff = at[axis] - c[axis];
        const std::int64_t near_child = at[axis] < c[axis] ? 2 * slot + 1 : 2 * slot + 2;
        const std::int64_t far_child = at[axis] < c[axis] ? 2 * slot + 2 : 2 * slot + 1;
        axis = axis == 2 ? 0 : axis + 1;
        if (any_within(near_child, axis, q, at, radius2)) return true;
        if (diff * diff > radius2) return false;
        slot = far_child;
    }
    return false;
}

// As Start_Query, stopping at the first result.
bool Node_Tree::has_neighbour(int q, double radius2) const {
    if (nodes_ == nullptr || tree_.empty() || q < 0 ||
        static_cast<std::size_t>(q) >= nodes_->size())
        return false;
    const Node &node = (*nodes_)[static_cast<std::size_t>(q)];
    if (!finite_node(node) || std::isnan(radius2)) return false;
    const double at[3] = {node.x, node.y, node.z};
    return any_within(0, 0, q, at, radius2);
}

void Node_Tree::Mark_Neighboured(const std::vector<int> &queries, double r,
                                 std::vector<std::uint8_t> &has) const {
    has.assign(queries.size(), 0);
    const double radius2 = r * r;
    // The queries in blocks, taken in turn by the threads.
    constexpr std::size_t block = 4096;
    std::atomic<std::size_t> next_block{0};
    auto work = [&]() {
        for (;;) {
            const std::size_t start = block * next_block.fetch_add(1);
            if (start >= queries.size()) return;
            const std::size_t end = std::min(queries.size(), start + block);
            for (std::size_t k = start; k < end; ++k)
                has[k] = has_neighbour(queries[k], radius2) ? 1 : 0;
        }
    };
    const std::size_t wanted = std::min<std::size_t>(
        static_cast<std::size_t>(casefile::formatting_threads()), queries.size() / block + 1);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::exception &) {
            break; // the threads there are do the work
        }
    }
    work();
    for (std::thread &helper : helpers)
        helper.join();
}
