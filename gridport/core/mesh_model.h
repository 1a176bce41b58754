// The in-memory mesh of one gridport run: nodes, elements, faces, groups
// and face couples, the element kinds with their node and face numbering,
// and the operations through which the readers fill the model.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace gridport {

// Zoning methods; the values are bits, as in the reader table's zoning mask.
enum Zoning_Method {
    ZONING_NONE = 0,
    ZONING_GROUP = 1,
    ZONING_ID = 2,
    ZONING_PRESSURE = 4,
    ZONING_TEMPERATURE = 8,
    ZONING_UNSPECIFIED = 255
};

// The parsed command line. Set once by the driver, read by every step.
struct Run_Options {
    int dimension = 3;                      // 2 or 3
    bool surface = false;                   // -surface
    bool verbose = false;                   // -v
    int zoning_method = ZONING_UNSPECIFIED; // Zoning_Method
    bool couplings = true;                  // -nocouples turns it off
    bool merge_nodes = false;               // -m<tolerance>
    double merge_tolerance = 1e-8;          // -m<tolerance>
    int reader_index = -1;                  // row of the reader table, -1 none
    int writer_index = -1;                  // row of the writer table
    std::string input_path;                 // empty: standard input
    std::string output_path;                // empty: standard output
};

// Zone types: the codes of the case file's zone types, set by readers with
// Set_Group_Type and turned into type words by Boundary_Type_Name. A group's
// type is an int because a reader may store any code its file gives; a code
// without a word is reported when the file is written.
enum Zone_Type {
    ZONE_UNDECIDED = 0, // decided by Link_Zones from the zone's contents and name
    ZONE_FLUID = 1,
    ZONE_INTERIOR = 2,
    ZONE_WALL = 3,
    ZONE_PRESSURE_INLET = 4,
    ZONE_PRESSURE_OUTLET = 5,
    ZONE_SYMMETRY = 7,
    ZONE_SHADOW = 8,
    ZONE_PRESSURE_FAR_FIELD = 9,
    ZONE_VELOCITY_INLET = 10,
    ZONE_PERIODIC = 12,
    ZONE_FAN = 14,
    ZONE_INTERNAL = 15,
    ZONE_SOLID = 17,
    ZONE_MASS_FLOW_INLET = 20,
    ZONE_INTERFACE = 24,
    ZONE_PARENT = 31,
    ZONE_OUTFLOW = 36,
    ZONE_AXIS = 37
};

// Element kinds.
enum Element_Kind {
    KIND_LINE = 0,
    KIND_TRI = 1,
    KIND_QUAD = 2,
    KIND_TET = 3,
    KIND_PYRAMID = 4,
    KIND_WEDGE = 5,
    KIND_HEX = 6,
    KIND_INVALID = 7
};

constexpr int MAX_ELEMENT_NODES = 8;
constexpr int MAX_ELEMENT_FACES = 6;
constexpr int MAX_FACE_NODES = 4;
constexpr int MAX_COUPLE_CHILDREN = 50;

// Member kinds of a group.
enum Member_Kind {
    MEMBER_NODE = 0,
    MEMBER_ELEMENT_FACE = 1,
    MEMBER_ELEMENT = 2,
    MEMBER_IGNORED = 3
};

// Couple kinds.
enum Couple_Kind { COUPLE_NONCONFORMAL = 0, COUPLE_PAIR = 1 };

// Canonical node order of the element kinds (node positions 0..n-1 of
// Element::nodes):
//   line     0 1
//   tri      0 1 2, around the triangle
//   quad     0 1 2 3, around the quadrilateral
//   tet      0 1 2 a triangle, 3 the apex
//   pyramid  0 1 2 3 the base quadrilateral around, 4 the apex
//   wedge    0 1 2 one triangle, 3 4 5 the opposite one, node 3+k joined to k
//   hex      0 1 2 3 one quadrilateral around, 4 5 6 7 the opposite one,
//            node 4+k joined to k
// Either handedness is accepted: face making orients every face by the sign
// of Signed_Measure. A reader whose format numbers nodes differently
// reorders them into this order before Add_Element.
//
// The face table: face f of a kind is the face of FACE_TABLE[kind][f].count
// nodes at the element node positions FACE_TABLE[kind][f].node[0..count-1].
// The face numbers are those of group members (MEMBER_ELEMENT_FACE) and face
// couples. Lines and kind 7 have no faces.
struct Face_Shape {
    int count;
    int node[MAX_FACE_NODES];
};

inline constexpr int KIND_NODES[KIND_INVALID + 1] = {2, 3, 4, 4, 5, 6, 8, 0};
inline constexpr int KIND_FACES[KIND_INVALID + 1] = {0, 3, 4, 4, 5, 5, 6, 0};

