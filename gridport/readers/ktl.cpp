// Reader of the suite's faceted-surface text files: STL-like facet blocks in
// surface sections, each section begun by a "uface" line and made a wall
// group named k_face.<number>. Facets before the first "uface" line go to
// group 0.
#include <cstdio>
#include <string>

#include "gridport/readers/facet_block.h"
#include "gridport/readers/readers.h"

namespace gridport {

namespace {

// A new surface section: group s, a wall. The model's messages on failure;
// the read goes on.
void begin_section(Mesh_Model &model, int s) {
    char name[32];
    std::snprintf(name, sizeof name, "k_face.%d", s);
    if (model.Add_Group(s, name)) model.Set_Group_Type(s, ZONE_WALL);
}

int read_facet(Reader_Input &in, Mesh_Model &model, int section) {
    double xyz[9];
    int vertices = 0;
    int ok = read_facet_vertices(in, xyz, vertices);
    int nodes[3];
    for (int k = 0; k < vertices; ++k) {
        nodes[k] = model.node_count();
        if (!model.Add_Node(nodes[k], xyz[3 * k], xyz[3 * k + 1], xyz[3 * k + 2])) return 0;
    }
    if (!ok) return 0;
    const int facet = model.element_count() + 1;
    if (!model.Add_Element(facet, KIND_TRI, nodes)) return 0;
    model.Add_Group_Member(section, MEMBER_ELEMENT, facet);
    skip_facet_end(in);
    return 1;
}

} // namespace

int read_ktl(Reader_Input &in, Mesh_Model &model, const Run_Options &) {
    in.set_line_rule(LINES_WHOLE); // words and numbers, on lines of any length
    int section = 0;
    while (in.read_line()) {
        if (first_word_is(in, "uface")) {
            begin_section(model, ++section);
        } else if (first_word_is(in, "facet")) {
            if (!read_facet(in, model, section)) return 0;
        }
    }
    if (in.read_failed()) {
        in.line_error("Input file could not be read or was incompletely read");
        return 0;
    }
    return 1;
}

} // namespace gridport
