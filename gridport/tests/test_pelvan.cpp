// The PELVAN reader: sections and their skip rules, element node orders and
// continuation lines, element groups and materials, boundary sets of faces
// and nodes, periodic sets, non-conformal faces, and every failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "gridport/readers/readers.h"
#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/mesh_builders.h"
#include "gridport/tests/reader_harness.h"

using namespace gridport;

namespace {

// ---- writing small neutral files in the format's fixed columns ----

const std::string END = "ENDOFSECTION\n";

// The count written by default: the size of the list given.
constexpr int LIST_SIZE = -999999;

// Eight lines, which the line numbers in the expected errors count on. The group count defaults to
// 1 and the fourth count, NBSETS, is written as 0 whatever sections a case appends. Cases with
// three element groups or with boundary sets still expect them to be read, so the sections present
// decide, not these two numbers.
std::string control(int nodes, int elements, int groups = 1) {
    return "        CONTROL INFO 2.4.6\n** NEUTRAL FILE\ntitle\nPROGRAM: test\ndate\n"
           "     NUMNP     NELEM     NGRPS    NBSETS     NDP     NDFVL\n" +
           gp_test::text_format("%10d%10d%10d%10d%10d%10d\n", nodes, elements, groups, 0, 3, 3) +
           END;
}

// Nodes 1..8 at the corners of the unit cube, in the file's brick order.
std::string cube_nodes() {
    std::string text = "   NODAL COORDINATES 2.4.6\n";
    // The bits of i are the coordinates, x running fastest: i = 3 gives node 4 at (1, 1, 0), and i
    // = 5 gives node 6 at (1, 0, 1). The double conversions are needed because %e takes a double
    // from the variable arguments.
    for (int i = 0; i < 8; ++i)
        text += gp_test::text_format("%10d%20.11e%20.11e%20.11e\n", i + 1, double(i % 2),
                                     double(i / 2 % 2), double(i / 4));
    return text + END;
}

// One element line with its continuation lines.
std::string element(int id, int code, const std::vector<int> &nodes, int count = LIST_SIZE) {
    // Without an explicit count the line is consistent with its list. The marker lies far from the
    // counts the cases use, so a deliberate -1 elsewhere is written as given.
    if (count == LIST_SIZE) count = static_cast<int>(nodes.size());
    std::string text = gp_test::text_format("%8d%3d%3d ", id, code, count);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        // Seven ids fit on a line. The 15 blanks stand for the 8 + 3 + 3 + 1 columns of the id,
        // code, count and separator, so continued ids line up under the first ones. Eight nodes
        // therefore take two lines, and so do ten.
        if (k > 0 && k % 7 == 0) text += "\n" + std::string(15, ' ');
        text += gp_test::text_format("%8d", nodes[k]);
    }
    return text + "\n";
}

// The section carries no element count of its own. The caller gives it to control(), so control(8,
// 2) goes with two element lines here.
std::string elements(const std::string &lines) {
    return "      ELEMENTS/CELLS 2.4.6\n" + lines + END;
}

// Takes two lines, seven ids and then one, which matters when working out the line number of an
// error after it.
const std::string brick_1_to_8 = element(1, 4, {1, 2, 3, 4, 5, 6, 7, 8});

// Writes one element group section: the counts line, the name, a flag line and the member ids, ten
// to a line. The element count is the size of the list, so cases with a wrong count write their
// text by hand.
std::string element_group(int id, int material, const std::vector<int> &members,
                          const char *name = "fluid") {
    std::string text = "       ELEMENT GROUP 2.4.6\n";
    text += gp_test::text_format("GROUP:%11d ELEMENTS:%11d MATERIAL:%11d NFLAGS:%11d\n", id,
                                 static_cast<int>(members.size()), material, 1);
    // The name is right-aligned in 32 columns, so the reader has to strip the leading blanks. The
    // flag line is left open here, and the loop or the return below ends it.
    text += gp_test::text_format("%32s\n%8d", name, 0);
    // The line break comes before members 0, 10, 20 and so on, not after them. Eleven members give
    // a line of ten and a line of one, without an empty line when the count is a multiple of ten.
    for (std::size_t k = 0; k < members.size(); ++k)
        text += (k % 10 == 0 ? "\n" : "") + gp_test::text_format("%8d", members[k]);
    return text + "\n" + END;
}

// One line of a face set. The code is the element geometry code repeated by the entry, and the
// face is numbered from 1 as in the file, not as the reader stores it.
struct Face_Entry {
    int element, code, face;
};

