// Lines longer than 255 characters in the readers of words and numbers: a
// number across the 255th column reads whole in every one of them, a long
// line counts as one line in the messages after it, a PLOT3D grid written
// in long rows converts as the same grid in short ones, and a line that
// cannot be held ends the run with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/reader_case.h"
#include "gridport/tests/reader_harness.h"

using namespace gridport;

namespace {

using gp_reader::Node_Row;
using gp_reader::Reader_Case;

// text padded with blanks to 250 characters: a number written after it
// crosses the 255th column.
std::string padded(const std::string &text) {
    return text + std::string(250 - text.size(), ' ');
}

const std::string number = "1.23456789";
const double value = 1.23456789;

const std::string facet = "facet normal 0 0 1\n outer loop\n" + padded("  vertex 0 0") + number +
                          "\n  vertex 1 0 0\n  vertex 0 1 0\n endloop\nendfacet\n";
const std::vector<Node_Row> facet_nodes = {{0, 0, 0, value}, {1, 1, 0, 0}, {2, 0, 1, 0}};
const std::string tecplot_head = "title\nvariables\nZONE N=3, E=1, F=FEPOINT, ET=TRIANGLE\n";

class Long_Lines : public ::testing::TestWithParam<Reader_Case> {};

TEST_P(Long_Lines, Read) {
    gp_reader::expect_read(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    NumberAcrossColumn255, Long_Lines,
    ::testing::Values(
        Reader_Case{"plot3d_text",
                    "PLOT3DF",
                    "1\n2 2 1\n" + padded("0 1 0") + number + "\n0 0 1 1\n",
                    1,
                    "",
                    {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, value, 1, 0}}},
        Reader_Case{"tecplot",
                    "TECPLOT",
                    tecplot_head + padded("0 0") + number + "\n1 0 0\n0 1 0\n1 2 3\n",
                    1,
                    "",
                    {{1, 0, 0, value}, {2, 1, 0, 0}, {3, 0, 1, 0}}},
        Reader_Case{"open_inventor", "OIV",
                    "Coordinate3 {\n point [\n" + padded("0 0") + number + " 1 0 0\n ]\n}\n", 1, "",
                    std::vector<Node_Row>{{0, 0, 0, value}, {1, 1, 0, 0}}},
        Reader_Case{"hypermesh",
                    "HYPER",
                    padded("*node(1,0,0,") + number + ",0,0,0,0,0)\n",
                    1,
                    "",
                    {{1, 0, 0, value}}},
        Reader_Case{"ktl", "KTL", facet, 1, "", facet_nodes},
        Reader_Case{"stl_text", "STL", "solid a\n" + facet + "endsolid a\n", 1, "", facet_nodes},
        Reader_Case{"pro_engineer",
                    "PROE",
                    padded("%NODE 1 0 0 0 0") + number + "\n",
                    1,
                    "",
                    {{1, 0, 0, value}}},
        Reader_Case{"ansys_command",
                    "ANSYS",
                    padded("N,1,0,0,") + number + "\n",
                    1,
                    "",
                    {{1, 0, 0, value}}}),
    gp_reader::Case_Name());

const std::string blanks(300, ' ');

// The line numbers of messages after a long line: it counts as one line.
INSTANTIATE_TEST_SUITE_P(
    ErrorLineAfterALongLine, Long_Lines,
    ::testing::Values(
        Reader_Case{"stl_text", "STL",
                    "solid a\nfacet normal" + blanks +
                        "0 0 1\n outer loop\n  vertex 0 0 0\n  bad 1 0 0\n",
                    0, "Error at line 5: expected 'vertex' token.\n\nTrying binary instead.\n"},
        Reader_Case{"ktl", "KTL", "facet normal" + blanks + "\n outer loop\n  vertex 0 0 0\n bad\n",
                    0, "Error at line 4: expected 'vertex' token.\n"},
        // In pieces the blanks after the first node would have been the
        // second node, and the last line the element.
        Reader_Case{"tecplot", "TECPLOT", tecplot_head + "0 0 0" + blanks + "\n1 0 0\n0 1 0\n", 0,
                    "Error at line 7: unexpected EOF.\n"},
        Reader_Case{"pro_engineer", "PROE",
                    padded("%NODE 1 0 0 0 0") + "1.5" + blanks + "\n%ELEM 1 0 0 7\n", 0,
                    "Error at line 2: Element type 7 not defined.\n"},
        Reader_Case{"ansys_command", "ANSYS", "N,1,0,0" + blanks + ",1\nN,R5.3,XYZ,2\n", 0,
                    "Error at line 2: Only Cartesian coordinates supported.\n"}),
    gp_reader::Case_Name());

// A grid of ni x nj x nk points in PLOT3D text, per_line numbers a line,
// with values of 17 significant digits.
std::string plot3d_grid(int ni, int nj, int nk, int per_line) {
    std::string text =
        "1\n" + std::to_string(ni) + " " + std::to_string(nj) + " " + std::to_string(nk) + "\n";
    const int points = ni * nj * nk;
    for (int c = 0; c < 3; ++c) {
        for (int p = 0; p < points; ++p) {
            const int i = p % ni, j = p / ni % nj, k = p / (ni * nj);
            const double v = (c == 0 ? i : (c == 1 ? j : k)) / 7.0 + p * 1e-9;
            char word[40];
            std::snprintf(word, sizeof word, "%.17g", v);
            text += word;
            text += (p + 1) % per_line == 0 || p + 1 == points ? "\n" : " ";
        }
    }
    return text;
}

// The length of the longest line of text.
std::size_t longest_line(const std::string &text) {
    std::size_t longest = 0, start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start))
        longest = std::max(longest, end - start);
    return longest;
}

// gmsh writes one row of i a line: with 22 points a row the lines hold
// about 400 characters.
TEST(Long_Lines_Plot3d, LongRowsConvertAsShortOnes) {
    gp_test::Scratch s;
    const std::string rows = plot3d_grid(22, 3, 2, 22), short_lines = plot3d_grid(22, 3, 2, 3);
    ASSERT_GT(longest_line(rows), 380u);
    ASSERT_LT(longest_line(short_lines), 80u);
    gp_test::write_file(s.file("rows.unf"), rows);
    gp_test::write_file(s.file("short.unf"), short_lines);
    const gp_test::Run_Result r = gp_test::run_gridport({"-tPLOT3DF", s.file("rows.unf")});
    const gp_test::Run_Result t = gp_test::run_gridport({"-tPLOT3DF", s.file("short.unf")});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(t.status, 0) << t.err;
    EXPECT_EQ(r.err.find("Warning"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, t.out);
    EXPECT_NE(r.out.find("(12 (0 1 2a"), std::string::npos) << r.out.substr(0, 400); // 42 cells
}

// Standard input that never ends a line (an endless stream of NUL bytes) is
// refused once the line passes the stream's limit, and the run fails.
TEST(Long_Lines_Program, EndlessLineFromAStreamEndsTheRun) {
    const gp_test::Run_Result r = gp_test::run_gridport({"-tPLOT3DF"}, "/dev/zero");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error at line 1: line of more than 67108864 characters from a stream (a "
                         "file given by name can hold longer ones).\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Error: couldn't read input file 'standard input': File too large.\n"),
              std::string::npos)
        << r.err;
}

} // namespace
