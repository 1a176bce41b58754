// The TECPLOT reader: the zone line's tokens, node and element lines in two
// and three dimensions, and the refused zone lines.
#include <gtest/gtest.h>

#include <string>

#include "gridport/tests/reader_case.h"

using namespace gridport;

namespace {

using gp_reader::Reader_Case;
using gp_reader::Reader_Cases;

const std::string head = "TITLE = \"t\"\nVARIABLES = \"X\", \"Y\", \"Z\"\n";
// The corners of the unit square, all with z = 5. The value is not zero so that a case can tell a
// z that was read from one that was skipped: in two dimensions the same text must give z = 0.
const std::string quad_nodes = "0 0 5\n1 0 5\n1 1 5\n0 1 5\n";

INSTANTIATE_TEST_SUITE_P(
    Tecplot, Reader_Cases,
    ::testing::Values(
        Reader_Case{"quadrilateral_zone",
                    "TECPLOT",
                    head + "ZONE N=4, E=1, F=FEPOINT, ET=QUADRILATERAL\n" + quad_nodes + "1 2 3 4\n",
                    1,
                    "",
                    {{1, 0, 0, 5}, {2, 1, 0, 5}, {3, 1, 1, 5}, {4, 0, 1, 5}},
                    {{1, KIND_QUAD, {1, 2, 3, 4}}},
                    {}},
        gp_reader::with_options(
            Reader_Case{"two_dimensions_read_x_and_y_only",
                        "TECPLOT",
                        head + "ZONE N=4, E=1, ET=QUADRILATERAL\n" + quad_nodes + "1 2 3 4\n",
                        1,
                        "",
                        {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 1, 1, 0}, {4, 0, 1, 0}},
                        {{1, KIND_QUAD, {1, 2, 3, 4}}},
                        {}},
            2, false, ZONING_NONE, false),
        Reader_Case{"tetrahedra_and_other_tokens",
                    "TECPLOT",
                    head + "ZONE T=\"a\", ET=TETRAHEDRON, N=4, E=2, DT=(SINGLE)\n" + quad_nodes +
                        "1 2 3 4\n4 3 2 1 9\n",
                    1,
                    "",
                    {{1, 0, 0, 5}, {2, 1, 0, 5}, {3, 1, 1, 5}, {4, 0, 1, 5}},
                    {{1, KIND_TET, {1, 2, 3, 4}}, {2, KIND_TET, {4, 3, 2, 1}}},
                    {}},
        Reader_Case{"unknown_element_type",
                    "TECPLOT",
                    head + "ZONE T=\"a\", N=4, E=1, ET=BRICK\n",
                    0,
                    "Error at line 3: Unknown element type..\n",
                    {},
                    {},
                    {}},
        Reader_Case{"only_the_point_form",
                    "TECPLOT",
                    head + "ZONE N=3, E=1, F=FEBLOCK, ET=TRIANGLE\n",
                    0,
                    "Error at line 3: Only FEPOINT format supported..\n",
                    {},
                    {},
                    {}},
        Reader_Case{"node_count_not_a_number",
                    "TECPLOT",
                    head + "ZONE N=many, E=1, ET=TRIANGLE\n",
                    0,
                    "Error at line 3: Couldn't read number of nodes..\n",
                    {},
                    {},
                    {}},
        Reader_Case{"element_count_not_a_number",
                    "TECPLOT",
                    head + "ZONE N=3, E=, ET=TRIANGLE\n",
                    0,
                    "Error at line 3: Couldn't read number of elements..\n",
                    {},
                    {},
                    {}},
        // A zone line lacking a token is refused with the message of the
        // first item missing (element type, node count, element count).
        Reader_Case{"no_element_type",
                    "TECPLOT",
                    head + "ZONE N=3, E=1, F=FEPOINT\n",
                    0,
                    "Error at line 3: Unknown element type..\n",
                    {},
                    {},
                    {}},
        Reader_Case{"no_node_count",
                    "TECPLOT",
                    head + "ZONE E=1, ET=TRIANGLE\n",
                    0,
                    "Error at line 3: Couldn't read number of nodes..\n",
                    {},
                    {},
                    {}},
        Reader_Case{"tokens_end_at_the_first_empty_one",
                    "TECPLOT",
                    head + "ZONE N=3, ET=TRIANGLE,, E=1\n",
                    0,
                    "Error at line 3: Couldn't read number of elements..\n",
                    {},
                    {},
                    {}},
        Reader_Case{"huge_count_ends_at_the_end_of_input",
                    "TECPLOT",
                    head + "ZONE N=2000000000, E=1, ET=TRIANGLE\n0 0 0\n",
                    0,
                    "Error at line 5: unexpected EOF.\n",
                    {{1, 0, 0, 0}},
                    {},
                    {}},
        Reader_Case{"input_ends_before_the_zone_line", "TECPLOT", head, 0,
                    "Error at line 3: unexpected EOF.\n", {}, {}, {}},
        Reader_Case{"negative_counts_read_nothing",
                    "TECPLOT",
                    head + "ZONE N=-3, E=-1, ET=HEXAHEDRAL\n",
                    1,
                    "",
                    {},
                    {},
                    {}}),
    gp_reader::Case_Name());

// The refused type is also echoed, and to the other stream: the case table checks the error
// message, this test checks the whole token, with its "ET=", between angle brackets.
TEST(Tecplot_Unknown_Type, TheTokenGoesToStandardOutput) {
    Run_Options o;
    // The capture has to begin before the Reader_Run is built, because its constructor does the
    // reading and run.result is already set when it returns.
    testing::internal::CaptureStdout();
    gp_reader::Reader_Run run("TECPLOT", head + "ZONE N=4, E=1, ET=BRICK\n", o);
    // Text printed through stdio may still sit in its buffer, so it is flushed before the captured
    // output is fetched and compared.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "<ET=BRICK>\n");
    EXPECT_EQ(run.result, 0);
}

} // namespace