inline constexpr Face_Shape FACE_TABLE[KIND_INVALID + 1][MAX_ELEMENT_FACES] = {
    {},                                                                                  // line
    {{2, {0, 1}}, {2, {1, 2}}, {2, {2, 0}}},                                             // tri
    {{2, {0, 1}}, {2, {1, 2}}, {2, {2, 3}}, {2, {3, 0}}},                                // quad
    {{3, {0, 2, 1}}, {3, {0, 1, 3}}, {3, {0, 3, 2}}, {3, {2, 3, 1}}},                    // tet
    {{4, {3, 2, 1, 0}}, {3, {0, 1, 4}}, {3, {1, 2, 4}}, {3, {2, 3, 4}}, {3, {3, 0, 4}}}, // pyramid
    {{3, {0, 2, 1}},
     {3, {3, 4, 5}},
     {4, {0, 1, 4, 3}},
     {4, {1, 2, 5, 4}},
     {4, {2, 0, 3, 5}}}, // wedge
    {{4, {0, 3, 2, 1}},
     {4, {4, 5, 6, 7}},
     {4, {1, 2, 6, 5}},
     {4, {0, 4, 7, 3}},
     {4, {0, 1, 5, 4}},
     {4, {3, 7, 6, 2}}}, // hex
    {},                  // invalid
};

// Nodes per kind (kind 7 and anything else: 0).
int Kind_Nodes(int kind);
// Faces per kind (kind 7 and anything else: 0).
int Kind_Faces(int kind);
// 1 for a line, 2 for tri and quad, 3 for every other value.
int Kind_Dimension(int kind);
// "line", "tri", ... ; "" for kind 7 and anything else.
const char *Kind_Name(int kind);
// Number of nodes of face f of an element of the given kind (0 when none).
int Face_Node_Count(int kind, int face);
// Element node position of the j-th node of face f, in table order.
int Face_Node(int kind, int face, int j);

// ---- helpers of the readers ----

// True for the kinds of a volume run's boundary elements: one dimension
// below the run's (never in surface mode).
bool Is_Boundary_Kind(int kind, const Run_Options &options);
// True when 4-node elements are quadrilaterals rather than tetrahedra: in a
// two-dimensional run and in surface mode.
bool Planar_Elements(int dimension, bool surface);
// The kind of an element with node_count distinct nodes: 2 line, 3 tri,
// 4 quad (planar) or tet, 5 pyramid, 6 wedge, 8 hex; -1 for other counts.
int Kind_For_Node_Count(int node_count, bool planar);
// Removes every node id equal to the one kept just before it (a collapsed
// edge written as a repeated id); returns the new count.
int Collapse_Repeated_Nodes(int *nodes, int count);
// The corner nodes of a higher-order element: corners[k] = nodes[positions[k]]
// for k < count (positions in the format's own numbering).
void Pick_Nodes(const int *nodes, const int *positions, int count, int *corners);

// What Add_Element finds in an element before it stores it: nothing to say
// (PLAIN: stored as given), a fault for which it refuses the element, or a
// node id repeated, which the degenerate-node scan reports or converts.
enum Element_Check {
    ELEMENT_PLAIN,
    ELEMENT_NEGATIVE_ID,
    ELEMENT_INVALID_KIND,
    ELEMENT_NEGATIVE_NODE,
    ELEMENT_REPEATED_NODE
};
Element_Check Check_Element(int id, int kind, const int *node_ids);

// The coordinates come first so that the two ints share the last eight
// bytes: a node takes 32 bytes.
struct Node {
    double x = 0, y = 0, z = 0;
    int id = 0;
    int zone = -1;
};

// An element takes 44 bytes. What only some stages need is kept beside the
// elements while they need it: the faces of an element (Element_Face, in
// faces.h) and the zones' element lists (Mesh_Model::element_order).
struct Element {
    int id = 0;
    int kind = KIND_INVALID;
    std::array<int, MAX_ELEMENT_NODES> nodes{}; // node ids, node indices after Fix_References
    int zone = -1;
};

// A face takes 8 bytes here and 5 beside it: a large mesh has three faces
// per cell. Its nodes are not stored: they are those of face number
// Face_Number_Of of its first element, in the order the face was made
// (Mesh_Model::Face_Nodes). Its shape (that face number, the order and the
// node count) is kept in Mesh_Model::face_shapes, its zone in
// Mesh_Model::face_zones, the couple whose parent it is in
// Mesh_Model::Face_Couple_Of, and the zones' face lists are one array
// (Mesh_Model::face_order).
struct Face {
    int first_element = -1;
    int second_element = -1;
};

