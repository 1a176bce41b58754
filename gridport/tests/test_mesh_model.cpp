// The mesh model: kind tables, element storage with the degenerate-node
// scan, groups and their names, face couples, and the post-read check.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "gridport/core/mesh_model.h"
#include "gridport/tests/gridport_test_support.h"

using namespace gridport;

namespace {

using Nodes = std::vector<int>;

// Runs f with the error stream captured and returns what it wrote.
template <class F> std::string captured(F f) {
    // gtest redirects the error stream of the whole process until GetCapturedStderr, which
    // restores it and hands back the text. One capture can be active at a time, so f must not
    // start another, and messages are compared after the capture has ended.
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

// The arrays are indexed by the kind number, so their order is that of the kind constants: line,
// tri, quad, tet, pyramid, wedge, hex, then the invalid kind. The loop includes KIND_INVALID, so a
// new kind needs an entry in all four arrays, or the loop reads past their ends.
TEST(Kinds, NodesFacesDimensionAndNames) {
    const int nodes[] = {2, 3, 4, 4, 5, 6, 8, 0};
    const int faces[] = {0, 3, 4, 4, 5, 5, 6, 0};
    // The invalid kind has no nodes and no faces but counts as three-dimensional. Check_Mesh
    // relies on this: the case invalid_counts_as_3d below passes with nothing but an invalid
    // element.
    const int dims[] = {1, 2, 2, 3, 3, 3, 3, 3};
    const char *names[] = {"line", "tri", "quad", "tet", "pyramid", "wedge", "hex", ""};
    for (int kind = 0; kind <= KIND_INVALID; ++kind) {
        EXPECT_EQ(Kind_Nodes(kind), nodes[kind]) << kind;
        EXPECT_EQ(Kind_Faces(kind), faces[kind]) << kind;
        EXPECT_EQ(Kind_Dimension(kind), dims[kind]) << kind;
        EXPECT_STREQ(Kind_Name(kind), names[kind]) << kind;
    }
    // Numbers outside the table, below and above, are answered like the invalid kind instead of
    // indexing past the table.
    EXPECT_EQ(Kind_Dimension(-4), 3);
    EXPECT_EQ(Kind_Dimension(99), 3);
    EXPECT_EQ(Kind_Nodes(99), 0);
}

// A face is a list of positions in its element's node array, not of node ids. The faces of a tri
// or quad are its edges, with two positions each. The order within a face matters as well as the
// set, because Face_At returns the nodes in this order, or backwards for a reversed face.
TEST(Kinds, FaceTable) {
    const std::vector<std::vector<Nodes>> table = {
        {},
        {{0, 1}, {1, 2}, {2, 0}},
        {{0, 1}, {1, 2}, {2, 3}, {3, 0}},
        {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {2, 3, 1}},
        {{3, 2, 1, 0}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}},
        {{0, 2, 1}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}},
        {{0, 3, 2, 1}, {4, 5, 6, 7}, {1, 2, 6, 5}, {0, 4, 7, 3}, {0, 1, 5, 4}, {3, 7, 6, 2}},
    };
    for (int kind = 0; kind <= KIND_HEX; ++kind) {
        // A fatal check, because the inner loop indexes the expected table by face number and a
        // larger count would run past it.
        ASSERT_EQ(Kind_Faces(kind), static_cast<int>(table[kind].size())) << kind;
        for (int f = 0; f < Kind_Faces(kind); ++f) {
            Nodes got;
            // The face is rebuilt from its size and its single positions; face 2 of the wedge, for
            // example, must give 0, 1, 4, 3.
            for (int j = 0; j < Face_Node_Count(kind, f); ++j)
                got.push_back(Face_Node(kind, f, j));
            EXPECT_EQ(got, table[kind][f]) << "kind " << kind << " face " << f;
        }
        // The number just past the last face has no nodes. For a line, which has no faces, this
        // already asks for face 0.
        EXPECT_EQ(Face_Node_Count(kind, Kind_Faces(kind)), 0);
    }
    EXPECT_EQ(Face_Node_Count(KIND_INVALID, 0), 0);
    // Face 0 of a hex has positions 0 to 3, so position 4 does not exist and gives -1, the value
    // that also fills the unused fourth entry of a triangular face in Face_At.
    EXPECT_EQ(Face_Node(KIND_HEX, 0, 4), -1);
}

// ---- Add_Element and the degenerate-node scan ----

struct Element_Case {
    const char *name;
    int kind;
    // Just the nodes the kind uses; the test pads the list to eight.
    Nodes given;
    // Verbose decides whether the conversion of a wedge to a pyramid is announced. Warnings about
    // equal nodes appear with and without it.
    bool verbose;
    int stored_kind;
    // The nodes after a possible conversion, as many as the stored kind has; none for the invalid
    // kind.
    Nodes stored;
    // The whole error text, compared exactly, so an extra or missing line fails the case.
    std::string messages;
};

