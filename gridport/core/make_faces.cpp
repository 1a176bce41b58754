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

int Element_Face(const Mesh_Model &model, int e, int f) {
    if (!element_ok(model, e)) return -1;
    const Element &element = model.elements[static_cast<std::size_t>(e)];
    if (f < 0 || f >= Kind_Faces(element.kind)) return -1;
    const int face = element.faces[static_cast<std::size_t>(f)];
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

// Surveys elements [begin, end): clears their face slots and, for those of
// the run's dimension, notes the order of their faces and what they name.
Piece_Survey survey_elements(Mesh_Model &model, int dimension, std::size_t begin, std::size_t end,
                             std::vector<unsigned char> &reversed) {
    Piece_Survey piece;
    for (std::size_t e = begin; e < end; ++e) {
        Element &element = model.elements[e];
        element.faces.fill(-1);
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

bool Element_Survey::Take(Mesh_Model &model, int dimension) {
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

int make_faces_in_order(Mesh_Model &model, const Element_Survey &survey, int d) {
    try {
        model.faces.reserve(model.faces.size() + survey.faces);
    } catch (const std::bad_alloc &) {
        // Grown face by face instead.
    }
    Face_Hash hash;
    if (!hash.Create(3 * static_cast<std::size_t>(model.element_count()), survey.faces,
                     survey.degenerate, model.node_count())) {
        std::fputs("Error: Couldn't allocate face hash.\n", stderr);
        return 0;
    }

    for (int e = 0; e < model.element_count(); ++e) {
        Element &element = model.elements[static_cast<std::size_t>(e)];
        if (Kind_Dimension(element.kind) != d) continue;
        const bool reversed = survey.reversed[static_cast<std::size_t>(e)] != 0;
        const int faces =
            element.kind >= 0 && element.kind <= KIND_INVALID ? KIND_FACES[element.kind] : 0;
        for (int f = 0; f < faces; ++f) {
            int nodes[MAX_FACE_NODES];
            const int count = oriented_face_nodes(element, reversed, f, nodes);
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

} // namespace

int Make_Faces(Mesh_Model &model, const Run_Options &options) {
    if (options.surface) return 1;
    if (options.verbose) std::fputs("\n  making faces ...", stderr);
    const int d = options.dimension;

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
    if (!survey.degenerate && survey.nodes_known &&
        model.elements.size() <= static_cast<std::size_t>(INT_MAX / MAX_ELEMENT_FACES) &&
        static_cast<std::size_t>(model.face_count()) + survey.faces <=
            static_cast<std::size_t>(INT_MAX)) {
        if (Make_Faces_In_Parallel(model, survey, d)) return 1;
        std::fprintf(stderr, "Error: Couldn't allocate faces (%d currently allocated).\n",
                     static_cast<int>(model.faces.capacity()));
        return 0;
    }
    return make_faces_in_order(model, survey, d);
}

} // namespace gridport
