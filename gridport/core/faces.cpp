// Faces, couplings and zoning (see faces.h).
#include "gridport/core/faces.h"

#include "converters/parallel/piece_runner.h"
#include "converters/parallel/thread_count.h"
#include "converters/parallel/touched_memory.h"
#include "gridport/core/stages.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <span>
#include <string_view>
#include <vector>

namespace gridport {

namespace {

std::uint64_t mix_node(int node) {
    std::uint64_t x = static_cast<std::uint32_t>(node) + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// True when face f has the given node count and contains every given node.
bool face_matches(const Face &face, const int *nodes, int count) {
    if (face.node_count != count) return false;
    for (int i = 0; i < count; ++i) {
        bool found = false;
        for (int j = 0; j < count && !found; ++j)
            found = face.nodes[static_cast<std::size_t>(j)] == nodes[i];
        if (!found) return false;
    }
    return true;
}

bool has_repeats(const int *nodes, int count) {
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

    int Find(const std::vector<Face> &faces, const int *nodes, int count) const {
        if (degenerate_ && has_repeats(nodes, count)) {
            const int first = nodes[0];
            if (first < 0 || static_cast<std::size_t>(first) >= node_heads_.size()) return -1;
            const std::uint64_t slot = index_sum(nodes, count) % bucket_count_;
            for (int entry = node_heads_[static_cast<std::size_t>(first)]; entry >= 0;
                 entry = node_next_[static_cast<std::size_t>(entry)]) {
                const int f = entry / MAX_FACE_NODES;
                const Face &face = faces[static_cast<std::size_t>(f)];
                if (face_matches(face, nodes, count) &&
                    index_sum(face.nodes.data(), face.node_count) % bucket_count_ == slot)
                    return f;
            }
            return -1;
        }
        const std::uint64_t key = key_of(nodes, count);
        const std::uint32_t tag = static_cast<std::uint32_t>(key);
        for (int f = heads_[bucket_of(key, nodes, count)]; f >= 0;
             f = next_[static_cast<std::size_t>(f)])
            if (tags_[static_cast<std::size_t>(f)] == tag &&
                face_matches(faces[static_cast<std::size_t>(f)], nodes, count))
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
    // The buckets of a face are chosen by its smallest node, a few buckets
    // per node, so that the faces of neighbouring elements of a structured
    // mesh (which share nodes of close numbers) sit in nearby buckets; the
    // key picks one of the node's buckets.
    std::size_t bucket_of(std::uint64_t key, const int *nodes, int count) const {
        std::uint32_t low = static_cast<std::uint32_t>(nodes[0]);
        for (int i = 1; i < count; ++i)
            low = std::min(low, static_cast<std::uint32_t>(nodes[i]));
        std::size_t group = low < groups_ ? low : low % groups_;
        return group * stride_ + static_cast<std::size_t>(((key >> 32) * stride_) >> 32);
    }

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

struct Vec3 {
    double x, y, z;
};

Vec3 node_position(const Mesh_Model &model, int index) {
    const Node &n = model.nodes[static_cast<std::size_t>(index)];
    return {n.x, n.y, n.z};
}

bool node_ok(const Mesh_Model &model, int index) {
    return index >= 0 && index < model.node_count();
}

bool element_ok(const Mesh_Model &model, int index) {
    return index >= 0 && index < model.element_count();
}

bool zone_ok(const Mesh_Model &model, int zone) {
    return zone >= 0 && zone < model.group_count();
}

bool starts_with(const std::string &text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The items a piece of the parallel passes over faces or elements holds.
constexpr std::size_t ITEMS_PER_PIECE = 32768;

// Runs visit(i) for every item index i below count, in pieces on several
// threads; visit must only change item i.
template <class Visit> void for_each_item(std::size_t count, const Visit &visit) {
    parallel::for_each_piece(
        (count + ITEMS_PER_PIECE - 1) / ITEMS_PER_PIECE, [&](std::size_t piece) {
            const std::size_t end = std::min(count, (piece + 1) * ITEMS_PER_PIECE);
            for (std::size_t i = piece * ITEMS_PER_PIECE; i < end; ++i)
                visit(i);
        });
}

} // namespace

double Signed_Measure(const Mesh_Model &model, const Element &element, int dimension) {
    double sum = 0;
    if (element.kind < 0 || element.kind > KIND_INVALID) return 0;
    const int faces = KIND_FACES[element.kind];
    for (int f = 0; f < faces; ++f) {
        const Face_Shape &shape = FACE_TABLE[element.kind][f];
        const int count = shape.count;
        Vec3 p[MAX_FACE_NODES] = {};
        Vec3 c = {0, 0, 0};
        for (int j = 0; j < count; ++j) {
            const int node = element.nodes[static_cast<std::size_t>(shape.node[j])];
            if (!node_ok(model, node)) return 0;
            p[j] = node_position(model, node);
            c.x += p[j].x;
            c.y += p[j].y;
            c.z += p[j].z;
        }
        Vec3 a;
        if (count == 2) {
            a = {p[1].y - p[0].y, -(p[1].x - p[0].x), 0};
        } else if (count == 3 || count == 4) {
            Vec3 u, v;
            if (count == 3) {
                u = {p[1].x - p[0].x, p[1].y - p[0].y, p[1].z - p[0].z};
                v = {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
            } else {
                u = {p[2].x - p[0].x, p[2].y - p[0].y, p[2].z - p[0].z};
                v = {p[3].x - p[1].x, p[3].y - p[1].y, p[3].z - p[1].z};
            }
            a = {0.5 * (v.y * u.z - v.z * u.y), 0.5 * (v.z * u.x - v.x * u.z),
                 0.5 * (v.x * u.y - v.y * u.x)};
        } else {
            std::fputs("Error: Can't compute element face area.\n", stderr);
            std::exit(1);
        }
        sum += (c.x * a.x + c.y * a.y + c.z * a.z) / count;
    }
    return sum / dimension;
}

int Element_Face(const Mesh_Model &model, int e, int f) {
    if (!element_ok(model, e)) return -1;
    const Element &element = model.elements[static_cast<std::size_t>(e)];
    if (f < 0 || f >= Kind_Faces(element.kind)) return -1;
    const int face = element.faces[static_cast<std::size_t>(f)];
    return face >= 0 && face < model.face_count() ? face : -1;
}

namespace {

// What face making needs of the elements before their faces are matched:
// which elements' faces are taken in reverse table order (by the sign of the
// element's measure), how many faces the elements of the run's dimension
// name, and whether any of them has a repeated node. Every element's face
// slots are cleared. The elements are surveyed in pieces on several threads.
struct Element_Survey {
    std::vector<unsigned char> reversed; // by element
    std::size_t faces = 0;
    bool degenerate = false;
    bool nodes_known = true; // every node of those elements is a node of the model

    bool Take(Mesh_Model &model, int dimension) {
        constexpr std::size_t per_piece = 16384;
        const std::size_t count = model.elements.size();
        const std::size_t pieces = (count + per_piece - 1) / per_piece;
        std::vector<std::size_t> piece_faces;
        std::vector<unsigned char> piece_degenerate, piece_unknown;
        try {
            reversed.assign(count, 0);
            piece_faces.assign(pieces, 0);
            piece_degenerate.assign(pieces, 0);
            piece_unknown.assign(pieces, 0);
        } catch (const std::bad_alloc &) {
            return false;
        }
        parallel::for_each_piece(pieces, [&](std::size_t piece) {
            const std::size_t end = std::min(count, (piece + 1) * per_piece);
            std::size_t faces_named = 0;
            bool repeats = false, unknown = false;
            for (std::size_t e = piece * per_piece; e < end; ++e) {
                Element &element = model.elements[e];
                element.faces.fill(-1);
                if (Kind_Dimension(element.kind) != dimension) continue;
                reversed[e] = Signed_Measure(model, element, dimension) > 0 ? 0 : 1;
                faces_named += static_cast<std::size_t>(Kind_Faces(element.kind));
                const int nodes = Kind_Nodes(element.kind);
                repeats = repeats || has_repeats(element.nodes.data(), nodes);
                for (int k = 0; k < nodes; ++k)
                    unknown =
                        unknown || !node_ok(model, element.nodes[static_cast<std::size_t>(k)]);
            }
            piece_faces[piece] = faces_named;
            piece_degenerate[piece] = repeats ? 1 : 0;
            piece_unknown[piece] = unknown ? 1 : 0;
        });
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            faces += piece_faces[piece];
            degenerate = degenerate || piece_degenerate[piece] != 0;
            nodes_known = nodes_known && piece_unknown[piece] == 0;
        }
        return true;
    }
};

// The nodes of face f of an element in the order the face is made: the face
// table's order, or its reverse for an element of negative measure. Returns
// the node count.
int oriented_face_nodes(const Element &element, bool reversed, int f, int *nodes) {
    const Face_Shape &shape = FACE_TABLE[element.kind][f];
    const int count = shape.count;
    for (int j = 0; j < count; ++j)
        nodes[j] =
            element.nodes[static_cast<std::size_t>(shape.node[reversed ? count - 1 - j : j])];
    return count;
}

// Face making on several threads, for meshes whose elements name known,
// distinct nodes (every face is then matched by node set alone). A face is
// named by its first occurrence, the slot element * MAX_ELEMENT_FACES +
// face number. Each thread owns the faces whose smallest node falls into its
// range of the nodes. The slots are first sorted by owner, keeping element
// order, and each thread matches its own in buckets of its own: while
// matching, an element's face slot holds the first occurrence when the face
// was met before, and at a first occurrence -1 or, once later elements share
// the face, -2 - the last of them. Then the faces are numbered in the order
// of their first occurrences, which is the order in which one pass over the
// elements creates them, and built.
class Parallel_Faces {
  public:
    Parallel_Faces(Mesh_Model &model, const Element_Survey &survey, int dimension)
        : model_(model), survey_(survey), dimension_(dimension) {}

    // False when memory is short (the faces are then incomplete).
    bool Make() {
        try {
            match_all();
            number_first_occurrences();
            build_faces();
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }

  private:
    static constexpr int SLOTS = MAX_ELEMENT_FACES;

    bool takes_part(const Element &element) const {
        return Kind_Dimension(element.kind) == dimension_;
    }
    int oriented(int slot, int *nodes) const {
        const std::size_t e = static_cast<std::size_t>(slot / SLOTS);
        return oriented_face_nodes(model_.elements[e], survey_.reversed[e] != 0, slot % SLOTS,
                                   nodes);
    }
    static std::uint32_t smallest(const int *nodes, int count) {
        std::uint32_t low = static_cast<std::uint32_t>(nodes[0]);
        for (int i = 1; i < count; ++i)
            low = std::min(low, static_cast<std::uint32_t>(nodes[i]));
        return low;
    }

    // The buckets of one owner: a few per owned node, picked by the face's
    // smallest node and then by a symmetric hash of its nodes, so that the
    // faces of neighbouring elements of a structured mesh (which share nodes
    // of close numbers) sit in nearby buckets. Each bucket holds the newest
    // first occurrence of its faces, chained to the older ones (chain_).
    struct Owned_Buckets {
        std::size_t first_node = 0; // the owned nodes: first_node up to end_node
        std::size_t end_node = 0;
        std::size_t per_node = 1;
        std::vector<int> heads; // -1 for an empty bucket

        std::size_t bucket(std::uint32_t low, const int *face, int count) const {
            // The sum of the nodes picks one of the node's buckets: faces
            // that share their smallest node mostly differ in it.
            std::uint64_t sum = 0;
            for (int i = 0; i < count; ++i)
                sum += static_cast<std::uint32_t>(face[i]);
            const std::uint64_t key = (sum * 0x9E3779B97F4A7C15ull) >> 32;
            return (low - first_node) * per_node + static_cast<std::size_t>((key * per_node) >> 32);
        }
    };

    // Every owner's faces matched, one owner per thread. The buckets, the
    // chains and the sorted slots are made here rather than on the threads,
    // so that their memory, once freed, is given back to the system.
    void match_all() {
        std::vector<Owned_Buckets> owners(static_cast<std::size_t>(parallel::compute_threads()));
        const std::uint64_t node_count = model_.nodes.size();
        // About three buckets for every four faces the elements name.
        const std::size_t wanted = survey_.faces - survey_.faces / 4;
        const std::size_t per_node =
            std::max<std::size_t>(wanted / std::max<std::uint64_t>(node_count, 1), 1);
        for (std::size_t t = 0; t < owners.size(); ++t) {
            Owned_Buckets &o = owners[t];
            o.first_node = static_cast<std::size_t>(node_count * t / owners.size());
            o.end_node = static_cast<std::size_t>(node_count * (t + 1) / owners.size());
            o.per_node = per_node;
            parallel::Reserve_Memory_Touched(o.heads, (o.end_node - o.first_node) * per_node);
            o.heads.assign((o.end_node - o.first_node) * per_node, -1);
        }
        parallel::Reserve_Memory_Touched(chain_, model_.elements.size() * SLOTS);
        chain_.assign(model_.elements.size() * SLOTS, -1);
        sort_slots_by_owner(owners);
        parallel::for_each_piece(owners.size(), [&](std::size_t t) { match_owned(owners[t], t); });
        std::vector<Owned_Buckets>().swap(owners);
        std::vector<int>().swap(chain_);
        std::vector<int>().swap(owned_slots_);
        Release_Freed_Memory();
    }

    // The owner of the faces whose smallest node is low.
    static std::size_t owner_of(const std::vector<Owned_Buckets> &owners, std::uint32_t low,
                                std::size_t node_count) {
        std::size_t t = static_cast<std::size_t>(low * owners.size() / node_count);
        while (t + 1 < owners.size() && low >= owners[t].end_node)
            ++t;
        while (t > 0 && low < owners[t].first_node)
            --t;
        return t;
    }

    // Calls visit(slot, owner) for the face slots of the elements of one
    // piece, in element order.
    template <class Visit>
    void for_each_owned_slot(const std::vector<Owned_Buckets> &owners, std::size_t piece,
                             const Visit &visit) const {
        const std::size_t node_count = model_.nodes.size();
        const std::size_t end = std::min(model_.elements.size(), (piece + 1) * ITEMS_PER_PIECE);
        for (std::size_t e = piece * ITEMS_PER_PIECE; e < end; ++e) {
            const Element &element = model_.elements[e];
            if (!takes_part(element)) continue;
            const bool reversed = survey_.reversed[e] != 0;
            for (int f = 0; f < KIND_FACES[element.kind]; ++f) {
                int nodes[MAX_FACE_NODES] = {};
                const int count = oriented_face_nodes(element, reversed, f, nodes);
                visit(static_cast<int>(e) * SLOTS + f,
                      owner_of(owners, smallest(nodes, count), node_count));
            }
        }
    }

    // Fills owned_slots_ with the face slots of every owner in turn, each
    // owner's in element order, and owner_start_ with where they start: a
    // count of every piece's slots by owner, then the slots placed.
    void sort_slots_by_owner(const std::vector<Owned_Buckets> &owners) {
        const std::size_t t_count = owners.size();
        const std::size_t pieces = (model_.elements.size() + ITEMS_PER_PIECE - 1) / ITEMS_PER_PIECE;
        std::vector<std::size_t> at(pieces * t_count, 0); // by piece and owner
        // Each piece counts and places in a copy of its own row, so that
        // neighbouring pieces do not share cache lines while they work.
        parallel::for_each_piece(pieces, [&](std::size_t piece) {
            std::vector<std::size_t> counts(t_count, 0);
            for_each_owned_slot(owners, piece, [&](int, std::size_t t) { ++counts[t]; });
            std::copy(counts.begin(), counts.end(), at.begin() + piece * t_count);
        });
        owner_start_.assign(t_count + 1, 0);
        std::size_t next = 0;
        for (std::size_t t = 0; t < t_count; ++t) {
            owner_start_[t] = next;
            for (std::size_t piece = 0; piece < pieces; ++piece) {
                const std::size_t n = at[piece * t_count + t];
                at[piece * t_count + t] = next;
                next += n;
            }
        }
        owner_start_[t_count] = next;
        parallel::Reserve_Memory_Touched(owned_slots_, next);
        owned_slots_.resize(next);
        parallel::for_each_piece(pieces, [&](std::size_t piece) {
            std::vector<std::size_t> place(at.begin() + piece * t_count,
                                           at.begin() + (piece + 1) * t_count);
            for_each_owned_slot(owners, piece,
                                [&](int slot, std::size_t t) { owned_slots_[place[t]++] = slot; });
        });
    }

    // Matches, in element order, the faces whose smallest node owner t
    // owns.
    void match_owned(Owned_Buckets &owner, std::size_t t) {
        for (std::size_t k = owner_start_[t]; k < owner_start_[t + 1]; ++k) {
            const int slot = owned_slots_[k];
            int nodes[MAX_FACE_NODES] = {};
            const int count = oriented(slot, nodes);
            match_face(owner, slot / SLOTS, slot % SLOTS, nodes, count,
                       owner.bucket(smallest(nodes, count), nodes, count));
        }
    }

    void match_face(Owned_Buckets &owner, int e, int f, const int *nodes, int count,
                    std::size_t bucket) {
        int &head = owner.heads[bucket];
        for (int first = head; first >= 0; first = chain_[static_cast<std::size_t>(first)]) {
            int other[MAX_FACE_NODES] = {};
            if (oriented(first, other) != count || !same_nodes(other, nodes, count)) continue;
            model_.elements[static_cast<std::size_t>(e)].faces[static_cast<std::size_t>(f)] = first;
            model_.elements[static_cast<std::size_t>(first / SLOTS)]
                .faces[static_cast<std::size_t>(first % SLOTS)] = -2 - e;
            return;
        }
        const int slot = e * SLOTS + f;
        chain_[static_cast<std::size_t>(slot)] = head;
        head = slot;
    }
    static bool same_nodes(const int *a, const int *b, int count) {
        for (int i = 0; i < count; ++i) {
            bool found = false;
            for (int j = 0; j < count && !found; ++j)
                found = a[j] == b[i];
            if (!found) return false;
        }
        return true;
    }

    // The faces first met at each element (a bit per face number) and the
    // number of the element's first new face among all new faces.
    void number_first_occurrences() {
        const std::size_t count = model_.elements.size();
        new_faces_.assign(count, 0);
        first_new_.assign(count, 0);
        const std::size_t pieces = (count + ITEMS_PER_PIECE - 1) / ITEMS_PER_PIECE;
        std::vector<int> piece_start(pieces + 1, 0);
        parallel::for_each_piece(pieces, [&](std::size_t piece) {
            int made = 0;
            const std::size_t end = std::min(count, (piece + 1) * ITEMS_PER_PIECE);
            for (std::size_t e = piece * ITEMS_PER_PIECE; e < end; ++e) {
                const Element &element = model_.elements[e];
                if (!takes_part(element)) continue;
                unsigned bits = 0;
                for (int f = 0; f < KIND_FACES[element.kind]; ++f)
                    if (element.faces[static_cast<std::size_t>(f)] < 0) bits |= 1u << f;
                new_faces_[e] = static_cast<unsigned char>(bits);
                first_new_[e] = made;
                made += new_face_count(bits);
            }
            piece_start[piece + 1] = made;
        });
        for (std::size_t piece = 0; piece < pieces; ++piece)
            piece_start[piece + 1] += piece_start[piece];
        parallel::for_each_piece(pieces, [&](std::size_t piece) {
            const std::size_t end = std::min(count, (piece + 1) * ITEMS_PER_PIECE);
            for (std::size_t e = piece * ITEMS_PER_PIECE; e < end; ++e)
                first_new_[e] += piece_start[piece];
        });
        made_ = piece_start[pieces];
    }

    // The number of faces in a set of face-number bits.
    static int new_face_count(unsigned bits) {
        static constexpr unsigned char counts[1 << MAX_ELEMENT_FACES] = {
            0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 1, 2, 2, 3, 2, 3,
            3, 4, 2, 3, 3, 4, 3, 4, 4, 5, 1, 2, 2, 3, 2, 3, 3, 4, 2, 3, 3, 4,
            3, 4, 4, 5, 2, 3, 3, 4, 3, 4, 4, 5, 3, 4, 4, 5, 4, 5, 5, 6};
        return counts[bits];
    }

    int face_index(int e, int f) const {
        const unsigned below = new_faces_[static_cast<std::size_t>(e)] & ((1u << f) - 1);
        return base_ + first_new_[static_cast<std::size_t>(e)] + new_face_count(below);
    }

    // Creates the faces at their numbers and points every element face slot
    // at its face.
    void build_faces() {
        base_ = model_.face_count();
        const std::size_t total = static_cast<std::size_t>(base_) + static_cast<std::size_t>(made_);
        parallel::Reserve_Memory_Touched(model_.faces, total);
        model_.faces.resize(total);
        for_each_item(model_.elements.size(), [&](std::size_t i) {
            Element &element = model_.elements[i];
            if (!takes_part(element)) return;
            const int e = static_cast<int>(i);
            const bool reversed = survey_.reversed[i] != 0;
            for (int f = 0; f < KIND_FACES[element.kind]; ++f) {
                int &slot = element.faces[static_cast<std::size_t>(f)];
                if (slot >= 0) {
                    slot = face_index(slot / SLOTS, slot % SLOTS);
                    continue;
                }
                const int index = face_index(e, f);
                Face &face = model_.faces[static_cast<std::size_t>(index)];
                face.node_count = oriented_face_nodes(element, reversed, f, face.nodes.data());
                face.first_element = e;
                face.second_element = slot == -1 ? -1 : -2 - slot;
                slot = index;
            }
        });
    }

    Mesh_Model &model_;
    const Element_Survey &survey_;
    const int dimension_;
    std::vector<int> chain_;               // by slot: the next older first occurrence
    std::vector<int> owned_slots_;         // the face slots, by owner in element order
    std::vector<std::size_t> owner_start_; // by owner: its first index in owned_slots_
    std::vector<unsigned char> new_faces_; // by element
    std::vector<int> first_new_;           // by element
    int made_ = 0;
    int base_ = 0; // faces before the new ones
};

// Face making in one pass over the elements, for any mesh.
int make_faces_in_order(Mesh_Model &model, const Element_Survey &survey, int d) {
    try {
        model.faces.reserve(model.faces.size() + survey.faces);
    } catch (const std::bad_alloc &) {
        // Grown face by face instead.
    }
    Face_Hash hash;
    if (!hash.Create(3 * static_cast<std::size_t>(model.element_count()), survey.faces,
                     survey.degenerate, model.node_count())) {
        std::fputs("Error: Couldn't allocate face hash.\n", stderr);
        return 0;
    }

    for (int e = 0; e < model.element_count(); ++e) {
        Element &element = model.elements[static_cast<std::size_t>(e)];
        if (Kind_Dimension(element.kind) != d) continue;
        const bool reversed = survey.reversed[static_cast<std::size_t>(e)] != 0;
        const int faces =
            element.kind >= 0 && element.kind <= KIND_INVALID ? KIND_FACES[element.kind] : 0;
        for (int f = 0; f < faces; ++f) {
            int nodes[MAX_FACE_NODES];
            const int count = oriented_face_nodes(element, reversed, f, nodes);
            int index = hash.Find(model.faces, nodes, count);
            if (index >= 0) {
                model.faces[static_cast<std::size_t>(index)].second_element = e;
            } else {
                index = model.face_count();
                if (!model.Add_Face(count, nodes, e, -1)) return 0;
                if (!hash.Insert(index, nodes, count)) {
                    std::fputs("Error: Couldn't hash insert face.\n", stderr);
                    return 0;
                }
            }
            element.faces[static_cast<std::size_t>(f)] = index;
        }
    }
    return 1;
}

} // namespace

int Make_Faces(Mesh_Model &model, const Run_Options &options) {
    if (options.surface) return 1;
    if (options.verbose) std::fputs("\n  making faces ...", stderr);
    const int d = options.dimension;

    Element_Survey survey;
    bool took = survey.Take(model, d);
    if (!took) {
        std::fputs("Error: Couldn't allocate face hash.\n", stderr);
        return 0;
    }
    if (!survey.degenerate && survey.nodes_known &&
        model.elements.size() <= static_cast<std::size_t>(INT_MAX / MAX_ELEMENT_FACES) &&
        static_cast<std::size_t>(model.face_count()) + survey.faces <=
            static_cast<std::size_t>(INT_MAX)) {
        if (Parallel_Faces(model, survey, d).Make()) return 1;
        std::fprintf(stderr, "Error: Couldn't allocate faces (%d currently allocated).\n",
                     static_cast<int>(model.faces.capacity()));
        return 0;
    }
    return make_faces_in_order(model, survey, d);
}

int Create_Default_Groups(Mesh_Model &model, const Run_Options &options) {
    if (options.verbose) std::fputs("\n  create default groups ...", stderr);
    struct Default {
        const char *name;
        int type;
    };
    const Default defaults[4] = {{options.surface ? "default-wall" : "default-fluid",
                                  options.surface ? ZONE_WALL : ZONE_FLUID},
                                 {"default-interior", ZONE_INTERIOR},
                                 {"default-exterior", ZONE_WALL},
                                 {"parent", ZONE_PARENT}};
    for (const Default &d : defaults) {
        const int id = model.largest_group_id < INT_MAX ? model.largest_group_id + 1 : INT_MAX;
        if (!model.Add_Group(id, d.name)) return 0;
        model.groups.back().type = d.type;
    }
    return 1;
}

namespace {

// Faces (volume mode) or elements (surface mode) by node: for each node the
// items that hold it, in one flat table.
class Node_Incidence {
  public:
    bool Build(const Mesh_Model &model, bool surface) {
        try {
            start_.assign(static_cast<std::size_t>(model.node_count()) + 1, 0);
            auto each = [&](auto visit) {
                if (surface) {
                    for (int e = 0; e < model.element_count(); ++e) {
                        const Element &el = model.elements[static_cast<std::size_t>(e)];
                        for (int k = 0; k < Kind_Nodes(el.kind); ++k)
                            visit(el.nodes[static_cast<std::size_t>(k)], e);
                    }
                } else {
                    for (int f = 0; f < model.face_count(); ++f) {
                        const Face &face = model.faces[static_cast<std::size_t>(f)];
                        for (int k = 0; k < face.node_count; ++k)
                            visit(face.nodes[static_cast<std::size_t>(k)], f);
                    }
                }
            };
            each([&](int node, int) {
                if (node_ok(model, node)) ++start_[static_cast<std::size_t>(node) + 1];
            });
            for (std::size_t i = 1; i < start_.size(); ++i)
                start_[i] += start_[i - 1];
            items_.assign(static_cast<std::size_t>(start_.back()), 0);
            std::vector<int> fill(start_.begin(), start_.end() - 1);
            each([&](int node, int item) {
                if (node_ok(model, node))
                    items_[static_cast<std::size_t>(fill[static_cast<std::size_t>(node)]++)] = item;
            });
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }
    std::span<const int> Items(int node) const {
        const std::size_t a = static_cast<std::size_t>(start_[static_cast<std::size_t>(node)]);
        const std::size_t b = static_cast<std::size_t>(start_[static_cast<std::size_t>(node) + 1]);
        return {items_.data() + a, b - a};
    }

  private:
    std::vector<int> start_;
    std::vector<int> items_;
};

// A face all of whose nodes carry zone g joins zone g.
void claim_face(const Mesh_Model &model, Face &f, int g) {
    for (int k = 0; k < f.node_count; ++k) {
        const int node = f.nodes[static_cast<std::size_t>(k)];
        if (!node_ok(model, node) || model.nodes[static_cast<std::size_t>(node)].zone != g) return;
    }
    f.zone = g;
}

// A surface element still in the default zone n whose nodes all carry zone
// g joins zone g.
void claim_element(const Mesh_Model &model, Element &e, int g, int n) {
    if (e.zone != n) return;
    for (int k = 0; k < Kind_Nodes(e.kind); ++k) {
        const int node = e.nodes[static_cast<std::size_t>(k)];
        if (!node_ok(model, node) || model.nodes[static_cast<std::size_t>(node)].zone != g) return;
    }
    e.zone = g;
}

// Every element starts in the default cell zone n, every face in
// default-interior (n + 1) when it has two elements and in default-exterior
// (n + 2) otherwise; no node carries a zone.
void reset_zones(Mesh_Model &model, int n) {
    for (Element &e : model.elements)
        e.zone = n;
    for_each_item(model.faces.size(), [&](std::size_t i) {
        Face &f = model.faces[i];
        f.zone = f.first_element >= 0 && f.second_element >= 0 ? n + 1 : n + 2;
    });
    for (Node &node : model.nodes)
        node.zone = -1;
}

// Element members put their elements into the zone of their group.
void apply_element_members(Mesh_Model &model, int n) {
    for (int g = 0; g < n; ++g)
        for (const Member &m : model.groups[static_cast<std::size_t>(g)].members)
            if (m.member_kind == MEMBER_ELEMENT && element_ok(model, m.index))
                model.elements[static_cast<std::size_t>(m.index)].zone = g;
}

// Element-face members put the named face of their element into the zone of
// their group; without built faces they do nothing.
void apply_element_face_members(Mesh_Model &model, int n) {
    for (int g = 0; g < n; ++g)
        for (const Member &m : model.groups[static_cast<std::size_t>(g)].members) {
            if (m.member_kind != MEMBER_ELEMENT_FACE) continue;
            const int face = Element_Face(model, m.index, m.face_number);
            if (face >= 0) model.faces[static_cast<std::size_t>(face)].zone = g;
        }
}

// Whether a group marks nodes: with node members, or in volume mode with
// element members (whose boundary elements mark their nodes).
bool marks_nodes(const Group &group, bool surface) {
    for (const Member &m : group.members) {
        if (m.member_kind == MEMBER_NODE) return true;
        if (!surface && m.member_kind == MEMBER_ELEMENT) return true;
    }
    return false;
}

// Gives the nodes that group g marks zone g: its node members and, in volume
// mode, the nodes of its boundary elements (dimension d - 1). The marked
// nodes are also collected when `marked` is given. Whether any was marked.
bool mark_group_nodes(Mesh_Model &model, const Run_Options &options, int g,
                      std::vector<int> *marked) {
    auto mark = [&](int node) {
        model.nodes[static_cast<std::size_t>(node)].zone = g;
        if (marked) marked->push_back(node);
    };
    bool any = false;
    for (const Member &m : model.groups[static_cast<std::size_t>(g)].members) {
        if (m.member_kind == MEMBER_NODE && node_ok(model, m.index)) {
            mark(m.index);
            any = true;
        } else if (!options.surface && m.member_kind == MEMBER_ELEMENT &&
                   element_ok(model, m.index)) {
            const Element &e = model.elements[static_cast<std::size_t>(m.index)];
            if (Kind_Dimension(e.kind) != options.dimension - 1) continue;
            for (int k = 0; k < Kind_Nodes(e.kind); ++k) {
                const int node = e.nodes[static_cast<std::size_t>(k)];
                if (!node_ok(model, node)) continue;
                mark(node);
                any = true;
            }
        }
    }
    return any;
}

// Group g claims the faces (volume) or elements (surface) whose nodes it
// all marked: only those round the marked nodes when an incidence table is
// given, else every one.
void claim_marked_items(Mesh_Model &model, bool surface, int g, int n,
                        const Node_Incidence *incidence, const std::vector<int> &marked) {
    if (incidence) {
        for (int node : marked)
            for (int item : incidence->Items(node)) {
                if (surface)
                    claim_element(model, model.elements[static_cast<std::size_t>(item)], g, n);
                else
                    claim_face(model, model.faces[static_cast<std::size_t>(item)], g);
            }
    } else if (surface) {
        for (Element &e : model.elements)
            claim_element(model, e, g, n);
    } else {
        for (Face &f : model.faces)
            claim_face(model, f, g);
    }
}

// The groups of a node-marking pass, one bit each in group order, and the
// marks of every node.
struct Node_Marks {
    std::vector<std::uint64_t> by_node; // the bits of the groups that mark the node
    std::vector<int> groups;            // the group of each bit
    std::uint64_t any = 0;              // the bits of groups that marked a node

    // The marks of item nodes[0..count-1]: the groups that marked all of them.
    std::uint64_t Shared(const Mesh_Model &model, const int *nodes, int count) const {
        std::uint64_t shared = any;
        for (int k = 0; k < count && shared != 0; ++k)
            shared =
                node_ok(model, nodes[k]) ? shared & by_node[static_cast<std::size_t>(nodes[k])] : 0;
        return shared;
    }
};

// Up to 64 marking groups: the groups mark their nodes (each node keeps the
// zone of the last), and one pass over the faces (elements) finds for each
// the groups that marked all its nodes. The last of them claims a face; the
// first claims a surface element still in the default zone n. This is what
// claiming group after group gives. False when memory is short.
bool claim_by_node_marks(Mesh_Model &model, const Run_Options &options, int n) {
    Node_Marks marks;
    std::vector<int> marked;
    try {
        marks.by_node.assign(model.nodes.size(), 0);
        for (int g = 0; g < n; ++g) {
            if (!marks_nodes(model.groups[static_cast<std::size_t>(g)], options.surface)) continue;
            marked.clear();
            if (!mark_group_nodes(model, options, g, &marked)) continue;
            const std::uint64_t bit = std::uint64_t{1} << marks.groups.size();
            marks.groups.push_back(g);
            marks.any |= bit;
            for (int node : marked)
                marks.by_node[static_cast<std::size_t>(node)] |= bit;
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (marks.any == 0) return true;
    if (options.surface) {
        for_each_item(model.elements.size(), [&](std::size_t i) {
            Element &e = model.elements[i];
            if (e.zone != n) return;
            const std::uint64_t shared = marks.Shared(model, e.nodes.data(), Kind_Nodes(e.kind));
            if (shared != 0)
                e.zone = marks.groups[static_cast<std::size_t>(__builtin_ctzll(shared))];
        });
    } else {
        for_each_item(model.faces.size(), [&](std::size_t i) {
            Face &f = model.faces[i];
            const std::uint64_t shared = marks.Shared(model, f.nodes.data(), f.node_count);
            if (shared != 0)
                f.zone = marks.groups[static_cast<std::size_t>(63 - __builtin_clzll(shared))];
        });
    }
    return true;
}

// Groups that mark nodes claim the faces (volume) or elements (surface)
// whose nodes they all marked; later groups overwrite earlier ones. Up to 64
// such groups share one pass over the faces; with more, only the faces
// round each group's marked nodes are tested, through a node-to-item table,
// or, when that table cannot be made, every face once per group.
void apply_node_marks(Mesh_Model &model, const Run_Options &options, int n) {
    int marking_groups = 0;
    for (int g = 0; g < n; ++g)
        if (marks_nodes(model.groups[static_cast<std::size_t>(g)], options.surface))
            ++marking_groups;
    if (marking_groups <= 64 && claim_by_node_marks(model, options, n)) return;
    Node_Incidence incidence;
    const bool use_incidence = incidence.Build(model, options.surface);

    std::vector<int> marked;
    for (int g = 0; g < n; ++g) {
        marked.clear();
        // No node carries zone g unless this group marked one.
        if (!mark_group_nodes(model, options, g, use_incidence ? &marked : nullptr)) continue;
        claim_marked_items(model, options.surface, g, n, use_incidence ? &incidence : nullptr,
                           marked);
    }
}

} // namespace

int Apply_Groups(Mesh_Model &model, const Run_Options &options, Default_Zones &zones) {
    if (options.verbose) std::fputs("\n  apply groups ...", stderr);
    const int n = model.group_count();
    zones.cell = n;
    zones.interior = n + 1;
    zones.exterior = n + 2;
    zones.parent = n + 3;

    reset_zones(model, n);
    if (options.zoning_method != ZONING_NONE) {
        apply_element_members(model, n);
        apply_element_face_members(model, n);
        apply_node_marks(model, options, n);
    }
    return Create_Default_Groups(model, options);
}

void Dump_Face(const Mesh_Model &model, int face) {
    if (face < 0 || face >= model.face_count()) return;
    const Face &f = model.faces[static_cast<std::size_t>(face)];
    int v[MAX_FACE_NODES];
    for (int k = 0; k < MAX_FACE_NODES; ++k)
        v[k] = k < f.node_count ? f.nodes[static_cast<std::size_t>(k)] : -1;
    std::fprintf(stderr, " FaceID %d grp %d, e0 %d e1 %d cpl %d v[%d, %d, %d, %d]\n", face, f.zone,
                 f.first_element, f.second_element, model.Face_Couple_Of(face), v[0], v[1], v[2],
                 v[3]);
}

void Dump_Element(const Mesh_Model &model, int element) {
    if (!element_ok(model, element)) return;
    const Element &e = model.elements[static_cast<std::size_t>(element)];
    int v[MAX_ELEMENT_NODES];
    for (int k = 0; k < MAX_ELEMENT_NODES; ++k)
        v[k] = k < Kind_Nodes(e.kind) ? e.nodes[static_cast<std::size_t>(k)] : -1;
    std::fprintf(stderr, " Element %d ID %d v[%d, %d, %d, %d, %d, %d, %d, %d]\n", element, e.id,
                 v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    // Face index 0 is a valid face; slots without a face hold -1.
    for (int k = 0; k < MAX_ELEMENT_FACES; ++k) {
        const int face = e.faces[static_cast<std::size_t>(k)];
        if (face >= 0 && face < model.face_count()) {
            std::fprintf(stderr, " %2d:", k);
            Dump_Face(model, face);
        }
    }
}

namespace {

// Whether every face of a couple can be found: the parent and each child
// element exist and have the named faces.
bool couple_resolvable(const Mesh_Model &model, const Face_Couple &c) {
    if (Element_Face(model, c.parent_element, c.parent_face) < 0) return false;
    for (int j = 0; j < c.child_count; ++j)
        if (Element_Face(model, c.child_elements[static_cast<std::size_t>(j)],
                         c.child_faces[static_cast<std::size_t>(j)]) < 0)
            return false;
    return true;
}

// One-to-one pairs: the parent face records the couple. Returns the number
// of pairs skipped because a face of theirs cannot be found, -1 after the
// message when memory is short.
int record_pair_couples(Mesh_Model &model) {
    int skipped = 0;
    for (int ci = 0; ci < model.couple_count(); ++ci) {
        const Face_Couple &c = model.couples[static_cast<std::size_t>(ci)];
        if (c.couple_kind != COUPLE_PAIR) continue;
        if (c.child_count < 1 || !couple_resolvable(model, c)) {
            ++skipped;
            continue;
        }
        if (!model.Set_Face_Couple(Element_Face(model, c.parent_element, c.parent_face), ci))
            return -1;
    }
    return skipped;
}

// The parent face pf of couple c may belong to no other couple and must have
// one cell only; false after the message and the dumps.
bool parent_face_free(const Mesh_Model &model, const Face_Couple &c, int pf) {
    const int p = c.parent_element;
    const Face &parent = model.faces[static_cast<std::size_t>(pf)];
    if (zone_ok(model, parent.zone) &&
        model.groups[static_cast<std::size_t>(parent.zone)].type == ZONE_PARENT) {
        std::fprintf(stderr,
                     "Error: parent face occurs in multiple couplings (face %d of element "
                     "%d).\n",
                     c.parent_face, p);
        Dump_Face(model, pf);
        return false;
    }
    if (parent.second_element >= 0) {
        std::fprintf(stderr, "\nWarning: parent face has two adjacent cells (%d face %d):\n", p,
                     c.parent_face);
        Dump_Face(model, pf);
        Dump_Element(model, parent.first_element);
        Dump_Element(model, parent.second_element);
        return false;
    }
    return true;
}

// Checks each child face of couple c and, with couplings on, joins it to the
// parent element (an exterior child face becomes interior); counts in
// `covered`, for each node of the parent face, the child nodes on it. False
// after the message when a child face cannot be one.
bool join_child_faces(Mesh_Model &model, const Run_Options &options, const Default_Zones &zones,
                      const Face_Couple &c, const Face &parent, int covered[MAX_FACE_NODES]) {
    for (int j = 0; j < c.child_count; ++j) {
        const int ce = c.child_elements[static_cast<std::size_t>(j)];
        const int cf = c.child_faces[static_cast<std::size_t>(j)];
        const int child_index = Element_Face(model, ce, cf);
        Face &child = model.faces[static_cast<std::size_t>(child_index)];
        if (child.second_element >= 0) {
            std::fprintf(stderr,
                         "\nError: child face already has two adjacent cells (face %d of "
                         "element %d).\n",
                         cf, ce);
            Dump_Face(model, child_index);
            Dump_Element(model, child.first_element);
            Dump_Element(model, child.second_element);
            return false;
        }
        if (child.zone == zones.parent) {
            std::fprintf(stderr,
                         "\nError: child face is also a parent face (face %d of element %d).\n", cf,
                         ce);
            return false;
        }
        if (options.couplings) {
            child.second_element = c.parent_element;
            if (child.zone == zones.exterior) child.zone = zones.interior;
        }
        for (int a = 0; a < parent.node_count; ++a)
            for (int b = 0; b < child.node_count; ++b)
                if (child.nodes[static_cast<std::size_t>(b)] ==
                    parent.nodes[static_cast<std::size_t>(a)])
                    ++covered[a];
    }
    return true;
}

// The message and dumps of a parent face pf that its children do not cover.
void report_uncovered_parent(const Mesh_Model &model, const Face_Couple &c, int pf) {
    std::fputs("\nError: parent face not covered by children face nodes.", stderr);
    std::fprintf(stderr, "\nParent face (face %d of element %d):\n", c.parent_face,
                 c.parent_element);
    Dump_Face(model, pf);
    std::fprintf(stderr, "Children faces (%d):\n", c.child_count);
    for (int j = 0; j < c.child_count; ++j) {
        const int ce = c.child_elements[static_cast<std::size_t>(j)];
        const int cf = c.child_faces[static_cast<std::size_t>(j)];
        std::fprintf(stderr, "  child face %d (face %d of element %d):\n", j, cf, ce);
        Dump_Face(model, Element_Face(model, ce, cf));
        Dump_Element(model, ce);
    }
}

// A resolvable non-conformal couple ci: its parent face moves to the parent
// zone and records the couple, its child faces join the parent element, and
// together they must cover every node of the parent face. False after the
// message.
bool couple_nonconformal(Mesh_Model &model, const Run_Options &options, const Default_Zones &zones,
                         int ci) {
    const Face_Couple &c = model.couples[static_cast<std::size_t>(ci)];
    const int pf = Element_Face(model, c.parent_element, c.parent_face);
    if (!parent_face_free(model, c, pf)) return false;
    Face &parent = model.faces[static_cast<std::size_t>(pf)];
    parent.zone = zones.parent;
    if (!model.Set_Face_Couple(pf, ci)) return false;

    int covered[MAX_FACE_NODES] = {};
    if (!join_child_faces(model, options, zones, c, parent, covered)) return false;
    for (int a = 0; a < parent.node_count; ++a)
        if (covered[a] == 0) {
            report_uncovered_parent(model, c, pf);
            return false;
        }
    return true;
}

} // namespace

int Couple_Faces(Mesh_Model &model, const Run_Options &options, const Default_Zones &zones) {
    if (options.verbose) std::fputs("\n  couple faces ...", stderr);
    int skipped = record_pair_couples(model);
    if (skipped < 0) return 0;
    for (int ci = 0; ci < model.couple_count(); ++ci) {
        const Face_Couple &c = model.couples[static_cast<std::size_t>(ci)];
        if (c.couple_kind != COUPLE_NONCONFORMAL) continue;
        if (c.parent_element == -1 || !couple_resolvable(model, c)) {
            ++skipped;
            continue;
        }
        if (!couple_nonconformal(model, options, zones, ci)) return 0;
    }
    if (options.verbose && skipped > 0)
        std::fprintf(stderr, " skipped %d invalid coupled faces", skipped);
    return 1;
}

namespace {

// Whether every element is of the kind the output keeps.
bool all_elements_kept(const Mesh_Model &model, int wanted) {
    for (const Element &element : model.elements)
        if (element.kind == KIND_INVALID || Kind_Dimension(element.kind) != wanted) return false;
    return true;
}

// An element index outside the elements becomes -1.
void clear_unknown_element(const Mesh_Model &model, int &index) {
    if (!element_ok(model, index)) index = -1;
}

} // namespace

int Remove_Invalid_Elements(Mesh_Model &model, const Run_Options &options) {
    if (options.verbose) std::fputs("\n  remove invalid elements ...", stderr);
    if (all_elements_kept(model, options.surface ? options.dimension - 1 : options.dimension)) {
        // Nothing moves: only references to no element are cleared.
        for_each_item(model.faces.size(), [&](std::size_t i) {
            Face &f = model.faces[i];
            clear_unknown_element(model, f.first_element);
            clear_unknown_element(model, f.second_element);
        });
        for (Face_Couple &c : model.couples) {
            clear_unknown_element(model, c.parent_element);
            for (int j = 0; j < c.child_count; ++j)
                clear_unknown_element(model, c.child_elements[static_cast<std::size_t>(j)]);
        }
        return 1;
    }
    std::vector<int> map;
    try {
        map.assign(model.elements.size(), -1);
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate element map.\n", stderr);
        return 0;
    }
    const int wanted = options.surface ? options.dimension - 1 : options.dimension;
    int kept = 0;
    for (int e = 0; e < model.element_count(); ++e) {
        const Element &element = model.elements[static_cast<std::size_t>(e)];
        if (element.kind == KIND_INVALID || Kind_Dimension(element.kind) != wanted) continue;
        if (kept != e)
            model.elements[static_cast<std::size_t>(kept)] =
                model.elements[static_cast<std::size_t>(e)];
        map[static_cast<std::size_t>(e)] = kept++;
    }
    auto renumber = [&](int &index) {
        index = index >= 0 && static_cast<std::size_t>(index) < map.size()
                    ? map[static_cast<std::size_t>(index)]
                    : -1;
    };
    for (Face &f : model.faces) {
        renumber(f.first_element);
        renumber(f.second_element);
    }
    for (Face_Couple &c : model.couples) {
        renumber(c.parent_element);
        for (int j = 0; j < c.child_count; ++j)
            renumber(c.child_elements[static_cast<std::size_t>(j)]);
    }
    model.elements.resize(static_cast<std::size_t>(kept));
    return 1;
}

namespace {

// The faces of every zone in written order (Mesh_Model::face_order): zone
// after zone, each zone's faces from the highest index down; each group
// learns where its faces are and how many. The faces are counted and placed
// in pieces on several threads: a piece's faces of a zone follow those of
// the pieces above it. False when memory is short.
bool order_zone_faces(Mesh_Model &model) {
    const std::size_t zones = model.groups.size();
    const std::size_t count = model.faces.size();
    // One piece when the counters of many zones would outnumber the faces.
    const bool split = (count + ITEMS_PER_PIECE - 1) / ITEMS_PER_PIECE * zones <= count;
    const std::size_t per_piece = split ? ITEMS_PER_PIECE : std::max<std::size_t>(count, 1);
    const std::size_t pieces = (count + per_piece - 1) / per_piece;
    // By piece and zone: the piece's faces of the zone, then where they go.
    std::vector<int> place;
    try {
        place.assign(pieces * zones, 0);
        model.face_order.assign(count, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    auto piece_faces = [&](std::size_t piece, auto visit) {
        const std::size_t begin = piece * per_piece;
        for (std::size_t i = std::min(count, begin + per_piece); i-- > begin;) {
            const int zone = model.faces[i].zone;
            if (zone_ok(model, zone))
                visit(static_cast<int>(i), place[piece * zones + static_cast<std::size_t>(zone)]);
        }
    };
    parallel::for_each_piece(pieces, [&](std::size_t piece) {
        piece_faces(piece, [](int, int &in_piece) { ++in_piece; });
    });
    int next = 0;
    for (std::size_t z = 0; z < zones; ++z) {
        Group &g = model.groups[z];
        g.face_start = next;
        for (std::size_t piece = pieces; piece-- > 0;) {
            const int in_piece = place[piece * zones + z];
            place[piece * zones + z] = next;
            next += in_piece;
        }
        g.face_total = next - g.face_start;
    }
    model.face_order.resize(static_cast<std::size_t>(next));
    parallel::for_each_piece(pieces, [&](std::size_t piece) {
        piece_faces(piece, [&](int face, int &at) {
            model.face_order[static_cast<std::size_t>(at++)] = face;
        });
    });
    for (Group &g : model.groups)
        g.face_list =
            g.face_total > 0 ? model.face_order[static_cast<std::size_t>(g.face_start)] : -1;
    return true;
}

} // namespace

int Link_Zones(Mesh_Model &model, const Run_Options &options) {
    for (Group &g : model.groups) {
        g.element_list = -1;
        g.zone_size = 0;
    }
    std::vector<int> elements;
    try {
        elements.assign(model.groups.size(), 0);
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate groups.\n", stderr);
        return 0;
    }
    if (!order_zone_faces(model)) {
        std::fputs("Error: Couldn't allocate groups.\n", stderr);
        return 0;
    }
    for (int e = 0; e < model.element_count(); ++e) {
        Element &element = model.elements[static_cast<std::size_t>(e)];
        element.next = -1;
        if (!zone_ok(model, element.zone)) continue;
        Group &g = model.groups[static_cast<std::size_t>(element.zone)];
        element.next = g.element_list;
        g.element_list = e;
        ++elements[static_cast<std::size_t>(element.zone)];
    }
    for (int gi = 0; gi < model.group_count(); ++gi) {
        Group &g = model.groups[static_cast<std::size_t>(gi)];
        if (g.element_list >= 0 && g.face_list >= 0) {
            std::fprintf(stderr, "\nError: group %d has both faces and elements.\n", gi);
            return 0;
        }
        g.zone_size = elements[static_cast<std::size_t>(gi)] + g.face_total;
        for (char &ch : g.name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (g.type != ZONE_UNDECIDED || g.zone_size < 1) continue;
        if (g.element_list >= 0) {
            g.type = options.surface ? ZONE_WALL : ZONE_FLUID;
        } else {
            const Face &head = model.faces[static_cast<std::size_t>(g.face_list)];
            g.type =
                head.first_element >= 0 && head.second_element >= 0 ? ZONE_INTERIOR : ZONE_WALL;
        }
        if (g.type == ZONE_WALL) {
            if (starts_with(g.name, "in"))
                g.type = ZONE_VELOCITY_INLET;
            else if (starts_with(g.name, "vin"))
                g.type = ZONE_VELOCITY_INLET;
            else if (starts_with(g.name, "out"))
                g.type = ZONE_OUTFLOW;
            else if (starts_with(g.name, "pin"))
                g.type = ZONE_PRESSURE_INLET;
            else if (starts_with(g.name, "pout"))
                g.type = ZONE_PRESSURE_OUTLET;
            else if (starts_with(g.name, "sym"))
                g.type = ZONE_SYMMETRY;
        } else if (g.type == ZONE_FLUID && starts_with(g.name, "solid")) {
            g.type = ZONE_SOLID;
        }
    }
    return 1;
}

int Order_Cells(Mesh_Model &model, const Run_Options &options) {
    if (options.surface) return 1;
    if (options.verbose) std::fputs("\n  order  cells ...", stderr);
    int number = 0;
    for (const Group &g : model.groups)
        for (int e = g.element_list; e >= 0; e = model.elements[static_cast<std::size_t>(e)].next)
            model.elements[static_cast<std::size_t>(e)].id = number++;
    return 1;
}

int Prepare_Faces_And_Zones(Mesh_Model &model, const Run_Options &options) {
    Default_Zones zones;
    return Make_Faces(model, options) && Apply_Groups(model, options, zones) &&
           Couple_Faces(model, options, zones) && Remove_Invalid_Elements(model, options) &&
           Link_Zones(model, options) && Order_Cells(model, options);
}

int Prepare_Zones(Mesh_Model &model, const Run_Options &options) {
    Default_Zones zones;
    return Apply_Groups(model, options, zones) && Link_Zones(model, options);
}

} // namespace gridport
