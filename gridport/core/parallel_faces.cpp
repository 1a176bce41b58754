// Face making on several threads: faces matched by the thread that owns
// their smallest node, then numbered in the order of one pass.
#include "converters/parallel/piece_runner.h"
#include "converters/parallel/thread_count.h"
#include "converters/parallel/touched_memory.h"
#include "gridport/core/face_making.h"
#include "gridport/core/stage_helpers.h"
#include "gridport/core/stages.h"

#include <algorithm>
#include <atomic>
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
    static constexpr std::uint32_t EMPTY_PLACE = ~std::uint32_t{0};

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

    // Calls visit(e, lows, faces) for the elements of one piece that take
    // part, in element order, with the smallest node of each of their faces.
    template <class Visit> void for_each_element_lows(std::size_t piece, const Visit &visit) const {
        const parallel::Range elements = element_pieces_[piece];
        for (std::size_t e = elements.begin; e < elements.end; ++e) {
            const Element &element = model_.elements[e];
            if (!takes_part(element)) continue;
            std::uint32_t lows[MAX_ELEMENT_FACES];
            const int faces = KIND_FACES[element.kind];
            for (int f = 0; f < faces; ++f) {
                int nodes[MAX_FACE_NODES] = {};
                // The orientation does not change the smallest node.
                lows[f] = smallest(nodes, oriented_face_nodes(element, false, f, nodes));
            }
            visit(e, lows, faces);
        }
    }

    // Calls visit(e, f, nodes, count, smallest node) for the faces owner t
    // owns, in element order. An owner skips most elements, which keeps the
    // memory from reading ahead by itself: the elements a little further on
    // are asked for.
    template <class Visit> void for_each_face_of_owner(std::size_t t, const Visit &visit) const {
        constexpr std::size_t AHEAD = 16;
        const unsigned char bit = owner_bit(t);
        const std::size_t elements = model_.elements.size();
        for (std::size_t e = 0; e < elements; ++e) {
            if ((owners_of_[e] & bit) == 0) continue;
            if (e + AHEAD < elements) __builtin_prefetch(&model_.elements[e + AHEAD]);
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
        const std::size_t owners = owned_nodes_.size();
        place_start_.assign(model_.nodes.size() + 1, 0);
        mark_owners();
        // One place more for every eight slots (and at least one for a node
        // that has any): a node's places are never more than 8/9 taken, so
        // that a lookup stays short even where no two of its slots share a
        // face.
        for (std::size_t v = 1; v < place_start_.size(); ++v) {
            const std::uint32_t slots = place_start_[v];
            place_start_[v] = place_start_[v - 1] + slots + (slots + 7) / 8;
        }
        const std::size_t places = static_cast<std::size_t>(place_start_.back());
        choose_slot_bits();
        parallel::Reserve_Memory_Touched(places_, places);
        places_.assign(places, EMPTY_PLACE);
        parallel::Reserve_Memory_Touched(slots_, model_.elements.size() * SLOTS);
        slots_.assign(model_.elements.size() * SLOTS, -1);
        parallel::for_each_piece(owners, [&](std::size_t t) { match_faces_of_owner(t); });
        std::vector<std::uint32_t>().swap(places_);
        std::vector<std::uint32_t>().swap(place_start_);
        std::vector<unsigned char>().swap(owners_of_);
        Release_Freed_Memory();
    }

    // The owners of the faces of every element (owners_of_) and the count
    // of the face slots of every smallest node (place_start_, from its
    // second entry on), found in pieces of the elements. The counts are
    // shared by the pieces, so they are counted atomically where the pieces
    // run on several threads.
    void mark_owners() {
        owners_of_.assign(model_.elements.size(), 0);
        const std::size_t threads = static_cast<std::size_t>(parallel::compute_threads());
        const bool shared = threads > 1;
        parallel::for_each_piece(element_pieces_.size(), threads, [&](std::size_t piece) {
            for_each_element_lows(piece, [&](std::size_t e, std::uint32_t *lows, int faces) {
                unsigned char bits = 0;
                for (int f = 0; f < faces; ++f)
                    bits |= owner_bit(owned_nodes_.piece_of(lows[f]));
                owners_of_[e] = bits;
                count_lows(lows, faces, shared);
            });
        });
    }

    // Counts the slots of an element at their smallest nodes, each node
    // once (the faces of an element mostly share a few smallest nodes, and
    // a count on several threads costs the same for one slot as for many).
    void count_lows(std::uint32_t *lows, int faces, bool shared) {
        for (int f = 0; f < faces; ++f) {
            const std::uint32_t low = lows[f];
            if (low == TAKEN) continue;
            std::uint32_t slots = 1;
            for (int g = f + 1; g < faces; ++g)
                if (lows[g] == low) {
                    ++slots;
                    lows[g] = TAKEN;
                }
            std::uint32_t &count = place_start_[static_cast<std::size_t>(low) + 1];
            if (shared)
                std::atomic_ref<std::uint32_t>(count).fetch_add(slots, std::memory_order_relaxed);
            else
                count += slots;
        }
    }
    static constexpr std::uint32_t TAKEN = ~std::uint32_t{0};

    // A face to look up: its slot, its nodes, and where its lookup starts.
    struct Lookup {
        int slot;
        int count;
        int nodes[MAX_FACE_NODES];
        std::uint32_t tag;
        std::size_t begin, size, at;
    };
    static constexpr int BATCH = 32;

    // Matches the faces owner t owns, in element order, a batch at a time:
    // the places a batch's lookups start at, then the elements they may
    // name, are asked of the memory for the whole batch before the lookups
    // run one after another (they miss the cache mostly, as the smallest
    // nodes of consecutive faces lie far apart).
    void match_faces_of_owner(std::size_t t) {
        Lookup batch[BATCH];
        int pending = 0;
        for_each_face_of_owner(t, [&](int e, int f, const int *nodes, int count, std::size_t low) {
            start_lookup(batch[pending], e * SLOTS + f, nodes, count, low);
            if (++pending < BATCH) return;
            match_batch(batch, pending);
            pending = 0;
        });
        match_batch(batch, pending);
    }

    // The start of the lookup of a face among the places of its smallest
    // node low: a place picked by the sum of its nodes (faces that share
    // their smallest node mostly differ in it), asked of the memory.
    void start_lookup(Lookup &lookup, int slot, const int *nodes, int count,
                      std::size_t low) const {
        lookup.slot = slot;
        lookup.count = count;
        std::uint64_t sum = 0;
        for (int i = 0; i < count; ++i) {
            lookup.nodes[i] = nodes[i];
            sum += static_cast<std::uint32_t>(nodes[i]);
        }
        lookup.tag = tag_of(sum);
        lookup.begin = static_cast<std::size_t>(place_start_[low]);
        lookup.size = static_cast<std::size_t>(place_start_[low + 1]) - lookup.begin;
        lookup.at =
            static_cast<std::size_t>(((sum * 0x9E3779B97F4A7C15ull >> 32) * lookup.size) >> 32);
        __builtin_prefetch(&places_[lookup.begin + lookup.at]);
    }

    // Matches a batch of started lookups in order, after asking the memory
    // for the element, orientation and slot of the face each lookup's first
    // place may hold (what a lookup that finds its face reads and writes).
    void match_batch(Lookup *batch, int count) {
        for (int i = 0; i < count; ++i) {
            const Lookup &lookup = batch[i];
            const std::uint32_t place = places_[lookup.begin + lookup.at];
            if (place == EMPTY_PLACE || (place & ~slot_mask_) != lookup.tag) continue;
            const std::size_t first = place & slot_mask_;
            __builtin_prefetch(&model_.elements[first / SLOTS]);
            __builtin_prefetch(&survey_.reversed[first / SLOTS]);
            __builtin_prefetch(&slots_[first], 1);
        }
        for (int i = 0; i < count; ++i)
            match_face(batch[i]);
    }

    // Looks a face up among the places of its smallest node: the first
    // occurrence when it was met before, else it is one. A place keeps,
    // beside the slot, a few bits of a second hash of the sum, so that the
    // element of a place is read only when the place may hold the face.
    void match_face(const Lookup &lookup) {
        const std::size_t begin = lookup.begin;
        const std::size_t size = lookup.size;
        std::size_t at = lookup.at;
        for (;; at = at + 1 < size ? at + 1 : 0) {
            const std::uint32_t place = places_[begin + at];
            if (place == EMPTY_PLACE) break;
            if ((place & ~slot_mask_) != lookup.tag) continue;
            const int first = static_cast<int>(place & slot_mask_);
            int other[MAX_FACE_NODES] = {};
            if (oriented(first, other) != lookup.count ||
                !same_nodes(other, lookup.nodes, lookup.count))
                continue;
            slots_[static_cast<std::size_t>(lookup.slot)] = first;
            slots_[static_cast<std::size_t>(first)] = -2 - lookup.slot / SLOTS;
            return;
        }
        places_[begin + at] = lookup.tag | static_cast<std::uint32_t>(lookup.slot);
    }
    // The bits above those of a slot in a place: the top bits of a second
    // hash of the node sum (none when the slots take every bit).
    std::uint32_t tag_of(std::uint64_t sum) const {
        if (slot_bits_ >= 32) return 0;
        const std::uint64_t hash = sum * 0xC2B2AE3D27D4EB4Full;
        return static_cast<std::uint32_t>(hash >> (32 + slot_bits_)) << slot_bits_;
    }
    // The bits of the slots: the largest slot is below 2^slot_bits_ - 1, so
    // that no place with a slot has every bit set (EMPTY_PLACE).
    void choose_slot_bits() {
        const std::uint64_t slots = static_cast<std::uint64_t>(model_.elements.size()) * SLOTS;
        slot_bits_ = 1;
        while (slot_bits_ < 32 && (std::uint64_t{1} << slot_bits_) <= slots)
            ++slot_bits_;
        slot_mask_ = slot_bits_ >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << slot_bits_) - 1;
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
    std::vector<std::uint32_t> places_;      // first occurrences and tags, see match_face
    int slot_bits_ = 32;                     // the bits of a place that hold its slot
    std::uint32_t slot_mask_ = ~std::uint32_t{0};
    std::vector<unsigned char> new_faces_; // by element
    std::vector<int> first_new_;           // by element
    int made_ = 0;
    int base_ = 0; // faces before the new ones
};

} // namespace

bool Make_Faces_In_Parallel(Mesh_Model &model, const Element_Survey &survey, int dimension,
                            std::vector<int> &slots) {
    return Parallel_Faces(model, survey, dimension, slots).Make();
}

} // namespace gridport
