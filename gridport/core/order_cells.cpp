// The last stages before writing: elements the output does not keep are
// removed, zone lists and types are made, and the cells are numbered zone by
// zone.
#include "gridport/core/faces.h"

#include "gridport/core/stage_helpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace gridport {

namespace {

bool starts_with(const std::string &text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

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

// The kept faces of element slots follow their elements to the new indices
// of map (-1: removed, with its slots). The order of the slots stays.
void renumber_element_faces(Element_Faces &table, const std::vector<int> &map) {
    constexpr std::size_t slots = MAX_ELEMENT_FACES;
    if (table.whole) {
        for (std::size_t e = 0; e < map.size() && (e + 1) * slots <= table.slots.size(); ++e) {
            if (map[e] < 0) continue;
            const std::size_t to = static_cast<std::size_t>(map[e]) * slots;
            std::copy_n(table.slots.begin() + static_cast<std::ptrdiff_t>(e * slots), slots,
                        table.slots.begin() + static_cast<std::ptrdiff_t>(to));
        }
        std::size_t kept = 0;
        for (int m : map)
            if (m >= 0) ++kept;
        table.slots.resize(std::min(table.slots.size(), kept * slots));
        return;
    }
    std::size_t at = 0;
    for (std::size_t k = 0; k < table.slots.size(); ++k) {
        const std::size_t e = static_cast<std::size_t>(table.slots[k]) / slots;
        if (e >= map.size() || map[e] < 0) continue;
        table.slots[at] = map[e] * MAX_ELEMENT_FACES + table.slots[k] % MAX_ELEMENT_FACES;
        table.faces[at++] = table.faces[k];
    }
    table.slots.resize(at);
    table.faces.resize(at);
}

} // namespace

int Remove_Invalid_Elements(Mesh_Model &model, const Run_Options &options) {
    if (options.verbose) std::fputs("\n  remove invalid elements ...", stderr);
    if (all_elements_kept(model, options.surface ? options.dimension - 1 : options.dimension)) {
        // Nothing moves: only references to no element are cleared.
        for_each_item(model.faces.size(), [&](std::size_t i) {
            clear_unknown_element(model, model.faces[i].second_element);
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
    renumber_element_faces(model.element_faces, map);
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
    const bool split = parallel::Pieces(count, ITEMS_PER_PIECE).size() * zones <= count;
    const parallel::Pieces face_pieces(count, split ? ITEMS_PER_PIECE : count);
    const std::size_t pieces = face_pieces.size();
    // By piece and zone: the piece's faces of the zone, then where they go.
    std::vector<int> place;
    try {
        place.assign(pieces * zones, 0);
        model.face_order.assign(count, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    auto piece_faces = [&](std::size_t piece, auto visit) {
        const parallel::Range faces = face_pieces[piece];
        for (std::size_t i = faces.end; i-- > faces.begin;) {
            const int zone = model.Face_Zone(static_cast<int>(i));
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

// The elements of every zone in written order (Mesh_Model::element_order):
// zone after zone, each zone's elements from the highest index down; each
// group learns where its elements are and how many. False when memory is
// short.
bool order_zone_elements(Mesh_Model &model) {
    std::vector<int> place;
    try {
        place.assign(model.groups.size(), 0);
        model.element_order.assign(model.elements.size(), 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (const Element &element : model.elements)
        if (zone_ok(model, element.zone)) ++place[static_cast<std::size_t>(element.zone)];
    int next = 0;
    for (std::size_t z = 0; z < model.groups.size(); ++z) {
        Group &g = model.groups[z];
        g.element_start = next;
        g.element_total = place[z];
        place[z] = next;
        next += g.element_total;
    }
    model.element_order.resize(static_cast<std::size_t>(next));
    for (std::size_t e = model.elements.size(); e-- > 0;) {
        const int zone = model.elements[e].zone;
        if (zone_ok(model, zone))
            model.element_order[static_cast<std::size_t>(place[static_cast<std::size_t>(zone)]++)] =
                static_cast<int>(e);
    }
    for (Group &g : model.groups)
        g.element_list = g.element_total > 0
                             ? model.element_order[static_cast<std::size_t>(g.element_start)]
                             : -1;
    return true;
}

// The type of a zone whose type the reader left open, from its contents and
// its name.
int undecided_zone_type(const Mesh_Model &model, const Run_Options &options, const Group &g) {
    int type;
    if (g.element_list >= 0) {
        type = options.surface ? ZONE_WALL : ZONE_FLUID;
    } else {
        const Face &head = model.faces[static_cast<std::size_t>(g.face_list)];
        type = head.first_element >= 0 && head.second_element >= 0 ? ZONE_INTERIOR : ZONE_WALL;
    }
    if (type == ZONE_WALL) {
        if (starts_with(g.name, "in")) return ZONE_VELOCITY_INLET;
        if (starts_with(g.name, "vin")) return ZONE_VELOCITY_INLET;
        if (starts_with(g.name, "out")) return ZONE_OUTFLOW;
        if (starts_with(g.name, "pin")) return ZONE_PRESSURE_INLET;
        if (starts_with(g.name, "pout")) return ZONE_PRESSURE_OUTLET;
        if (starts_with(g.name, "sym")) return ZONE_SYMMETRY;
    } else if (type == ZONE_FLUID && starts_with(g.name, "solid")) {
        return ZONE_SOLID;
    }
    return type;
}

} // namespace

int Link_Zones(Mesh_Model &model, const Run_Options &options) {
    for (Group &g : model.groups)
        g.zone_size = 0;
    if (!order_zone_faces(model) || !order_zone_elements(model)) {
        std::fputs("Error: Couldn't allocate groups.\n", stderr);
        return 0;
    }
    for (int gi = 0; gi < model.group_count(); ++gi) {
        Group &g = model.groups[static_cast<std::size_t>(gi)];
        if (g.element_list >= 0 && g.face_list >= 0) {
            std::fprintf(stderr, "\nError: group %d has both faces and elements.\n", gi);
            return 0;
        }
        g.zone_size = g.element_total + g.face_total;
        for (char &ch : g.name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (g.type != ZONE_UNDECIDED || g.zone_size < 1) continue;
        g.type = undecided_zone_type(model, options, g);
    }
    return 1;
}

int Order_Cells(Mesh_Model &model, const Run_Options &options) {
    if (options.surface) return 1;
    if (options.verbose) std::fputs("\n  order  cells ...", stderr);
    int number = 0;
    for (const Group &g : model.groups)
        for (int e : model.Zone_Elements(g))
            model.elements[static_cast<std::size_t>(e)].id = number++;
    return 1;
}

} // namespace gridport
