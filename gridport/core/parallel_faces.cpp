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
// range of the nodes and matches them in element order; a byte per element
// tells the owners that have faces in it. While matching, a slot holds the
// first occurrence when the face was met before, and at a first occurrence
// -1 or, once later elements share the face, -2 - the last of them. Then the
// faces are numbered in the order of their first occurrences, which is the
// order in which one pass over the elements creates them, and built; the
// slots end up holding the faces.
class Parallel_Faces {
  public:
    Parallel_Faces(Mesh_Model &model, const Element_Survey &survey, int dimension,
                   std::vector<int> &slots)
        : model_(model), survey_(survey), dimension_(dimension), slots_(slots),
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
    // The bit of an owner in the byte of an element (owners beyond eight
    // share bits; the owner of every face is still checked).
    static unsigned char owner_bit(std::size_t t) {
        return static_cast<unsigned char>(1u << (t % 8));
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

    // Calls visit(e, f, nodes, count, smallest node) for the faces owner t
    // owns, in element order.
    template <class Visit> void for_each_face_of_owner(std::size_t t, const Visit &visit) const {
        const unsigned char bit = owner_bit(t);
        for (std::size_t e = 0; e < model_.elements.size(); ++e) {
            if ((owners_of_[e] & bit) == 0) continue;
            const Element &element = model_.elements[e];
            const bool reversed = survey_.reversed[e] != 0;
            for (int f = 0; f < KIND_FACES[element.kind]; ++f) {
                int nodes[MAX_FACE_NODES] = {};
                const int count = oriented_face_nodes(element, reversed, f, nodes);
                const std::uint32_t low = smallest(nodes, count);
                if (owned_nodes_.piece_of(low) == t)
                    visit(static_cast<int>(e), f, nodes, count, static_cast<std::size_t>(low));
            }
        }
    }

    // Every owner's faces matched, one owner per thread, in one table: each
    // node has a few more places than there are face slots whose smallest
    // node it is (so more than the faces it can be the smallest node of),
    // and a face is looked up among the places of its smallest node only. The tables are made here
    // rather than on the threads, so that their memory, once freed, is given back to the system.
    void match_all() {
        mark_owners();
        const std::size_t owners = owned_nodes_.size();
        place_start_.assign(model_.nodes.size() + 1, 0);
        parallel::for_each_piece(owners, [&](std::size_t t) {
            for_each_face_of_owner(
                t, [&](int, int, const int *, int, std::size_t low) { ++place_start_[low + 1]; });
        });
        // One place more for every eight slots (and at least one for a node
        // that has any): a node's places are never more than 8/9 taken, so
        // that a lookup stays short even where no two of its slots share a
        // face.
        for (std::size_t v = 1; v < place_start_.size(); ++v) {
            const std::uint32_t slots = place_start_[v];
            place_start_[v] = place_start_[v - 1] + slots + (slots + 7) / 8;
        }
        const std::size_t places = static_cast<std::size_t>(place_start_.back());
        parallel::Reserve_Memory_Touched(places_, places);
        places_.assign(places, -1);
        parallel::Reserve_Memory_Touched(slots_, model_.elements.size() * SLOTS);
        slots_.assign(model_.elements.size() * SLOTS, -1);
        parallel::for_each_piece(owners, [&](std::size_t t) {
            for_each_face_of_owner(t,
                                   [&](int e, int f, const int *nodes, int count, std::size_t low) {
                                       match_face(e, f, nodes, count, low);
                                   });
        });
        std::vector<int>().swap(places_);
        std::vector<std::uint32_t>().swap(place_start_);
        std::vector<unsigned char>().swap(owners_of_);
        Release_Freed_Memory();
    }

    // The owners of the faces of every element (owners_of_), found in
    // pieces of the elements.
    void mark_owners() {
        owners_of_.assign(model_.elements.size(), 0);
        parallel::for_each_piece(element_pieces_.size(), [&](std::size_t piece) {
            for_each_owned_slot(piece, [&](int slot, std::size_t t) {
                owners_of_[static_cast<std::size_t>(slot / SLOTS)] |= owner_bit(t);
            });
        });
    }

    // Looks face f of element e up among the places of its smallest node
    // low, from one picked by the sum of its nodes (faces that share their
    // smallest node mostly differ in it): the first occurrence when it was
    // met before, else it is one.
    void match_face(int e, int f, const int *nodes, int count, std::size_t low) {
        const std::size_t begin = static_cast<std::size_t>(place_start_[low]);
        const std::size_t size = static_cast<std::size_t>(place_start_[low + 1]) - begin;
        std::uint64_t sum = 0;
        for (int i = 0; i < count; ++i)
            sum += static_cast<std::uint32_t>(nodes[i]);
        std::size_t at =
            static_cast<std::size_t>(((sum * 0x9E3779B97F4A7C15ull >> 32) * size) >> 32);
        for (;; at = at + 1 < size ? at + 1 : 0) {
            const int first = places_[begin + at];
            if (first < 0) break;
            int other[MAX_FACE_NODES] = {};
            if (oriented(first, other) != count || !same_nodes(other, nodes, count)) continue;
            slots_[static_cast<std::size_t>(e) * SLOTS + static_cast<std::size_t>(f)] = first;
            slots_[static_cast<std::size_t>(first)] = -2 - e;
            return;
        }
        places_[begin + at] = e * SLOTS + f;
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

    int slot_of(std::size_t e, int f) const {
        return slots_[e * SLOTS + static_cast<std::size_t>(f)];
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
                if (slot_of(e, f) < 0) bits |= 1u << f;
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
        parallel::Reserve_Memory_Touched(model_.face_shapes, total);
        model_.face_shapes.resize(total);
        for_each_item(model_.elements.size(), [&](std::size_t i) {
            const Element &element = model_.elements[i];
            if (!takes_part(element)) return;
            const int e = static_cast<int>(i);
            const bool reversed = survey_.reversed[i] != 0;
            for (int f = 0; f < KIND_FACES[element.kind]; ++f) {
                int &slot = slots_[i * SLOTS + static_cast<std::size_t>(f)];
                if (slot >= 0) {
                    slot = face_index(slot / SLOTS, slot % SLOTS);
                    continue;
                }
                const int index = face_index(e, f);
                model_.faces[static_cast<std::size_t>(index)] = {e, slot == -1 ? -1 : -2 - slot};
                model_.face_shapes[static_cast<std::size_t>(index)] =
                    Face_Shape_Code(f, reversed, FACE_TABLE[element.kind][f].count);
                slot = index;
            }
        });
        std::vector<unsigned char>().swap(new_faces_);
        std::vector<int>().swap(first_new_);
    }

    Mesh_Model &model_;
    const Element_Survey &survey_;
    const int dimension_;
    std::vector<int> &slots_;                // by slot, see above
    const parallel::Pieces element_pieces_;  // the elements, in the pieces of every pass
    const parallel::Pieces owned_nodes_;     // the nodes, one piece per owner
    std::vector<unsigned char> owners_of_;   // by element: the bits of the owners of its faces
    std::vector<std::uint32_t> place_start_; // by node: its first place in places_
    std::vector<int> places_;                // first occurrences, -1 for an empty place
    std::vector<unsigned char> new_faces_;   // by element
    std::vector<int> first_new_;             // by element
    int made_ = 0;
    int base_ = 0; // faces before the new ones
};

} // namespace

bool Make_Faces_In_Parallel(Mesh_Model &model, const Element_Survey &survey, int dimension,
                            std::vector<int> &slots) {
    return Parallel_Faces(model, survey, dimension, slots).Make();
}

} // namespace gridport