// Writes a set whose data type field is 1, meaning element faces. The code at the end of the
// header line selects the zone type, for example 38 for a wall.
std::string face_set(const char *name, int code, const std::vector<Face_Entry> &entries,
                     int count = LIST_SIZE) {
    // The count can differ from the entries written, which is how the negative count case gets a
    // header the list could not produce.
    if (count == LIST_SIZE) count = static_cast<int>(entries.size());
    std::string text = " BOUNDARY CONDITIONS 2.4.6\n" +
                       gp_test::text_format("%32s%8d%8d%8d%8d\n", name, 1, count, 0, code);
    for (const Face_Entry &e : entries)
        text += gp_test::text_format("%10d%5d%5d\n", e.element, e.code, e.face);
    return text + END;
}

// The same header as a face set but with data type 0, after which a line holds just a node id.
std::string node_set(const char *name, int code, const std::vector<int> &ids) {
    std::string text =
        " BOUNDARY CONDITIONS 2.4.6\n" +
        gp_test::text_format("%32s%8d%8d%8d%8d\n", name, 0, static_cast<int>(ids.size()), 0, code);
    for (int id : ids)
        text += gp_test::text_format("%10d\n", id);
    return text + END;
}

// Used on both sides of a test: in the text written the face is the file's number, in an expected
// Couple_Row it is the number the reader stores.
struct Child {
    int element, face;
};

// Writes one parent face with its children. The parent and all children share a single line,
// however long it becomes, and the tests use this to reach the reader's line length.
std::string face_connectivity(int parent, int face, const std::vector<Child> &children,
                              int count = LIST_SIZE) {
    // An explicit count allows headers such as 51 or -1 with no children behind them.
    if (count == LIST_SIZE) count = static_cast<int>(children.size());
    std::string text = " FACE CONNECTIVITY 2.4.6\n" + gp_test::text_format("%10d\n", 1);
    text += gp_test::text_format("%10d%2d%3d", parent, face, count);
    for (const Child &c : children)
        text += gp_test::text_format("%10d%2d", c.element, c.face);
    return text + "\n" + END;
}

const std::string one_brick = control(8, 1) + cube_nodes() + elements(brick_1_to_8);

// ---- what the reader stored ----

struct Member_Row {
    // For node and element members the face is expected to be 0. For face members it is the stored
    // face number, with -1 where no face matches.
    int kind, index, face;
    bool operator==(const Member_Row &o) const {
        return kind == o.kind && index == o.index && face == o.face;
    }
};

// A plain copy of one stored group that can be written as a brace list in a case table and
// compared as a whole.
struct Group_Row {
    int id;
    int type;
    std::string name;
    std::vector<Member_Row> members;
    // The vectors are compared in order, so the order in which the reader stores members is part
    // of what the cases check.
    bool operator==(const Group_Row &o) const {
        return id == o.id && type == o.type && name == o.name && members == o.members;
    }
};

