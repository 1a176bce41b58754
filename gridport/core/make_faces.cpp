// Face making: the signed measure that orients the faces of an element, the
// survey of the elements, and the faces made in one pass or on several
// threads (parallel_faces.cpp).
#include "gridport/core/faces.h"

#include "converters/parallel/piece_runner.h"
#include "gridport/core/face_hash.h"
#include "gridport/core/face_making.h"
#include "gridport/core/stage_helpers.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

namespace gridport {

namespace {

struct Vec3 {
    double x, y, z;
};

Vec3 node_position(const Mesh_Model &model, int index) {
    const Node &n = model.nodes[static_cast<std::size_t>(index)];
    return {n.x, n.y, n.z};
}

} // namespace

namespace {

// The area vector of a face of count nodes at p[0..count-1], in face-table
// order; false for a node count that has none (the face table has none
// such).
bool face_area(const Vec3 *p, int count, Vec3 &a) {
    if (count == 2) {
        a = {p[1].y - p[0].y, -(p[1].x - p[0].x), 0};
        return true;
    }
    if (count != 3 && count != 4) return false;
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
    return true;
}

} // namespace

double Signed_Measure(const Mesh_Model &model, const Element &element, int dimension,
                      bool *area_unknown) {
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
        if (!face_area(p, count, a)) {
            assert(!"a face of the face table has no area rule");
            if (area_unknown) *area_unknown = true;
            return 0;
        }
        sum += (c.x * a.x + c.y * a.y + c.z * a.z) / count;
    }
    return sum / dimension;
}

namespace {

// The face of element slot e * MAX_ELEMENT_FACES + f when the faces were
// made on several threads and the slot was not kept: the one face with the
// slot's nodes (no two faces of such a mesh share their node set).
int face_with_slot_nodes(const Mesh_Model &model, const Element &element, bool reversed, int f) {
    int nodes[MAX_FACE_NODES];
    const int count = oriented_face_nodes(element, reversed, f, nodes);
    for (int face = 0; face < model.face_count(); ++face) {
        int other[MAX_FACE_NODES];
        if (face_matches(other, model.Face_Nodes(face, other), nodes, count)) return face;
    }
    return -1;
}

} // namespace

int Element_Face(const Mesh_Model &model, int e, int f) {
    if (!element_ok(model, e)) return -1;
    const Element &element = model.elements[static_cast<std::size_t>(e)];
    const Element_Faces &table = model.element_faces;
    if (f < 0 || f >= Kind_Faces(element.kind) || Kind_Dimension(element.kind) != table.dimension)
        return -1;
    const std::size_t slot =
        static_cast<std::size_t>(e) * MAX_ELEMENT_FACES + static_cast<std::size_t>(f);
    int face = -1;
    if (table.whole) {
        face = slot < table.slots.size() ? table.slots[slot] : -1;
    } else {
        const auto at = std::lower_bound(
            table.slots.begin(), table.slots.end(), slot,
            [](int kept, std::size_t s) { return static_cast<std::size_t>(kept) < s; });
        if (at != table.slots.end() && static_cast<std::size_t>(*at) == slot)
            face = table.faces[static_cast<std::size_t>(at - table.slots.begin())];
        else
            // The orientation does not change the node set.
            face = face_with_slot_nodes(model, element, false, f);
    }
    return face >= 0 && face < model.face_count() ? face : -1;
}

namespace {

// What the survey learns of a piece of the elements.
struct Piece_Survey {
    std::size_t faces = 0;
    bool degenerate = false;
    bool unknown_node = false;
    bool unknown_area = false;
};

// Surveys elements [begin, end): for those of the run's dimension, notes
// the order of their faces and what they name.
Piece_Survey survey_elements(const Mesh_Model &model, int dimension, std::size_t begin,
                             std::size_t end, std::vector<unsigned char> &reversed) {
    Piece_Survey piece;
    for (std::size_t e = begin; e < end; ++e) {
        const Element &element = model.elements[e];
        if (Kind_Dimension(element.kind) != dimension) continue;
        reversed[e] = Signed_Measure(model, element, dimension, &piece.unknown_area) > 0 ? 0 : 1;
        piece.faces += static_cast<std::size_t>(Kind_Faces(element.kind));
        const int nodes = Kind_Nodes(element.kind);
        piece.degenerate = piece.degenerate || has_repeats(element.nodes.data(), nodes);
        for (int k = 0; k < nodes; ++k)
            piece.unknown_node =
                piece.unknown_node || !node_ok(model, element.nodes[static_cast<std::size_t>(k)]);
    }
    return piece;
}

} // namespace

