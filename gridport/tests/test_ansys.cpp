// The ANSYS reader: node and element commands in both forms, selections and
// components, node and element blocks, and every failure it reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridport/readers/readers.h"
#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/reader_case.h"
#include "gridport/tests/reader_harness.h"

using namespace gridport;

namespace {

using gp_reader::Element_Row;
using gp_reader::Group_Row;
using gp_reader::Node_Row;

using gp_reader::Reader_Case;

class Ansys : public ::testing::TestWithParam<Reader_Case> {};

// Runs once for each entry of the three instantiations below. Entries wrapped in with_options also
// set the dimension, the surface flag, the zoning method and the verbose flag, in that order. The
// options change the reading itself: "EN,2,1,2,3,4" is a tetrahedron in the plain case, but a
// quadrilateral with the surface flag set or with dimension 2.
TEST_P(Ansys, Reads) {
    gp_reader::expect_read(GetParam());
}

// Short names for the member kinds, so that a group row reads as pairs of kind and id, such as
// {NODE, 10}.
constexpr int NODE = MEMBER_NODE;
constexpr int ELEM = MEMBER_ELEMENT;

const std::string eblock_head = "EBLOCK,19,SOLID,       2,       2\n(19i9)\n";
const std::string nblock_head = "NBLOCK,6,SOLID,       4,       4\n(3i9,6e21.13e3)\n";

INSTANTIATE_TEST_SUITE_P(
    Commands, Ansys,
    ::testing::Values(
        // node commands
        Reader_Case{"node_short", "ANSYS", "N,5,1.0,2.0,3.0\n", 1, "", {{5, 1, 2, 3}}, {}, {}},
        Reader_Case{"node_r53", "ANSYS", "N,R5.3,LOC,7,0,0,1.0,2.0,3.0\n", 1, "", {{7, 1, 2, 3}}, {}, {}},
        Reader_Case{"node_r53_ignored", "ANSYS", "N,R5.3,LOC,-1\n", 1, "", {}, {}, {}},
        Reader_Case{"node_r54", "ANSYS", "N,R5.4,LOC,7,0,1.0,2.0,3.0\n", 1, "", {{7, 1, 2, 3}}, {}, {}},
        Reader_Case{"node_not_cartesian", "ANSYS",
                   "N,1,0,0,0\nN,R5.3,CYL,7,0,0,1.0,2.0,3.0\n",
                   0,
                   "Error at line 2: Only Cartesian coordinates supported.\n",
                   {{1, 0, 0, 0}},
                   {},
                   {}},
        Reader_Case{"node_missing_coordinates", "ANSYS", "N,3,1.5\n", 1, "", {{3, 1.5, 0, 0}}, {}, {}},
        Reader_Case{"node_blanks_and_exponents", "ANSYS",
                   "N, 4 , -1.5E+01 ,2.5D-1, 1e2 \r\n",
                   1,
                   "",
                   {{4, -15, 0.25, 100}},
                   {},
                   {}},
        Reader_Case{
            "node_negative_id", "ANSYS", "N,-5,0,0,0\n", 0, "Error: negative node id -5.\n", {}, {}, {}},
        Reader_Case{"lower_case_ignored", "ANSYS", "n,1,0,0,0\nen,1,1,2,3\n", 1, "", {}, {}, {}},
        Reader_Case{"other_commands_ignored", "ANSYS",
                   "/PREP7\nET,1,45\nNBLOCKS\nNN,1\n\nFINISH\n",
                   1,
                   "",
                   {},
                   {},
                   {}},
        // element commands
        Reader_Case{"element_wedge_collapsed", "ANSYS",
                   "EN,1,1,2,3,3,5,6,7,7\n",
                   1,
                   "",
                   {},
                   {{1, KIND_WEDGE, {1, 2, 3, 5, 6, 7}}},
                   {}},
        Reader_Case{"element_tet", "ANSYS", "EN,2,1,2,3,4\n", 1, "", {}, {{2, KIND_TET, {1, 2, 3, 4}}}, {}},
        gp_reader::with_options(Reader_Case{"element_quad_surface", "ANSYS",
                        "EN,2,1,2,3,4\n",
                        1,
                        "",
                        {},
                        {{2, KIND_QUAD, {1, 2, 3, 4}}},
                        {}},
             3, true, ZONING_GROUP, false),
        gp_reader::with_options(
            Reader_Case{
                "element_quad_2d", "ANSYS", "EN,2,1,2,3,4\n", 1, "", {}, {{2, KIND_QUAD, {1, 2, 3, 4}}}, {}},
            2, false, ZONING_GROUP, false),
        Reader_Case{"element_tet_from_hex", "ANSYS",
                   "EN,4,1,2,3,3,5,5,5,5\n",
                   1,
                   "",
                   {},
                   {{4, KIND_TET, {1, 2, 3, 5}}},
                   {}},
        Reader_Case{"element_pyramid_rejected", "ANSYS",
                   "EN,3,1,2,3,4,5,5,5,5\n",
                   0,
                   "Error at line 1: Unrecognized element type.\n",
                   {},
                   {},
                   {}},
        Reader_Case{"element_hex", "ANSYS",
                   "EN,9,1,2,3,4,5,6,7,8\n",
                   1,
                   "",
                   {},
                   {{9, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                   {}},
        Reader_Case{"element_tri_stops_at_zero", "ANSYS",
                   "EN,9,1,2,3,0,5,6\n",
                   1,
                   "",
                   {},
                   {{9, KIND_TRI, {1, 2, 3}}},
                   {}},
        Reader_Case{"element_at_most_eight", "ANSYS",
                   "EN,9,1,2,3,4,5,6,7,8,9,10\n",
                   1,
                   "",
                   {},
                   {{9, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                   {}},
        Reader_Case{"element_non_adjacent_repeat_kept", "ANSYS",
                   "EN,9,1,2,1\n",
                   1,
                   "Warning: degenerate tri element 9: node 0 == node 2 (1).\n",
                   {},
                   {{9, KIND_TRI, {1, 2, 1}}},
                   {}},
        Reader_Case{"element_two_nodes", "ANSYS",
                   "EN,1,1,2\n",
                   0,
                   "Error at line 1: Unrecognized element type.\n",
                   {},
                   {},
                   {}},
        Reader_Case{"element_long_form", "ANSYS",
                   "EN,R5.5,ATTR,1,1,1,1,12\nEN,R5.5,NODE,1,2,3,4,5,6,7,8\n",
                   1,
                   "",
                   {},
                   {{12, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                   {}},
        Reader_Case{"element_long_form_ignored", "ANSYS",
                   "EN,R5.5,ATTR,-1,1,1,1,12\nEN,1,1,2,3\n",
                   1,
                   "",
                   {},
                   {{1, KIND_TRI, {1, 2, 3}}},
                   {}},
        Reader_Case{"element_long_form_at_end", "ANSYS",
                   "EN,R5.5,ATTR,1,1,1,1,12\n",
                   0,
                   "Error at line 2: Unrecognized element type.\n",
                   {},
                   {},
                   {}},
        Reader_Case{"element_negative_node", "ANSYS",
                   "EN,1,1,-2,3\n",
                   0,
                   "Error: element 1 refers to negative node id -2.\n",
                   {},
                   {},
                   {}},
        Reader_Case{"element_degenerate_warning", "ANSYS",
                   "EN,1,1,2,3,4,1,6,7,8\n",
                   1,
                   "Warning: degenerate hex element 1: node 0 == node 4 (1).\n",
                   {},
                   {{1, KIND_HEX, {1, 2, 3, 4, 1, 6, 7, 8}}},
                   {}}),
    gp_reader::Case_Name());

// Groups are named by number; the CM name is not used. NSEL and ESEL add to the current group,
// whether the action is S, A or R, and CM moves on to the next number. A CM before the first
// member leaves the number at 0, but afterwards an empty CM still counts: in
// reselect_adds_to_same_group, CM,A and CM,B take the number from 0 to 2, so group 1 does not
// appear. A range includes its end: 10,20,5 gives 10, 15 and 20. With ZONING_NONE nothing is
// stored, so the size limit does not apply, while an endless increment still fails.
INSTANTIATE_TEST_SUITE_P(
    Selections, Ansys,
    ::testing::Values(
        Reader_Case{
            "nodes_then_elements", "ANSYS",
            "NSEL,S,NODE,,10,20,5\nCM,INLET,NODE\nESEL,S,ELEM,,3\nCM,BODY,ELEM\n",
            1,
            "",
            {},
            {},
            {{0, "group-0", {{NODE, 10}, {NODE, 15}, {NODE, 20}}}, {1, "group-1", {{ELEM, 3}}}}},
        Reader_Case{"all_changes_nothing", "ANSYS",
                   "NSEL,ALL\nCM,NONE,NODE\nNSEL,S,NODE,,4\nCM,A,NODE\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{NODE, 4}}}}},
        Reader_Case{"cm_without_members", "ANSYS",
                   "CM,EMPTY,NODE\nESEL,S,,,2,3\nCM,B,ELEM\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{ELEM, 2}, {ELEM, 3}}}}},
        Reader_Case{"reselect_adds_to_same_group", "ANSYS",
                   "NSEL,S,NODE,,1\nNSEL,A,NODE,,2\nCM,A,NODE\nCM,B,NODE\nNSEL,R,NODE,,3\n"
                   "CM,C,NODE\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{NODE, 1}, {NODE, 2}}}, {2, "group-2", {{NODE, 3}}}}},
        Reader_Case{"item_defaults_by_command", "ANSYS",
                   "NSEL,S,LOC,,7\nESEL,S,TYPE,,8\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{NODE, 7}, {ELEM, 8}}}}},
        Reader_Case{
            "elem_item_in_nsel", "ANSYS", "NSEL,S,ELEM,,7\n", 1, "", {}, {}, {{0, "group-0", {{ELEM, 7}}}}},
        Reader_Case{"highest_below_lowest", "ANSYS",
                   "NSEL,S,NODE,,9,3\nCM,A,NODE\nNSEL,S,NODE,,1\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{NODE, 1}}}}},
        // A negative increment over a range that does not run (highest
        // below lowest) adds nothing; over a range that does run it would
        // never end and is an error.
        Reader_Case{"negative_increment_empty_range", "ANSYS",
                   "NSEL,S,NODE,,9,3,-2\nCM,A,NODE\nNSEL,S,NODE,,4\n",
                   1,
                   "",
                   {},
                   {},
                   {{0, "group-0", {{NODE, 4}}}}},
        Reader_Case{"negative_increment_endless", "ANSYS",
                   "NSEL,S,NODE,,3,9,-2\n",
                   0,
                   "Error at line 1: negative selection increment -2.\n",
                   {},
                   {},
                   {}},
        gp_reader::with_options(Reader_Case{"negative_increment_endless_without_zoning", "ANSYS",
                        "NSEL,S,NODE,,5,5,-1\n",
                        0,
                        "Error at line 1: negative selection increment -1.\n",
                        {},
                        {},
                        {}},
             3, false, ZONING_NONE, false),
        Reader_Case{"negative_member", "ANSYS",
                   "NSEL,S,NODE,,-1,1\n",
                   0,
                   "Error: negative member id -1 in group 0.\n",
                   {},
                   {},
                   {}},
        Reader_Case{"huge_selection", "ANSYS",
                   "NSEL,S,NODE,,1,2000000000\n",
                   0,
                   "Error at line 1: selection of 2000000000 items is too large (at most "
                   "50000000 group members in all).\n",
                   {},
                   {},
                   {}},
        gp_reader::with_options(Reader_Case{"no_zoning_adds_nothing", "ANSYS",
                        "NSEL,S,NODE,,1,2000000000\nCM,A,NODE\nN,1,0,0,0\n",
                        1,
                        "",
                        {{1, 0, 0, 0}},
                        {},
                        {}},
             3, false, ZONING_NONE, false),
        gp_reader::with_options(Reader_Case{"verbose_lines", "ANSYS",
                        "NSEL,S,NODE,,1,5,2\nESEL,ALL\nESEL,S,ELEM,,4\n",
                        1,
                        "\nGroup command: \"NSEL\"\n adding nodes [1,5] by 2 to group 0"
                        "\n Adding group group-0 with id 0"
                        "\nGroup command: \"ESEL\"\nGroup command: \"ESEL\""
                        "\n adding elements [4,4] by 1 to group 0",
                        {},
                        {},
                        {{0, "group-0", {{NODE, 1}, {NODE, 3}, {NODE, 5}, {ELEM, 4}}}}},
             3, false, ZONING_GROUP, true)),
    gp_reader::Case_Name());

// A node block ends at -1, at an N,R5.3,LOC,-1 line or at the end of input, but a block with no
// data line at all fails. Numbers may touch when a sign parts them: "0-1.0E+00-2.0E+00" is 0, -1
// and -2. In an element line the ninth number is the node count, the eleventh the id, and the node
// ids follow. Unlike EN lists, these are not collapsed, so 1 2 3 3 stays a tetrahedron with a
// warning. A line with no node id ends the block, one with too few is an error, and an unsupported
// count is reported before missing ids.
INSTANTIATE_TEST_SUITE_P(
    Blocks, Ansys,
    ::testing::Values(
        Reader_Case{"nblock_ends_at_minus_one", "ANSYS",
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
        Reader_Case{"nblock_ends_at_loc", "ANSYS",
                   nblock_head + "        3        0        0 1.0 2.0 -3.0E-1\nN,R5.3,LOC,-1,\n"
                                 "N,4,4,4,4\n",
                   1,
                   "",
                   {{3, 1, 2, -0.3}, {4, 4, 4, 4}},
                   {},
                   {}},
        Reader_Case{"nblock_coordinates_run_together", "ANSYS",
                   nblock_head + "5 0 0-1.0E+00-2.0E+00-3.0E+00\n-1\n",
                   1,
                   "",
                   {{5, -1, -2, -3}},
                   {},
                   {}},
        Reader_Case{"nblock_not_cartesian", "ANSYS",
                   nblock_head + "1 0 0 1 1 1\nN,R5.3,CYL,-1\n",
                   0,
                   "Error at line 4: Only Cartesian coordinates supported.\n",
                   {{1, 1, 1, 1}},
                   {},
                   {}},
        Reader_Case{"nblock_at_end_of_input", "ANSYS", "NBLOCK,6,SOLID\n", 0, "", {}, {}, {}},
        Reader_Case{
            "nblock_after_format_line", "ANSYS", "NBLOCK,6,SOLID\n(3i9,6e21.13e3)\n", 0, "", {}, {}, {}},
        Reader_Case{
            "nblock_to_end_of_input", "ANSYS", nblock_head + "1 0 0 1 1 1\n", 1, "", {{1, 1, 1, 1}}, {}, {}},
        Reader_Case{"nblock_negative_id", "ANSYS",
                   nblock_head + "-7 0 0 1 1 1\n",
                   0,
                   "Error: negative node id -7.\nError at line 3: Error adding nodes.\n.\n",
                   {},
                   {},
                   {}},
        Reader_Case{"eblock_hex_and_end", "ANSYS",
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
        Reader_Case{"eblock_kinds_without_collapsing", "ANSYS",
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
        gp_reader::with_options(Reader_Case{"eblock_quad_surface", "ANSYS",
                        eblock_head + "1 1 1 1 0 0 0 0 4 0 1 1 2 3 4\n",
                        1,
                        "",
                        {},
                        {{1, KIND_QUAD, {1, 2, 3, 4}}},
                        {}},
             3, true, ZONING_GROUP, false),
        Reader_Case{"eblock_twenty_nodes", "ANSYS",
                   eblock_head + "1 1 1 1 0 0 0 0 20 0 1 1 2 3 4 5 6 7 8\n",
                   0,
                   // The message text itself ends in a full stop; the line
                   // prefix helper adds its own.
                   "Error at line 3: unrecognized element type\n..\n",
                   {},
                   {},
                   {}},
        Reader_Case{"eblock_short_line_ends_block", "ANSYS",
                   eblock_head + "1 1 1 1 0 0 0 0 8 0 1\nEN,5,1,2,3\n",
                   1,
                   "",
                   {},
                   {{5, KIND_TRI, {1, 2, 3}}},
                   {}},
        Reader_Case{"eblock_missing_node_ids", "ANSYS",
                   eblock_head + "1 1 1 1 0 0 0 0 8 0 1 1 2 3 4 5 6 7\n",
                   0,
                   "Error at line 3: element 1 has 7 of its 8 node ids.\n",
                   {},
                   {},
                   {}},
        Reader_Case{"eblock_one_of_three_node_ids", "ANSYS",
                   eblock_head + "1 1 1 1 0 0 0 0 3 0 1 1\nEN,5,1,2,3\n",
                   0,
                   "Error at line 3: element 1 has 1 of its 3 node ids.\n",
                   {},
                   {},
                   {}},
        Reader_Case{"eblock_pyramid_count_on_short_line", "ANSYS",
                   eblock_head + "1 1 1 1 0 0 0 0 5 0 1 1\n",
                   0,
                   "Error at line 3: unrecognized element type\n..\n",
                   {},
                   {},
                   {}},
        Reader_Case{"eblock_text_after_comma_ignored", "ANSYS",
                   eblock_head + "1 1 1 1 0 0 0 0 3 0 1 1 2 3, 4 5\n",
                   1,
                   "",
                   {},
                   {{1, KIND_TRI, {1, 2, 3}}},
                   {}},
        Reader_Case{"eblock_no_format_line", "ANSYS",
                   "EBLOCK,19,SOLID\n",
                   0,
                   "Read Line error 1 in read_eblock.\n",
                   {},
                   {},
                   {}},
        Reader_Case{"eblock_no_data_line", "ANSYS",
                   "EBLOCK,19,SOLID\n(19i9)\n",
                   0,
                   "Read Line error 2 in read_eblock.\n",
                   {},
                   {},
                   {}},
        Reader_Case{"eblock_negative_element", "ANSYS",
                   eblock_head + "1 1 1 1 0 0 0 0 3 0 -4 1 2 3\n",
                   0,
                   "Error: negative element id -4.\nError at line 3: Error adding Elements.\n.\n",
                   {},
                   {},
                   {}}),
    gp_reader::Case_Name());

// Selections are kept as ranges: a few lines asking for the cap of group
// members hold no member while read, and the run names the ids that exist.
std::string cap_archive() {
    return "N,1,0,0,0\nN,2,1,0,0\nN,3,1,1,0\nN,4,0,1,0\nN,5,0,0,1\nN,6,1,0,1\n"
           "N,7,1,1,1\nN,8,0,1,1\nEN,1,1,2,3,4,5,6,7,8\nNSEL,S,NODE,,1,4\n"
           "NSEL,A,NODE,,5,25000004\nNSEL,A,NODE,,7,49999989,2\nCM,BOTTOM,NODE\n"
           "ESEL,S,ELEM,,1,2\nCM,BODY,ELEM\n";
}

// Reads the archive directly through the reader and looks at how the selections are stored, before
// any conversion has matched them with existing ids.
TEST(Ansys_Selections, RangesHoldNoMemberWhileRead) {
    Run_Options o;
    // Groups are stored only when zoning asks for them; with ZONING_NONE the selections would add
    // nothing and there would be no ranges to look at.
    o.zoning_method = ZONING_GROUP;
    gp_reader::Reader_Run run("ANSYS", cap_archive(), o);
    ASSERT_EQ(run.result, 1);
    // An ASSERT, because the reference to groups[0] below is valid only if the group exists. The
    // two groups are the node selection closed by CM,BOTTOM and the element selection closed by
    // CM,BODY.
    ASSERT_EQ(run.model.group_count(), 2);
    const Group &bottom = run.model.groups[0];
    // The count comes from the ranges, 4 + 25000000 + 24999992, and counts repeats: nodes 1 to 8
    // are covered by the first two ranges, and node 7 is counted again by the third.
    EXPECT_EQ(bottom.member_count(), 49999996);
    // No member may be listed singly. Listing them would cost memory for almost fifty million
    // entries from a few lines of text.
    EXPECT_TRUE(bottom.members.empty());
    // One range for each NSEL line, in file order and not merged, although the first two (1 to 4
    // and 5 to 25000004) follow on from each other and the third overlaps the second. The ASSERT
    // guards the indexing below.
    ASSERT_EQ(bottom.member_ranges.size(), 3u);
    // The third NSEL line is the one with an increment, so it shows that first, last and step all
    // survive.
    EXPECT_EQ(bottom.member_ranges[2].first, 7);
    EXPECT_EQ(bottom.member_ranges[2].last, 49999989);
    EXPECT_EQ(bottom.member_ranges[2].step, 2);
    // One member more reaches past the cap, as before.
    gp_reader::Reader_Run over("ANSYS", cap_archive() + "NSEL,A,NODE,,1,3\n", o);
    // The cap covers all groups together: the new range belongs to a third group, yet 49999998 + 3
    // = 50000001 is too many.
    EXPECT_EQ(over.result, 0);
    // The message gives the size of the refused selection, 3, and not the running total.
    EXPECT_EQ(over.messages, "Error at line 16: selection of 3 items is too large (at most "
                             "50000000 group members in all).\n");
}

// Runs the whole program on the same archive. Ids that do not exist must lead to warnings and an
// exit status of 0, not to a failure, and the faces must still be put in the right zone.
TEST(Ansys_Selections, RangesOfTheCapConvertByTheRecordsThatExist) {
    gp_test::Scratch scratch;
    const std::string input = scratch.file("cap.ans");
    gp_test::write_file(input, cap_archive());
    // The format is named by the -t option with its value attached, and the archive is given as a
    // file, so this run also covers reading from disk.
    const gp_test::Run_Result r = gp_test::run_gridport({"-tANSYS", input});
    // Everything below looks at the output of a finished conversion, so a failed run stops here
    // and shows its error text.
    ASSERT_EQ(r.status, 0) << r.err;
    // Of the 49999996 node members, nine refer to existing nodes: 1 to 4, 5 to 8, and 7 once more
    // through the third range. That leaves 49999987 to ignore. Of elements 1 and 2 only element 1
    // exists, so one is ignored. Searching for both warnings as a single string also fixes their
    // order and that nothing is printed between them.
    EXPECT_NE(r.err.find("Warning: ignoring 49999987 items of group group-0 that refer to "
                         "undefined nodes or elements.\nWarning: ignoring 1 items of group "
                         "group-1 that refer"),
              std::string::npos)
        << r.err;
    // The bottom zone: the faces whose nodes the group marks (nodes 1 to 8,
    // node 7 twice): all six faces of the hexahedron.
    EXPECT_NE(r.out.find("(13 (1 1 6 3 4)"), std::string::npos) << r.out.substr(0, 2000);
}

// Reads an archive from the samples directory, so a change to that file has to be matched by the
// counts here.
TEST(Ansys_Sample, TheShippedSampleReads) {
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    Mesh_Model m(o);
    Reader_Input in;
    // KV_SOURCE_DIR is a macro that the build must define as a string; the samples directory lies
    // beside the directory it names. The test stops if the file cannot be opened, as the counts
    // would then mean nothing.
    ASSERT_TRUE(in.open(std::string(KV_SOURCE_DIR) + "/../samples/gridport/three_blocks.ans"));
    // Capturing starts just before the read, so the captured text holds what the reader prints and
    // the comparison below can demand that it be empty: a sample must not cause warnings.
    testing::internal::CaptureStderr();
    ASSERT_EQ(read_ansys(in, m, o), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Sixteen nodes for three hexahedra means that neighbours share nodes: a row of three has four
    // layers of four nodes, whereas separate blocks would need 24.
    EXPECT_EQ(m.node_count(), 16);
    EXPECT_EQ(m.element_count(), 3);
    // Four-node or collapsed elements would leave the element count at three, so the kind is
    // checked for each element.
    for (const Element &e : m.elements)
        EXPECT_EQ(e.kind, KIND_HEX);
    // Has to hold before groups[0] to groups[2] are used. The groups are found by position, since
    // their names come from their numbers and not from the CM lines.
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
    // Commas and line ends are listed three times to make them more likely, so that commands more
    // often get fields and lines stay short. Some numbers are chosen for their range: 1e400 is too
    // large for a double, 99999999999 does not fit a 32-bit int, and 2147483647 is the largest
    // value that does, so adding one to it would overflow.
    const char *pieces[] = {
        "N",          "EN",  "NSEL", "ESEL", "CM",     "NBLOCK", "EBLOCK",  "R5.3",
        "R5.4",       "LOC", "S",    "ALL",  "NODE",   "ELEM",   ",",       ",",
        ",",          " ",   "\t",   "\r",   "-1",     "0",      "1",       "2",
        "3",          "8",   "20",   "-7",   "1.5",    "1e400",  "-2.5D-1", "99999999999",
        "2147483647", "\n",  "\n",   "\n",   "(19i9)", "x"};
    // A run of 300 digits, far longer than any int and longer than an ordinary field, to exercise
    // whatever limits the number parsing has.
    const std::string long_piece(300, '7');
    // A fixed seed gives the same 400 archives on each run, so the round number printed by a
    // failed check is enough to make the archive again.
    unsigned seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps around by definition, which this linear congruential generator
        // relies on; with a signed type the overflow would be undefined.
        seed = seed * 1103515245u + 12345u;
        // The lowest eight bits are dropped because the low bits of such a generator repeat after
        // short periods. What remains is a value from 0 to 16777215.
        return (seed >> 8) & 0xffffff;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // From 0 to 199 pieces, so an empty archive is possible too.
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
        // The three options change with periods 3, 5 and 7. These share no factor, so the
        // combinations repeat only after 105 rounds, and 400 rounds include each of the eight
        // mixes; round 0 has all three special settings at once.
        o.zoning_method = (round % 3 == 0) ? ZONING_NONE : ZONING_GROUP;
        o.surface = round % 5 == 0;
        o.verbose = round % 7 == 0;
        Mesh_Model m(o);
        Reader_Input in;
        in.open_text(text);
        // Most random text draws messages. They are captured to keep the test output readable and
        // then dropped, since only the result and the model are judged.
        testing::internal::CaptureStderr();
        int result = read_ansys(in, m, o);
        testing::internal::GetCapturedStderr();
        // Either result is acceptable; the round is printed so that the archive can be found
        // again.
        EXPECT_TRUE(result == 0 || result == 1) << round;
        // The model is checked even when the reader returned 0, because what was stored before an
        // error stays in it and must obey the same rules.
        for (const Node &n : m.nodes)
            EXPECT_GE(n.id, 0);
        for (const Element &e : m.elements) {
            EXPECT_GE(e.id, 0);
            // Relies on the order of the enumerators, with KIND_TRI lowest and KIND_HEX highest
            // among the kinds the reader may store.
            EXPECT_TRUE(e.kind >= KIND_TRI && e.kind <= KIND_HEX) << e.kind;
            // Only as many entries of nodes as the kind has are looked at; a triangle, for
            // example, has three.
            for (int k = 0; k < Kind_Nodes(e.kind); ++k)
                EXPECT_GE(e.nodes[k], 0);
        }
        // A group can hold single members as well as ranges, so both lists are checked.
        for (const Group &g : m.groups) {
            for (const Member &mb : g.members)
                EXPECT_GE(mb.index, 0);
            // Code that walks a range counts from first to last by step. A range with first above
            // last would be empty, and a step below 1 would never reach the end, so neither may be
            // stored.
            for (const Member_Range &r : g.member_ranges) {
                EXPECT_GE(r.first, 0);
                EXPECT_LE(r.first, r.last);
                EXPECT_GE(r.step, 1);
            }
        }
    }
}

} // namespace