// gtest finds this overload through the namespace of its argument and uses it to show the
// parameter of a failed case; without it the bytes of the struct would be printed.
void PrintTo(const Element_Case &c, std::ostream *os) {
    *os << c.name;
}

class Add_Element_Scan : public ::testing::TestWithParam<Element_Case> {};

// Passes one element through Add_Element and compares what is stored and what is reported. The
// element id is 7 in each case, which is why the expected messages all name element 7.
TEST_P(Add_Element_Scan, StoresAndReports) {
    const Element_Case &c = GetParam();
    Run_Options o;
    o.verbose = c.verbose;
    Mesh_Model m(o);
    Nodes nodes = c.given;
    // Add_Element gets a bare pointer and no length, so the array is brought to the eight nodes of
    // the largest kind. The padding zeros equal each other; the case tri_ok shows that the scan
    // stops at the kind's own node count, since {3, 2, 1} followed by five zeros gives no warning.
    nodes.resize(8, 0);
    int result = 0;
    std::string err = captured([&] { result = m.Add_Element(7, c.kind, nodes.data()); });
    // Fatal, because the checks below read elements[0].
    ASSERT_EQ(result, 1);
    ASSERT_EQ(m.element_count(), 1);
    const Element &e = m.elements[0];
    EXPECT_EQ(e.id, 7);
    EXPECT_EQ(e.kind, c.stored_kind);
    EXPECT_EQ(e.zone, -1);
    EXPECT_TRUE(m.element_order.empty()); // in no zone's element list
    // Cuts the stored array to the nodes of the stored kind, so that entries behind them do not
    // take part: five for a converted wedge, none for the invalid kind.
    Nodes stored(e.nodes.begin(), e.nodes.begin() + Kind_Nodes(e.kind));
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(err, c.messages);
}

