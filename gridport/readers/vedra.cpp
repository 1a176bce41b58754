// Reader of VEDRA neutral files: the title block's counts, the nodes and
// the element groups, each a group of the model typed from its group type.
//
// The counts of the title block size nothing in advance: the lists grow with
// the entries actually read. An end of input inside a counted section ends
// the read there with what was read (the group being read keeps its
// elements read so far).
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gridport/core/vedra_geometry.h"
#include "gridport/readers/readers.h"

namespace gridport {

namespace {

struct Counts {
    int nodes = 0;
    int elements = 0;
    int groups = 0;
};

int group_zone_type(int type) {
    switch (type) {
    case 13:
        return ZONE_SYMMETRY;
    case 15:
        return ZONE_WALL;
    case 19:
        return ZONE_VELOCITY_INLET;
    case 20:
        return ZONE_OUTFLOW;
    default:
        return ZONE_UNDECIDED;
    }
}

const char *nominal_type(int kind) {
    switch (kind) {
    case KIND_HEX:
        return "hex";
    case KIND_PYRAMID:
        return "pyramid";
    case KIND_TET:
        return "tet";
    default:
        return "other";
    }
}

// Reading goes on after a section only when it did not meet the end of input.
enum Outcome { FAILED, ENDED, DONE };

Outcome read_title(Reader_Input &in, Counts &counts, const Run_Options &options) {
    if (options.verbose) std::fputs("  reading control section\n", stderr);
    for (int k = 0; k < 5; ++k)
        if (!in.read_line()) return ENDED;
    counts.nodes = in.read_field_int(15);
    counts.elements = in.read_field_int(15);
    counts.groups = in.read_field_int(15);
    for (int k = 0; k < 6; ++k)
        if (!in.read_line()) return ENDED;
    return DONE;
}

Outcome read_nodes(Reader_Input &in, Mesh_Model &model, const Counts &counts,
                   const Run_Options &options) {
    if (options.verbose) std::fputs("  reading nodes section\n", stderr);
    for (int k = 0; k < counts.nodes; ++k) {
        if (!in.read_line()) return ENDED;
        int id = in.read_field_int(10);
        double x = in.read_field_real(20);
        double y = in.read_field_real(20);
        double z = in.read_field_real(20);
        if (!model.Add_Node(id, x, y, z)) return FAILED;
    }
    return DONE;
}

struct Group_Header {
    int id, count, nodes, geometry, type;
    std::string name;
};

void read_group_header(Reader_Input &in, Group_Header &h) {
    in.set_cursor(10);
    h.id = in.read_field_int(5);
    in.set_cursor(in.cursor() + 10);
    h.count = in.read_field_int(10);
    in.set_cursor(in.cursor() + 10);
    h.nodes = in.read_field_int(10);
    in.set_cursor(in.cursor() + 10);
    h.geometry = in.read_field_int(5);
    in.set_cursor(in.cursor() + 6);
    h.type = in.read_field_int(4);
}

// The elements of one group. A pyramid whose first and fifth nodes are the
// same is a tetrahedron; from then on the whole group is read as
// tetrahedra of their first four nodes.
Outcome read_group_elements(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                            const Group_Header &h, int kind, std::vector<Member> &members,
                            std::vector<int> &boundary_elements) {
    for (int k = 0; k < h.count; ++k) {
        if (!in.read_line()) return ENDED;
        int id = in.read_field_int(8);
        int nodes[MAX_ELEMENT_NODES] = {};
        for (int j = 0; j < h.nodes; ++j)
            nodes[j] = in.read_field_int(8);
        if (kind == KIND_PYRAMID && nodes[0] == nodes[4])
            kind = KIND_TET;
        else if (kind == KIND_PYRAMID)
            std::swap(nodes[2], nodes[3]);
        if (kind == KIND_HEX) {
            std::swap(nodes[2], nodes[3]);
            std::swap(nodes[6], nodes[7]);
        }
        // The node members are the ids as read, before Add_Element may
        // rearrange a degenerate element's nodes.
        int file_nodes[MAX_ELEMENT_NODES];
        std::copy(nodes, nodes + MAX_ELEMENT_NODES, file_nodes);
        if (!model.Add_Element(id, kind, nodes)) return FAILED;
        if (Kind_Dimension(kind) == options.dimension) {
            members.push_back({MEMBER_ELEMENT, id, 0});
        } else {
            for (int j = 0; j < h.nodes; ++j)
                members.push_back({MEMBER_NODE, file_nodes[j], 0});
            // A boundary element claims its own face.
            if (Is_Boundary_Kind(model.elements.back().kind, options))
                boundary_elements.push_back(model.element_count() - 1);
        }
    }
    return DONE;
}

Outcome read_group(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    Group_Header h;
    if (!in.read_line()) return ENDED;
    read_group_header(in, h);
    if (!in.read_line()) return ENDED;
    in.set_cursor(15);
    in.read_field(20, h.name);
    int kind = Vedra_Kind(h.geometry);
    if (kind < 0 || Kind_Nodes(kind) != h.nodes) {
        if (options.verbose)
            std::fprintf(stderr, " element geometry %d, npe %d\n", h.geometry, h.nodes);
        in.line_error("Unrecognized element type");
        return FAILED;
    }
    if (h.count < 0) {
        std::fputs("Error: Couldn't allocate group.\n", stderr);
        return FAILED;
    }
    if (options.verbose)
        std::fprintf(stderr, " %d elements of nominal type %s\n", h.count, nominal_type(kind));
    std::vector<Member> members;
    std::vector<int> boundary_elements;
    Outcome outcome = read_group_elements(in, model, options, h, kind, members, boundary_elements);
    if (outcome == FAILED) return FAILED;
    if (!model.Add_Group(h.id, h.name, std::move(members), std::move(boundary_elements)))
        return FAILED;
    if (!model.Set_Group_Type(h.id, group_zone_type(h.type))) return FAILED;
    return outcome;
}

Outcome read_groups(Reader_Input &in, Mesh_Model &model, const Counts &counts,
                    const Run_Options &options) {
    if (options.verbose) std::fputs("  reading groups section\n", stderr);
    for (int g = 0; g < counts.groups; ++g) {
        Outcome outcome = read_group(in, model, options);
        if (outcome != DONE) return outcome;
    }
    return DONE;
}

} // namespace

int read_vedra(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    Counts counts;
    while (in.read_line()) {
        std::string_view text = line_without_end(in);
        Outcome outcome = DONE;
        if (text.substr(0, 21) == "** VEDRA NEUTRAL FILE")
            outcome = read_title(in, counts, options);
        else if (text == "NODAL COORDINATES")
            outcome = read_nodes(in, model, counts, options);
        else if (text == "ELEMENT GROUPS")
            outcome = read_groups(in, model, counts, options);
        if (outcome == FAILED) return 0;
        if (outcome == ENDED) return 1;
    }
    return 1;
}

} // namespace gridport
