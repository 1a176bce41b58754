// The face lookup of face making in one pass over the elements: finds the
// face a new element face coincides with, by the lookup rule of face making.
#pragma once

#include "gridport/core/mesh_model.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace gridport {

inline std::uint64_t mix_node(int node) {
    std::uint64_t x = static_cast<std::uint32_t>(node) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// True when the face of face_count nodes at face_nodes has the given node
// count and contains every given node.
inline bool face_matches(const int *face_nodes, int face_count, const int *nodes, int count) {
    if (face_count != count) return false;
    for (int i = 0; i < count; ++i) {
        bool found = false;
        for (int j = 0; j < count && !found; ++j)
            found = face_nodes[j] == nodes[i];
        if (!found) return false;
    }
    return true;
}

// Whether some node appears twice in nodes[0..count-1].
inline bool has_repeats(const int *nodes, int count) {
    for (int i = 0; i < count; ++i)
        for (int j = i + 1; j < count; ++j)
            if (nodes[i] == nodes[j]) return true;
    return false;
}

// The face lookup of face making. A lookup returns the most recently added
// face that has the same node count and contains every node of the searched
// face. For a face of distinct nodes every such face holds exactly the same
// node set, so faces are hashed by a symmetric function of their nodes and
// only one bucket is searched; the hash decides the speed, never the result.
// A face with a repeated node (from a degenerate element) can be contained
// in faces of other node sets; such lookups walk the list of faces that
// share its first node instead, kept only when the mesh has such faces, and
// accept only faces whose index sum falls into the searched face's bucket.
class Face_Hash {
  public:
    bool Create(std::size_t buckets, std::size_t expected_faces, bool degenerate, int node_count) {
        try {
            bucket_count_ = std::max<std::size_t>(buckets, 1);
            const std::size_t nodes = std::max(node_count, 1);
            stride_ = std::max<std::size_t>(bucket_count_ / nodes, 1);
            groups_ = bucket_count_ / stride_;
            heads_.assign(bucket_count_, -1);
            next_.reserve(expected_faces);
            tags_.reserve(expected_faces);
            if (degenerate) {
                node_heads_.assign(static_cast<std::size_t>(node_count), -1);
                node_next_.reserve(expected_faces * MAX_FACE_NODES);
            }
            degenerate_ = degenerate;
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

    int Find(const Mesh_Model &model, const int *nodes, int count) const {
        int face[MAX_FACE_NODES];
        if (degenerate_ && has_repeats(nodes, count)) {
            const int first = nodes[0];
            if (first < 0 || static_cast<std::size_t>(first) >= node_heads_.size()) return -1;
            const std::uint64_t slot = index_sum(nodes, count) % bucket_count_;
            for (int entry = node_heads_[static_cast<std::size_t>(first)]; entry >= 0;
                 entry = node_next_[static_cast<std::size_t>(entry)]) {
                const int f = entry / MAX_FACE_NODES;
                const int size = model.Face_Nodes(f, face);
                if (face_matches(face, size, nodes, count) &&
                    index_sum(face, size) % bucket_count_ == slot)
                    return f;
            }
            return -1;
        }
        const std::uint64_t key = key_of(nodes, count);
        const std::uint32_t tag = static_cast<std::uint32_t>(key);
        for (int f = heads_[bucket_of(key, nodes, count)]; f >= 0;
             f = next_[static_cast<std::size_t>(f)])
            if (tags_[static_cast<std::size_t>(f)] == tag &&
                face_matches(face, model.Face_Nodes(f, face), nodes, count))
                return f;
        return -1;
    }

    // Inserts face f, which must be the next face index.
    bool Insert(int f, const int *nodes, int count) {
        const std::uint64_t key = key_of(nodes, count);
        try {
            std::size_t b = bucket_of(key, nodes, count);
            next_.push_back(heads_[b]);
            tags_.push_back(static_cast<std::uint32_t>(key));
            heads_[b] = f;
            if (degenerate_) {
                for (int j = 0; j < MAX_FACE_NODES; ++j) {
                    const int entry = f * MAX_FACE_NODES + j;
                    node_next_.push_back(-1);
                    if (j >= count) continue;
                    const int node = nodes[j];
                    if (node < 0 || static_cast<std::size_t>(node) >= node_heads_.size()) continue;
                    node_next_[static_cast<std::size_t>(entry)] =
                        node_heads_[static_cast<std::size_t>(node)];
                    node_heads_[static_cast<std::size_t>(node)] = entry;
                }
            }
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

    // The most faces one bucket holds (to check how faces are spread).
    std::size_t Longest_Bucket() const {
        std::size_t longest = 0;
        for (int head : heads_) {
            std::size_t length = 0;
            for (int f = head; f >= 0; f = next_[static_cast<std::size_t>(f)])
                ++length;
            longest = std::max(longest, length);
        }
        return longest;
    }

  private:
    // The sum of the node indices, taken modulo the bucket count (three per
    // element), is the bucket a face belongs to. Only faces of that bucket
    // are candidates, so a face with a repeated node matches a face of other
    // nodes only when their sums fall into the same bucket.
    static std::uint64_t index_sum(const int *nodes, int count) {
        std::uint64_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += static_cast<std::uint32_t>(nodes[i]);
        return sum;
    }
    static std::uint64_t key_of(const int *nodes, int count) {
        std::uint64_t key = 0;
        for (int i = 0; i < count; ++i)
            key += mix_node(nodes[i]);
        return key;
    }
    // The buckets of a face are chosen near its smallest node's group, so
    // that the faces of neighbouring elements of a structured mesh (which
    // share nodes of close numbers) sit in nearby buckets; the key picks one
    // of the buckets of SPREAD groups from there, so that the faces of a node
    // that many elements share (the apex of a fan) are spread over many
    // buckets rather than chained in its own few, which made such a mesh
    // quadratic in its faces.
    std::size_t bucket_of(std::uint64_t key, const int *nodes, int count) const {
        std::uint32_t low = static_cast<std::uint32_t>(nodes[0]);
        for (int i = 1; i < count; ++i)
            low = std::min(low, static_cast<std::uint32_t>(nodes[i]));
        std::size_t group = low < groups_ ? low : low % groups_;
        const std::uint64_t span = std::min<std::uint64_t>(SPREAD * stride_, bucket_count_);
        const std::size_t b =
            group * stride_ + static_cast<std::size_t>(((key >> 32) * span) >> 32);
        return b < bucket_count_ ? b : b % bucket_count_;
    }

    static constexpr std::size_t SPREAD = 256; // groups a node's faces are spread over
    std::size_t bucket_count_ = 1;
    std::size_t stride_ = 1;          // buckets per smallest node
    std::size_t groups_ = 1;          // bucket_count_ / stride_
    std::vector<int> heads_;          // newest face of each bucket
    std::vector<int> next_;           // per face: next face of its bucket
    std::vector<std::uint32_t> tags_; // per face: low bits of its key
    bool degenerate_ = false;
    std::vector<int> node_heads_; // per node: newest (face, slot) entry holding it
    std::vector<int> node_next_;  // per (face, slot): next entry of the same node
};

} // namespace gridport