// A copy of one stored couple: the parent element and face, and the child faces matched to it.
// Periodic pairs and non-conformal faces share this form and differ by kind.
struct Couple_Row {
    int kind, parent, face;
    std::vector<Child> children;
    bool operator==(const Couple_Row &o) const {
        // The sizes are compared before the loop, which then can index both lists with the same j.
        if (kind != o.kind || parent != o.parent || face != o.face ||
            children.size() != o.children.size())
            return false;
        // Child has no comparison operator, so its two fields are compared here one by one.
        for (std::size_t j = 0; j < children.size(); ++j)
            if (children[j].element != o.children[j].element ||
                children[j].face != o.children[j].face)
                return false;
        return true;
    }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Group_Row. Without it a failed comparison would print the struct as raw bytes.
void PrintTo(const Group_Row &g, std::ostream *os) {
    *os << "{" << g.id << " type " << g.type << " " << g.name << ":";
    // Prints each member as kind/index/face in plain numbers, so a face member with no matching
    // face ends in /-1.
    for (const Member_Row &m : g.members)
        *os << " " << m.kind << "/" << m.index << "/" << m.face;
    *os << "}";
}

// The same service for couples: the kind, the parent as element/face, then the children in the
// same form.
void PrintTo(const Couple_Row &c, std::ostream *os) {
    *os << "{" << c.kind << " " << c.parent << "/" << c.face << ":";
    for (const Child &ch : c.children)
        *os << " " << ch.element << "/" << ch.face;
    *os << "}";
}

// Keeps the order of the model's groups, so a case also fixes the order in which groups are
// created, such as a shadow group before its periodic partner.
std::vector<Group_Row> groups_of(const Mesh_Model &m) {
    std::vector<Group_Row> rows;
    for (const Group &g : m.groups) {
        Group_Row row{g.id, g.type, g.name, {}};
        for (const Member &mb : g.members)
            row.members.push_back({mb.member_kind, mb.index, mb.face_number});
        rows.push_back(row);
    }
    return rows;
}

// Flattens the couples into rows, again in stored order.
std::vector<Couple_Row> couples_of(const Mesh_Model &m) {
    std::vector<Couple_Row> rows;
    for (const Face_Couple &c : m.couples) {
        Couple_Row row{c.couple_kind, c.parent_element, c.parent_face, {}};
        // Copies the entries below child_count and leaves the rest of the child lists out of the
        // comparison.
        for (int j = 0; j < c.child_count; ++j)
            row.children.push_back({c.child_elements[j], c.child_faces[j]});
        rows.push_back(row);
    }
    return rows;
}

// Short names for the expected member rows below.
constexpr int NODE = MEMBER_NODE;
constexpr int FACE = MEMBER_ELEMENT_FACE;
constexpr int ELEM = MEMBER_ELEMENT;

// ---- cases ----

struct Pelvan_Case {
    // Also becomes the last part of the GoogleTest test name, so it may hold only letters, digits
    // and underscores and has to be unique within its suite.
    const char *name;
    std::string text;
    // 1 when the file was read, 0 when reading failed.
    int result;
    // The complete output expected, compared character for character. An empty string means the
    // reader has to stay silent, even where the result is 0.
    std::string messages;
    std::vector<gp_reader::Element_Row> elements;
    std::vector<Group_Row> groups;
    // Cases fill the fields by position, so one that sets verbose or the node count has to spell
    // out the couples and surface before it.
    std::vector<Couple_Row> couples = {};
    bool surface = false;
    bool verbose = false;
    // Counted after failures as well. It is 0 where the node section is skipped and 9 where a huge
    // count makes the reader take one line too many.
    int nodes = 8; // nodes expected
};

// Prints the name alone, which keeps the whole neutral file out of the failure output.
void PrintTo(const Pelvan_Case &c, std::ostream *os) {
    *os << c.name;
}

// The fixture of all the suites below. It adds no state, as a run is built inside the test body.
class Pelvan : public ::testing::TestWithParam<Pelvan_Case> {};

// Reads the text of a case and compares everything the reader leaves behind. The model is checked
// after a failure too, so a case with result 0 also states which nodes, elements and groups were
// stored before the reader stopped.
TEST_P(Pelvan, Reads) {
    const Pelvan_Case &c = GetParam();
    Run_Options o;
    // Groups and boundary sets are expected as zones in these cases, so group zoning is on
    // throughout, and a case can change just surface and verbose.
    o.zoning_method = ZONING_GROUP;
    o.surface = c.surface;
    o.verbose = c.verbose;
    gp_reader::Reader_Run run("PELVAN", c.text, o);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.messages, c.messages);
    EXPECT_EQ(run.model.node_count(), c.nodes);
    EXPECT_EQ(gp_reader::element_rows(run.model), c.elements);
    EXPECT_EQ(groups_of(run.model), c.groups);
    EXPECT_EQ(couples_of(run.model), c.couples);
}

// The file numbers corners with x fastest, so 3 is (0, 1, 0) and 4 is (1, 1, 0). The stored order
// walks around each quadrilateral, which swaps the last two ids of both layers: 1 2 3 4 becomes 1
// 2 4 3, and 5 6 7 8 becomes 5 6 8 7.
const gp_reader::Element_Row hex_1_to_8{1, KIND_HEX, {1, 2, 4, 3, 5, 6, 8, 7}};

// Face entries on element 1 with the brick code 4, in the order given. That order matters for
// periodic sets, whose first half is paired with the second.
std::vector<Face_Entry> brick_faces(std::vector<int> faces) {
    std::vector<Face_Entry> entries;
    for (int f : faces)
        entries.push_back({1, 4, f});
    return entries;
}

