// The HyperMesh reader: nodes, components as groups, the five element
// commands, and elements joining the component defined last.
#include <gtest/gtest.h>

#include <string>

#include "gridport/tests/reader_case.h"

using namespace gridport;

namespace {

using gp_reader::Reader_Case;
using gp_reader::Reader_Cases;

// Each row below is one short HYPER text together with what reading it must give: the result code,
// the messages, then the nodes, elements and groups. The rows are handed to the parameterized
// suite Reader_Cases, which this file names but does not define, so adding a test here means
// adding a row. A row carries its whole input, so the rows do not depend on each other or on their
// order.
constexpr int ELEM = MEMBER_ELEMENT;

// In quad4(7,1,1,2,3,4) the fields are the element id 7, the component 1 and the corners 1 to 4;
// the element is expected in group 2. The 26-letter name ends at t, its twentieth letter, and the
// blank in "a b" turns into a hyphen. The wedge 1,2,3,4,2,6 repeats node 2 at both ends of one
// upright edge, which leaves the base 1,3,6,4 and the apex 2. Command names must match exactly and
// start in the first column.
INSTANTIATE_TEST_SUITE_P(
    Hyper, Reader_Cases,
    ::testing::Values(
        Reader_Case{"nodes_with_further_fields_and_exponents",
                    "HYPER",
                    "*node(1,0.5,-2,3,0,0,0)\n*node(2,1.5D1,0,1e-1)\n*node(3, 1 , 2 ,3)\n",
                    1,
                    "",
                    {{1, 0.5, -2, 3}, {2, 15, 0, 0.1}, {3, 1, 2, 3}},
                    {},
                    {}},
        // The element's own component field is not used: it joins the
        // component defined last.
        Reader_Case{"elements_join_the_last_component",
                    "HYPER",
                    "*component(1,\"inlet\",0,1,0)\n*component(2,\"wall\",0,1,0)\n"
                    "*quad4(7,1,1,2,3,4)\n",
                    1,
                    "",
                    {},
                    {{7, KIND_QUAD, {1, 2, 3, 4}}},
                    {{1, "inlet", {}}, {2, "wall", {{ELEM, 7}}}}},
        Reader_Case{"elements_before_any_component_go_to_group_0",
                    "HYPER",
                    "*tria3(1,5,1,2,3)\n*tetra4(2,5,1,2,3,4)\n*penta6(3,5,1,2,3,4,5,6)\n"
                    "*hexa8(4,5,1,2,3,4,5,6,7,8)\n",
                    1,
                    "",
                    {},
                    {{1, KIND_TRI, {1, 2, 3}},
                     {2, KIND_TET, {1, 2, 3, 4}},
                     {3, KIND_WEDGE, {1, 2, 3, 4, 5, 6}},
                     {4, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                    {{0, "group-0", {{ELEM, 1}, {ELEM, 2}, {ELEM, 3}, {ELEM, 4}}}}},
        Reader_Case{"component_name_cut_to_twenty_columns",
                    "HYPER",
                    "*component(3,\"abcdefghijklmnopqrstuvwxyz\",0)\n*component(4,\"a b\")\n",
                    1,
                    "",
                    {},
                    {},
                    {{3, "abcdefghijklmnopqrst", {}}, {4, "a-b", {}}}},
        Reader_Case{"other_lines_and_other_case_passed_over",
                    "HYPER",
                    "*NODE(1,0,0,0)\n *node(2,0,0,0)\n*nodes(3,0,0,0)\n# *node(4,0,0,0)\n",
                    1,
                    "",
                    {},
                    {},
                    {}},
        Reader_Case{"degenerate_wedge_becomes_a_pyramid",
                    "HYPER",
                    "*penta6(2,1,1,2,3,4,2,6)\n",
                    1,
                    "",
                    {},
                    {{2, KIND_PYRAMID, {1, 3, 6, 4, 2}}},
                    {{0, "group-0", {{ELEM, 2}}}}},
        Reader_Case{"negative_node_id_stops_the_read",
                    "HYPER",
                    "*node(-1,0,0,0)\n*node(2,0,0,0)\n",
                    0,
                    "Error: negative node id -1.\n",
                    {},
                    {},
                    {}}),
    gp_reader::Case_Name());

} // namespace
