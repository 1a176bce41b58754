// Faces claimed by the groups of a volume run (boundary_faces.h). The
// groups are taken in passes of up to 64 marks, in index order: a pass marks
// the nodes of its groups, finds in one pass over the faces (in pieces on
// several threads) those whose nodes all carry a mark, and then decides
// which group takes each of them. A later pass overwrites an earlier one,
// as a later group overwrites an earlier one within a pass.
#include "gridport/core/boundary_faces.h"

#include "converters/parallel/piece_runner.h"
#include "gridport/core/stage_helpers.h"
#include "gridport/core/stages.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <new>
#include <span>
#include <utility>
#include <vector>

namespace gridport {

namespace {

// The node set of a face or of a boundary element: its node count and its
// distinct nodes in increasing order, -1 after them. A boundary element
// matches the face with the same key.
struct Node_Key {
    int count = 0;
    std::array<int, MAX_FACE_NODES> nodes{-1, -1, -1, -1};
    bool operator==(const Node_Key &) const = default;
};

Node_Key key_of(const int *nodes, int count) {
    Node_Key key;
    key.count = count;
    const int n = std::clamp(count, 0, MAX_FACE_NODES);
    std::copy(nodes, nodes + n, key.nodes.begin());
    std::sort(key.nodes.begin(), key.nodes.begin() + n);
    std::fill(std::unique(key.nodes.begin(), key.nodes.begin() + n), key.nodes.end(), -1);
    return key;
}

Node_Key element_key(const Mesh_Model &model, int e) {
    const Element &element = model.elements[static_cast<std::size_t>(e)];
    return key_of(element.nodes.data(), Kind_Nodes(element.kind));
}

// What one group claims with, and the bits of its marks in its pass (-1
// none): B for its boundary elements, U for those of them that match no
// face, O for its other node members.
struct Group_Input {
    int group = 0;
    std::vector<int> boundary;    // element indices
    std::vector<int> other_nodes; // node members that are no node of its boundary elements
    std::vector<int> keys;        // by boundary element: its key (Boundary_Keys)
    int b_bit = -1, u_bit = -1, o_bit = -1;
};

// An element of a boundary kind whose nodes are all nodes of the model.
bool usable_boundary_element(const Mesh_Model &model, const Run_Options &options, int e) {
    if (!element_ok(model, e)) return false;
    const Element &element = model.elements[static_cast<std::size_t>(e)];
    if (!Is_Boundary_Kind(element.kind, options)) return false;
    for (int k = 0; k < Kind_Nodes(element.kind); ++k)
        if (!node_ok(model, element.nodes[static_cast<std::size_t>(k)])) return false;
    return true;
}

// The input of group g: its boundary elements (element members of a
// boundary kind and recorded ones), and its node members, less the nodes of
// the recorded boundary elements they came from (stamp: by node, the last
// group whose boundary elements hold it).
Group_Input group_input(const Mesh_Model &model, const Run_Options &options, int g,
                        std::vector<int> &stamp) {
    const Group &group = model.groups[static_cast<std::size_t>(g)];
    Group_Input input;
    input.group = g;
    for (const Member &m : group.members)
        if (m.member_kind == MEMBER_ELEMENT && usable_boundary_element(model, options, m.index))
            input.boundary.push_back(m.index);
    for (int e : group.boundary_elements)
        if (usable_boundary_element(model, options, e)) input.boundary.push_back(e);
    const bool recorded = !group.boundary_elements.empty();
    if (recorded) {
        if (stamp.empty()) stamp.assign(model.nodes.size(), -1);
        for (int e : input.boundary) {
            const Element &element = model.elements[static_cast<std::size_t>(e)];
            for (int k = 0; k < Kind_Nodes(element.kind); ++k)
                stamp[static_cast<std::size_t>(element.nodes[static_cast<std::size_t>(k)])] = g;
        }
    }
    for (const Member &m : group.members)
        if (m.member_kind == MEMBER_NODE && node_ok(model, m.index) &&
            (!recorded || stamp[static_cast<std::size_t>(m.index)] != g))
            input.other_nodes.push_back(m.index);
    return input;
}

// The boundary elements of every group by node set, each key with the
// groups that have an element of it, and whether a face has it. The keys
// are found through a hash table of open addressing.
class Boundary_Keys {
  public:
    // Also gives each input the keys of its boundary elements.
    Boundary_Keys(const Mesh_Model &model, std::vector<Group_Input> &inputs) {
        std::size_t elements = 0;
        for (const Group_Input &input : inputs)
            elements += input.boundary.size();
        std::size_t slots = 16;
        while (slots < 2 * elements)
            slots *= 2;
        slots_.assign(slots, Slot{});
        for (Group_Input &input : inputs) {
            input.keys.clear();
            for (int e : input.boundary)
                input.keys.push_back(insert(element_key(model, e)));
        }
        list_groups(inputs);
        matched_ = std::vector<std::atomic<unsigned char>>(static_cast<std::size_t>(keys_));
    }