// The shape of a face, one byte: the face number of its first element
// (bits 0-2), whether its nodes run in reverse face-table order (bit 3) and
// its node count (bits 4-6).
inline std::uint8_t Face_Shape_Code(int face_number, bool reversed, int node_count) {
    return static_cast<std::uint8_t>((face_number & 7) | (reversed ? 8 : 0) |
                                     ((node_count & 7) << 4));
}
inline int Shape_Face_Number(std::uint8_t shape) {
    return shape & 7;
}
inline bool Shape_Reversed(std::uint8_t shape) {
    return (shape & 8) != 0;
}
inline int Shape_Node_Count(std::uint8_t shape) {
    return (shape >> 4) & 7;
}

// A face with its nodes and zone, as one value (Mesh_Model::Face_At).
struct Face_Data {
    int node_count = 0;
    std::array<int, MAX_FACE_NODES> nodes{-1, -1, -1, -1}; // node indices, -1 after the last
    int first_element = -1;
    int second_element = -1;
    int zone = -1;
};

struct Member {
    int member_kind = MEMBER_NODE; // Member_Kind
    int index = 0;                 // node or element id, an index after Fix_References
    int face_number = 0;           // element face number, for MEMBER_ELEMENT_FACE
};

// Members named by a range of ids, all of one member kind: first, first +
// step, ... up to last (first <= last, step >= 1). A reader whose file
// selects ids by ranges (ANSYS) stores them so; Fix_References replaces the
// ranges by members of the ids that exist, so that a range costs memory by
// the records of the file, not by the numbers in it.
struct Member_Range {
    int member_kind = MEMBER_NODE;
    int first = 0;
    int last = 0;
    int step = 1;

    long long count() const { return (static_cast<long long>(last) - first) / step + 1; }
};

struct Group {
    int id = 0;
    std::string name; // normalised, at most 255 characters
    std::vector<Member> members;
    // The elements (indices) whose nodes a reader gave as node members: the
    // boundary elements of a node group, which claim their own faces.
    std::vector<int> boundary_elements;
    // Members still named by ranges (they count after members), and the
    // number of members they name; none after Fix_References.
    std::vector<Member_Range> member_ranges;
    int range_members = 0;
    int type = ZONE_UNDECIDED; // Zone_Type code
    int element_list = -1;     // the zone's first element in element order, -1 empty
    int element_start = 0;     // where the zone's elements begin in Mesh_Model::element_order
    int element_total = 0;     // elements in the zone
    int face_list = -1;        // the zone's first face in face order, -1 empty
    int face_start = 0;        // where the zone's faces begin in Mesh_Model::face_order
    int face_total = 0;        // faces in the zone
    int zone_size = 0;         // elements plus faces in the zone

    int member_count() const { return static_cast<int>(members.size()) + range_members; }
};

// Every member of a group in order, its ranges written out member by
// member (for tools and tests; the stages use the ranges as they are).
std::vector<Member> Listed_Members(const Group &group);

struct Face_Couple {
    int couple_kind = COUPLE_NONCONFORMAL; // Couple_Kind
    int parent_element = 0;                // element id, an index after Fix_References
    int parent_face = 0;                   // face number
    int child_count = 0;                   // at most MAX_COUPLE_CHILDREN
    std::array<int, MAX_COUPLE_CHILDREN> child_elements{};
    std::array<int, MAX_COUPLE_CHILDREN> child_faces{};
};

// The faces of element faces (the slot element * MAX_ELEMENT_FACES + face
// number) kept after face making for the stages that name faces by their
// element (couples, element-face members, the dumps): every slot when the
// faces were made in one pass, else the slots those stages name. Element_Face
// (faces.h) reads it.
struct Element_Faces {
    int dimension = 0;      // of the elements that have faces, 0 before face making
    bool whole = false;     // slots holds the face of every slot
    std::vector<int> slots; // whole: the face of each slot; else the kept slots, ascending
    std::vector<int> faces; // not whole: the face of each kept slot
};

// The single mesh of a run. Operations return 1 (or a count) on success and
// 0 on failure after writing their message on the error stream.
class Mesh_Model {
  public:
    Mesh_Model() = default;
    // Takes what the model's own operations need of the run's options.
    explicit Mesh_Model(const Run_Options &options)
        : verbose(options.verbose), keep_group_members(options.zoning_method != ZONING_NONE) {}

    // Verbose messages of Add_Element and Add_Group_Member(s) (-v).
    bool verbose = false;
    // False under zoning NONE: group members are not stored.
    bool keep_group_members = true;
    // True: face making keeps the face of every element face slot (tests);
    // else those of the slots that later stages name (Element_Faces).
    bool keep_element_faces = false;

    std::vector<Node> nodes;
    std::vector<Element> elements;
    std::vector<Face> faces;
    std::vector<std::uint8_t> face_shapes; // by face, Face_Shape_Code
    std::vector<int> face_zones;           // by face, empty until the zones are reset
    Element_Faces element_faces;
    std::vector<Group> groups;
    std::vector<Face_Couple> couples;

    int largest_group_id = 0;