// A pyramid's base is reordered like a brick layer, while a wedge keeps the file order. Rejected
// elements are reported at their last line read: 20, or 21 when ten ids continue. A blank line
// counts as an unknown section and is skipped through the next ENDOFSECTION, so before the nodes
// it costs them (0 nodes), and after the last section it runs into the end of input and fails.
// With a huge node count the end line itself is taken as a ninth node. Failures at the end of
// input print nothing.
INSTANTIATE_TEST_SUITE_P(
    Sections, Pelvan,
    ::testing::Values(
        Pelvan_Case{"brick_node_order", one_brick, 1, "", {hex_1_to_8}, {}},
        Pelvan_Case{
            "pyramid_and_wedge_orders",
            control(8, 2) + cube_nodes() +
                elements(element(1, 7, {1, 2, 3, 4, 5}) + element(2, 5, {1, 2, 3, 5, 6, 7})),
            1,
            "",
            {{1, KIND_PYRAMID, {1, 2, 4, 3, 5}}, {2, KIND_WEDGE, {1, 2, 3, 5, 6, 7}}},
            {}},
        Pelvan_Case{"code_and_node_count_disagree",
                    control(8, 1) + cube_nodes() + elements(element(1, 6, {1, 2, 3, 4, 5})),
                    0,
                    "  reading control section\n  reading nodes section\n"
                    "  reading elements section\n element geometry 6, npe 5\n"
                    "Error at line 20: Unrecognized element type.\n",
                    {},
                    {},
                    {},
                    false,
                    true},
        Pelvan_Case{"ten_nodes_continue_on_a_second_line",
                    control(8, 2) + cube_nodes() +
                        elements(element(1, 4, {1, 2, 3, 4, 5, 6, 7, 8, 1, 2}) + brick_1_to_8),
                    0,
                    "Error at line 21: Unrecognized element type.\n",
                    {},
                    {}},
        Pelvan_Case{"geometry_code_zero",
                    control(8, 1) + cube_nodes() + elements(element(1, 0, {1, 2})),
                    0,
                    "Error at line 20: Unrecognized element type.\n",
                    {},
                    {}},
        Pelvan_Case{"header_with_leading_blanks_and_version",
                    "   \t CONTROL INFO 1.0\n" + one_brick.substr(one_brick.find('\n') + 1),
                    1,
                    "",
                    {hex_1_to_8},
                    {}},
        Pelvan_Case{"no_control_section_skips_nodes_and_elements",
                    cube_nodes() + elements(brick_1_to_8),
                    1,
                    "",
                    {},
                    {},
                    {},
                    false,
                    false,
                    0},
        Pelvan_Case{"lower_case_keyword_is_an_unknown_section",
                    control(8, 1) + cube_nodes() + "elements/cells\n" + brick_1_to_8 + END,
                    1,
                    "",
                    {},
                    {}},
        Pelvan_Case{"blank_line_swallows_the_next_section",
                    control(8, 1) + "\n" + cube_nodes() + elements(brick_1_to_8),
                    1,
                    "",
                    {hex_1_to_8},
                    {},
                    {},
                    false,
                    false,
                    0},
        Pelvan_Case{"blank_line_after_the_last_section_fails_at_the_end",
                    one_brick + "\n",
                    0,
                    "",
                    {hex_1_to_8},
                    {}},
        Pelvan_Case{"verbose_section_lines",
                    one_brick + "APPLICATION DATA\nx\n" + END,
                    1,
                    "  reading control section\n  reading nodes section\n"
                    "  reading elements section\n  skipping section APPLICATION DATA\n",
                    {hex_1_to_8},
                    {},
                    {},
                    false,
                    true},
        Pelvan_Case{"end_of_input_inside_the_nodes",
                    control(9, 1) + cube_nodes().substr(0, cube_nodes().size() - END.size()),
                    0,
                    "",
                    {},
                    {}},
        Pelvan_Case{"end_of_input_before_the_section_end",
                    control(8, 1) + cube_nodes() + "      ELEMENTS/CELLS 2.4.6\n" + brick_1_to_8,
                    0,
                    "",
                    {hex_1_to_8},
                    {}},
        Pelvan_Case{"huge_node_count_reads_what_the_file_holds",
                    control(2000000000, 0) + cube_nodes(),
                    0,
                    "",
                    {},
                    {},
                    {},
                    false,
                    false,
                    9}),
    [](const auto &info) { return std::string(info.param.name); });