    // The index of a key, -1 when no boundary element has it.
    int Find(const Node_Key &key) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash(key) & mask;; at = (at + 1) & mask) {
            const Slot &slot = slots_[at];
            if (slot.index < 0 || slot.key == key) return slot.index;
        }
    }
    // The groups that have an element of key k, in index order.
    std::span<const int> Groups(int k) const {
        const std::size_t i = static_cast<std::size_t>(k);
        return {groups_.data() + starts_[i], starts_[i + 1] - starts_[i]};
    }
    void Set_Matched(int k) {
        matched_[static_cast<std::size_t>(k)].store(1, std::memory_order_relaxed);
    }
    bool Matched(int k) const {
        return matched_[static_cast<std::size_t>(k)].load(std::memory_order_relaxed) != 0;
    }

  private:
    static std::size_t hash(const Node_Key &key) {
        std::uint64_t h = static_cast<std::uint64_t>(key.count);
        for (int node : key.nodes)
            h = (h ^ static_cast<std::uint32_t>(node)) * 0x9E3779B97F4A7C15ull;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
    int insert(const Node_Key &key) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = hash(key) & mask;
        for (; slots_[at].index >= 0; at = (at + 1) & mask)
            if (slots_[at].key == key) return slots_[at].index;
        slots_[at] = {key, keys_};
        return keys_++;
    }
    // The groups of every key, each once, in index order (the inputs are
    // in group order): counted, then placed.
    void list_groups(const std::vector<Group_Input> &inputs) {
        std::vector<int> last(static_cast<std::size_t>(keys_), -1);
        starts_.assign(static_cast<std::size_t>(keys_) + 1, 0);
        auto each = [&](auto visit) {
            std::fill(last.begin(), last.end(), -1);
            for (const Group_Input &input : inputs)
                for (int k : input.keys)
                    if (last[static_cast<std::size_t>(k)] != input.group) {
                        last[static_cast<std::size_t>(k)] = input.group;
                        visit(static_cast<std::size_t>(k), input.group);
                    }
        };
        each([&](std::size_t k, int) { ++starts_[k + 1]; });
        for (std::size_t k = 1; k < starts_.size(); ++k)
            starts_[k] += starts_[k - 1];
        groups_.assign(starts_.back(), 0);
        std::vector<std::size_t> fill(starts_.begin(), starts_.end() - 1);
        each([&](std::size_t k, int group) { groups_[fill[k]++] = group; });
    }

    // A key and its index (-1: an empty slot), in one place so that a
    // lookup reads one cache line.
    struct Slot {
        Node_Key key;
        int index = -1;
    };
    std::vector<Slot> slots_;
    int keys_ = 0;                    // the number of keys
    std::vector<std::size_t> starts_; // by key: its first group in groups_
    std::vector<int> groups_;
    std::vector<std::atomic<unsigned char>> matched_;
};

// A face whose nodes all carry a mark of the pass: the marks they share and
// the key of the boundary elements with its nodes (-1 none).
struct Candidate {
    int face;
    int key;
    std::uint64_t marks;
};

// What a piece of the faces holds for a pass.
struct Piece_Findings {
    std::vector<Candidate> candidates;
    std::uint64_t one_sided = 0;     // O bits of a face on the boundary
    std::array<int, 64> two_sided{}; // by O bit: faces with a cell on each side
};

bool one_sided(const Face &f) {
    return f.first_element < 0 || f.second_element < 0;
}

// The marks every node of nodes[0..count-1] carries, within all.
std::uint64_t shared_marks(const Mesh_Model &model, const std::vector<std::uint64_t> &marks,
                           const int *nodes, int count, std::uint64_t all) {
    std::uint64_t shared = all;
    for (int k = 0; k < count && shared != 0; ++k) {
        const int node = nodes[k];
        shared = node_ok(model, node) ? shared & marks[static_cast<std::size_t>(node)] : 0;
    }
    return shared;
}