    // The faces of every zone in the order they are written: zone after zone
    // in group order, each zone's faces from the highest index down (set by
    // Link_Zones; Group::face_start and face_total give each zone's part).
    std::vector<int> face_order;
    // The elements of every zone in the order they are written: zone after
    // zone in group order, each zone's elements from the highest index down
    // (set by Link_Zones; Group::element_start and element_total give each
    // zone's part).
    std::vector<int> element_order;

    int node_count() const { return static_cast<int>(nodes.size()); }
    int element_count() const { return static_cast<int>(elements.size()); }
    int face_count() const { return static_cast<int>(faces.size()); }
    int group_count() const { return static_cast<int>(groups.size()); }
    int couple_count() const { return static_cast<int>(couples.size()); }

    int Add_Node(int id, double x, double y, double z);
    // nodes holds at least Kind_Nodes(kind) node ids; it may be rearranged.
    int Add_Element(int id, int kind, int *nodes);
    int Add_Group(int id, std::string_view name, std::vector<Member> members = {},
                  std::vector<int> boundary_elements = {});
    // -1 under zoning NONE; else the group's new member count, 0 on failure.
    int Add_Group_Member(int id, int member_kind, int index);
    // Records that the nodes of the element at index element went into the
    // group with that id as node members (a boundary element, Is_Boundary_Kind).
    // -1 under zoning NONE; else 1, or 0 on failure (no such group, memory).
    int Add_Boundary_Element(int id, int element);
    int Add_Group_Members(int id, std::vector<Member> members);
    // As Add_Group_Members for the members of a range, kept as the range. A
    // range whose last id is below its first names no member; a step below
    // 1 is refused.
    int Add_Group_Range(int id, const Member_Range &range);
    int Set_Group_Type(int id, int type);
    int Find_Group(int id);
    int Find_Group_By_Name(std::string_view name);
    int Add_Face_Couple(int couple_kind, int parent_element, int parent_face, int child_count,
                        const int *child_elements, const int *child_faces);
    // Used by face making only: face face_number of first_element, its nodes
    // in reverse face-table order when reversed.
    int Add_Face(int first_element, int face_number, bool reversed, int second_element);
    // The nodes of face `face` in the order it was made; returns their
    // count (0 for a face index outside the faces).
    int Face_Nodes(int face, int *nodes) const {
        if (face < 0 || face >= face_count()) return 0;
        const std::size_t f = static_cast<std::size_t>(face);
        const int first = faces[f].first_element;
        if (first < 0 || first >= element_count()) return 0;
        const std::uint8_t shape = face_shapes[f];
        const Element &element = elements[static_cast<std::size_t>(first)];
        if (Shape_Face_Number(shape) >= KIND_FACES[element.kind]) return 0;
        const Face_Shape &table = FACE_TABLE[element.kind][Shape_Face_Number(shape)];
        const int count = table.count;
        const bool reversed = Shape_Reversed(shape);
        for (int j = 0; j < count; ++j)
            nodes[j] =
                element.nodes[static_cast<std::size_t>(table.node[reversed ? count - 1 - j : j])];
        return count;
    }
    // The node count of a face (0 outside the faces).
    int Face_Size(int face) const {
        return face >= 0 && face < face_count()
                   ? Shape_Node_Count(face_shapes[static_cast<std::size_t>(face)])
                   : 0;
    }
    // The zone of a face, -1 before the zones are reset or outside the faces.
    int Face_Zone(int face) const {
        return face >= 0 && static_cast<std::size_t>(face) < face_zones.size()
                   ? face_zones[static_cast<std::size_t>(face)]
                   : -1;
    }
    // A face with its nodes and zone (for tools, tests and dumps).
    Face_Data Face_At(int face) const;
    // The face couple whose parent face is face, -1 none.
    int Face_Couple_Of(int face) const {
        return face >= 0 && static_cast<std::size_t>(face) < face_couples_.size()
                   ? face_couples_[static_cast<std::size_t>(face)]
                   : -1;
    }
    // Records couple as the couple whose parent face is face (a face index).
    // 0 after the message when memory is short.
    int Set_Face_Couple(int face, int couple);
    // The faces of a zone in written order (empty before Link_Zones).
    std::span<const int> Zone_Faces(const Group &group) const;
    // The elements of a zone in written order (empty before Link_Zones).
    std::span<const int> Zone_Elements(const Group &group) const;
    // The normalised text, valid until the next call.
    const std::string &Normalise_Group_Name(std::string_view text);
    // The post-read check of the mesh for the run's dimension and mode.
    int Check_Mesh(const Run_Options &options);

  private:
    std::vector<int> face_couples_; // by face; empty while no face has a couple
    int cache_id_ = -1;
    int cache_index_ = -1;
    std::string name_buffer_;
};

} // namespace gridport
