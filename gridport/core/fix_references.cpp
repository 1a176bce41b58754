// Reference fixing: node and element ids become indices, coincident nodes
// are merged (-m) or the nodes of coupled faces are glued, and in surface
// mode collapsed surface elements are simplified.
#include "gridport/core/fix_references.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "converters/parallel/piece_runner.h"
#include "converters/parallel/thread_count.h"
#include "gridport/core/node_tree.h"
#include "gridport/core/stages.h"

namespace gridport {

bool Id_Map::Build(const std::vector<int> &ids, int largest_id, int fill) {
    try {
        ids_.clear();
        values_.clear();
        // A dense array costs four bytes per possible id; use it while that
        // stays within a small multiple of the ids actually present.
        const long long limit = 4LL * static_cast<long long>(ids.size()) + (1LL << 20);
        dense_ = largest_id < limit;
        if (dense_) {
            values_.assign(static_cast<std::size_t>(largest_id) + 1, fill);
            return true;
        }
        ids_ = ids;
        std::sort(ids_.begin(), ids_.end());
        ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
        values_.assign(ids_.size(), fill);
        return true;
    } catch (const std::bad_alloc &) {
        std::vector<int>().swap(ids_);
        std::vector<int>().swap(values_);
        return false;
    }
}

int Id_Map::sparse_slot(int id) const {
    auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
    if (it == ids_.end() || *it != id) return -1;
    return static_cast<int>(it - ids_.begin());
}

int Id_Map::Slot_Above(int id) const {
    if (id < 0) return 0;
    if (dense_) return static_cast<int>(std::min<long long>(id + 1LL, Slot_Count()));
    return static_cast<int>(std::upper_bound(ids_.begin(), ids_.end(), id) - ids_.begin());
}

namespace {

// Builds an id map over the given ids; the later record wins for a shared id.
template <class Record>
bool build_map(const std::vector<Record> &records, int largest_id, Id_Map &map) {
    std::vector<int> ids;
    try {
        ids.reserve(records.size());
        for (const Record &r : records)
            ids.push_back(r.id);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!map.Build(ids, largest_id, -1)) return false;
    for (std::size_t i = 0; i < records.size(); ++i)
        map.At_Slot(map.Slot(records[i].id)) = static_cast<int>(i);
    return true;
}

// Points the nodes of coupled child elements that coincide with nodes of
// the parent element (within the tolerance in every coordinate) at the
// parent's nodes.
void glue_coupled_nodes(Mesh_Model &model, const Run_Options &options, Id_Map &node_map,
                        const Id_Map &element_map) {
    const double tolerance = options.merge_tolerance;
    for (int ci = 0; ci < model.couple_count(); ++ci) {
        const Face_Couple &couple = model.couples[static_cast<std::size_t>(ci)];
        const int pe = element_map.Get(couple.parent_element);
        if (pe < 0) continue;
        // A couple with a child that names no element is skipped whole (it
        // is reported when the couple is mapped below).
        bool children_known = true;
        for (int j = 0; j < couple.child_count; ++j)
            if (element_map.Get(couple.child_elements[static_cast<std::size_t>(j)]) < 0)
                children_known = false;
        if (!children_known) continue;
        const Element &parent = model.elements[static_cast<std::size_t>(pe)];
        const int parent_nodes = Kind_Nodes(parent.kind);
        for (int j = 0; j < couple.child_count; ++j) {
            const int ce = element_map.Get(couple.child_elements[static_cast<std::size_t>(j)]);
            const Element &child = model.elements[static_cast<std::size_t>(ce)];
            const int child_nodes = Kind_Nodes(child.kind);
            int shared = 0;
            for (int a = 0; a < parent_nodes; ++a) {
                const int parent_id = parent.nodes[static_cast<std::size_t>(a)];
                for (int b = 0; b < child_nodes; ++b) {
                    const int pa = node_map.Get(parent_id);
                    const int child_id = child.nodes[static_cast<std::size_t>(b)];
                    const int cb = node_map.Get(child_id);
                    if (pa < 0 || cb < 0) continue; // reported with the element below
                    if (pa == cb) {
                        ++shared;
                        continue;
                    }
                    const Node &np = model.nodes[static_cast<std::size_t>(pa)];
                    const Node &nc = model.nodes[static_cast<std::size_t>(cb)];
                    if (std::fabs(np.x - nc.x) <= tolerance &&
                        std::fabs(np.y - nc.y) <= tolerance &&
                        std::fabs(np.z - nc.z) <= tolerance) {
                        ++shared;
                        if (options.verbose)
                            std::fprintf(stderr, "Merging node IDs %d, %d\n", parent_id, child_id);
                        node_map.At_Slot(node_map.Slot(child_id)) = pa;
                    }
                }
            }
            if (options.verbose && couple.couple_kind == COUPLE_NONCONFORMAL && shared == 0) {
                std::fprintf(stderr,
                             "\n Warning: face couple %d child %d has no nodes in common with the "
                             "parent element.\n",
                             ci, j);
                std::fprintf(stderr, "  Parent element %d face %d, child element %d face %d.\n",
                             couple.parent_element, couple.parent_face,
                             couple.child_elements[static_cast<std::size_t>(j)],
                             couple.child_faces[static_cast<std::size_t>(j)]);
            }
        }
    }
}

} // namespace

namespace {

// Node merging. The rule is one step and lowest index first: for each node
// i in index order that is live (its id's slot maps to it) and not merged
// yet, every live, unmerged node c > i within the tolerance of i is merged
// into i. A node with a coordinate that is not finite is never merged, nor
// merges another; with a tolerance whose square is not a number nothing is
// merged.
//
// Nodes at exactly the same position (-0.0 taken as 0.0) are handled as one
// class before the search: they are at distance 0 from each other and at
// the same distance from any other node, so a node i either takes all of
// a class into it or none. The class's lowest index (its representative) is
// reached first in index order: if it is not merged by then, it takes the
// rest of its class itself (distance 0 is within any tolerance that is a
// number, r * r of a negative r included). Either way every other member
// ends where its representative ends, and as they are merged before their
// turn comes, they never merge anything themselves. So the search runs over
// the representatives alone and the members follow them; the counts
// written are the same as those of the rule applied to every node.

// Per node: itself when it is live, -1 when not (an earlier record of an id
// that a later record took over).
std::vector<int> live_nodes(const Mesh_Model &model, const Id_Map &node_map) {
    const int n = model.node_count();
    std::vector<int> target(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        if (node_map.Get(model.nodes[static_cast<std::size_t>(i)].id) == i)
            target[static_cast<std::size_t>(i)] = i;
    }
    return target;
}

bool finite_position(const Node &node) {
    return std::isfinite(node.x) && std::isfinite(node.y) && std::isfinite(node.z);
}

// The bits of a coordinate, the same for -0.0 and 0.0.
std::uint64_t position_bits(double v) {
    if (v == 0) v = 0.0;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

std::uint64_t mix_bits(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return h;
}

std::uint64_t position_hash(const Node &node) {
    std::uint64_t h = mix_bits(position_bits(node.x));
    h = mix_bits(h ^ position_bits(node.y));
    return mix_bits(h ^ position_bits(node.z));
}

bool same_position(const Node &a, const Node &b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// An open addressing table of node indices by position. An entry holds the
// low half of the position's hash above the node index plus one (0: empty),
// so that it can be placed again when the table grows without reading the
// node, and most entries of other positions are passed over unread. The
// table doubles when half full: its size follows the number of different
// positions, not of nodes.
class Position_Table {
  public:
    explicit Position_Table(const std::vector<Node> &nodes) : nodes_(nodes), entries_(1 << 16, 0) {}

    // Where the entry of a hash is looked for first, to be fetched ahead.
    const std::uint64_t *first_entry(std::uint64_t hash) const {
        return &entries_[hash & (entries_.size() - 1)];
    }
    // The node already held at node i's position, or -1 after adding i.
    int find_or_add(std::size_t i, std::uint64_t hash) {
        const std::uint64_t mask = entries_.size() - 1;
        const std::uint64_t tag = hash << 32;
        for (std::uint64_t e = hash & mask;; e = (e + 1) & mask) {
            const std::uint64_t entry = entries_[e];
            if (entry == 0) {
                entries_[e] = tag | (i + 1);
                if (++used_ > entries_.size() / 2) grow();
                return -1;
            }
            const std::size_t other = static_cast<std::size_t>(entry & 0xffffffffull) - 1;
            if ((entry >> 32) == (hash & 0xffffffffull) && same_position(nodes_[other], nodes_[i]))
                return static_cast<int>(other);
        }
    }

  private:
    void grow() {
        std::vector<std::uint64_t> old(entries_.size() * 2, 0);
        old.swap(entries_);
        const std::uint64_t mask = entries_.size() - 1;
        for (const std::uint64_t entry : old) {
            if (entry == 0) continue;
            std::uint64_t e = (entry >> 32) & mask;
            while (entries_[e] != 0)
                e = (e + 1) & mask;
            entries_[e] = entry;
        }
    }

    const std::vector<Node> &nodes_;
    std::vector<std::uint64_t> entries_;
    std::size_t used_ = 0;
};

// Points every live node with a finite position at the lowest-index live
// node at the same position (its representative) and lists the
// representatives in index order. As the table's entries are reached at
// random, the entry of a node a few places ahead is fetched into the cache
// while the current one is looked up.
void join_exact_duplicates(const std::vector<Node> &nodes, std::vector<int> &target,
                           std::vector<int> &representatives) {
    Position_Table table(nodes);
    constexpr std::size_t ahead = 16;
    std::uint64_t hashes[ahead];
    std::size_t waiting[ahead];
    std::size_t queued = 0; // candidates hashed and not yet looked up
    std::size_t next = 0;   // the node to hash next
    auto hash_ahead = [&]() {
        while (next < nodes.size()) {
            const std::size_t i = next++;
            if (target[i] < 0 || !finite_position(nodes[i])) continue;
            const std::size_t q = queued++ % ahead;
            waiting[q] = i;
            hashes[q] = position_hash(nodes[i]);
            __builtin_prefetch(table.first_entry(hashes[q]));
            return;
        }
    };
    for (std::size_t k = 0; k < ahead; ++k)
        hash_ahead();
    for (std::size_t done = 0; done < queued; ++done) {
        const std::size_t q = done % ahead;
        const std::size_t i = waiting[q];
        const int other = table.find_or_add(i, hashes[q]);
        if (other < 0)
            representatives.push_back(static_cast<int>(i));
        else
            target[i] = other;
        hash_ahead();
    }
}

// The nodes kept per query made ahead on several threads.
constexpr std::size_t NEIGHBOURS_KEPT = 8;

// The rule over the representatives: each one not yet merged takes every
// unmerged representative of a higher index within the tolerance.
int merge_within_tolerance(const std::vector<Node> &nodes, const std::vector<int> &representatives,
                           double tolerance, std::vector<int> &target) {
    Node_Tree tree;
    if (!tree.Build(nodes, representatives)) return 0;
    // With several threads the queries are made ahead, all at once; those
    // left unfinished (many nodes found, or a lower one that mostly takes
    // the node before its turn) are made in turn if still wanted. On one
    // thread every query is made in turn, and only for nodes not merged by
    // then.
    const bool ahead = parallel::formatting_threads() > 1;
    Query_Results found;
    if (ahead) tree.Find_All(representatives, tolerance, NEIGHBOURS_KEPT, found);
    for (std::size_t k = 0; k < representatives.size(); ++k) {
        const int i = representatives[k];
        if (target[static_cast<std::size_t>(i)] != i) continue;
        auto take = [&](int c) {
            if (c > i && target[static_cast<std::size_t>(c)] == c)
                target[static_cast<std::size_t>(c)] = i;
        };
        if (!ahead || found.Unfinished(k)) {
            for (int c = tree.Start_Query(i, tolerance); c != -1; c = tree.Next_Result())
                take(c);
        } else {
            for (const int *c = found.Begin(k); c != found.End(k); ++c)
                take(*c);
        }
    }
    return 1;
}

// Every live node's final node: the members of a class take the node their
// representative went to (which, having merged, stays itself).
void follow_representatives(std::vector<int> &target) {
    for (int &t : target)
        if (t >= 0) t = target[static_cast<std::size_t>(t)];
}

// Keeps the live nodes that were not merged, in order, and points every
// slot of the node map at the kept node its node went to. Returns the
// number kept.
int compact_nodes(Mesh_Model &model, const std::vector<int> &target, Id_Map &node_map) {
    const int n = model.node_count();
    std::vector<int> kept_index(static_cast<std::size_t>(n), -1);
    int k = 0;
    for (int j = 0; j < n; ++j) {
        if (target[static_cast<std::size_t>(j)] != j) continue;
        if (k != j)
            model.nodes[static_cast<std::size_t>(k)] = model.nodes[static_cast<std::size_t>(j)];
        kept_index[static_cast<std::size_t>(j)] = k++;
    }
    model.nodes.resize(static_cast<std::size_t>(k));
    for (int s = 0; s < node_map.Slot_Count(); ++s) {
        int &value = node_map.At_Slot(s);
        if (value >= 0)
            value = kept_index[static_cast<std::size_t>(target[static_cast<std::size_t>(value)])];
    }
    return k;
}

// The rule over every live node: 1, or 0 when memory is short.
int merge_live_nodes(const std::vector<Node> &nodes, double tolerance, std::vector<int> &target) {
    if (std::isnan(tolerance * tolerance)) return 1;
    std::vector<int> representatives;
    join_exact_duplicates(nodes, target, representatives);
    if (!merge_within_tolerance(nodes, representatives, tolerance, target)) return 0;
    follow_representatives(target);
    return 1;
}

int out_of_memory() {
    std::fputs("\nOut of memory.\n", stderr);
    return 0;
}

} // namespace

int Merge_Nodes(Mesh_Model &model, double tolerance, Id_Map &node_map) {
    int merged = 0, remain = 0;
    try {
        std::vector<int> target = live_nodes(model, node_map);
        if (!merge_live_nodes(model.nodes, tolerance, target)) return out_of_memory();
        for (int j = 0; j < model.node_count(); ++j) {
            const int t = target[static_cast<std::size_t>(j)];
            if (t >= 0 && t != j) ++merged;
        }
        remain = compact_nodes(model, target, node_map);
    } catch (const std::bad_alloc &) {
        return out_of_memory();
    }
    std::fprintf(stderr, " merged %d nodes (%d remain)", merged, remain);
    return 1;
}

void Collapse_Surface_Elements(Mesh_Model &model) {
    for (Element &e : model.elements) {
        auto &q = e.nodes;
        if (e.kind == KIND_QUAD) {
            if (q[0] == q[1]) {
                q = {q[0], q[2], q[3]};
                e.kind = KIND_TRI;
            } else if (q[1] == q[2]) {
                q = {q[0], q[1], q[3]};
                e.kind = KIND_TRI;
            } else if (q[2] == q[3] || q[3] == q[0]) {
                q = {q[0], q[1], q[2]};
                e.kind = KIND_TRI;
            } else if (q[0] == q[2] || q[1] == q[3]) {
                e.kind = KIND_INVALID;
            }
        }
        if (e.kind == KIND_TRI && (q[0] == q[1] || q[1] == q[2] || q[2] == q[0]))
            e.kind = KIND_INVALID;
    }
}

namespace {

// The largest id of the records (0 when there are none).
template <class Record> int largest_id(const std::vector<Record> &records) {
    int largest = 0;
    for (const Record &r : records)
        largest = std::max(largest, r.id);
    return largest;
}

// The verbose progress lines: the element ids and the nodes' bounding box.
void report_extent(const Mesh_Model &model, int largest_element_id) {
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (const Node &node : model.nodes) {
        const double c[3] = {node.x, node.y, node.z};
        for (int a = 0; a < 3; ++a) {
            if (c[a] < lo[a]) lo[a] = c[a];
            if (c[a] > hi[a]) hi[a] = c[a];
        }
    }
    std::fprintf(stderr, "\n max_element_id = %d, n_elements = %d", largest_element_id,
                 model.element_count());
    std::fprintf(stderr, "\n bounding box [%g, %g, %g] - [%g, %g, %g]", lo[0], lo[1], lo[2], hi[0],
                 hi[1], hi[2]);
}

// Element node ids become node indices. An id that no node has is an error:
// the element cannot be placed. The elements are mapped in pieces on several
// threads; the error reported is the first in element order.
int map_element_nodes(Mesh_Model &model, const Id_Map &node_map) {
    constexpr std::size_t per_piece = 32768;
    // By piece: the first element (index) with a node id that has no index,
    // and that id; -1 when every node was placed.
    const std::vector<std::array<int, 2>> unplaced = parallel::ranges_in_order<std::array<int, 2>>(
        model.elements.size(), per_piece, [&](std::size_t begin, std::size_t end) {
            for (std::size_t e = begin; e < end; ++e) {
                Element &element = model.elements[e];
                for (int k = 0; k < Kind_Nodes(element.kind); ++k) {
                    int &node = element.nodes[static_cast<std::size_t>(k)];
                    const int index = node_map.Get(node);
                    if (index < 0) return std::array<int, 2>{static_cast<int>(e), node};
                    node = index;
                }
            }
            return std::array<int, 2>{-1, -1};
        });
    for (const std::array<int, 2> &u : unplaced) {
        if (u[0] < 0) continue;
        std::fprintf(stderr, "Error: element %d refers to undefined node %d.\n",
                     model.elements[static_cast<std::size_t>(u[0])].id, u[1]);
        return 0;
    }
    return 1;
}

// Appends the members of a range whose ids the map has, as indices in id
// order; returns how many ids of the range it has not. The shorter way is
// taken: through the range's ids, or through the map's ids between its
// ends, so that a range of any length costs no more than the records.
int expand_range(const Member_Range &range, const Id_Map &map, std::vector<Member> &members) {
    const int below = map.Slot_Above(range.first - 1);
    const int slots = map.Slot_Above(range.last) - below;
    int found = 0;
    auto add = [&](int index) {
        if (index < 0) return;
        members.push_back({range.member_kind, index, 0});
        ++found;
    };
    if (slots <= range.count()) {
        for (int s = below; s < below + slots; ++s) {
            const int id = map.Slot_Id(s);
            if ((id - range.first) % range.step == 0) add(map.Get(id));
        }
    } else {
        for (long long id = range.first; id <= range.last; id += range.step)
            add(map.Get(static_cast<int>(id)));
    }
    return static_cast<int>(range.count() - found);
}

// The ranges of a group become members of the ids that exist, after its
// other members; the number of ids that do not is added to undefined.
// Ignored ranges (nodes of a mixed group in surface mode) are dropped.
bool expand_ranges(Group &group, const Id_Map &node_map, const Id_Map &element_map,
                   int &undefined) {
    try {
        for (const Member_Range &r : group.member_ranges) {
            if (r.member_kind == MEMBER_IGNORED) continue;
            undefined += expand_range(r, r.member_kind == MEMBER_NODE ? node_map : element_map,
                                      group.members);
        }
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate member.\n", stderr);
        return false;
    }
    std::vector<Member_Range>().swap(group.member_ranges);
    group.range_members = 0;
    return true;
}

// Group member ids become indices. Members naming ids that no record has are
// ignored, with a warning per group.
int map_group_members(Mesh_Model &model, const Id_Map &node_map, const Id_Map &element_map) {
    for (Group &group : model.groups) {
        int undefined = 0;
        for (Member &m : group.members) {
            switch (m.member_kind) {
            case MEMBER_NODE:
                m.index = node_map.Get(m.index);
                break;
            case MEMBER_ELEMENT_FACE:
            case MEMBER_ELEMENT:
                m.index = element_map.Get(m.index);
                break;
            case MEMBER_IGNORED:
                continue;
            default:
                std::fputs("Error: unknown group type in Fix_References.\n", stderr);
                return 0;
            }
            if (m.index < 0) {
                m.member_kind = MEMBER_IGNORED;
                ++undefined;
            }
        }
        if (!expand_ranges(group, node_map, element_map, undefined)) return 0;
        if (undefined != 0)
            std::fprintf(stderr,
                         "Warning: ignoring %d items of group %s that refer to undefined nodes or "
                         "elements.\n",
                         undefined, group.name.c_str());
    }
    return 1;
}

// Face couple element ids become indices. A couple whose child cannot be
// mapped is skipped like one whose parent is unknown.
void map_face_couples(Mesh_Model &model, const Id_Map &element_map) {
    for (int ci = 0; ci < model.couple_count(); ++ci) {
        Face_Couple &couple = model.couples[static_cast<std::size_t>(ci)];
        couple.parent_element = element_map.Get(couple.parent_element);
        if (couple.parent_element == -1) continue;
        for (int j = 0; j < couple.child_count; ++j) {
            int &child = couple.child_elements[static_cast<std::size_t>(j)];
            const int index = element_map.Get(child);
            if (index < 0) {
                std::fprintf(stderr,
                             "Warning: face couple %d refers to undefined element %d; the couple "
                             "is skipped.\n",
                             ci, child);
                couple.parent_element = -1;
            }
            child = index;
        }
    }
}

} // namespace

int Fix_References(Mesh_Model &model, const Run_Options &options) {
    Id_Map node_map;
    if (!build_map(model.nodes, largest_id(model.nodes), node_map)) {
        std::fputs("Error: Couldn't allocate node map.\n", stderr);
        return 0;
    }
    const int largest_element_id = largest_id(model.elements);
    Id_Map element_map;
    if (!build_map(model.elements, largest_element_id, element_map)) {
        std::fputs("Error: Couldn't allocate element map.\n", stderr);
        return 0;
    }
    if (options.verbose) report_extent(model, largest_element_id);

    // Node merging, or gluing of coupled nodes.
    if (options.merge_nodes) {
        if (options.verbose)
            std::fprintf(stderr, "\n merging nodes (tolerance %g)...", options.merge_tolerance);
        if (!Merge_Nodes(model, options.merge_tolerance, node_map)) return 0;
        if (!Drop_Merged_Collapses(model, options, node_map)) return 0;
    } else if (model.couple_count() > 0) {
        glue_coupled_nodes(model, options, node_map, element_map);
    }

    if (!map_element_nodes(model, node_map) || !map_group_members(model, node_map, element_map))
        return 0;
    map_face_couples(model, element_map);
    if (options.surface) Collapse_Surface_Elements(model);
    return 1;
}

namespace {

// The number of different values among the first count.
int distinct_count(const int *values, int count) {
    int distinct = 0;
    for (int k = 0; k < count; ++k) {
        bool seen = false;
        for (int m = 0; m < k && !seen; ++m)
            seen = values[m] == values[k];
        if (!seen) ++distinct;
    }
    return distinct;
}

} // namespace

int Drop_Merged_Collapses(Mesh_Model &model, const Run_Options &options, const Id_Map &node_map) {
    // The elements of the kind the output keeps (Remove_Invalid_Elements).
    const int wanted = options.surface ? options.dimension - 1 : options.dimension;
    int dropped = 0, dropped_cells = 0, remaining = 0;
    for (Element &element : model.elements) {
        if (element.kind == KIND_INVALID) continue;
        const int count = Kind_Nodes(element.kind);
        int merged[MAX_ELEMENT_NODES];
        bool placed = true;
        for (int k = 0; k < count; ++k) {
            merged[k] = node_map.Get(element.nodes[static_cast<std::size_t>(k)]);
            placed = placed && merged[k] >= 0;
        }
        // An element with a node that is not there is reported by the caller.
        const int before = distinct_count(element.nodes.data(), count);
        const int after = placed ? distinct_count(merged, count) : before;
        // In surface mode a quadrilateral that keeps three corners becomes a
        // triangle (Collapse_Surface_Elements).
        const bool surface_triangle = options.surface && element.kind == KIND_QUAD && after == 3;
        if (before == count && after < count && !surface_triangle) {
            if (Kind_Dimension(element.kind) == wanted) ++dropped_cells;
            // Its nodes become indices here: the reference fixing passes
            // over the nodes of invalid elements.
            for (int k = 0; k < count; ++k)
                element.nodes[static_cast<std::size_t>(k)] = merged[k];
            element.kind = KIND_INVALID;
            ++dropped;
        } else if (Kind_Dimension(element.kind) == wanted) {
            ++remaining;
        }
    }
    if (dropped == 0) return 1;
    if (dropped_cells > 0 && remaining == 0) {
        std::fprintf(stderr,
                     "\nError: every element collapsed when nodes were merged (tolerance %g).\n",
                     options.merge_tolerance);
        return 0;
    }
    std::fprintf(stderr,
                 "\nWarning: %d elements collapsed when nodes were merged (tolerance %g) and are "
                 "dropped.\n",
                 dropped, options.merge_tolerance);
    return 1;
}

} // namespace gridport