template <class Visit> void for_each_bit(std::uint64_t bits, const Visit &visit) {
    for (; bits != 0; bits &= bits - 1)
        visit(__builtin_ctzll(bits));
}

// One pass: the groups of inputs [first, end) and their marks.
class Claim_Pass {
  public:
    Claim_Pass(Mesh_Model &model, std::vector<Group_Input> &inputs, std::size_t first,
               std::size_t end, Boundary_Keys &keys, std::vector<std::uint64_t> &marks)
        : model_(model), inputs_(inputs), first_(first), end_(end), keys_(keys), marks_(marks) {}

    void Run() {
        mark_nodes();
        std::vector<Piece_Findings> pieces = parallel::ranges_in_order<Piece_Findings>(
            model_.faces.size(), ITEMS_PER_PIECE,
            [&](std::size_t begin, std::size_t end) { return find_candidates(begin, end); });
        std::uint64_t restricted = 0;
        std::array<int, 64> two_sided{};
        for (const Piece_Findings &piece : pieces) {
            restricted |= piece.one_sided;
            for (int b = 0; b < 64; ++b)
                two_sided[static_cast<std::size_t>(b)] +=
                    piece.two_sided[static_cast<std::size_t>(b)];
        }
        for (std::size_t i = first_; i < end_; ++i)
            if (inputs_[i].o_bit >= 0 && !inputs_[i].boundary.empty())
                restricted |= std::uint64_t{1} << inputs_[i].o_bit;
        restricted_ = restricted & o_bits_;
        const bool unmatched = mark_unmatched();
        parallel::for_each_piece(pieces.size(), [&](std::size_t p) {
            for (const Candidate &c : pieces[p].candidates)
                claim(c, unmatched);
        });
        warn(two_sided);
        clear_marks();
    }

  private:
    // Bits for the groups of the pass, and their nodes marked.
    void mark_nodes() {
        int bit = 0;
        for (std::size_t i = first_; i < end_; ++i) {
            Group_Input &input = inputs_[i];
            if (!input.boundary.empty()) {
                input.b_bit = take_bit(bit, input.group, b_bits_);
                input.u_bit = take_bit(bit, input.group, u_bits_);
                for (int e : input.boundary)
                    mark_element(e, input.b_bit);
            }
            if (!input.other_nodes.empty()) {
                input.o_bit = take_bit(bit, input.group, o_bits_);
                for (int node : input.other_nodes)
                    marks_[static_cast<std::size_t>(node)] |= std::uint64_t{1} << input.o_bit;
            }
        }
    }
    int take_bit(int &bit, int group, std::uint64_t &kind) {
        group_of_bit_[static_cast<std::size_t>(bit)] = group;
        kind |= std::uint64_t{1} << bit;
        return bit++;
    }
    void mark_element(int e, int bit) {
        const Element &element = model_.elements[static_cast<std::size_t>(e)];
        for (int k = 0; k < Kind_Nodes(element.kind); ++k)
            marks_[static_cast<std::size_t>(element.nodes[static_cast<std::size_t>(k)])] |=
                std::uint64_t{1} << bit;
    }

    // The faces [begin, end) whose nodes all carry a mark of the pass.
    Piece_Findings find_candidates(std::size_t begin, std::size_t end) {
        Piece_Findings piece;
        const std::uint64_t all = b_bits_ | o_bits_;
        for (std::size_t i = begin; i < end; ++i) {
            const Face &f = model_.faces[i];
            int nodes[MAX_FACE_NODES];
            const int count = model_.Face_Nodes(static_cast<int>(i), nodes);
            const std::uint64_t shared = shared_marks(model_, marks_, nodes, count, all);
            if (shared == 0) continue;
            int key = -1;
            if ((shared & b_bits_) != 0) {
                key = keys_.Find(key_of(nodes, count));
                if (key >= 0) keys_.Set_Matched(key);
            }
            const std::uint64_t other = shared & o_bits_;
            if (one_sided(f))
                piece.one_sided |= other;
            else
                for_each_bit(other, [&](int b) { ++piece.two_sided[static_cast<std::size_t>(b)]; });
            if (key < 0 && other == 0 && !one_sided(f)) continue; // nothing can claim it
            piece.candidates.push_back({static_cast<int>(i), key, shared});
        }
        return piece;
    }

    // The boundary elements that match no face mark their nodes with the
    // U bit of their group; whether any does.
    bool mark_unmatched() {
        bool any = false;
        for (std::size_t i = first_; i < end_; ++i) {
            const Group_Input &input = inputs_[i];
            for (std::size_t j = 0; j < input.boundary.size(); ++j)
                if (!keys_.Matched(input.keys[j])) {
                    mark_element(input.boundary[j], input.u_bit);
                    any = true;
                }
        }
        return any;
    }

