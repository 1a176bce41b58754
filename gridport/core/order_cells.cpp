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

} // namespace gridport
