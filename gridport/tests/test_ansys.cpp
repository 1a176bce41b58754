// The ANSYS reader: node and element commands in both forms, selections and
// components, node and element blocks, and every failure it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridport_test_support.h"
#include "reader_harness.h"
#include "readers.h"

namespace {

using gp_reader::Element_Row;
using gp_reader::Group_Row;
using gp_reader::Node_Row;

struct Ansys_Case {
    const char *name;
    std::string text;
    int result;
    std::string messages;
    std::vector<Node_Row> nodes;
    std::vector<Element_Row> elements;
    std::vector<Group_Row> groups;
    // options
    bool surface = false;
    int dimension = 3;
    int zoning = ZONING_GROUP;
    bool verbose = false;
};

struct Read_Result {
    int result;
    std::string messages;
    std::vector<Node_Row> nodes;
    std::vector<Element_Row> elements;
    std::vector<Group_Row> groups;
};

Read_Result read(const Ansys_Case &c) {
    Run_Options o;
    o.surface = c.surface;
    o.dimension = c.dimension;
    o.zoning_method = c.zoning;
    o.verbose = c.verbose;
    gp_reader::Reader_Run run("ANSYS", c.text, o);
    return {run.result, run.messages, gp_reader::node_rows(run.model),
            gp_reader::element_rows(run.model), gp_reader::group_rows(run.model)};
}

void PrintTo(const Ansys_Case &c, std::ostream *os) {
    *os << c.name;
}

class Ansys : public ::testing::TestWithParam<Ansys_Case> {};

TEST_P(Ansys, Reads) {
    const Ansys_Case &c = GetParam();
    Read_Result r = read(c);
    EXPECT_EQ(r.result, c.result);
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_EQ(r.nodes, c.nodes);
    EXPECT_EQ(r.elements, c.elements);
    EXPECT_EQ(r.groups, c.groups);
}

Ansys_Case with(Ansys_Case c, bool surface, int dimension, int zoning, bool verbose) {
    c.surface = surface;
    c.dimension = dimension;
    c.zoning = zoning;
    c.verbose = verbose;
    return c;
}

constexpr int NODE = MEMBER_NODE;
constexpr int ELEM = MEMBER_ELEMENT;

const std::string eblock_head = "EBLOCK,19,SOLID,       2,       2\n(19i9)\n";
const std::string nblock_head = "NBLOCK,6,SOLID,       4,       4\n(3i9,6e21.13e3)\n";

INSTANTIATE_TEST_SUITE_P(
    Commands, Ansys,
    ::testing::Values(
        // node commands
        Ansys_Case{"node_short", "N,5,1.0,2.0,3.0\n", 1, "", {{5, 1, 2, 3}}, {}, {}},
        Ansys_Case{"node_r53", "N,R5.3,LOC,7,0,0,1.0,2.0,3.0\n", 1, "", {{7, 1, 2, 3}}, {}, {}},
        Ansys_Case{"node_r53_ignored", "N,R5.3,LOC,-1\n", 1, "", {}, {}, {}},
        Ansys_Case{"node_r54", "N,R5.4,LOC,7,0,1.0,2.0,3.0\n", 1, "", {{7, 1, 2, 3}}, {}, {}},
        Ansys_Case{"node_not_cartesian",
                   "N,1,0,0,0\nN,R5.3,CYL,7,0,0,1.0,2.0,3.0\n",
                   0,
                   "Error at line 2: Only Cartesian coordinates supported.\n",
                   {{1, 0, 0, 0}},
                   {},
                   {}},
        Ansys_Case{"node_missing_coordinates", "N,3,1.5\n", 1, "", {{3, 1.5, 0, 0}}, {}, {}},
        Ansys_Case{"node_blanks_and_exponents",
                   "N, 4 , -1.5E+01 ,2.5D-1, 1e2 \r\n",
                   1,
                   "",
                   {{4, -15, 0.25, 100}},
                   {},
                   {}},
        Ansys_Case{
            "node_negative_id", "N,-5,0,0,0\n", 0, "Error: negative node id -5.\n", {}, {}, {}},
        Ansys_Case{"lower_case_ignored", "n,1,0,0,0\nen,1,1,2,3\n", 1, "", {}, {}, {}},
        Ansys_Case{"other_commands_ignored",
                   "/PREP7\nET,1,45\nNBLOCKS\nNN,1\n\nFINISH\n",
                   1,
                   "",
                   {},
                   {},
                   {}},
        // element commands
        Ansys_Case{"element_wedge_collapsed",
                   "EN,1,1,2,3,3,5,6,7,7\n",
                   1,
                   "",
                   {},
                   {{1, KIND_WEDGE, {1, 2, 3, 5, 6, 7}}},
                   {}},
        Ansys_Case{"element_tet", "EN,2,1,2,3,4\n", 1, "", {}, {{2, KIND_TET, {1, 2, 3, 4}}}, {}},
        with(Ansys_Case{"element_quad_surface",
                        "EN,2,1,2,3,4\n",
                        1,
                        "",
                        {},
                        {{2, KIND_QUAD, {1, 2, 3, 4}}},
                        {}},
             true, 3, ZONING_GROUP, false),
        with(
            Ansys_Case{
                "element_quad_2d", "EN,2,1,2,3,4\n", 1, "", {}, {{2, KIND_QUAD, {1, 2, 3, 4}}}, {}},
            false, 2, ZONING_GROUP, false),
        Ansys_Case{"element_tet_from_hex",
                   "EN,4,1,2,3,3,5,5,5,5\n",
                   1,
                   "",
                   {},
                   {{4, KIND_TET, {1, 2, 3, 5}}},
                   {}},
        Ansys_Case{"element_pyramid_rejected",
                   "EN,3,1,2,3,4,5,5,5,5\n",
                   0,
                   "Error at line 1: Unrecognized element type.\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"element_hex",
                   "EN,9,1,2,3,4,5,6,7,8\n",
                   1,
                   "",
                   {},
                   {{9, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                   {}},
        Ansys_Case{"element_tri_stops_at_zero",
                   "EN,9,1,2,3,0,5,6\n",
                   1,
                   "",
                   {},
                   {{9, KIND_TRI, {1, 2, 3}}},
                   {}},
        Ansys_Case{"element_at_most_eight",
                   "EN,9,1,2,3,4,5,6,7,8,9,10\n",
                   1,
                   "",
                   {},
                   {{9, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                   {}},
        Ansys_Case{"element_non_adjacent_repeat_kept",
                   "EN,9,1,2,1\n",
                   1,
                   "Warning: degenerate tri element 9: node 0 == node 2 (1).\n",
                   {},
                   {{9, KIND_TRI, {1, 2, 1}}},
                   {}},
        Ansys_Case{"element_two_nodes",
                   "EN,1,1,2\n",
                   0,
                   "Error at line 1: Unrecognized element type.\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"element_long_form",
                   "EN,R5.5,ATTR,1,1,1,1,12\nEN,R5.5,NODE,1,2,3,4,5,6,7,8\n",
                   1,
                   "",
                   {},
                   {{12, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                   {}},
        Ansys_Case{"element_long_form_ignored",
                   "EN,R5.5,ATTR,-1,1,1,1,12\nEN,1,1,2,3\n",
                   1,
                   "",
                   {},
                   {{1, KIND_TRI, {1, 2, 3}}},
                   {}},
        Ansys_Case{"element_long_form_at_end",
                   "EN,R5.5,ATTR,1,1,1,1,12\n",
                   0,
                   "Error at line 2: Unrecognized element type.\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"element_negative_node",
                   "EN,1,1,-2,3\n",
                   0,
                   "Error: element 1 refers to negative node id -2.\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"element_degenerate_warning",
                   "EN,1,1,2,3,4,1,6,7,8\n",
                   1,
                   "Warning: degenerate hex element 1: node 0 == node 4 (1).\n",
                   {},
                   {{1, KIND_HEX, {1, 2, 3, 4, 1, 6, 7, 8}}},
                   {}}),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Selections, Ansys,
    ::testing::Values(
        Ansys_Case{
            "nodes_then_elements",
            "NSEL,S,NODE,,10,20,5\nCM,INLET,NODE\nESEL,S,ELEM,,3\nCM,BODY,ELEM\n",
            1,
            "",
            {},
            {},
            {{0, "group-0", {{NODE, 10}, {NODE, 15}, {NODE, 20}}}, {1, "group-1", {{ELEM, 3}}}}},
        Ansys_Case{"all_changes_nothing",
                   "NSEL,ALL\nCM,NONE,NODE\nNSEL,S,NODE,,4\nCM,A,NODE\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{NODE, 4}}}}},
        Ansys_Case{"cm_without_members",
                   "CM,EMPTY,NODE\nESEL,S,,,2,3\nCM,B,ELEM\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{ELEM, 2}, {ELEM, 3}}}}},
        Ansys_Case{"reselect_adds_to_same_group",
                   "NSEL,S,NODE,,1\nNSEL,A,NODE,,2\nCM,A,NODE\nCM,B,NODE\nNSEL,R,NODE,,3\n"
                   "CM,C,NODE\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{NODE, 1}, {NODE, 2}}}, {2, "group-2", {{NODE, 3}}}}},
        Ansys_Case{"item_defaults_by_command",
                   "NSEL,S,LOC,,7\nESEL,S,TYPE,,8\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{NODE, 7}, {ELEM, 8}}}}},
        Ansys_Case{
            "elem_item_in_nsel", "NSEL,S,ELEM,,7\n", 1, "", {}, {}, {{0, "group-0", {{ELEM, 7}}}}},
        Ansys_Case{"highest_below_lowest",
                   "NSEL,S,NODE,,9,3\nCM,A,NODE\nNSEL,S,NODE,,1\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{NODE, 1}}}}},
        // A negative increment over a range that does not run (highest
        // below lowest) adds nothing; over a range that does run it would
        // never end and is an error.
        Ansys_Case{"negative_increment_empty_range",
                   "NSEL,S,NODE,,9,3,-2\nCM,A,NODE\nNSEL,S,NODE,,4\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{NODE, 4}}}}},
        Ansys_Case{"negative_increment_endless",
                   "NSEL,S,NODE,,3,9,-2\n",
                   0,
                   "Error at line 1: negative selection increment -2.\n",
                   {},
                   {},
                   {}},
        with(Ansys_Case{"negative_increment_endless_without_zoning",
                        "NSEL,S,NODE,,5,5,-1\n",
                        0,
                        "Error at line 1: negative selection increment -1.\n",
                        {},
                        {},
                        {}},
             false, 3, ZONING_NONE, false),
        Ansys_Case{"negative_member",
                   "NSEL,S,NODE,,-1,1\n",
                   0,
                   "Error: negative member id -1 in group 0.\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"huge_selection",
                   "NSEL,S,NODE,,1,2000000000\n",
                   0,
                   "Error at line 1: selection of 2000000000 items is too large (at most "
                   "50000000 group members in all).\n",
                   {},
                   {},
                   {}},
        with(Ansys_Case{"no_zoning_adds_nothing",
                        "NSEL,S,NODE,,1,2000000000\nCM,A,NODE\nN,1,0,0,0\n",
                        1,
                        "",
                        {{1, 0, 0, 0}},
                        {},
                        {}},
             false, 3, ZONING_NONE, false),
        with(Ansys_Case{"verbose_lines",
                        "NSEL,S,NODE,,1,5,2\nESEL,ALL\nESEL,S,ELEM,,4\n",
                        1,
                        "\nGroup command: \"NSEL\"\n adding nodes [1,5] by 2 to group 0"
                        "\n Adding group group-0 with id 0"
                        "\nGroup command: \"ESEL\"\nGroup command: \"ESEL\""
                        "\n adding elements [4,4] by 1 to group 0",
                        {},
                        {},
                        {{0, "group-0", {{NODE, 1}, {NODE, 3}, {NODE, 5}, {ELEM, 4}}}}},
             false, 3, ZONING_GROUP, true)),
    [](const auto &info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Blocks, Ansys,
    ::testing::Values(
        Ansys_Case{"nblock_ends_at_minus_one",
                   nblock_head +
                       "        1        0        0 1.0000000000000E+000 2.0000000000000E+000 "
                       "3.0000000000000E+000\n"
                       "        2        0        0-1.5000000000000E+000\n"
                       "       -1\nN,9,1,1,1\n",
                   1,
                   "",
                   {{1, 1, 2, 3}, {2, -1.5, 0, 0}, {9, 1, 1, 1}},
                   {},
                   {}},
        Ansys_Case{"nblock_ends_at_loc",
                   nblock_head + "        3        0        0 1.0 2.0 -3.0E-1\nN,R5.3,LOC,-1,\n"
                                 "N,4,4,4,4\n",
                   1,
                   "",
                   {{3, 1, 2, -0.3}, {4, 4, 4, 4}},
                   {},
                   {}},
        Ansys_Case{"nblock_coordinates_run_together",
                   nblock_head + "5 0 0-1.0E+00-2.0E+00-3.0E+00\n-1\n",
                   1,
                   "",
                   {{5, -1, -2, -3}},
                   {},
                   {}},
        Ansys_Case{"nblock_not_cartesian",
                   nblock_head + "1 0 0 1 1 1\nN,R5.3,CYL,-1\n",
                   0,
                   "Error at line 4: Only Cartesian coordinates supported.\n",
                   {{1, 1, 1, 1}},
                   {},
                   {}},
        Ansys_Case{"nblock_at_end_of_input", "NBLOCK,6,SOLID\n", 0, "", {}, {}, {}},
        Ansys_Case{
            "nblock_after_format_line", "NBLOCK,6,SOLID\n(3i9,6e21.13e3)\n", 0, "", {}, {}, {}},
        Ansys_Case{
            "nblock_to_end_of_input", nblock_head + "1 0 0 1 1 1\n", 1, "", {{1, 1, 1, 1}}, {}, {}},
        Ansys_Case{"nblock_negative_id",
                   nblock_head + "-7 0 0 1 1 1\n",
                   0,
                   "Error: negative node id -7.\nError at line 3: Error adding nodes.\n.\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"eblock_hex_and_end",
                   eblock_head +
                       "        1        1        1        1        0        0        0        0"
                       "        8        0       11        1        2        3        4        5"
                       "        6        7        8\n"
                       "       -1\nEN,12,1,2,3\n",
                   1,
                   "",
                   {},
                   {{11, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}, {12, KIND_TRI, {1, 2, 3}}},
                   {}},
        Ansys_Case{"eblock_kinds_without_collapsing",
                   eblock_head + "1 1 1 1 0 0 0 0 4 0 1 1 2 3 3\n"
                                 "1 1 1 1 0 0 0 0 6 0 2 1 2 3 4 5 6\n"
                                 "1 1 1 1 0 0 0 0 3 0 3 7 8 9\n"
                                 "1 1 1 1 0 0 0 0 8 0 4 1 2 3 3 5 6 7 7\n-1\n",
                   1,
                   "Warning: degenerate tet element 1: node 2 == node 3 (3).\n"
                   "Warning: degenerate hex element 4: node 2 == node 3 (3).\n",
                   {},
                   {{1, KIND_TET, {1, 2, 3, 3}},
                    {2, KIND_WEDGE, {1, 2, 3, 4, 5, 6}},
                    {3, KIND_TRI, {7, 8, 9}},
                    {4, KIND_HEX, {1, 2, 3, 3, 5, 6, 7, 7}}},
                   {}},
        with(Ansys_Case{"eblock_quad_surface",
                        eblock_head + "1 1 1 1 0 0 0 0 4 0 1 1 2 3 4\n",
                        1,
                        "",
                        {},
                        {{1, KIND_QUAD, {1, 2, 3, 4}}},
                        {}},
             true, 3, ZONING_GROUP, false),
        Ansys_Case{"eblock_twenty_nodes",
                   eblock_head + "1 1 1 1 0 0 0 0 20 0 1 1 2 3 4 5 6 7 8\n",
                   0,
                   // The message text itself ends in a full stop; the line
                   // prefix helper adds its own.
                   "Error at line 3: unrecognized element type\n..\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"eblock_short_line_ends_block",
                   eblock_head + "1 1 1 1 0 0 0 0 8 0 1\nEN,5,1,2,3\n",
                   1,
                   "",
                   {},
                   {{5, KIND_TRI, {1, 2, 3}}},
                   {}},
        Ansys_Case{"eblock_missing_node_ids",
                   eblock_head + "1 1 1 1 0 0 0 0 8 0 1 1 2 3 4 5 6 7\n",
                   0,
                   "Error at line 3: element 1 has 7 of its 8 node ids.\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"eblock_one_of_three_node_ids",
                   eblock_head + "1 1 1 1 0 0 0 0 3 0 1 1\nEN,5,1,2,3\n",
                   0,
                   "Error at line 3: element 1 has 1 of its 3 node ids.\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"eblock_pyramid_count_on_short_line",
                   eblock_head + "1 1 1 1 0 0 0 0 5 0 1 1\n",
                   0,
                   "Error at line 3: unrecognized element type\n..\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"eblock_text_after_comma_ignored",
                   eblock_head + "1 1 1 1 0 0 0 0 3 0 1 1 2 3, 4 5\n",
                   1,
                   "",
                   {},
                   {{1, KIND_TRI, {1, 2, 3}}},
                   {}},
        Ansys_Case{"eblock_no_format_line",
                   "EBLOCK,19,SOLID\n",
                   0,
                   "Read Line error 1 in read_eblock.\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"eblock_no_data_line",
                   "EBLOCK,19,SOLID\n(19i9)\n",
                   0,
                   "Read Line error 2 in read_eblock.\n",
                   {},
                   {},
                   {}},
        Ansys_Case{"eblock_negative_element",
                   eblock_head + "1 1 1 1 0 0 0 0 3 0 -4 1 2 3\n",
                   0,
                   "Error: negative element id -4.\nError at line 3: Error adding Elements.\n.\n",
                   {},
                   {},
                   {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Ansys_Sample, TheShippedSampleReads) {
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    Mesh_Model m(o);
    Reader_Input in;
    ASSERT_TRUE(in.open(std::string(KV_SOURCE_DIR) + "/../samples/gridport/three_blocks.ans"));
    testing::internal::CaptureStderr();
    ASSERT_EQ(read_ansys(in, m, o), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(m.node_count(), 16);
    EXPECT_EQ(m.element_count(), 3);
    for (const Element &e : m.elements)
        EXPECT_EQ(e.kind, KIND_HEX);
    ASSERT_EQ(m.group_count(), 3);
    EXPECT_EQ(m.groups[0].member_count(), 4); // inlet face
    EXPECT_EQ(m.groups[1].member_count(), 4); // outlet face
    EXPECT_EQ(m.groups[2].member_count(), 8); // the wall along the bottom
}

} // namespace

namespace {

// Archives made of random pieces of commands, numbers and separators: the
// reader ends every one of them with 1 or 0 and never reads out of bounds
// (the sanitizers watch), and what it stored is consistent.
TEST(Ansys_Robustness, RandomArchivesEndCleanly) {
    const char *pieces[] = {
        "N",          "EN",  "NSEL", "ESEL", "CM",     "NBLOCK", "EBLOCK",  "R5.3",
        "R5.4",       "LOC", "S",    "ALL",  "NODE",   "ELEM",   ",",       ",",
        ",",          " ",   "\t",   "\r",   "-1",     "0",      "1",       "2",
        "3",          "8",   "20",   "-7",   "1.5",    "1e400",  "-2.5D-1", "99999999999",
        "2147483647", "\n",  "\n",   "\n",   "(19i9)", "x"};
    const std::string long_piece(300, '7');
    unsigned seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffffff;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        int count = static_cast<int>(next() % 200);
        for (int k = 0; k < count; ++k) {
            unsigned pick = next() % (sizeof pieces / sizeof pieces[0] + 2);
            if (pick < sizeof pieces / sizeof pieces[0] - 1)
                text += pieces[pick];
            else if (pick == sizeof pieces / sizeof pieces[0])
                text += std::string(1, '\0');
            else
                text += long_piece;
        }
        Run_Options o;
        o.zoning_method = (round % 3 == 0) ? ZONING_NONE : ZONING_GROUP;
        o.surface = round % 5 == 0;
        o.verbose = round % 7 == 0;
        Mesh_Model m(o);
        Reader_Input in;
        in.open_text(text);
        testing::internal::CaptureStderr();
        int result = read_ansys(in, m, o);
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(result == 0 || result == 1) << round;
        for (const Node &n : m.nodes)
            EXPECT_GE(n.id, 0);
        for (const Element &e : m.elements) {
            EXPECT_GE(e.id, 0);
            EXPECT_TRUE(e.kind >= KIND_TRI && e.kind <= KIND_HEX) << e.kind;
            for (int k = 0; k < Kind_Nodes(e.kind); ++k)
                EXPECT_GE(e.nodes[k], 0);
        }
        for (const Group &g : m.groups)
            for (const Member &mb : g.members)
                EXPECT_GE(mb.index, 0);
    }
}

} // namespace
