// Reader of PELVAN neutral files: the control section, nodes, elements,
// element groups with their material codes, boundary-condition sets of
// element faces or nodes (periodic sets split into a shadow and a periodic
// half with one-to-one couples) and non-conformal face connectivity.
//
// Counts read from the file size nothing in advance: every list grows with
// the entries actually read, so a count larger than the file holds ends at
// the end of input (the read fails there, without a message of its own).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gridport/readers/bulk_lines.h"
#include "gridport/readers/parallel_lines.h"
#include "gridport/readers/readers.h"

namespace gridport {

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

// ---- nodes and elements ----
//
// The node and element lines are parsed in pieces on several threads
// (parallel_lines.h) and handed to the model in file order. Every line the
// pieces leave is read by the line-by-line code, which has every message;
// both read a line's fields with the same functions.

bool is_end_of_section(const char *line, const char *line_end) {
    return starts_with(std::string_view(line, static_cast<std::size_t>(line_end - line)),
                       END_OF_SECTION);
}

struct Node_Line {
    int id = 0;
    double xyz[3] = {0.0, 0.0, 0.0};
};

// A node line: the id, then the three coordinates. Fields is the current
// line of the input or a line in place (Line_Fields).
template <class Fields> Node_Line read_node_fields(Fields &line) {
    Node_Line node;
    node.id = line.read_field_int(10);
    for (double &coordinate : node.xyz)
        coordinate = line.read_field_real(20);
    return node;
}

int read_node(Reader_Input &in, Mesh_Model &model) {
    if (!in.read_line()) return 0;
    const Node_Line node = read_node_fields(in);
    return model.Add_Node(node.id, node.xyz[0], node.xyz[1], node.xyz[2]);
}

using Node_Piece = parallel_lines::Piece<Node_Line>;

// Every line is a node line while nodes are due; a piece stops at the end
// of the section, which is seldom a node.
void parse_node_lines(const char *begin, const char *end, Node_Piece &piece) {
    parallel_lines::parse_lines(begin, end, piece,
                                [](const char *line, const char *line_end, Node_Piece &to) {
                                    if (is_end_of_section(line, line_end)) return false;
                                    Line_Fields fields(line, line_end);
                                    to.records.push_back(read_node_fields(fields));
                                    return true;
                                });
}

// Adds the nodes of a piece while nodes are due (remaining counts them);
// the lines after the last one due are left to the line-by-line code.
bool deliver_nodes(Reader_Input &in, Mesh_Model &model, int &remaining, Node_Piece &piece,
                   const char *text) {
    for (std::size_t k = 0; k < piece.records.size(); ++k) {
        if (remaining == 0) {
            parallel_lines::end_piece_before(piece, text, k);
            return true;
        }
        --remaining;
        const Node_Line &node = piece.records[k];
        if (!model.Add_Node(node.id, node.xyz[0], node.xyz[1], node.xyz[2])) {
            parallel_lines::take_through(in, piece, text, k);
            return false;
        }
    }
    return true;
}

// The nodes of pieces in bulk (bulk_lines.h): the lines of a piece are
// nodes while nodes are due.
struct Node_Bulk {
    struct State {
        int remaining = 0; // nodes still due
    };
    using Record = Node_Line;
    Reader_Input &in;
    Mesh_Model &model;
    State state;