// A wedge becomes a pyramid when a node of one triangle equals the node opposite it in the other:
// positions 0 and 3, 1 and 4, or 2 and 5. The shared node becomes the apex and the untouched
// quadrilateral the base. With {10, 11, 12, 13, 11, 15} positions 1 and 4 are both 11, so
// positions 0, 2, 5, 3 give the base 10, 12, 15, 13. Other equal pairs keep the kind and give a
// warning. A tet {1, 1, 1, 2} gets one warning, for positions 0 and 1, although position 2 is
// equal too.
INSTANTIATE_TEST_SUITE_P(
    Cases, Add_Element_Scan,
    ::testing::Values(
        Element_Case{"plain_hex",
                     KIND_HEX,
                     {1, 2, 3, 4, 5, 6, 7, 8},
                     true,
                     KIND_HEX,
                     {1, 2, 3, 4, 5, 6, 7, 8},
                     ""},
        Element_Case{"wedge_1_4",
                     KIND_WEDGE,
                     {10, 11, 12, 13, 11, 15},
                     false,
                     KIND_PYRAMID,
                     {10, 12, 15, 13, 11},
                     ""},
        Element_Case{"wedge_1_4_verbose",
                     KIND_WEDGE,
                     {10, 11, 12, 13, 11, 15},
                     true,
                     KIND_PYRAMID,
                     {10, 12, 15, 13, 11},
                     "Warning: converting degenerate wedge 7 to pyramid.\n"},
        Element_Case{"wedge_0_3",
                     KIND_WEDGE,
                     {10, 11, 12, 10, 14, 15},
                     false,
                     KIND_PYRAMID,
                     {12, 11, 14, 15, 10},
                     ""},
        Element_Case{"wedge_2_5",
                     KIND_WEDGE,
                     {10, 11, 12, 13, 14, 12},
                     false,
                     KIND_PYRAMID,
                     {14, 11, 10, 13, 12},
                     ""},
        Element_Case{"hex_2_3",
                     KIND_HEX,
                     {1, 2, 3, 3, 5, 6, 7, 8},
                     false,
                     KIND_HEX,
                     {1, 2, 3, 3, 5, 6, 7, 8},
                     "Warning: degenerate hex element 7: node 2 == node 3 (3).\n"},
        Element_Case{"wedge_0_1_then_1_4",
                     KIND_WEDGE,
                     {5, 5, 6, 7, 5, 8},
                     false,
                     KIND_PYRAMID,
                     {5, 6, 8, 7, 5},
                     "Warning: degenerate wedge element 7: node 0 == node 1 (5).\n"
                     "Warning: degenerate pyramid element 7: node 1 == node 4 (6).\n"},
        Element_Case{"tet_three_equal",
                     KIND_TET,
                     {1, 1, 1, 2},
                     false,
                     KIND_TET,
                     {1, 1, 1, 2},
                     "Warning: degenerate tet element 7: node 0 == node 1 (1).\n"},
        Element_Case{"wedge_0_1_only",
                     KIND_WEDGE,
                     {4, 4, 6, 7, 8, 9},
                     true,
                     KIND_WEDGE,
                     {4, 4, 6, 7, 8, 9},
                     "Warning: degenerate wedge element 7: node 0 == node 1 (4).\n"},
        Element_Case{"tri_ok", KIND_TRI, {3, 2, 1}, false, KIND_TRI, {3, 2, 1}, ""},
        Element_Case{"line_degenerate",
                     KIND_LINE,
                     {9, 9},
                     false,
                     KIND_LINE,
                     {9, 9},
                     "Warning: degenerate line element 7: node 0 == node 1 (9).\n"},
        Element_Case{"invalid_kind", KIND_INVALID, {1, 1, 1}, false, KIND_INVALID, {}, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The conversion works in the array that was passed in, so after the call the caller sees the
// pyramid's node order and not the order it wrote. Code that uses its array again after
// Add_Element has to reckon with this.
TEST(Add_Element, RearrangesTheCallersArrayOnConversion) {
    Run_Options o;
    Mesh_Model m(o);
    int nodes[8] = {10, 11, 12, 13, 11, 15, 0, 0};
    ASSERT_EQ(m.Add_Element(1, KIND_WEDGE, nodes), 1);
    // The inner parentheses keep the commas of the constructor and the braces from being taken as
    // separators of macro arguments.
    EXPECT_EQ((Nodes(nodes, nodes + 5)), (Nodes{10, 12, 15, 13, 11}));
}

// Node id 0 is accepted; the refused ids are the negative ones. The coordinates have exact binary
// forms, so they can be compared with ==.
TEST(Add_Node, AppendsWithZoneMinusOne) {
    Run_Options o;
    Mesh_Model m(o);
    ASSERT_EQ(m.Add_Node(4, 1.5, -2.5, 3.25), 1);
    ASSERT_EQ(m.Add_Node(0, 0, 0, 0), 1);
    ASSERT_EQ(m.node_count(), 2);
    EXPECT_EQ(m.nodes[0].id, 4);
    EXPECT_EQ(m.nodes[0].x, 1.5);
    EXPECT_EQ(m.nodes[0].y, -2.5);
    EXPECT_EQ(m.nodes[0].z, 3.25);
    EXPECT_EQ(m.nodes[0].zone, -1);
    EXPECT_EQ(m.nodes[1].id, 0);
}

// Enough nodes to make growing storage move its contents several times; ids and coordinates must
// survive that in the order of the calls.
TEST(Add_Node, ManyNodesKeepTheirOrder) {
    Run_Options o;
    Mesh_Model m(o);
    for (int i = 0; i < 100000; ++i)
        ASSERT_EQ(m.Add_Node(i, i, 2.0 * i, 0), 1);
    ASSERT_EQ(m.node_count(), 100000);
    // Steps of 997 sample 101 nodes, from 0 to 99700, which spreads the checks over the whole
    // array without comparing each node.
    for (int i = 0; i < 100000; i += 997) {
        EXPECT_EQ(m.nodes[i].id, i);
        EXPECT_EQ(m.nodes[i].y, 2.0 * i);
    }
}

// ---- negative ids are rejected ----

struct Negative_Case {
    // Both the name of the test and the key by which the test body picks its call, so a new case
    // needs a matching line there.
    const char *name;
    std::string message;
};

void PrintTo(const Negative_Case &c, std::ostream *os) {
    *os << c.name;
}

class Negative_Id : public ::testing::TestWithParam<Negative_Case> {};

// Makes the one call chosen by the case name and expects result 0, the exact message and an
// unchanged model.
TEST_P(Negative_Id, IsAnErrorAndStoresNothing) {
    Run_Options o;
    // Zoning has to be on: without it Add_Group_Member returns -1 and adds nothing, and the member
    // cases would not get the expected result 0.
    o.zoning_method = ZONING_GROUP;
    Mesh_Model m(o);
    const std::string which = GetParam().name;
    // A value none of the functions is expected to return, so a case name that matches no line
    // below fails instead of passing by accident.
    int result = -7;
    std::string err = captured([&] {
        // The array has its negative id at position 2, within the first three nodes. The case
        // "element" passes it as a tri with id -2 and still expects the message about the element
        // id, which fixes the order of the checks: the element's own id comes before its nodes.
        int nodes[8] = {1, 2, -3, 4, 0, 0, 0, 0};
        int children[1] = {-2};
        int faces[1] = {0};
        if (which == "node") result = m.Add_Node(-1, 0, 0, 0);
        if (which == "element") result = m.Add_Element(-2, KIND_TRI, nodes);
        if (which == "element_node") result = m.Add_Element(2, KIND_TET, nodes);
        if (which == "member") result = m.Add_Group_Member(3, MEMBER_NODE, -9);
        if (which == "members") result = m.Add_Group_Members(3, {{MEMBER_ELEMENT, -4, 0}});
        if (which == "group") result = m.Add_Group(3, "g", {{MEMBER_NODE, -5, 0}});
        if (which == "couple_parent") result = m.Add_Face_Couple(0, -1, 0, 1, children, faces);
        if (which == "couple_child") result = m.Add_Face_Couple(0, 1, 0, 1, children, faces);
        // The arrays hold one entry while the count says 51. The count must therefore be refused
        // before a child is read, or the call would run past both arrays.
        if (which == "couple_count") result = m.Add_Face_Couple(0, 1, 0, 51, children, faces);
        if (which == "kind") result = m.Add_Element(1, 9, nodes);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, GetParam().message);
    // The counts cannot be negative, so a sum of 0 means each is 0. For the member cases this also
    // proves that group 3 was not created before its first member was refused.
    EXPECT_EQ(m.node_count() + m.element_count() + m.group_count() + m.couple_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Negative_Id,
    ::testing::Values(
        Negative_Case{"node", "Error: negative node id -1.\n"},
        Negative_Case{"element", "Error: negative element id -2.\n"},
        Negative_Case{"element_node", "Error: element 2 refers to negative node id -3.\n"},
        Negative_Case{"member", "Error: negative member id -9 in group 3.\n"},
        Negative_Case{"members", "Error: negative member id -4 in group 3.\n"},
        Negative_Case{"group", "Error: negative member id -5 in group 3.\n"},
        Negative_Case{"couple_parent", "Error: negative element id -1 in face couple.\n"},
        Negative_Case{"couple_child", "Error: negative element id -2 in face couple.\n"},
        Negative_Case{"couple_count",
                      "Error: face couple with 51 children (at most 50 allowed).\n"},
        Negative_Case{"kind", "Error: invalid element kind 9 (element 1).\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- group names ----

struct Name_Case {
    std::string given;
    std::string normalised;
};

// The quotes make leading and trailing blanks visible in a failure message.
void PrintTo(const Name_Case &c, std::ostream *os) {
    *os << '"' << c.given << '"';
}

class Normalise : public ::testing::TestWithParam<Name_Case> {};

// Checks the function by itself and through Add_Group, so that the name stored in a group cannot
// drift from the one Normalise_Group_Name gives.
TEST_P(Normalise, GroupName) {
    Run_Options o;
    Mesh_Model m(o);
    EXPECT_EQ(m.Normalise_Group_Name(GetParam().given), GetParam().normalised);
    ASSERT_EQ(m.Add_Group(1, GetParam().given), 1);
    EXPECT_EQ(m.groups.back().name, GetParam().normalised);
}

// Blanks at both ends go, and each blank inside becomes one hyphen, so two blanks give two
// hyphens. The length limit of 255 applies after the leading blanks are gone and before the
// trailing ones are: 254 letters followed by " b" are cut behind the blank, which is then trailing
// and dropped, leaving 254. With 253 letters and " bc" the cut falls behind the b, so the blank
// stays inside and becomes a hyphen.
INSTANTIATE_TEST_SUITE_P(
    Names, Normalise,
    ::testing::Values(Name_Case{"  two words\t", "two-words"},
                      Name_Case{"two  words", "two--words"}, Name_Case{"", ""},
                      Name_Case{" \t\n\v\f\r", ""}, Name_Case{"a\tb\nc", "a-b-c"},
                      Name_Case{"x\vy\fz\rw", "x-y-z-w"}, Name_Case{"Keep_Case", "Keep_Case"},
                      Name_Case{"   " + std::string(300, 'n'), std::string(255, 'n')},
                      Name_Case{std::string(254, 'a') + " b", std::string(254, 'a')},
                      Name_Case{std::string(253, 'a') + " bc", std::string(253, 'a') + "-b"}));

// ---- groups ----

TEST(Groups, AddGroupKeepsEverythingAndRaisesTheLargestId) {
    Run_Options o;
    Mesh_Model m(o);
    ASSERT_EQ(m.Add_Group(7, " wall one ", {{MEMBER_NODE, 3, 0}, {MEMBER_ELEMENT_FACE, 4, 2}}), 1);
    ASSERT_EQ(m.Add_Group(2, "other"), 1);
    // A repeated id makes a further group; Add_Group does not merge it with the one already there.
    ASSERT_EQ(m.Add_Group(7, "same id again"), 1);
    ASSERT_EQ(m.group_count(), 3);
    // The largest id seen, not the latest: adding group 2 after group 7 leaves it at 7.
    EXPECT_EQ(m.largest_group_id, 7);
    const Group &g = m.groups[0];
    EXPECT_EQ(g.id, 7);
    EXPECT_EQ(g.name, "wall-one");
    ASSERT_EQ(g.member_count(), 2);
    EXPECT_EQ(g.members[1].member_kind, MEMBER_ELEMENT_FACE);
    EXPECT_EQ(g.members[1].index, 4);
    EXPECT_EQ(g.members[1].face_number, 2);
    // The values of a group that has no type and no zone yet: type 0, list indices -1 and size 0.
    EXPECT_EQ(g.type, 0);
    EXPECT_EQ(g.element_list, -1);
    EXPECT_EQ(g.face_list, -1);
    EXPECT_EQ(g.zone_size, 0);
    // Groups 0 and 2 both have id 7; the lookup gives the index of the earlier one.
    EXPECT_EQ(m.Find_Group(7), 0);
}

// Negative ids are allowed for groups, unlike those of nodes and elements. They do not lower the
// largest id, which starts at 0.
TEST(Groups, LargestIdStartsAtZero) {
    Run_Options o;
    Mesh_Model m(o);
    EXPECT_EQ(m.largest_group_id, 0);
    ASSERT_EQ(m.Add_Group(-3, "negative group id"), 1);
    EXPECT_EQ(m.largest_group_id, 0);
}

// Add_Group_Member returns the number of members the group has after the call, hence 1 and 2 for
// group 5 and again 1 for the new group 6.
TEST(Groups, AddGroupMemberCreatesTheGroupByDefaultName) {
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    o.verbose = true;
    Mesh_Model m(o);
    int first = 0, second = 0, third = 0;
    std::string err = captured([&] {
        first = m.Add_Group_Member(5, MEMBER_NODE, 10);
        second = m.Add_Group_Member(5, MEMBER_NODE, 11);
        third = m.Add_Group_Member(6, MEMBER_ELEMENT, 1);
    });
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(third, 1);
    // The notice starts with a line end and has none behind it, and it appears when a group is
    // created: the second member of group 5 adds no text.
    EXPECT_EQ(err, "\n Adding group group-5 with id 5\n Adding group group-6 with id 6");
    ASSERT_EQ(m.group_count(), 2);
    EXPECT_EQ(m.groups[0].name, "group-5");
    EXPECT_EQ(m.groups[0].members[1].index, 11);
    EXPECT_EQ(m.groups[1].members[0].member_kind, MEMBER_ELEMENT);
    EXPECT_EQ(m.largest_group_id, 6);
}

// The group is created under ZONING_ID just as under ZONING_GROUP; verbose affects the notice
// alone.
TEST(Groups, AddGroupMemberIsSilentWithoutVerbose) {
    Run_Options o;
    o.zoning_method = ZONING_ID;
    Mesh_Model m(o);
    std::string err = captured([&] { EXPECT_EQ(m.Add_Group_Member(5, MEMBER_NODE, 1), 1); });
    EXPECT_EQ(err, "");
}

// Skipped members are not a failure, but the two functions say so differently: the single form
// returns -1, the list form 1. In both, 0 remains the sign of an error.
TEST(Groups, NoZoningAddsNothing) {
    Run_Options o;
    o.zoning_method = ZONING_NONE;
    Mesh_Model m(o);
    EXPECT_EQ(m.Add_Group_Member(5, MEMBER_NODE, 10), -1);
    EXPECT_EQ(m.Add_Group_Members(5, {{MEMBER_NODE, 1, 0}, {MEMBER_NODE, 2, 0}}), 1);
    EXPECT_EQ(m.group_count(), 0);
}

// The list form returns 1 for success, not a count. One member, then two more, make three, so the
// single form that follows returns 4.
TEST(Groups, AddGroupMembersAppendsOrCreates) {
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    Mesh_Model m(o);
    ASSERT_EQ(m.Add_Group_Members(3, {{MEMBER_ELEMENT_FACE, 1, 4}}), 1);
    ASSERT_EQ(m.Add_Group_Members(3, {{MEMBER_ELEMENT_FACE, 2, 5}, {MEMBER_ELEMENT_FACE, 3, 0}}),
              1);
    ASSERT_EQ(m.Add_Group_Member(3, MEMBER_ELEMENT, 9), 4);
    ASSERT_EQ(m.group_count(), 1);
    EXPECT_EQ(m.groups[0].name, "group-3");
    std::vector<int> faces;
    for (const Member &mb : m.groups[0].members)
        faces.push_back(mb.face_number);
    // The last 0 belongs to the member from Add_Group_Member, which takes no face number.
    EXPECT_EQ(faces, (std::vector<int>{4, 5, 0, 0}));
}

// Alternates hits, other ids and a miss, so a remembered result must be checked against the id
// asked for. The miss on 9 must not be remembered as an answer either: once group "d" has been
// added, the same lookup has to give 3.
TEST(Groups, FindGroupGivesTheFirstAndRemembersIt) {
    Run_Options o;
    Mesh_Model m(o);
    m.Add_Group(1, "a");
    m.Add_Group(2, "b");
    m.Add_Group(2, "c");
    EXPECT_EQ(m.Find_Group(2), 1);
    EXPECT_EQ(m.Find_Group(2), 1);
    EXPECT_EQ(m.Find_Group(1), 0);
    EXPECT_EQ(m.Find_Group(9), -1);
    EXPECT_EQ(m.Find_Group(2), 1);
    m.Add_Group(9, "d");
    EXPECT_EQ(m.Find_Group(9), 3);
}

// The name asked for is normalised like the stored one, so "  inlet top " and "inlet-top" both
// find the group stored as "inlet-top". The comparison covers the whole name: "inlet" does not
// match.
TEST(Groups, FindGroupByNameNormalisesAndIsCaseSensitive) {
    Run_Options o;
    Mesh_Model m(o);
    m.Add_Group(1, "inlet top");
    m.Add_Group(2, "Outlet");
    EXPECT_EQ(m.Find_Group_By_Name("  inlet top "), 0);
    EXPECT_EQ(m.Find_Group_By_Name("inlet-top"), 0);
    EXPECT_EQ(m.Find_Group_By_Name("Outlet"), 1);
    EXPECT_EQ(m.Find_Group_By_Name("outlet"), -1);
    EXPECT_EQ(m.Find_Group_By_Name("inlet"), -1);
}

// The search favours the opposite end from Find_Group: of the two groups with id 4 the later, at
// index 2, gets the type. A reader can thus set the type of the group it has just added even if
// its id was used before.
TEST(Groups, SetGroupTypeTriesTheLatestGroupFirst) {
    Run_Options o;
    Mesh_Model m(o);
    m.Add_Group(4, "first");
    m.Add_Group(5, "middle");
    m.Add_Group(4, "last");
    ASSERT_EQ(m.Set_Group_Type(4, 10), 1);
    EXPECT_EQ(m.groups[2].type, 10);
    EXPECT_EQ(m.groups[0].type, 0);
    ASSERT_EQ(m.Set_Group_Type(5, 3), 1);
    EXPECT_EQ(m.groups[1].type, 3);
}

TEST(Groups, SetGroupTypeOnMissingGroup) {
    Run_Options o;
    Mesh_Model m(o);
    // Starts at 1 so that the expected 0 can come only from the call.
    int result = 1;
    std::string err = captured([&] { result = m.Set_Group_Type(1, 3); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(err, "Error: Couldn't find group with given id.\n");
}

// ---- couples and faces ----

TEST(Couples, AddFaceCoupleStoresChildren) {
    Run_Options o;
    Mesh_Model m(o);
    int children[3] = {4, 5, 6};
    int faces[3] = {1, 2, 3};
    // The model has no elements here, so a couple may name element ids that are not stored; the
    // ids are checked for their sign, not looked up.
    ASSERT_EQ(m.Add_Face_Couple(COUPLE_NONCONFORMAL, 9, 2, 3, children, faces), 1);
    // A couple without children may pass null for both arrays.
    ASSERT_EQ(m.Add_Face_Couple(COUPLE_PAIR, 1, 0, 0, nullptr, nullptr), 1);
    // Fifty children are the most a couple may have; Negative_Id shows 51 being refused.
    std::vector<int> grandchildren(50, 7), gfaces(50, 1);
    ASSERT_EQ(m.Add_Face_Couple(0, 1, 0, 50, grandchildren.data(), gfaces.data()), 1);
    ASSERT_EQ(m.couple_count(), 3);
    const Face_Couple &c = m.couples[0];
    EXPECT_EQ(c.couple_kind, COUPLE_NONCONFORMAL);
    EXPECT_EQ(c.parent_element, 9);
    EXPECT_EQ(c.parent_face, 2);
    EXPECT_EQ(c.child_count, 3);
    EXPECT_EQ(c.child_elements[2], 6);
    EXPECT_EQ(c.child_faces[0], 1);
    EXPECT_EQ(m.couples[1].couple_kind, COUPLE_PAIR);
    EXPECT_EQ(m.couples[2].child_count, 50);
}

// Add_Face takes the index of an element, not its id: the tet with id 9 is element 0. Face_At then
// turns positions into node ids. Face 0 has positions 0, 2, 1, which in {3, 1, 2, 0} are 3, 2, 1.
// Face 3 has positions 2, 3, 1, giving 2, 0, 1 and, reversed, 1, 0, 2.
TEST(Faces, AddFaceTakesItsNodesFromItsFirstElement) {
    Run_Options o;
    Mesh_Model m(o);
    int nodes[4] = {3, 1, 2, 0};
    ASSERT_EQ(m.Add_Element(9, KIND_TET, nodes), 1);
    ASSERT_EQ(m.Add_Face(0, 0, false, -1), 1); // tet face 0: positions 0 2 1
    ASSERT_EQ(m.Add_Face(0, 3, true, 4), 1);   // tet face 3: positions 2 3 1, reversed
    const Face &f = m.faces[0];
    EXPECT_EQ(f.first_element, 0);
    EXPECT_EQ(f.second_element, -1);
    const Face_Data a = m.Face_At(0), b = m.Face_At(1);
    EXPECT_EQ(a.node_count, 3);
    EXPECT_EQ(a.nodes, (std::array<int, 4>{3, 2, 1, -1}));
    EXPECT_EQ(b.nodes, (std::array<int, 4>{1, 0, 2, -1}));
    EXPECT_EQ(b.second_element, 4);
    EXPECT_EQ(m.Face_Size(1), 3);
    EXPECT_EQ(a.zone, -1);
    // The face belongs to no couple, which is reported as -1.
    EXPECT_EQ(m.Face_Couple_Of(0), -1);
    // A face number the element does not have makes no face.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.Add_Face(0, 4, false, -1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: invalid face 4 of element 0.\n");
    EXPECT_EQ(m.face_count(), 2);
}

// ---- Check_Mesh ----

struct Check_Case {
    const char *name;
    // The two settings together decide which elements count as valid: those of the given
    // dimension, or of one less when surface is set.
    int dimension;
    bool surface;
    std::vector<double> z;  // one node per entry
    std::vector<int> kinds; // one element per entry
    std::vector<std::vector<Member>> groups;
    int result;
    std::string messages;
    // The expected kinds of the members of the first groups, in order. An empty outer list checks
    // no group, while one empty inner list demands that the first group has lost its members.
    std::vector<std::vector<int>> member_kinds_after;
};

void PrintTo(const Check_Case &c, std::ostream *os) {
    *os << c.name;
}

class Check_Mesh_Cases : public ::testing::TestWithParam<Check_Case> {};

// Builds a small model from the case, runs Check_Mesh on it and compares the result, the full text
// and what became of the group members.
TEST_P(Check_Mesh_Cases, Messages) {
    const Check_Case &c = GetParam();
    Run_Options o;
    o.dimension = c.dimension;
    o.surface = c.surface;
    Mesh_Model m(o);
    int id = 1;
    // Node ids count from 1. The nodes share x and y, as z is the coordinate that the check of a
    // flat mesh looks at.
    for (double z : c.z)
        m.Add_Node(id++, 0.25, 0.5, z);
    // The elements of a case share these eight distinct ids, so adding them neither warns nor
    // converts, and each kind takes as many as it needs.
    int nodes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    id = 1;
    for (int kind : c.kinds)
        m.Add_Element(id++, kind, nodes);
    id = 1;
    for (const auto &members : c.groups) {
        std::string name = "g" + std::to_string(id);
        m.Add_Group(id++, name, members);
    }
    int result = -1;
    std::string err = captured([&] { result = m.Check_Mesh(o); });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(err, c.messages);
    // Runs over the expected lists and not over the model's groups, so groups without an
    // expectation are left unchecked.
    for (std::size_t g = 0; g < c.member_kinds_after.size(); ++g) {
        std::vector<int> kinds;
        for (const Member &mb : m.groups[g].members)
            kinds.push_back(mb.member_kind);
        EXPECT_EQ(kinds, c.member_kinds_after[g]) << "group " << g;
    }
}

// Eight nodes in the plane z = 0, which keeps the plane warning out of the two-dimensional cases
// that are about something else.
const std::vector<double> eight_flat(8, 0.0);
// Sample members for the group cases. In the expected lists they appear as numbers: a node is 0,
// an element face 1, an element 2 and an ignored member 3.
const Member N{MEMBER_NODE, 1, 0};
const Member E{MEMBER_ELEMENT, 1, 0};
const Member F{MEMBER_ELEMENT_FACE, 1, 2};
const Member X{MEMBER_IGNORED, 1, 0};

// The counts are printed before the error about missing valid elements, and the plane warning
// before the counts. That warning has a tolerance on the absolute value: of 0.5, 0.5, 0.5, 1e-15
// and -1e-14 it counts four. A group mixing nodes and elements is emptied in a volume run; in a
// surface run its nodes turn into ignored members, so {N, E, N, E} becomes {3, 2, 3, 2}. Nodes
// ignored this way are not counted again as unknown items.
INSTANTIATE_TEST_SUITE_P(
    Cases, Check_Mesh_Cases,
    ::testing::Values(
        Check_Case{"empty", 3, false, {}, {}, {}, 0, "\nError: no nodes read from input.\n", {}},
        Check_Case{"hexes",
                   3,
                   false,
                   eight_flat,
                   {KIND_HEX, KIND_HEX},
                   {},
                   1,
                   "       2 hex elements\n\n",
                   {}},
        Check_Case{"every_kind_in_order",
                   3,
                   false,
                   eight_flat,
                   {KIND_HEX, KIND_TRI, KIND_LINE, KIND_WEDGE, KIND_TET, KIND_QUAD, KIND_PYRAMID,
                    KIND_TRI, KIND_INVALID},
                   {},
                   1,
                   "       1 line elements\n       2 tri elements\n       1 quad elements\n"
                   "       1 tet elements\n       1 pyramid elements\n       1 wedge elements\n"
                   "       1 hex elements\n\n",
                   {}},
        Check_Case{"only_lines",
                   3,
                   false,
                   eight_flat,
                   {KIND_LINE},
                   {},
                   0,
                   "       1 line elements\n\nError: no valid elements read from input.\n",
                   {}},
        Check_Case{"surface_needs_2d",
                   3,
                   true,
                   eight_flat,
                   {KIND_HEX},
                   {},
                   0,
                   "       1 hex elements\n\nError: no valid elements read from input.\n",
                   {}},
        Check_Case{"surface_tris",
                   3,
                   true,
                   eight_flat,
                   {KIND_TRI},
                   {},
                   1,
                   "       1 tri elements\n\n",
                   {}},
        Check_Case{"surface_2d_lines",
                   2,
                   true,
                   eight_flat,
                   {KIND_LINE},
                   {},
                   1,
                   "       1 line elements\n\n",
                   {}},
        Check_Case{"invalid_counts_as_3d", 3, false, eight_flat, {KIND_INVALID}, {}, 1, "\n", {}},
        Check_Case{"invalid_not_2d",
                   2,
                   false,
                   eight_flat,
                   {KIND_INVALID},
                   {},
                   0,
                   "\nError: no valid elements read from input.\n",
                   {}},
        Check_Case{"plane_warning_2d",
                   2,
                   false,
                   {0.5, 0.5, 0.5, 1e-15, -1e-14},
                   {KIND_QUAD},
                   {},
                   1,
                   "Warning: Mesh contains 4 nodes with non-zero z-coordinate.\n"
                   "       1 quad elements\n\n",
                   {}},
        Check_Case{"no_plane_warning_3d",
                   3,
                   false,
                   {0.5, 0.5, 0.5, 0.5},
                   {KIND_TET},
                   {},
                   1,
                   "       1 tet elements\n\n",
                   {}},
        Check_Case{"mixed_group_volume",
                   3,
                   false,
                   eight_flat,
                   {KIND_HEX},
                   {{N, E, N, F}},
                   1,
                   "       1 hex elements\n\n"
                   "Warning: ignoring group g1 which contains both nodes (2) and elements (1).\n",
                   {{}}},
        Check_Case{"mixed_group_surface",
                   3,
                   true,
                   eight_flat,
                   {KIND_QUAD},
                   {{N, E, N, E}},
                   1,
                   "       1 quad elements\n\n"
                   "Warning: ignoring 2 nodes of 4 group items in group g1.\n",
                   {{3, 2, 3, 2}}},
        Check_Case{"unknown_items",
                   3,
                   false,
                   eight_flat,
                   {KIND_HEX},
                   {{E, X, E, X, F}, {N, N}},
                   1,
                   "       1 hex elements\n\n"
                   "Warning: ignoring 2 of 5 unknown group items in group g1.\n",
                   {{2, 3, 2, 3, 1}, {0, 0}}},
        Check_Case{"mixed_and_unknown_volume",
                   3,
                   false,
                   eight_flat,
                   {KIND_HEX},
                   {{N, E, X}},
                   1,
                   "       1 hex elements\n\n"
                   "Warning: ignoring group g1 which contains both nodes (1) and elements (1).\n"
                   "Warning: ignoring 1 of 0 unknown group items in group g1.\n",
                   {{}}},
        Check_Case{"mixed_and_unknown_surface",
                   3,
                   true,
                   eight_flat,
                   {KIND_TRI},
                   {{N, E, X}},
                   1,
                   "       1 tri elements\n\n"
                   "Warning: ignoring 1 nodes of 3 group items in group g1.\n"
                   "Warning: ignoring 1 of 3 unknown group items in group g1.\n",
                   {{3, 2, 3}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
