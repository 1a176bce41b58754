// The Pro/ENGINEER neutral file reader: element type definitions, nodes,
// elements of the defined types, and the reported definitions.
#include <gtest/gtest.h>

#include <string>

#include "gridport/tests/reader_case.h"

using namespace gridport;

namespace {

using gp_reader::Reader_Case;
using gp_reader::Reader_Cases;

// Four nodes shared by rows through concatenation: the origin and the points one unit along x, y
// and z, enough for one tetrahedron. In a node line the id comes first, then two fields that leave
// no trace in the expected nodes, then the coordinates, so "%NODE 2 0 0 1 0 0" is node 2 at (1, 0,
// 0). Being a std::string, it can be joined with + to the literals on both sides.
const std::string nodes = "%NODE 1 0 0 0 0 0\n%NODE 2 0 0 1 0 0\n%NODE 3 0 0 0 1 0\n"
                          "%NODE 4 0 0 0 0 1\n";

// An element line gives its id, two fields, the type number, two more fields and then the node
// ids: "%ELEM 2 0 0 2 0 0 2 3 4" is element 2 of type 2 on nodes 2, 3 and 4. The number after a
// row's text is the expected result, followed by the exact messages. A message need not mean
// failure: a parabolic type or type 101 is reported with result 1, while an element of an
// undefined type gives 0 and keeps the node read before it. Surplus ids are dropped, so eight ids
// on a quad leave 1, 2, 3, 4.
INSTANTIATE_TEST_SUITE_P(
    Proe, Reader_Cases,
    ::testing::Values(
        Reader_Case{"tetra_and_triangle_types",
                    "PROE",
                    "%ELEM_TYPE 1 DEF a b c TETRA LINEAR 4 0 0\n"
                    "%ELEM_TYPE 1 EDGE e 1 0 1\n%ELEM_TYPE 1 FACE f 1 0 1 2 3\n"
                    "%ELEM_TYPE 2 DEF a b c TRIANGLE LINEAR 3 0 0\n" +
                        nodes + "%ELEM 1 0 0 1 0 0 1 2 3 4\n%ELEM 2 0 0 2 0 0 2 3 4\n",
                    1,
                    "",
                    {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 0, 1, 0}, {4, 0, 0, 1}},
                    {{1, KIND_TET, {1, 2, 3, 4}}, {2, KIND_TRI, {2, 3, 4}}},
                    {}},
        // A parabolic type is reported and still used; its elements take as
        // many node ids as the definition says.
        Reader_Case{"parabolic_quad_reported_and_used",
                    "PROE",
                    "%ELEM_TYPE 1 DEF a b c QUAD PARABOLIC 8 0 0\n"
                    "%ELEM 1 0 0 1 0 0 1 2 3 4 5 6 7 8\n",
                    1,
                    "Error at line 1: Only linear elements are supported.\n",
                    {},
                    {{1, KIND_QUAD, {1, 2, 3, 4}}},
                    {}},
        Reader_Case{"type_above_100_ignored",
                    "PROE",
                    "%ELEM_TYPE 101 DEF a b c TRIANGLE LINEAR 3 0 0\n",
                    1,
                    "Error at line 1: Too many element definitions.\n",
                    {},
                    {},
                    {}},
        Reader_Case{"shape_without_a_kind_gives_invalid_elements",
                    "PROE",
                    "%ELEM_TYPE 5 DEF a b c WEDGE LINEAR 6 0 0\n%ELEM 3 0 0 5 0 0 1 2 3 4 5 6\n",
                    1,
                    "",
                    {},
                    {{3, KIND_INVALID, {}}},
                    {}},
        Reader_Case{"element_of_an_undefined_type",
                    "PROE",
                    "%ELEM_TYPE 3 FACE f 1 0 1 2 3\n%NODE 1 0 0 1 2 3\n%ELEM 1 0 0 3 0 0 1 1 1\n",
                    0,
                    "Error at line 3: Element type 3 not defined.\n",
                    {{1, 1, 2, 3}},
                    {},
                    {}},
        Reader_Case{"element_type_out_of_range",
                    "PROE",
                    "%ELEM 1 0 0 0 0 0 1 2 3\n",
                    0,
                    "Error at line 1: Element type 0 not defined.\n",
                    {},
                    {},
                    {}},
        Reader_Case{"huge_node_count_reads_one_line",
                    "PROE",
                    "%ELEM_TYPE 1 DEF a b c TETRA LINEAR 2000000000 0 0\n"
                    "%ELEM 1 0 0 1 0 0 1 2 3 4 5 6 7 8 9\n",
                    1,
                    "",
                    {},
                    {{1, KIND_TET, {1, 2, 3, 4}}},
                    {}},
        Reader_Case{"other_lines_and_case_passed_over",
                    "PROE",
                    "%node 1 0 0 0 0 0\n%NODES 1 0 0 0 0 0\nHEADER\n",
                    1,
                    "",
                    {},
                    {},
                    {}}),
    gp_reader::Case_Name());

} // namespace