bool Element_Survey::Take(const Mesh_Model &model, int dimension) {
    constexpr std::size_t per_piece = 16384;
    std::vector<Piece_Survey> pieces;
    try {
        reversed.assign(model.elements.size(), 0);
        pieces = parallel::ranges_in_order<Piece_Survey>(
            model.elements.size(), per_piece, [&](std::size_t begin, std::size_t end) {
                return survey_elements(model, dimension, begin, end, reversed);
            });
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (const Piece_Survey &piece : pieces) {
        faces += piece.faces;
        degenerate = degenerate || piece.degenerate;
        nodes_known = nodes_known && !piece.unknown_node;
        area_unknown = area_unknown || piece.unknown_area;
    }
    return true;
}

namespace {

// Faces made in one pass over the elements; slots is given the face of every
// element face slot.
int make_faces_in_order(Mesh_Model &model, const Element_Survey &survey, int d,
                        std::vector<int> &slots) {
    try {
        model.faces.reserve(model.faces.size() + survey.faces);
        model.face_shapes.reserve(model.faces.size() + survey.faces);
    } catch (const std::bad_alloc &) {
        // Grown face by face instead.
    }
    Face_Hash hash;
    try {
        slots.assign(model.elements.size() * MAX_ELEMENT_FACES, -1);
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate face hash.\n", stderr);
        return 0;
    }
    if (!hash.Create(3 * static_cast<std::size_t>(model.element_count()), survey.faces,
                     survey.degenerate, model.node_count())) {
        std::fputs("Error: Couldn't allocate face hash.\n", stderr);
        return 0;
    }

    for (int e = 0; e < model.element_count(); ++e) {
        const Element &element = model.elements[static_cast<std::size_t>(e)];
        if (Kind_Dimension(element.kind) != d) continue;
        const bool reversed = survey.reversed[static_cast<std::size_t>(e)] != 0;
        const int faces =
            element.kind >= 0 && element.kind <= KIND_INVALID ? KIND_FACES[element.kind] : 0;
        for (int f = 0; f < faces; ++f) {
            int nodes[MAX_FACE_NODES] = {};
            const int count = oriented_face_nodes(element, reversed, f, nodes);
            int index = hash.Find(model, nodes, count);
            if (index >= 0) {
                model.faces[static_cast<std::size_t>(index)].second_element = e;
            } else {
                index = model.face_count();
                if (!model.Add_Face(e, f, reversed, -1)) return 0;
                if (!hash.Insert(index, nodes, count)) {
                    std::fputs("Error: Couldn't hash insert face.\n", stderr);
                    return 0;
                }
            }
            slots[static_cast<std::size_t>(e) * MAX_ELEMENT_FACES + static_cast<std::size_t>(f)] =
                index;
        }
    }
    return 1;
}

// The element face slots that later stages name by element: the parent and
// child faces of the couples and the element-face members of the groups,
// ascending and each once.
std::vector<int> named_slots(const Mesh_Model &model) {
    std::vector<int> named;
    auto name = [&](int e, int f) {
        if (!element_ok(model, e)) return;
        const Element &element = model.elements[static_cast<std::size_t>(e)];
        if (f >= 0 && f < Kind_Faces(element.kind)) named.push_back(e * MAX_ELEMENT_FACES + f);
    };
    for (const Face_Couple &c : model.couples) {
        name(c.parent_element, c.parent_face);
        for (int j = 0; j < c.child_count && j < MAX_COUPLE_CHILDREN; ++j)
            name(c.child_elements[static_cast<std::size_t>(j)],
                 c.child_faces[static_cast<std::size_t>(j)]);
    }
    for (const Group &g : model.groups)
        for (const Member &m : g.members)
            if (m.member_kind == MEMBER_ELEMENT_FACE) name(m.index, m.face_number);
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    return named;
}

// Keeps of the faces of every slot (slots, then freed) those of the named
// slots only. False when memory is short.
bool keep_named_slots(Mesh_Model &model, std::vector<int> &slots) {
    Element_Faces &table = model.element_faces;
    try {
        table.slots = named_slots(model);
        table.faces.resize(table.slots.size());
    } catch (const std::bad_alloc &) {
        return false;
    }
    for (std::size_t k = 0; k < table.slots.size(); ++k)
        table.faces[k] = slots[static_cast<std::size_t>(table.slots[k])];
    std::vector<int>().swap(slots);
    table.whole = false;
    return true;
}

// Keeps the faces of every slot.
bool keep_every_slot(Mesh_Model &model, std::vector<int> &slots) {
    model.element_faces.slots.swap(slots);
    model.element_faces.whole = true;
    return true;
}

} // namespace

int Make_Faces(Mesh_Model &model, const Run_Options &options) {
    if (options.surface) return 1;
    if (options.verbose) std::fputs("\n  making faces ...", stderr);
    const int d = options.dimension;
    model.element_faces = Element_Faces{};
    model.element_faces.dimension = d;

    Element_Survey survey;
    bool took = survey.Take(model, d);
    if (!took) {
        std::fputs("Error: Couldn't allocate face hash.\n", stderr);
        return 0;
    }
    if (survey.area_unknown) {
        // Never reached with the face table: reported here, on the calling
        // thread, and the program ends.
        std::fputs("Error: Can't compute element face area.\n", stderr);
        return STAGE_ENDS_PROGRAM;
    }
    std::vector<int> slots;
    if (!survey.degenerate && survey.nodes_known &&
        model.elements.size() <= static_cast<std::size_t>(INT_MAX / MAX_ELEMENT_FACES) &&
        static_cast<std::size_t>(model.face_count()) + survey.faces <=
            static_cast<std::size_t>(INT_MAX)) {
        // Every face has a node set of its own: a slot that no stage names
        // is found again by its nodes (Element_Face).
        if (Make_Faces_In_Parallel(model, survey, d, slots) &&
            (model.keep_element_faces ? keep_every_slot(model, slots)
                                      : keep_named_slots(model, slots)))
            return 1;
        std::fprintf(stderr, "Error: Couldn't allocate faces (%d currently allocated).\n",
                     static_cast<int>(model.faces.capacity()));
        return 0;
    }
    model.element_faces.whole = true;
    return make_faces_in_order(model, survey, d, model.element_faces.slots);
}

} // namespace gridport
