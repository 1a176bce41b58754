// Faces, couplings and zoning (see faces.h).
#include "faces.h"

#include "stages.h"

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

int Make_Faces(Mesh_Model &model, const Run_Options &options) {
    if (options.surface) return 1;
    if (options.verbose) std::fputs("\n  making faces ...", stderr);
    const int d = options.dimension;

    std::size_t expected = 0;
    bool degenerate = false;
    for (const Element &e : model.elements) {
        if (Kind_Dimension(e.kind) != d) continue;
        expected += static_cast<std::size_t>(Kind_Faces(e.kind));
        if (!degenerate && has_repeats(e.nodes.data(), Kind_Nodes(e.kind))) degenerate = true;
    }
    try {
        model.faces.reserve(model.faces.size() + expected);
    } catch (const std::bad_alloc &) {
        // Grown face by face instead.
    }
    Face_Hash hash;
    if (!hash.Create(3 * static_cast<std::size_t>(model.element_count()), expected, degenerate,
                     model.node_count())) {
        std::fputs("Error: Couldn't allocate face hash.\n", stderr);
        return 0;
    }

    for (int e = 0; e < model.element_count(); ++e) {
        Element &element = model.elements[static_cast<std::size_t>(e)];
        element.faces.fill(-1);
        if (Kind_Dimension(element.kind) != d) continue;
        const double v = Signed_Measure(model, element, d);
        const int faces =
            element.kind >= 0 && element.kind <= KIND_INVALID ? KIND_FACES[element.kind] : 0;
        for (int f = 0; f < faces; ++f) {
            const Face_Shape &shape = FACE_TABLE[element.kind][f];
            const int count = shape.count;
            int nodes[MAX_FACE_NODES];
            for (int j = 0; j < count; ++j)
                nodes[j] =
                    element.nodes[static_cast<std::size_t>(shape.node[v > 0 ? j : count - 1 - j])];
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
    for (Face &f : model.faces)
        f.zone = f.first_element >= 0 && f.second_element >= 0 ? n + 1 : n + 2;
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

// Groups that mark nodes claim the faces (volume) or elements (surface)
// whose nodes they all marked; later groups overwrite earlier ones. With few
// such groups every face is tested once per group; with many, only the faces
// round the marked nodes are, through a node-to-item table.
void apply_node_marks(Mesh_Model &model, const Run_Options &options, int n) {
    int marking_groups = 0;
    for (int g = 0; g < n; ++g)
        if (marks_nodes(model.groups[static_cast<std::size_t>(g)], options.surface))
            ++marking_groups;
    Node_Incidence incidence;
    const bool use_incidence = marking_groups > 16 && incidence.Build(model, options.surface);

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
                 f.first_element, f.second_element, f.couple, v[0], v[1], v[2], v[3]);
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
// of pairs skipped because a face of theirs cannot be found.
int record_pair_couples(Mesh_Model &model) {
    int skipped = 0;
    for (int ci = 0; ci < model.couple_count(); ++ci) {
        const Face_Couple &c = model.couples[static_cast<std::size_t>(ci)];
        if (c.couple_kind != COUPLE_PAIR) continue;
        if (c.child_count < 1 || !couple_resolvable(model, c)) {
            ++skipped;
            continue;
        }
        model.faces[static_cast<std::size_t>(Element_Face(model, c.parent_element, c.parent_face))]
            .couple = ci;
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
    parent.couple = ci;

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

int Remove_Invalid_Elements(Mesh_Model &model, const Run_Options &options) {
    if (options.verbose) std::fputs("\n  remove invalid elements ...", stderr);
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

int Link_Zones(Mesh_Model &model, const Run_Options &options) {
    for (Group &g : model.groups) {
        g.element_list = -1;
        g.face_list = -1;
        g.zone_size = 0;
    }
    std::vector<int> elements, faces;
    try {
        elements.assign(model.groups.size(), 0);
        faces.assign(model.groups.size(), 0);
    } catch (const std::bad_alloc &) {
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
    for (int i = 0; i < model.face_count(); ++i) {
        Face &face = model.faces[static_cast<std::size_t>(i)];
        face.next = -1;
        if (!zone_ok(model, face.zone)) continue;
        Group &g = model.groups[static_cast<std::size_t>(face.zone)];
        face.next = g.face_list;
        g.face_list = i;
        ++faces[static_cast<std::size_t>(face.zone)];
    }
    for (int gi = 0; gi < model.group_count(); ++gi) {
        Group &g = model.groups[static_cast<std::size_t>(gi)];
        if (g.element_list >= 0 && g.face_list >= 0) {
            std::fprintf(stderr, "\nError: group %d has both faces and elements.\n", gi);
            return 0;
        }
        g.zone_size = elements[static_cast<std::size_t>(gi)] + faces[static_cast<std::size_t>(gi)];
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