    static std::size_t due(const Node_Piece &piece, const State &at) {
        return std::min(piece.records.size(), static_cast<std::size_t>(at.remaining));
    }
    Bulk_Counts link(Node_Piece &piece, const char *text, State &at) const {
        const std::size_t count = due(piece, at);
        if (count < piece.records.size()) parallel_lines::end_piece_before(piece, text, count);
        at.remaining -= static_cast<int>(count);
        return {count, 0};
    }
    bool fill(const Node_Piece &piece, const State &start, Node *nodes, Element *) const {
        const std::size_t count = due(piece, start);
        for (std::size_t k = 0; k < count; ++k) {
            const Node_Line &node = piece.records[k];
            if (!Put_Plain_Node(nodes[k], node.id, node.xyz[0], node.xyz[1], node.xyz[2]))
                return false;
        }
        return true;
    }
    bool deliver(Node_Piece &piece, const char *text) {
        return deliver_nodes(in, model, state.remaining, piece, text);
    }
};

int read_nodes(Reader_Input &in, Mesh_Model &model, const Counts &counts) {
    Node_Bulk bulk{in, model, {counts.nodes}};
    int &remaining = bulk.state.remaining;
    parallel_lines::Parallel_Lines<Node_Line> node_lines(
        parse_node_lines, parallel_lines::Bulk_Run<Node_Bulk>(in, model, bulk, model.verbose));
    while (remaining > 0) {
        if (in.at_line_start()) {
            if (!node_lines.take(in)) return 0;
            if (remaining == 0) break;
        }
        if (!read_node(in, model)) return 0;
        --remaining;
    }
    return skip_to_end_of_section(in);
}

// The node ids of one element from its node first on: 7 on the element's
// line after its header, then 7 per continuation line after 15 columns.
// Only the first MAX_ELEMENT_NODES are kept (no kind has more); the rest
// are read over.
int read_element_nodes(Reader_Input &in, int count, int *nodes, int first = 0) {
    for (int k = first; k < count; ++k) {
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

// The start of an element's first line: its id, geometry code and node
// count; the cursor is left on its first node id.
struct Element_Head {
    int id = 0;
    int code = 0;
    int count = 0;
};

template <class Fields> Element_Head read_element_head(Fields &line) {
    Element_Head head;
    head.id = line.read_field_int(8);
    head.code = line.read_field_int(3);
    head.count = line.read_field_int(3);
    line.set_cursor(line.cursor() + 1);
    return head;
}

// Adds an element whose node ids are read (nodes: all of them, in the
// file's order); an unknown geometry code or node count is an error at the
// current line.
int add_element(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                const Element_Head &head, int *nodes) {
    int kind = element_kind(head.code, head.count);
    if (kind < 0) {
        if (options.verbose)
            std::fprintf(stderr, " element geometry %d, npe %d\n", head.code, head.count);
        in.line_error("Unrecognized element type");
        return 0;
    }
    to_model_order(kind, nodes);
    return model.Add_Element(head.id, kind, nodes);
}

int read_element(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    if (!in.read_line()) return 0;
    const Element_Head head = read_element_head(in);
    int nodes[MAX_ELEMENT_NODES] = {};
    if (!read_element_nodes(in, head.count, nodes)) return 0;
    return add_element(in, model, options, head, nodes);
}

constexpr int NODES_PER_LINE = 7; // node ids on an element's line and on each continuation line

// An element line parsed in place. A line is the first line of an element
// or a continuation line, which only the lines before it tell; it is read
// as both: its head, and the node fields after it, which stand where those
// of a continuation line do (from column 15, or the line's end when it is
// shorter). Only the node fields an element can use are read: the first,
// which is all a continuation line gives to an element of a known kind,
// and as many as the head counts on the line.
struct Element_Line {
    Element_Head head;
    int nodes[NODES_PER_LINE] = {};
};

using Element_Piece = parallel_lines::Piece<Element_Line>;

bool is_element_start(const Element_Head &head) {
    return element_kind(head.code, head.count) >= 0;
}

Element_Line read_element_line(const char *line, const char *line_end) {
    Line_Fields fields(line, line_end);
    Element_Line parsed;
    parsed.head = read_element_head(fields);
    const int used =
        is_element_start(parsed.head) ? std::min(parsed.head.count, NODES_PER_LINE) : 1;
    for (int k = 0; k < used; ++k)
        parsed.nodes[k] = fields.read_field_int(8);
    return parsed;
}

// The lines an element can take: an element's first line of a known kind,
// the line after one with continuation nodes, and the first line of a
// piece (which may be either). Any other line ends the piece.
void parse_element_lines(const char *begin, const char *end, Element_Piece &piece) {
    parallel_lines::parse_lines(
        begin, end, piece, [](const char *line, const char *line_end, Element_Piece &to) {
            const Element_Line parsed = read_element_line(line, line_end);
            const bool after_start = !to.records.empty() &&
                                     is_element_start(to.records.back().head) &&
                                     to.records.back().head.count > NODES_PER_LINE;
            if (!to.records.empty() && !after_start && !is_element_start(parsed.head)) return false;
            to.records.push_back(parsed);
            return true;
        });
}

// The elements handed from the pieces to the model: how many are still
// due, and the element whose first line was taken while its last node id
// stands on the next line (pending).
struct Element_Delivery {
    int remaining = 0;
    bool pending = false;
    Element_Head head;
    int nodes[MAX_ELEMENT_NODES] = {};
};

// The elements of a piece's lines while elements are due, from state:
// on_element(state, k) for each element read whole (its last line k), which
// may stop the walk (false). A line that neither goes on the pending
// element nor starts an element of a known kind, and every line after the
// last element due, is left to the line-by-line code. Where the walk
// stopped.
template <class On_Element>
std::size_t walk_elements(const Element_Piece &piece, Element_Delivery &state,
                          const On_Element &on_element) {
    static_assert(MAX_ELEMENT_NODES <= 2 * NODES_PER_LINE, "an element has at most two lines");
    for (std::size_t k = 0; k < piece.records.size(); ++k) {
        const Element_Line &line = piece.records[k];
        if (state.pending) {
            std::copy_n(line.nodes, std::min(state.head.count, MAX_ELEMENT_NODES) - NODES_PER_LINE,
                        state.nodes + NODES_PER_LINE);
            state.pending = false;
        } else {
            if (state.remaining == 0 || !is_element_start(line.head)) return k;
            state.head = line.head;
            std::fill(std::begin(state.nodes), std::end(state.nodes), 0);
            std::copy_n(line.nodes, std::min(state.head.count, NODES_PER_LINE), state.nodes);
            if (state.head.count > NODES_PER_LINE) {
                state.pending = true;
                continue;
            }
        }
        --state.remaining;
        if (!on_element(state, k)) return k;
    }
    return piece.records.size();
}

// The walk of a piece's elements from state (bulk_lines.h).
auto element_walk(const Element_Piece &piece, Element_Delivery &state) {
    return [&piece, &state](const auto &on) { return walk_elements(piece, state, on); };
}

// Adds the elements of a piece's lines while elements are due.
bool deliver_elements(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                      Element_Delivery &state, Element_Piece &piece, const char *text) {
    return parallel_lines::add_walked(
        in, piece, text, element_walk(piece, state), [&](const Element_Delivery &e) {
            int nodes[MAX_ELEMENT_NODES];
            std::copy(std::begin(e.nodes), std::end(e.nodes), nodes);
            return add_element(in, model, options, e.head, nodes) != 0;
        });
}

// The elements of pieces in bulk.
struct Element_Bulk {
    using Record = Element_Line;
    using State = Element_Delivery;
    Reader_Input &in;
    Mesh_Model &model;
    const Run_Options &options;
    State state;

    Bulk_Counts link(Element_Piece &piece, const char *text, State &at) const {
        return {0, parallel_lines::count_walked(piece, text, element_walk(piece, at))};
    }
    bool fill(const Element_Piece &piece, const State &start, Node *, Element *elements) const {
        State at = start;
        return parallel_lines::put_walked(element_walk(piece, at), [&](const State &e) {
            const int kind = element_kind(e.head.code, e.head.count);
            int nodes[MAX_ELEMENT_NODES];
            std::copy(std::begin(e.nodes), std::end(e.nodes), nodes);
            to_model_order(kind, nodes);
            return Put_Plain_Element(*elements++, e.head.id, kind, nodes);
        });
    }
    bool deliver(Element_Piece &piece, const char *text) {
        return deliver_elements(in, model, options, state, piece, text);
    }
};

// The element whose first line a piece took, read on from its next line.
int finish_pending_element(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                           Element_Delivery &state) {
    state.pending = false;
    --state.remaining;
    if (!read_element_nodes(in, state.head.count, state.nodes, NODES_PER_LINE)) return 0;
    return add_element(in, model, options, state.head, state.nodes);
}

int read_elements(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                  const Counts &counts) {
    Element_Bulk bulk{in, model, options, {}};
    Element_Delivery &state = bulk.state;
    state.remaining = counts.elements;
    parallel_lines::Parallel_Lines<Element_Line> element_lines(
        parse_element_lines,
        parallel_lines::Bulk_Run<Element_Bulk>(in, model, bulk, options.verbose));
    while (state.remaining > 0) {
        if (in.at_line_start()) {
            if (!element_lines.take(in)) return 0;
            if (state.pending && !finish_pending_element(in, model, options, state)) return 0;
            if (state.remaining == 0) break;
        }
        if (!read_element(in, model, options)) return 0;
        --state.remaining;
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
    // Ten element ids a line, read in place (groups can hold millions).
    Line_Fields line(in.line(), in.line());
    for (int k = 0; k < count; ++k) {
        if (k % 10 == 0) {
            if (!in.read_line()) return 0;
            line = Line_Fields(in.line(), in.line() + in.line_length());
        }
        Member member;
        member.member_kind = MEMBER_ELEMENT;
        member.index = line.read_field_int(8);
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

} // namespace gridport
