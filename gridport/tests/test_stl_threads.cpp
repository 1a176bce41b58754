// The text STL reader on one thread and on several: the lines parsed in
// pieces give the same model, the same messages in the same order and the
// same result, with the first error in file order reported at its own
// line, whether the input is given bytes or a file read through the
// buffer. Facets are cut by the pieces at any of their lines; end lines,
// solids after them and lines out of place are read line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridport/tests/piece_cases.h"

using namespace gridport;

namespace {

using gp_pieces::first_lines;
using gp_reader::Element_Row;
using gp_reader::Node_Row;
using gp_threads::Input_Case;
using gp_threads::Numbers;
using gp_threads::Outcome;
using gp_threads::with_line;

constexpr int FACETS = 700;
// A facet's lines, and the first line of facet f (from 0) in a file of one
// solid.
constexpr int FACET_LINES = 7;
int facet_line(int f) {
    return 2 + FACET_LINES * f;
}

struct Written_Facets {
    std::string text; // the facet blocks
    std::vector<Node_Row> nodes;
    std::vector<Element_Row> elements;
};

// Facet blocks with the keywords in any letter case and spacing, and the
// triangles they give after first facets (nodes numbered on from there).
Written_Facets facets_of(int count, unsigned seed, int first = 0) {
    static const char *const outer[] = {"outer loop", "OUTER LOOP", "Outer"};
    static const char *const vertex[] = {"vertex", "VERTEX", "Vertex"};
    Numbers n(seed);
    Written_Facets written;
    for (int f = first; f < first + count; ++f) {
        written.text += "  facet normal 0 0 1\n   " + std::string(outer[n.next(3)]) + "\n";
        for (int v = 0; v < 3; ++v) {
            double xyz[3];
            written.text += std::string(1 + n.next(4), ' ') + vertex[n.next(3)];
            for (double &c : xyz) {
                c = (static_cast<double>(n.next(100000)) - 50000.0) / 16.0;
                written.text += std::string(1 + n.next(3), ' ') + gp_test::text_format("%.9g", c);
            }
            written.text += "\n";
            written.nodes.push_back({3 * f + v, xyz[0], xyz[1], xyz[2]});
        }
        written.text += n.next(5) == 0 ? "\n" : "   endloop\n";
        written.text += n.next(5) == 0 ? "anything\n" : "  endfacet\n";
        written.elements.push_back({f + 1, KIND_TRI, {3 * f, 3 * f + 1, 3 * f + 2}});
    }
    return written;
}

const Written_Facets &facets() {
    static const Written_Facets written = facets_of(FACETS, 1);
    return written;
}
std::string solid(const std::string &facet_text) {
    return "solid part\n" + facet_text + "endsolid part\n";
}
const std::string &mesh() {
    static const std::string text = solid(facets().text);
    return text;
}

std::string at_line(int line) {
    return "Error at line " + std::to_string(line) + ": ";
}

void expect_written(const std::string &text, const std::vector<Node_Row> &nodes,
                    const std::vector<Element_Row> &elements) {
    const Outcome outcome = gp_threads::expect_same_for_any_threads("STL", text);
    EXPECT_EQ(outcome.result, 1) << outcome.messages;
    EXPECT_EQ(outcome.messages, "");
    EXPECT_EQ(outcome.nodes, nodes);
    EXPECT_EQ(outcome.elements, elements);
}

TEST(Stl_Threads_Model, FacetsCutAnywhereAreReadAsWritten) {
    expect_written(mesh(), facets().nodes, facets().elements);
    const std::string crlf = gp_threads::with_carriage_returns(mesh());
    expect_written(crlf.substr(0, crlf.size() - 2), facets().nodes, facets().elements);
}

// Solids after an end line ("endsolid" or "end solid"), blank lines between,
// are read on; text after the last one is not read.
TEST(Stl_Threads_Model, SeveralSolidsAreReadWhole) {
    const Written_Facets second = facets_of(300, 2, FACETS);
    std::vector<Node_Row> nodes = facets().nodes;
    nodes.insert(nodes.end(), second.nodes.begin(), second.nodes.end());
    std::vector<Element_Row> elements = facets().elements;
    elements.insert(elements.end(), second.elements.begin(), second.elements.end());
    const std::string two = "solid a\n" + facets().text + "End Solid a\n\n  \t\nSOLID b\n" +
                            second.text + "endsolid b\nmore text\n" + facets().text;
    expect_written(two, nodes, elements);
}

TEST(Stl_Threads_Model, LongLinesAndNulBytesInLinesNotExamined) {
    std::string text =
        with_line(mesh(), facet_line(300) + 2, " vertex 1 2 3" + std::string(300, ' ') + "\n");
    text = with_line(text, facet_line(400) + 5, std::string("endloop\0 x\n", 11));
    text = with_line(text, facet_line(401), std::string(260, 'f') + "\n");
    std::vector<Node_Row> nodes = facets().nodes;
    nodes[3 * 300] = {3 * 300, 1, 2, 3};
    expect_written(text, nodes, facets().elements);
}

TEST(Stl_Threads_Random, ManySmallPiecesReadAsOneThread) {
    for (unsigned seed = 30; seed < 34; ++seed) {
        const Written_Facets written = facets_of(200, seed);
        const Outcome outcome = gp_threads::expect_same_for_any_threads("STL", solid(written.text));
        EXPECT_EQ(outcome.nodes, written.nodes) << "seed " << seed;
        EXPECT_EQ(outcome.elements, written.elements) << "seed " << seed;
    }
}

// ---- messages ----

class Stl_Threads : public ::testing::TestWithParam<Input_Case> {};

TEST_P(Stl_Threads, SameModelAndMessagesForAnyThreads) {
    gp_threads::expect_case_outcome("STL", GetParam());
}

const std::string NO_OUTER = "expected 'outer loop' token in ASCII format.\n";
const std::string NO_VERTEX = "expected 'vertex' token.\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, Stl_Threads,
    ::testing::Values(
        Input_Case{"facets", mesh, 1, ""},
        // The first error in file order wins, whichever piece it is in.
        Input_Case{"no_outer_line_in_a_middle_piece",
                   [] {
                       return with_line(with_line(mesh(), facet_line(500) + 1, "loop\n"),
                                        facet_line(350) + 1, "  outerloop\n");
                   },
                   0, [] { return at_line(facet_line(350) + 1) + NO_OUTER; }},
        Input_Case{"no_vertex_line_in_a_middle_piece",
                   [] { return with_line(mesh(), facet_line(420) + 4, "  vertexx 1 2 3\n"); }, 0,
                   [] { return at_line(facet_line(420) + 4) + NO_VERTEX; }},
        Input_Case{"end_line_in_place_of_a_vertex",
                   [] { return with_line(mesh(), facet_line(222) + 2, "endsolid part\n"); }, 0,
                   [] { return at_line(facet_line(222) + 2) + NO_VERTEX; }},
        Input_Case{"input_ends_after_a_facet_line",
                   [] { return first_lines(mesh(), facet_line(600)); }, 0,
                   [] { return at_line(facet_line(600) + 1) + NO_OUTER; }},
        Input_Case{"input_ends_among_the_vertices",
                   [] { return first_lines(mesh(), facet_line(600) + 2); }, 0,
                   [] { return at_line(facet_line(600) + 3) + "unexpected EOF.\n"; }},
        Input_Case{"input_ends_after_the_vertices",
                   [] { return first_lines(mesh(), facet_line(600) + 4); }, 1, ""},
        Input_Case{"no_end_line", [] { return "solid x\n" + facets().text; }, 1, ""}),
    gp_pieces::Case_Name());

} // namespace
