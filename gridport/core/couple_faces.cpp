// Face couples: one-to-one pairs recorded on their parent faces, and
// non-conformal couples turned into parent and child faces; the dumps of
// their failures.
#include "gridport/core/faces.h"

#include "gridport/core/stage_helpers.h"

#include <array>
#include <cstdio>

namespace gridport {

void Dump_Face(const Mesh_Model &model, int face) {
    if (face < 0 || face >= model.face_count()) return;
    const Face_Data f = model.Face_At(face);
    const std::array<int, MAX_FACE_NODES> &v = f.nodes; // -1 after the face's nodes
    std::fprintf(stderr, " FaceID %d grp %d, e0 %d e1 %d cpl %d v[%d, %d, %d, %d]\n", face, f.zone,
                 f.first_element, f.second_element, model.Face_Couple_Of(face), v[0], v[1], v[2],
                 v[3]);
}

void Dump_Element(const Mesh_Model &model, int element) {
    if (!element_ok(model, element)) return;
    const Element &e = model.elements[static_cast<std::size_t>(element)];
    int v[MAX_ELEMENT_NODES];
    for (int k = 0; k < MAX_ELEMENT_NODES; ++k)
        v[k] = k < Kind_Nodes(e.kind) ? e.nodes[static_cast<std::size_t>(k)] : -1;
    std::fprintf(stderr, " Element %d ID %d v[%d, %d, %d, %d, %d, %d, %d, %d]\n", element, e.id,
                 v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    // Face index 0 is a valid face; slots without a face are not shown.
    for (int k = 0; k < MAX_ELEMENT_FACES; ++k) {
        const int face = Element_Face(model, element, k);
        if (face >= 0) {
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
// of pairs skipped because a face of theirs cannot be found, -1 after the
// message when memory is short.
int record_pair_couples(Mesh_Model &model) {
    int skipped = 0;
    for (int ci = 0; ci < model.couple_count(); ++ci) {
        const Face_Couple &c = model.couples[static_cast<std::size_t>(ci)];
        if (c.couple_kind != COUPLE_PAIR) continue;
        if (c.child_count < 1 || !couple_resolvable(model, c)) {
            ++skipped;
            continue;
        }
        if (!model.Set_Face_Couple(Element_Face(model, c.parent_element, c.parent_face), ci))
            return -1;
    }
    return skipped;
}

// The parent face pf of couple c may belong to no other couple and must have
// one cell only; false after the message and the dumps.
bool parent_face_free(const Mesh_Model &model, const Face_Couple &c, int pf) {
    const int p = c.parent_element;
    const Face &parent = model.faces[static_cast<std::size_t>(pf)];
    const int zone = model.Face_Zone(pf);
    if (zone_ok(model, zone) && model.groups[static_cast<std::size_t>(zone)].type == ZONE_PARENT) {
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
                      const Face_Couple &c, int pf, int covered[MAX_FACE_NODES]) {
    int parent[MAX_FACE_NODES];
    const int parent_count = model.Face_Nodes(pf, parent);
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
        int &child_zone = model.face_zones[static_cast<std::size_t>(child_index)];
        if (child_zone == zones.parent) {
            std::fprintf(stderr,
                         "\nError: child face is also a parent face (face %d of element %d).\n", cf,
                         ce);
            return false;
        }
        if (options.couplings) {
            child.second_element = c.parent_element;
            if (child_zone == zones.exterior) child_zone = zones.interior;
        }
        int nodes[MAX_FACE_NODES];
        const int count = model.Face_Nodes(child_index, nodes);
        for (int a = 0; a < parent_count; ++a)
            for (int b = 0; b < count; ++b)
                if (nodes[b] == parent[a]) ++covered[a];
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
    model.face_zones[static_cast<std::size_t>(pf)] = zones.parent;
    if (!model.Set_Face_Couple(pf, ci)) return false;

    int covered[MAX_FACE_NODES] = {};
    if (!join_child_faces(model, options, zones, c, pf, covered)) return false;
    for (int a = 0; a < model.Face_Size(pf); ++a)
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
    if (skipped < 0) return 0;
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

} // namespace gridport
