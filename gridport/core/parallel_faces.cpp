// Face making on several threads: faces matched by the thread that owns
// their smallest node, then numbered in the order of one pass.
#include "converters/parallel/piece_runner.h"
#include "converters/parallel/thread_count.h"
#include "converters/parallel/touched_memory.h"
#include "gridport/core/face_making.h"
#include "gridport/core/stage_helpers.h"
#include "gridport/core/stages.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace gridport {

namespace {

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
        : model_(model), survey_(survey), dimension_(dimension),
          element_pieces_(model.elements.size(), ITEMS_PER_PIECE),
          owned_nodes_(
              std::max<std::size_t>(model.nodes.size(), 1),
              parallel::grain_for_parts(model.nodes.size(),
                                        parallel::parts_for_threads(parallel::compute_threads()))) {
    }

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
        std::size_t first_node = 0; // the first owned node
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
        std::vector<Owned_Buckets> owners(owned_nodes_.size());
        const std::uint64_t node_count = model_.nodes.size();
        // About three buckets for every four faces the elements name.
        const std::size_t wanted = survey_.faces - survey_.faces / 4;
        const std::size_t per_node =
            std::max<std::size_t>(wanted / std::max<std::uint64_t>(node_count, 1), 1);
        for (std::size_t t = 0; t < owners.size(); ++t) {
            Owned_Buckets &o = owners[t];
            o.first_node = owned_nodes_[t].begin;
            o.per_node = per_node;
            const std::size_t buckets = (owned_nodes_[t].end - o.first_node) * per_node;
            parallel::Reserve_Memory_Touched(o.heads, buckets);
            o.heads.assign(buckets, -1);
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

    // Calls visit(slot, owner) for the face slots of the elements of one
    // piece, in element order.
    template <class Visit> void for_each_owned_slot(std::size_t piece, const Visit &visit) const {
        const parallel::Range elements = element_pieces_[piece];
        for (std::size_t e = elements.begin; e < elements.end; ++e) {
            const Element &element = model_.elements[e];
            if (!takes_part(element)) continue;
            const bool reversed = survey_.reversed[e] != 0;
            for (int f = 0; f < KIND_FACES[element.kind]; ++f) {
                int nodes[MAX_FACE_NODES] = {};
                const int count = oriented_face_nodes(element, reversed, f, nodes);
                visit(static_cast<int>(e) * SLOTS + f,
                      owned_nodes_.piece_of(smallest(nodes, count)));
            }
        }
    }

    // Fills owned_slots_ with the face slots of every owner in turn, each
    // owner's in element order, and owner_start_ with where they start: a
    // count of every piece's slots by owner, then the slots placed.
    void sort_slots_by_owner(const std::vector<Owned_Buckets> &owners) {
        const std::size_t t_count = owners.size();
        const std::size_t pieces = element_pieces_.size();
        std::vector<std::size_t> at(pieces * t_count, 0); // by piece and owner
        // Each piece counts and places in a copy of its own row, so that
        // neighbouring pieces do not share cache lines while they work.
        parallel::for_each_piece(pieces, [&](std::size_t piece) {
            std::vector<std::size_t> counts(t_count, 0);
            for_each_owned_slot(piece, [&](int, std::size_t t) { ++counts[t]; });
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
            for_each_owned_slot(piece,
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
        const std::size_t pieces = element_pieces_.size();
        std::vector<int> piece_start(pieces + 1, 0);
        parallel::for_each_piece(pieces, [&](std::size_t piece) {
            piece_start[piece + 1] = number_in_piece(element_pieces_[piece]);
        });
        for (std::size_t piece = 0; piece < pieces; ++piece)
            piece_start[piece + 1] += piece_start[piece];
        parallel::for_each_piece(pieces, [&](std::size_t piece) {
            const parallel::Range elements = element_pieces_[piece];
            for (std::size_t e = elements.begin; e < elements.end; ++e)
                first_new_[e] += piece_start[piece];
        });
        made_ = piece_start[pieces];
    }

    // The faces first met at each element of a piece, numbered from 0 in
    // the piece; how many.
    int number_in_piece(const parallel::Range &elements) {
        int made = 0;
        for (std::size_t e = elements.begin; e < elements.end; ++e) {
            const Element &element = model_.elements[e];
            if (!takes_part(element)) continue;
            unsigned bits = 0;
            for (int f = 0; f < KIND_FACES[element.kind]; ++f)
                if (element.faces[static_cast<std::size_t>(f)] < 0) bits |= 1u << f;
            new_faces_[e] = static_cast<unsigned char>(bits);
            first_new_[e] = made;
            made += new_face_count(bits);
        }
        return made;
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
    const parallel::Pieces element_pieces_; // the elements, in the pieces of every pass
    const parallel::Pieces owned_nodes_;    // the nodes, one piece per owner
    std::vector<int> chain_;                // by slot: the next older first occurrence
    std::vector<int> owned_slots_;          // the face slots, by owner in element order
    std::vector<std::size_t> owner_start_;  // by owner: its first index in owned_slots_
    std::vector<unsigned char> new_faces_;  // by element
    std::vector<int> first_new_;            // by element
    int made_ = 0;
    int base_ = 0; // faces before the new ones
};

} // namespace

bool Make_Faces_In_Parallel(Mesh_Model &model, const Element_Survey &survey, int dimension) {
    return Parallel_Faces(model, survey, dimension).Make();
}

} // namespace gridport
