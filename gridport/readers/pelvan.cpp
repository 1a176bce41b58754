// Reader of PELVAN neutral files: the control section, nodes, elements,
// element groups with their material codes, boundary-condition sets of
// element faces or nodes (periodic sets split into a shadow and a periodic
// half with one-to-one couples) and non-conformal face connectivity.
//
// Counts read from the file size nothing in advance: every list grows with
// the entries actually read, so a count larger than the file holds ends at
// the end of input (the read fails there, without a message of its own).
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "readers.h"

namespace {

constexpr std::string_view END_OF_SECTION = "ENDOFSECTION";

// File geometry codes 1..7: the element kind and its node count.
struct Geometry {
    int kind;
    int nodes;
};
constexpr Geometry GEOMETRY[8] = {{-1, 0},       {KIND_LINE, 2},   {KIND_QUAD, 4},
                                  {KIND_TRI, 3}, {KIND_HEX, 8},    {KIND_WEDGE, 6},
                                  {KIND_TET, 4}, {KIND_PYRAMID, 5}};

// The model kind of a geometry code and node count; -1 when they do not match.
int element_kind(int code, int node_count) {
    if (code < 1 || code > 7 || GEOMETRY[code].nodes != node_count) return -1;
    return GEOMETRY[code].kind;
}

// File face numbers 1..6 by geometry code to the model's face numbers;
// -1 is no face.
constexpr int FACE_NUMBERS[8][6] = {
    {-1, -1, -1, -1, -1, -1}, // none
    {0, 1, -1, -1, -1, -1},   // edge
    {0, 1, 2, 3, -1, -1},     // quadrilateral
    {0, 1, 2, -1, -1, -1},    // triangle
    {4, 2, 5, 3, 0, 1},       // brick
    {2, 3, 4, 0, 1, -1},      // wedge
    {0, 1, 3, 2, -1, -1},     // tetrahedron
    {0, 1, 2, 3, 4, -1},      // pyramid
};
constexpr int BRICK = 4;

int model_face(int code, int file_face) {
    if (code < 1 || code > 7 || file_face < 1 || file_face > 6) return -1;
    return FACE_NUMBERS[code][file_face - 1];
}

int material_zone_type(int code) {
    switch (code) {
    case 1:
    case 4:
        return ZONE_SOLID;
    case 2:
    case 3:
        return ZONE_FLUID;
    default:
        return ZONE_UNDECIDED;
    }
}

int bc_zone_type(int code) {
    switch (code) {
    case 1:
        return ZONE_AXIS;
    case 8:
    case 26:
    case 27:
    case 36:
    case 37:
        return ZONE_PRESSURE_OUTLET;
    case 9:
    case 31:
    case 39:
        return ZONE_FAN;
    case 13:
    case 49:
        return ZONE_VELOCITY_INLET;
    case 14:
    case 15:
    case 34:
    case 35:
        return ZONE_PRESSURE_INLET;
    case 16:
        return ZONE_INTERFACE;
    case 17:
        return ZONE_INTERIOR;
    case 18:
        return ZONE_INTERNAL;
    case 20:
    case 40:
    case 41:
    case 50:
        return ZONE_MASS_FLOW_INLET;
    case 25:
        return ZONE_OUTFLOW;
    case 28:
        return ZONE_PERIODIC;
    case 33:
        return ZONE_PRESSURE_FAR_FIELD;
    case 38:
    case 42:
    case 43:
    case 51:
        return ZONE_WALL;
    case 45:
        return ZONE_SYMMETRY;
    default:
        return ZONE_UNDECIDED;
    }
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

int skip_to_end_of_section(Reader_Input &in) {
    while (in.read_line())
        if (starts_with(std::string_view(in.line(), static_cast<std::size_t>(in.line_length())),
                        END_OF_SECTION))
            return 1;
    return 0;
}

struct Counts {
    int nodes = 0;
    int elements = 0;
    int boundary_sets = 0; // ids of the boundary groups: 1, 2, 3, ... in file order
};

int read_control(Reader_Input &in, Counts &counts) {
    for (int k = 0; k < 6; ++k)
        if (!in.read_line()) return 0;
    counts.nodes = in.read_field_int(10);
    counts.elements = in.read_field_int(10);
    in.read_field_int(10); // the group count: the sections themselves are read
    return skip_to_end_of_section(in);
}

int read_nodes(Reader_Input &in, Mesh_Model &model, const Counts &counts) {
    for (int k = 0; k < counts.nodes; ++k) {
        if (!in.read_line()) return 0;
        int id = in.read_field_int(10);
        double x = in.read_field_real(20);
        double y = in.read_field_real(20);
        double z = in.read_field_real(20);
        if (!model.Add_Node(id, x, y, z)) return 0;
    }
    return skip_to_end_of_section(in);
}

// The node ids of one element: 7 on the element's line after its header,
// then 7 per continuation line after 15 columns. Only the first
// MAX_ELEMENT_NODES are kept (no kind has more); the rest are read over.
int read_element_nodes(Reader_Input &in, int count, int *nodes) {
    for (int k = 0; k < count; ++k) {
        if (k > 0 && k % 7 == 0) {
            if (!in.read_line()) return 0;
            in.set_cursor(15);
        }
        int id = in.read_field_int(8);
        if (k < MAX_ELEMENT_NODES) nodes[k] = id;
    }
    return 1;
}

// The file orders bricks and pyramids with nodes 3-4 (and 7-8) exchanged.
void to_model_order(int kind, int *nodes) {
    if (kind == KIND_HEX || kind == KIND_PYRAMID) std::swap(nodes[2], nodes[3]);
    if (kind == KIND_HEX) std::swap(nodes[6], nodes[7]);
}

int read_elements(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                  const Counts &counts) {
    for (int k = 0; k < counts.elements; ++k) {
        if (!in.read_line()) return 0;
        int id = in.read_field_int(8);
        int code = in.read_field_int(3);
        int count = in.read_field_int(3);
        in.set_cursor(in.cursor() + 1);
        int nodes[MAX_ELEMENT_NODES] = {};
        if (!read_element_nodes(in, count, nodes)) return 0;
        int kind = element_kind(code, count);
        if (kind < 0) {
            if (options.verbose)
                std::fprintf(stderr, " element geometry %d, npe %d\n", code, count);
            in.line_error("Unrecognized element type");
            return 0;
        }
        to_model_order(kind, nodes);
        if (!model.Add_Element(id, kind, nodes)) return 0;
    }
    return skip_to_end_of_section(in);
}

int allocation_failed() {
    std::fputs("Error: Couldn't allocate group.\n", stderr);
    return 0;
}

int read_element_group(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    if (!in.read_line()) return 0;
    in.set_cursor(7);
    int id = in.read_field_int(10);
    in.set_cursor(in.cursor() + 11);
    int count = in.read_field_int(10);
    in.set_cursor(in.cursor() + 11);
    int material = in.read_field_int(10);
    if (!in.read_line()) return 0;
    std::string name(line_without_end(in));
    if (!in.read_line()) return 0; // the solver flags
    if (count < 0) return allocation_failed();
    if (options.verbose)
        std::fprintf(stderr, "   group %s (%d) contains %d elements\n", name.c_str(), id, count);
    std::vector<Member> members;
    for (int k = 0; k < count; ++k) {
        if (k % 10 == 0 && !in.read_line()) return 0;
        Member member;
        member.member_kind = MEMBER_ELEMENT;
        member.index = in.read_field_int(8);
        members.push_back(member);
    }
    if (!model.Add_Group(id, name, std::move(members))) return 0;
    model.Set_Group_Type(id,
                         options.surface ? bc_zone_type(material) : material_zone_type(material));
    return skip_to_end_of_section(in);
}

enum Bc_Data { BC_NODES = 0, BC_ELEMENT_FACES = 1 };

// Reads the entries of one boundary set into a group of that id and name
// and gives the group's type. members receives the entries (also under
// zoning NONE, when the group keeps none); false on failure.
bool read_bc_set(Reader_Input &in, Mesh_Model &model, const Run_Options &options, int id,
                 const std::string &name, int data, int count, int type,
                 std::vector<Member> &members) {
    members.clear();
    if (count < 0) return allocation_failed();
    if (data == BC_ELEMENT_FACES) {
        if (options.verbose)
            std::fprintf(stderr, "   group %s contains %d element faces\n", name.c_str(), count);
    } else if (data == BC_NODES) {
        if (options.verbose)
            std::fprintf(stderr, "   group %s contains %d nodes\n", name.c_str(), count);
    } else {
        std::fprintf(stderr, "   group %s containing %d members has unknown bc data\n",
                     name.c_str(), count);
        return false;
    }
    for (int k = 0; k < count; ++k) {
        if (!in.read_line()) return false;
        Member member;
        member.index = in.read_field_int(10);
        if (data == BC_ELEMENT_FACES) {
            int code = in.read_field_int(5);
            int face = in.read_field_int(5);
            member.member_kind = MEMBER_ELEMENT_FACE;
            member.face_number = model_face(code, face);
        } else {
            member.member_kind = MEMBER_NODE;
        }
        members.push_back(member);
    }
    if (!model.Add_Group(id, name, members)) return false;
    model.Set_Group_Type(id, type);
    return true;
}

// A periodic set: its first half is the shadow of its second, entry by
// entry; each pair becomes a one-to-one couple, periodic face first.
int read_periodic_set(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                      Counts &counts, const std::string &name, int data, int count) {
    int half = count / 2;
    if (count % 2 != 0 && count > 0)
        std::fprintf(stderr,
                     "Warning: periodic set %s has an odd number of entries (%d); its last entry "
                     "has no partner and is ignored.\n",
                     model.Normalise_Group_Name(name).c_str(), count);
    std::vector<Member> shadow, periodic;
    std::string shadow_name = model.Normalise_Group_Name(name) + "-shadow";
    if (!read_bc_set(in, model, options, ++counts.boundary_sets, shadow_name, data, half,
                     ZONE_SHADOW, shadow))
        return 0;
    if (!read_bc_set(in, model, options, ++counts.boundary_sets, name, data, half, ZONE_PERIODIC,
                     periodic))
        return 0;
    for (int i = 0; i < half; ++i) {
        const Member &p = periodic[static_cast<std::size_t>(i)];
        const Member &s = shadow[static_cast<std::size_t>(i)];
        if (!model.Add_Face_Couple(COUPLE_PAIR, p.index, p.face_number, 1, &s.index,
                                   &s.face_number))
            return 0;
    }
    return 1;
}

int read_boundary_set(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                      Counts &counts) {
    if (!in.read_line()) return 0;
    std::string name;
    in.read_field(32, name);
    int data = in.read_field_int(8);
    int count = in.read_field_int(8);
    in.read_field_int(8); // values per entry
    int type = bc_zone_type(in.read_field_int(8));
    if (type == ZONE_PERIODIC) {
        if (!read_periodic_set(in, model, options, counts, name, data, count)) return 0;
    } else {
        std::vector<Member> members;
        if (!read_bc_set(in, model, options, ++counts.boundary_sets, name, data, count, type,
                         members))
            return 0;
    }
    return skip_to_end_of_section(in);
}

int read_face_connectivity(Reader_Input &in, Mesh_Model &model) {
    if (!in.read_line()) return 0;
    int count = in.read_field_int(10);
    for (int k = 0; k < count; ++k) {
        if (!in.read_line()) return 0;
        int parent = in.read_field_int(10);
        int parent_face = model_face(BRICK, in.read_field_int(2));
        int children = in.read_field_int(3);
        if (children < 0 || children > MAX_COUPLE_CHILDREN) {
            in.line_error("Bad child count %d of a non-conformal face (at most %d)", children,
                          MAX_COUPLE_CHILDREN);
            return 0;
        }
        int elements[MAX_COUPLE_CHILDREN] = {};
        int faces[MAX_COUPLE_CHILDREN] = {};
        for (int j = 0; j < children; ++j) {
            elements[j] = in.read_field_int(10);
            faces[j] = model_face(BRICK, in.read_field_int(2));
        }
        if (!model.Add_Face_Couple(COUPLE_NONCONFORMAL, parent, parent_face, children, elements,
                                   faces))
            return 0;
    }
    return skip_to_end_of_section(in);
}

enum Section { CONTROL, NODES, ELEMENTS, ELEMENT_GROUP, BOUNDARY, FACES, UNKNOWN };

struct Section_Keyword {
    std::string_view keyword;
    const char *message; // the verbose line
};
constexpr Section_Keyword KEYWORDS[UNKNOWN] = {
    {"CONTROL INFO", "  reading control section\n"},
    {"NODAL COORDINATES", "  reading nodes section\n"},
    {"ELEMENTS/CELLS", "  reading elements section\n"},
    {"ELEMENT GROUP", "  reading group section\n"},
    {"BOUNDARY CONDITIONS", "  reading boundary condition section\n"},
    {"FACE CONNECTIVITY", "  reading nonconformal face section\n"},
};

Section section_of(std::string_view text, const Run_Options &options) {
    for (int s = 0; s < UNKNOWN; ++s) {
        if (!starts_with(text, KEYWORDS[s].keyword)) continue;
        // Surface meshes carry no boundary conditions: the section is passed over.
        if (s == BOUNDARY && options.surface) return UNKNOWN;
        return static_cast<Section>(s);
    }
    return UNKNOWN;
}

} // namespace

int read_pelvan(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    Counts counts;
    while (in.read_line()) {
        std::string_view text = line_without_end(in);
        while (!text.empty() && is_white(text.front()))
            text.remove_prefix(1);
        Section section = section_of(text, options);
        if (options.verbose) {
            if (section != UNKNOWN)
                std::fputs(KEYWORDS[section].message, stderr);
            else if (!text.empty())
                std::fprintf(stderr, "  skipping section %.*s\n", static_cast<int>(text.size()),
                             text.data());
        }
        int ok = 0;
        switch (section) {
        case CONTROL:
            ok = read_control(in, counts);
            break;
        case NODES:
            ok = read_nodes(in, model, counts);
            break;
        case ELEMENTS:
            ok = read_elements(in, model, options, counts);
            break;
        case ELEMENT_GROUP:
            ok = read_element_group(in, model, options);
            break;
        case BOUNDARY:
            ok = read_boundary_set(in, model, options, counts);
            break;
        case FACES:
            ok = read_face_connectivity(in, model);
            break;
        case UNKNOWN:
            ok = skip_to_end_of_section(in);
            break;
        }
        if (!ok) return 0;
    }
    return 1;
}