    // The last group of the pass that claims the face of candidate c takes
    // it: by a boundary element with its nodes, by the U marks of elements
    // that match no face (a face on the boundary only), or by the O marks
    // of node members (a face with a cell on each side only for a group
    // that is not restricted).
    void claim(const Candidate &c, bool unmatched) {
        const Face &f = model_.faces[static_cast<std::size_t>(c.face)];
        const bool boundary = one_sided(f);
        int claimer = -1;
        if (c.key >= 0)
            for (int g : keys_.Groups(c.key))
                if (g >= inputs_[first_].group && g <= inputs_[end_ - 1].group)
                    claimer = std::max(claimer, g);
        std::uint64_t claims = c.marks & o_bits_ & (boundary ? ~std::uint64_t{0} : ~restricted_);
        if (boundary && unmatched && (c.marks & b_bits_) != 0) {
            int nodes[MAX_FACE_NODES];
            const int count = model_.Face_Nodes(c.face, nodes);
            claims |= shared_marks(model_, marks_, nodes, count, u_bits_);
        }
        for_each_bit(claims, [&](int b) {
            claimer = std::max(claimer, group_of_bit_[static_cast<std::size_t>(b)]);
        });
        if (claimer >= 0) model_.face_zones[static_cast<std::size_t>(c.face)] = claimer;
    }

    void warn(const std::array<int, 64> &two_sided) const {
        for (std::size_t i = first_; i < end_; ++i) {
            const Group_Input &input = inputs_[i];
            if (input.o_bit < 0 || (restricted_ >> input.o_bit & 1) == 0) continue;
            const int left_out = two_sided[static_cast<std::size_t>(input.o_bit)];
            if (left_out == 0) continue;
            std::fprintf(stderr,
                         "Warning: group %s holds every node of %d faces with a cell on each "
                         "side; they are left out of its zone.\n",
                         model_.groups[static_cast<std::size_t>(input.group)].name.c_str(),
                         left_out);
        }
    }

    void clear_marks() {
        for (std::size_t i = first_; i < end_; ++i) {
            for (int e : inputs_[i].boundary) {
                const Element &element = model_.elements[static_cast<std::size_t>(e)];
                for (int k = 0; k < Kind_Nodes(element.kind); ++k)
                    marks_[static_cast<std::size_t>(element.nodes[static_cast<std::size_t>(k)])] =
                        0;
            }
            for (int node : inputs_[i].other_nodes)
                marks_[static_cast<std::size_t>(node)] = 0;
        }
    }

    Mesh_Model &model_;
    std::vector<Group_Input> &inputs_;
    const std::size_t first_, end_;
    Boundary_Keys &keys_;
    std::vector<std::uint64_t> &marks_; // by node
    std::array<int, 64> group_of_bit_{};
    std::uint64_t b_bits_ = 0, u_bits_ = 0, o_bits_ = 0;
    std::uint64_t restricted_ = 0; // O bits of groups that take no face with a cell on each side
};

// The bits a group's input takes in a pass.
int bits_of(const Group_Input &input) {
    return (input.boundary.empty() ? 0 : 2) + (input.other_nodes.empty() ? 0 : 1);
}

} // namespace

int Claim_Group_Faces(Mesh_Model &model, const Run_Options &options, int n) {
    if (model.faces.empty()) return 1;
    try {
        std::vector<Group_Input> inputs;
        std::vector<int> stamp;
        for (int g = 0; g < n; ++g) {
            Group_Input input = group_input(model, options, g, stamp);
            if (bits_of(input) > 0) inputs.push_back(std::move(input));
        }
        std::vector<int>().swap(stamp);
        if (inputs.empty()) return 1;
        Boundary_Keys keys(model, inputs);
        std::vector<std::uint64_t> marks(model.nodes.size(), 0);
        for (std::size_t first = 0; first < inputs.size();) {
            std::size_t end = first;
            for (int bits = 0; end < inputs.size() && bits + bits_of(inputs[end]) <= 64; ++end)
                bits += bits_of(inputs[end]);
            Claim_Pass(model, inputs, first, end, keys, marks).Run();
            first = end;
        }
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate groups.\n", stderr);
        return 0;
    }
    // The marks and the candidates go before the zones' face lists are made.
    Release_Freed_Memory();
    return 1;
}

} // namespace gridport
