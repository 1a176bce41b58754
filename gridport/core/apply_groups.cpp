// Groups become zones: element, element-face and node members claim their
// elements and faces (the faces of a volume run in boundary_faces.cpp), and
// the four default groups are appended.
#include "gridport/core/faces.h"

#include "converters/parallel/touched_memory.h"
#include "gridport/core/boundary_faces.h"
#include "gridport/core/stage_helpers.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <span>
#include <vector>

namespace gridport {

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

// Surface elements by node: for each node the elements that hold it, in one
// flat table.
class Node_Incidence {
  public:
    bool Build(const Mesh_Model &model) {
        try {
            start_.assign(static_cast<std::size_t>(model.node_count()) + 1, 0);
            auto each = [&](auto visit) {
                for (int e = 0; e < model.element_count(); ++e) {
                    const Element &el = model.elements[static_cast<std::size_t>(e)];
                    for (int k = 0; k < Kind_Nodes(el.kind); ++k)
                        visit(el.nodes[static_cast<std::size_t>(k)], e);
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
// False when memory is short.
bool reset_zones(Mesh_Model &model, int n) {
    try {
        parallel::Reserve_Memory_Touched(model.face_zones, model.faces.size());
        model.face_zones.resize(model.faces.size());
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (Element &e : model.elements)
        e.zone = n;
    for_each_item(model.faces.size(), [&](std::size_t i) {
        const Face &f = model.faces[i];
        model.face_zones[i] = f.first_element >= 0 && f.second_element >= 0 ? n + 1 : n + 2;
    });
    for (Node &node : model.nodes)
        node.zone = -1;
    return true;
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
            if (face >= 0) model.face_zones[static_cast<std::size_t>(face)] = g;
        }
}

// Whether a group marks nodes in surface mode: with node members.
bool marks_nodes(const Group &group) {
    for (const Member &m : group.members)
        if (m.member_kind == MEMBER_NODE) return true;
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

// Group g claims the surface elements still in the default zone n whose
// nodes it all marked: only those round the marked nodes when an incidence
// table is given, else every one.
void claim_marked_elements(Mesh_Model &model, int g, int n, const Node_Incidence *incidence,
                           const std::vector<int> &marked) {
    if (incidence) {
        for (int node : marked)
            for (int item : incidence->Items(node))
                claim_element(model, model.elements[static_cast<std::size_t>(item)], g, n);
    } else {
        for (Element &e : model.elements)
            claim_element(model, e, g, n);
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

// Surface mode, up to 64 marking groups: the groups mark their nodes (each
// node keeps the zone of the last), and one pass over the elements finds for
// each the groups that marked all its nodes. The first of them claims an
// element still in the default zone n, which is what claiming group after
// group gives. False when memory is short.
bool claim_by_node_marks(Mesh_Model &model, const Run_Options &options, int n) {
    Node_Marks marks;
    std::vector<int> marked;
    try {
        marks.by_node.assign(model.nodes.size(), 0);
        for (int g = 0; g < n; ++g) {
            if (!marks_nodes(model.groups[static_cast<std::size_t>(g)])) continue;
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
    for_each_item(model.elements.size(), [&](std::size_t i) {
        Element &e = model.elements[i];
        if (e.zone != n) return;
        const std::uint64_t shared = marks.Shared(model, e.nodes.data(), Kind_Nodes(e.kind));
        if (shared != 0) e.zone = marks.groups[static_cast<std::size_t>(__builtin_ctzll(shared))];
    });
    return true;
}

// Surface mode: groups that mark nodes claim the elements whose nodes they
// all marked; earlier groups keep what they claimed. Up to 64 such groups
// share one pass over the elements; with more, only the elements round each
// group's marked nodes are tested, through a node-to-element table, or, when
// that table cannot be made, every element once per group.
void claim_surface_elements(Mesh_Model &model, const Run_Options &options, int n) {
    int marking_groups = 0;
    for (int g = 0; g < n; ++g)
        if (marks_nodes(model.groups[static_cast<std::size_t>(g)])) ++marking_groups;
    if (marking_groups <= 64 && claim_by_node_marks(model, options, n)) return;
    Node_Incidence incidence;
    const bool use_incidence = incidence.Build(model);

    std::vector<int> marked;
    for (int g = 0; g < n; ++g) {
        marked.clear();
        // No node carries zone g unless this group marked one.
        if (!mark_group_nodes(model, options, g, use_incidence ? &marked : nullptr)) continue;
        claim_marked_elements(model, g, n, use_incidence ? &incidence : nullptr, marked);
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

    if (!reset_zones(model, n)) {
        std::fputs("Error: Couldn't allocate groups.\n", stderr);
        return 0;
    }
    if (options.zoning_method != ZONING_NONE) {
        apply_element_members(model, n);
        apply_element_face_members(model, n);
        if (options.surface) {
            claim_surface_elements(model, options, n);
        } else {
            // Every node takes the mark of the last group that holds it;
            // the faces are claimed by the rule of boundary elements and
            // node groups.
            for (int g = 0; g < n; ++g)
                mark_group_nodes(model, options, g, nullptr);
            if (!Claim_Group_Faces(model, options, n)) return 0;
        }
    }
    return Create_Default_Groups(model, options);
}

} // namespace gridport
