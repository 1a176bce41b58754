// Face making: the signed measure that orients the faces of an element, the
// survey of the elements, and the faces made in one pass or on several
// threads (parallel_faces.cpp).
#include "gridport/core/faces.h"

#include "converters/parallel/piece_runner.h"
#include "gridport/core/face_hash.h"
#include "gridport/core/face_making.h"
#include "gridport/core/stage_helpers.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

bool Element_Survey::Take(Mesh_Model &model, int dimension) {
    constexpr std::size_t per_piece = 16384;
    const std::size_t count = model.elements.size();
    const std::size_t pieces = (count + per_piece - 1) / per_piece;
    std::vector<std::size_t> piece_faces;
    std::vector<unsigned char> piece_degenerate, piece_unknown;
    try {
        reversed.assign(count, 0);
        piece_faces.assign(pieces, 0);
        piece_degenerate.assign(pieces, 0);
        piece_unknown.assign(pieces, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    parallel::for_each_piece(pieces, [&](std::size_t piece) {
        const std::size_t end = std::min(count, (piece + 1) * per_piece);
        std::size_t faces_named = 0;
        bool repeats = false, unknown = false;
        for (std::size_t e = piece * per_piece; e < end; ++e) {
            Element &element = model.elements[e];
            element.faces.fill(-1);
            if (Kind_Dimension(element.kind) != dimension) continue;
            reversed[e] = Signed_Measure(model, element, dimension) > 0 ? 0 : 1;
            faces_named += static_cast<std::size_t>(Kind_Faces(element.kind));
            const int nodes = Kind_Nodes(element.kind);
            repeats = repeats || has_repeats(element.nodes.data(), nodes);
            for (int k = 0; k < nodes; ++k)
                unknown = unknown || !node_ok(model, element.nodes[static_cast<std::size_t>(k)]);
        }
        piece_faces[piece] = faces_named;
        piece_degenerate[piece] = repeats ? 1 : 0;
        piece_unknown[piece] = unknown ? 1 : 0;
    });
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        faces += piece_faces[piece];
        degenerate = degenerate || piece_degenerate[piece] != 0;
        nodes_known = nodes_known && piece_unknown[piece] == 0;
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
