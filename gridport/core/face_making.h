// What the two ways of face making share (make_faces.cpp): the survey of the
// elements before their faces are matched, and the oriented nodes of an
// element face.
#pragma once

#include "gridport/core/mesh_model.h"

#include <cstddef>
#include <vector>

namespace gridport {

// What face making needs of the elements before their faces are matched:
// which elements' faces are taken in reverse table order (by the sign of the
// element's measure), how many faces the elements of the run's dimension
// name, and whether any of them has a repeated node. The elements are
// surveyed in pieces on several threads.
struct Element_Survey {
    std::vector<unsigned char> reversed; // by element
    std::size_t faces = 0;
    bool degenerate = false;
    bool nodes_known = true;   // every node of those elements is a node of the model
    bool area_unknown = false; // some face had no area rule (never, with the face table)

    // False when memory is short.
    bool Take(const Mesh_Model &model, int dimension);
};

// The nodes of face f of an element in the order the face is made: the face
// table's order, or its reverse for an element of negative measure. Returns
// the node count.
inline int oriented_face_nodes(const Element &element, bool reversed, int f, int *nodes) {
    const Face_Shape &shape = FACE_TABLE[element.kind][f];
    const int count = shape.count;
    for (int j = 0; j < count; ++j)
        nodes[j] =
            element.nodes[static_cast<std::size_t>(shape.node[reversed ? count - 1 - j : j])];
    return count;
}

// Face making on several threads (parallel_faces.cpp), for meshes whose
// elements name known, distinct nodes: the same faces, in the same order, as
// one pass over the elements. slots is given the face of every element face
// slot (element * MAX_ELEMENT_FACES + face number; -1 for none). False when
// memory is short (the faces are then incomplete).
bool Make_Faces_In_Parallel(Mesh_Model &model, const Element_Survey &survey, int dimension,
                            std::vector<int> &slots);

} // namespace gridport