// Material 1 gives a solid zone, 2 and 3 a fluid one, and 9 stays undecided. In surface mode the
// same field is read as a boundary code, so 45 becomes symmetry, and the boundary set after it
// adds no group. Blanks in a name become hyphens in the model, while the verbose line shows the
// name as read. Repeated members are kept: element 1 listed eleven times gives eleven rows. A
// group whose ids stop early, 1 of 12 here, is not stored.
INSTANTIATE_TEST_SUITE_P(
    Groups, Pelvan,
    ::testing::Values(
        Pelvan_Case{"element_group_with_material_codes",
                    one_brick + element_group(3, 1, {1}, "solid block") + element_group(4, 3, {1}) +
                        element_group(5, 9, {1}),
                    1,
                    "",
                    {hex_1_to_8},
                    {{3, ZONE_SOLID, "solid-block", {{ELEM, 1, 0}}},
                     {4, ZONE_FLUID, "fluid", {{ELEM, 1, 0}}},
                     {5, ZONE_UNDECIDED, "fluid", {{ELEM, 1, 0}}}}},
        Pelvan_Case{"element_group_of_eleven_takes_two_lines",
                    one_brick + element_group(1, 2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
                    1,
                    "",
                    {hex_1_to_8},
                    {{1, ZONE_FLUID, "fluid", std::vector<Member_Row>(11, {ELEM, 1, 0})}}},
        Pelvan_Case{"surface_reads_materials_as_boundary_codes_and_skips_sets",
                    one_brick + element_group(1, 45, {1}) + face_set("wall", 6, brick_faces({1})),
                    1,
                    "",
                    {hex_1_to_8},
                    {{1, ZONE_SYMMETRY, "fluid", {{ELEM, 1, 0}}}},
                    {},
                    true},
        Pelvan_Case{"verbose_group_line_names_the_raw_name",
                    one_brick + element_group(2, 2, {1}, "a b"),
                    1,
                    "  reading control section\n  reading nodes section\n"
                    "  reading elements section\n  reading group section\n" +
                        gp_test::text_format("   group %32s (2) contains 1 elements\n", "a b"),
                    {hex_1_to_8},
                    {{2, ZONE_FLUID, "a-b", {{ELEM, 1, 0}}}},
                    {},
                    false,
                    true},
        Pelvan_Case{"negative_group_count",
                    one_brick + "       ELEMENT GROUP 2.4.6\n" +
                        gp_test::text_format(
                            "GROUP:%11d ELEMENTS:%11d MATERIAL:%11d\nname\nflags\n", 1, -2, 2) +
                        END,
                    0,
                    "Error: Couldn't allocate group.\n",
                    {hex_1_to_8},
                    {}},
        Pelvan_Case{"group_ids_stop_early",
                    one_brick + "       ELEMENT GROUP 2.4.6\n" +
                        gp_test::text_format(
                            "GROUP:%11d ELEMENTS:%11d MATERIAL:%11d\nname\nflags\n", 1, 12, 2) +
                        "       1\n",
                    0,
                    "",
                    {hex_1_to_8},
                    {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Faces are converted by the code in the entry, not by the kind of the element: element 1 is a
// brick, yet code 5 face 1 gives 2. Brick faces 1 to 6 become 4, 2, 5, 3, 0, 1. Boundary ids count
// from 1 apart from element group ids, and a periodic set uses two. Its first half is the shadow
// and pairs by position with the second: 1 2 5 | 3 4 6 gives 4-5, 2-3 and 0-1. Of three entries 3
// / 2 = 1 pair remains and the last is dropped.
INSTANTIATE_TEST_SUITE_P(
    BoundarySets, Pelvan,
    ::testing::Values(
        Pelvan_Case{"face_numbers_by_geometry_code",
                    one_brick + face_set("inlet", 13,
                                         {{1, 4, 1},
                                          {1, 4, 6},
                                          {1, 5, 1},
                                          {1, 6, 3},
                                          {1, 7, 5},
                                          {1, 2, 4},
                                          {1, 3, 2},
                                          {1, 1, 2}}),
                    1,
                    "",
                    {hex_1_to_8},
                    {{1,
                      ZONE_VELOCITY_INLET,
                      "inlet",
                      {{FACE, 1, 4},
                       {FACE, 1, 1},
                       {FACE, 1, 2},
                       {FACE, 1, 3},
                       {FACE, 1, 4},
                       {FACE, 1, 3},
                       {FACE, 1, 1},
                       {FACE, 1, 1}}}}},
        Pelvan_Case{
            "no_face_is_kept_as_minus_one",
            one_brick +
                face_set(
                    "w", 38,
                    {{1, 4, 0}, {1, 4, 7}, {1, 3, 4}, {1, 0, 1}, {1, 8, 1}, {1, 5, 6}, {1, 4, -1}}),
            1,
            "",
            {hex_1_to_8},
            {{1,
              ZONE_WALL,
              "w",
              {{FACE, 1, -1},
               {FACE, 1, -1},
               {FACE, 1, -1},
               {FACE, 1, -1},
               {FACE, 1, -1},
               {FACE, 1, -1},
               {FACE, 1, -1}}}}},
        Pelvan_Case{"missing_element_is_left_to_reference_fixing",
                    one_brick + face_set("w", 38, {{7, 4, 1}}),
                    1,
                    "",
                    {hex_1_to_8},
                    {{1, ZONE_WALL, "w", {{FACE, 7, 4}}}}},
        Pelvan_Case{"boundary_ids_count_in_file_order",
                    one_brick + element_group(1, 2, {1}) + node_set("bottom", 6, {1, 2, 3, 4}) +
                        face_set("top", 25, brick_faces({6})),
                    1,
                    "",
                    {hex_1_to_8},
                    {{1, ZONE_FLUID, "fluid", {{ELEM, 1, 0}}},
                     {1,
                      ZONE_UNDECIDED,
                      "bottom",
                      {{NODE, 1, 0}, {NODE, 2, 0}, {NODE, 3, 0}, {NODE, 4, 0}}},
                     {2, ZONE_OUTFLOW, "top", {{FACE, 1, 1}}}}},
        Pelvan_Case{"unknown_bc_data",
                    one_brick + " BOUNDARY CONDITIONS\n" +
                        gp_test::text_format("%32s%8d%8d%8d%8d\n", "odd", 2, 3, 0, 6) + END,
                    0,
                    gp_test::text_format("   group %32s containing 3 members has unknown bc data\n",
                                         "odd"),
                    {hex_1_to_8},
                    {}},
        Pelvan_Case{"negative_entry_count",
                    one_brick + face_set("w", 6, {}, -1),
                    0,
                    "Error: Couldn't allocate group.\n",
                    {hex_1_to_8},
                    {}},
        Pelvan_Case{"periodic_set_of_six",
                    one_brick + face_set("per", 28, brick_faces({1, 2, 5, 3, 4, 6})),
                    1,
                    "",
                    {hex_1_to_8},
                    {{1, ZONE_SHADOW, "per-shadow", {{FACE, 1, 4}, {FACE, 1, 2}, {FACE, 1, 0}}},
                     {2, ZONE_PERIODIC, "per", {{FACE, 1, 5}, {FACE, 1, 3}, {FACE, 1, 1}}}},
                    {{COUPLE_PAIR, 1, 5, {{1, 4}}},
                     {COUPLE_PAIR, 1, 3, {{1, 2}}},
                     {COUPLE_PAIR, 1, 1, {{1, 0}}}}},
        Pelvan_Case{"periodic_set_with_an_odd_count",
                    one_brick + face_set("per", 28, brick_faces({5, 6, 1})),
                    1,
                    "Warning: periodic set per has an odd number of entries (3); its last entry "
                    "has no partner and is ignored.\n",
                    {hex_1_to_8},
                    {{1, ZONE_SHADOW, "per-shadow", {{FACE, 1, 0}}},
                     {2, ZONE_PERIODIC, "per", {{FACE, 1, 1}}}},
                    {{COUPLE_PAIR, 1, 1, {{1, 0}}}}},
        Pelvan_Case{"verbose_periodic_set",
                    one_brick + face_set("per", 28, brick_faces({5, 6})),
                    1,
                    "  reading control section\n  reading nodes section\n"
                    "  reading elements section\n  reading boundary condition section\n"
                    "   group per-shadow contains 1 element faces\n" +
                        gp_test::text_format("   group %32s contains 1 element faces\n", "per"),
                    {hex_1_to_8},
                    {{1, ZONE_SHADOW, "per-shadow", {{FACE, 1, 0}}},
                     {2, ZONE_PERIODIC, "per", {{FACE, 1, 1}}}},
                    {{COUPLE_PAIR, 1, 1, {{1, 0}}}},
                    false,
                    true},
        Pelvan_Case{"entries_stop_early",
                    one_brick + " BOUNDARY CONDITIONS\n" +
                        gp_test::text_format("%32s%8d%8d%8d%8d\n%10d%5d%5d\n", "w", 1, 3, 0, 6, 1,
                                             4, 1),
                    0,
                    "",
                    {hex_1_to_8},
                    {}}),
    [](const auto &info) { return std::string(info.param.name); });

// Children on elements 2, 3, 4 and so on, each with the file's brick face 5. The brick they are
// appended to has element 1 alone, so the reader has to store the references without looking the
// elements up.
std::vector<Child> children(int count) {
    std::vector<Child> list;
    for (int j = 0; j < count; ++j)
        list.push_back({j + 2, 5});
    return list;
}

// What the reader should store for children(count): the same elements, with brick face 5 turned
// into 0. The two functions have to change together.
std::vector<Child> converted_children(int count) {
    std::vector<Child> list;
    for (int j = 0; j < count; ++j)
        list.push_back({j + 2, 0});
    return list;
}

INSTANTIATE_TEST_SUITE_P(
    NonConformal, Pelvan,
    ::testing::Values(
        Pelvan_Case{"parent_with_two_children_in_brick_numbers",
                    one_brick + face_connectivity(1, 2, {{2, 5}, {3, 6}}),
                    1,
                    "",
                    {hex_1_to_8},
                    {},
                    {{COUPLE_NONCONFORMAL, 1, 2, {{2, 0}, {3, 1}}}}},
        // 15 columns of the parent, then 12 per child: 20 children fill 255 columns.
        Pelvan_Case{"twenty_children_fill_the_line",
                    one_brick + face_connectivity(1, 2, children(20)),
                    1,
                    "",
                    {hex_1_to_8},
                    {},
                    {{COUPLE_NONCONFORMAL, 1, 2, converted_children(20)}}},
        Pelvan_Case{"fifty_one_children",
                    one_brick + face_connectivity(1, 2, {}, 51),
                    0,
                    "Error at line 25: Bad child count 51 of a non-conformal face (at most 50).\n",
                    {hex_1_to_8},
                    {}},
        Pelvan_Case{"negative_child_count",
                    one_brick + face_connectivity(1, 2, {}, -1),
                    0,
                    "Error at line 25: Bad child count -1 of a non-conformal face (at most 50).\n",
                    {hex_1_to_8},
                    {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A line holds 15 + 12 * 20 = 255 columns: a 21st child is cut off by the
// line length and read as element 0 with no face, on the next piece of the
// line the section end is then sought.
TEST(Pelvan_NonConformal, ChildrenBeyondTheLinePieceAreEmpty) {
    // Set up by hand and not as a case of the suite, because the checks pick single children
    // around the cut.
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    gp_reader::Reader_Run run("PELVAN", one_brick + face_connectivity(1, 2, children(21)), o);
    EXPECT_EQ(run.result, 1) << run.messages;
    // Fatal, unlike the check before it, because the next line indexes the first couple.
    ASSERT_EQ(run.model.couple_count(), 1);
    const Face_Couple &c = run.model.couples[0];
    // The count from the file is kept as it stands, even though the last child it promises was not
    // on the line piece.
    EXPECT_EQ(c.child_count, 21);
    // Index 19 is the last child within the 255 columns: children() numbers from 2, so it is
    // element 19 + 2 = 21, and its brick face 5 is stored as 0.
    EXPECT_EQ(c.child_elements[19], 21);
    EXPECT_EQ(c.child_faces[19], 0);
    EXPECT_EQ(c.child_elements[20], 0);
    EXPECT_EQ(c.child_faces[20], -1);
}

// The shipped sample: a coarse brick whose +x face is covered by four fine
// bricks (one non-conformal couple), boundary sets, and a periodic set of
// the bottom faces (shadow) and the top faces. The case file was checked by
// hand: 26 faces; the parent face in the parent zone with its four children
// in section 59, the children interior between a fine brick and the coarse
// one; section 18 pairs each top face with the bottom face below it.
TEST(Pelvan_Sample, TheShippedSampleGivesTheCheckedCaseFile) {
    // Runs the gridport program on the file and not the reader alone, so the options, the face
    // matching and the case writer are covered as well.
    gp_test::Run_Result r = gp_test::run_gridport({"-tPELVAN", "../samples/gridport/coupled.neu"});
    // Fatal, since without output the checks below would just repeat the failure.
    ASSERT_EQ(r.status, 0) << r.err;
    // The 7 groups are two element groups, three boundary sets and the two halves of the periodic
    // set. The 4 couples are the non-conformal face and three periodic pairs.
    EXPECT_NE(r.err.find("Read 22 nodes, 5 elements, 7 groups, 4 coupled face sets."),
              std::string::npos)
        << r.err;
    // The whole output is pinned here. The two searches that follow keep the hand-checked sections
    // in view, so they survive a regenerated golden file.
    EXPECT_EQ(r.out, gp_test::read_file("tests/golden/pelvan-coupled.cas"));
    // The numbers are hexadecimal: faces f to 11 are 15 to 17, three faces of periodic zone 7
    // paired with c, d and e, which are 12 to 14, of shadow zone 6.
    EXPECT_NE(r.out.find("(18 (f 11 7 6) (\n f c\n 10 d\n 11 e\n))"), std::string::npos);
    // Again hexadecimal: face 1a is 26, the last of the 26 faces, and lies in zone b, which is 11.
    // The row starts with the child count 4, followed by the child faces 24, 21, 20 and 18.
    EXPECT_NE(r.out.find("(59 (1a 1a b b) (\n 4 18 15 14 12\n))"), std::string::npos);

    gp_mesh::Case_File cf = gp_mesh::parse_case(r.out);
    ASSERT_TRUE(cf.ok) << cf.error;
    // The whole map is compared, so an additional named zone would fail as well. The ids leave
    // gaps, and the parent zone 11 is not expected among the names.
    const std::map<int, std::pair<std::string, std::string>> zones = {
        {1, {"fluid", "coarse"}},         {2, {"fluid", "fine"}},
        {3, {"velocity-inlet", "inlet"}}, {4, {"pressure-outlet", "outlet"}},
        {5, {"wall", "side-walls"}},      {6, {"shadow", "per-shadow"}},
        {7, {"periodic", "per"}},         {9, {"interior", "default-interior"}}};
    EXPECT_EQ(cf.zone_names, zones);
    // The parent face and its children both bound the coarse cell: the
    // structure is checked without the parent face.
    std::vector<gp_mesh::Face_Record> faces;
    // Zone 11 is the b of section 59 above. If zones are numbered differently after a change, this
    // constant has to follow.
    for (const gp_mesh::Face_Record &f : cf.faces)
        if (f.zone != 11) faces.push_back(f);
    // One face fewer than the 26 in the file, which shows that zone 11 held the parent face and
    // nothing else.
    EXPECT_EQ(faces.size(), 25u);
    cf.faces = faces;
    // An empty string means that no inconsistency was found. The check has to come after the faces
    // were replaced in cf.
    EXPECT_EQ(gp_mesh::check_structure(cf), "");
}

// Files made of random pieces of the format: the reader ends every one with
// 1 or 0 (the sanitizers watch for reads out of bounds), and what it stored
// is consistent.
TEST(Pelvan_Robustness, RandomFilesEndCleanly) {
    // Besides keywords and fields of usual width, the list holds awkward input: a number with an
    // exponent but no letter, the largest int, a carriage return, 300 digits that overflow a
    // 255-column line, and a zero byte. The zero byte is built with a count because a literal "\0"
    // would convert to an empty string.
    const std::string pieces[] = {"CONTROL INFO",
                                  "NODAL COORDINATES",
                                  "ELEMENTS/CELLS",
                                  "ELEMENT GROUP",
                                  "BOUNDARY CONDITIONS",
                                  "FACE CONNECTIVITY",
                                  "ENDOFSECTION",
                                  "\n",
                                  "\n",
                                  "\n",
                                  "\r\n",
                                  "         1",
                                  "         8",
                                  "      -3",
                                  "  4",
                                  "  8",
                                  " 51",
                                  "        99",
                                  "2147483647",
                                  "   1.5-3",
                                  "    28",
                                  std::string(300, '7'),
                                  std::string(1, '\0'),
                                  "       ",
                                  "GROUP:          1 ELEMENTS:          3 MATERIAL:          2"};
    // One generator serves all rounds, so the text of a round depends on those before it.
    gp_test::Random_Pieces random({std::begin(pieces), std::end(pieces)}, 4242u);
    for (int round = 0; round < 500; ++round) {
        // Odd rounds start with a valid brick, so the random sections after it meet existing nodes
        // and elements. Without a control section the reader skips nodes and elements, and purely
        // random text would seldom get that far.
        std::string text = round % 2 ? one_brick : "";
        text += random.text(150);
        Run_Options o;
        // The divisors 4, 5 and 3 run through different combinations of the options and repeat
        // after 60 rounds. Rounds divisible by 4 are even, so files without zoning do not start
        // with the brick.
        o.zoning_method = round % 4 == 0 ? ZONING_NONE : ZONING_GROUP;
        o.surface = round % 5 == 0;
        o.verbose = round % 3 == 0;
        gp_reader::Reader_Run run("PELVAN", text, o);
        // No message is asked for with a 0, because this reader fails silently when the input ends
        // inside a section.
        EXPECT_TRUE(run.result == 0 || run.result == 1) << round;
        // Checked after failed reads too. The range test relies on KIND_LINE and KIND_HEX being
        // the first and last element kinds.
        for (const Element &e : run.model.elements)
            EXPECT_TRUE(e.kind >= KIND_LINE && e.kind <= KIND_HEX) << round;
        // Code that walks the children of a couple runs up to child_count, so a value outside
        // these bounds would lead it past the stored entries.
        for (const Face_Couple &c : run.model.couples)
            EXPECT_TRUE(c.child_count >= 0 && c.child_count <= MAX_COUPLE_CHILDREN) << round;
    }
}

} // namespace
