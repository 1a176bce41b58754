// The TECPLOT reader on one thread and on several: node and element lines
// parsed in pieces give the same model, the same messages in the same
// order and the same result, with the first error in file order reported
// at its own line, whether the input is given bytes or a file read through
// the buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gridport/tests/piece_cases.h"

using namespace gridport;

namespace {

using gp_reader::Element_Row;
using gp_reader::Node_Row;
using gp_threads::Input_Case;
using gp_threads::Numbers;
using gp_threads::Outcome;
using gp_threads::with_line;

constexpr int NODES = 2500;
constexpr int ELEMENTS = 2500;
// The zone line, the first node line and the first element line (from 1).
constexpr int ZONE_LINE = 3;
constexpr int FIRST_NODE_LINE = ZONE_LINE + 1;
constexpr int FIRST_ELEMENT_LINE = FIRST_NODE_LINE + NODES;

struct Written_Zone {
    std::string nodes, elements;
    std::vector<Node_Row> node_rows;
    std::vector<Element_Row> element_rows;
};

// Node lines of three values (two in two dimensions) and tetrahedron lines
// with nodes among the first 400, by one or more blanks.
Written_Zone zone_lines(unsigned seed, int dimension = 3) {
    Numbers n(seed);
    Written_Zone zone;
    for (int i = 1; i <= NODES; ++i) {
        double xyz[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < dimension; ++k) {
            xyz[k] = (static_cast<double>(n.next(100000)) - 50000.0) / 32.0;
            zone.nodes += std::string(1 + n.next(3), ' ') + gp_test::text_format("%.10g", xyz[k]);
        }
        zone.nodes += "\n";
        zone.node_rows.push_back({i, xyz[0], xyz[1], xyz[2]});
    }
    for (int j = 1; j <= ELEMENTS; ++j) {
        std::vector<int> nodes;
        const int base = 1 + static_cast<int>(n.next(390));
        for (int k = 0; k < 4; ++k) {
            nodes.push_back(base + 2 * k + static_cast<int>(n.next(2)));
            zone.elements += std::string(1 + n.next(2), ' ') + std::to_string(nodes.back());
        }
        zone.elements += "\n";
        zone.element_rows.push_back({j, KIND_TET, nodes});
    }
    return zone;
}

std::string zone_file(const std::string &nodes, const std::string &elements, int node_count = NODES,
                      int element_count = ELEMENTS) {
    return "TITLE = \"t\"\nVARIABLES = \"X\" \"Y\" \"Z\"\n" +
           gp_test::text_format("ZONE N=%d, E=%d, F=FEPOINT, ET=TETRAHEDRON\n", node_count,
                                element_count) +
           nodes + elements;
}

const Written_Zone &zone() {
    static const Written_Zone written = zone_lines(1);
    return written;
}
const std::string &mesh() {
    static const std::string text = zone_file(zone().nodes, zone().elements);
    return text;
}

std::string at_line(int line) {
    return "Error at line " + std::to_string(line) + ": ";
}

// ---- cases ----

class Tecplot_Threads : public ::testing::TestWithParam<Input_Case> {};

TEST_P(Tecplot_Threads, SameModelAndMessagesForAnyThreads) {
    gp_threads::expect_case_outcome("TECPLOT", GetParam());
}

TEST(Tecplot_Threads_Model, NodesAndElementsAreReadAsWritten) {
    for (const std::string &text : {mesh(), gp_threads::with_carriage_returns(mesh()).substr(
                                                0, mesh().size() + ELEMENTS + NODES + 3 - 2)}) {
        const Outcome outcome = gp_threads::expect_same_for_any_threads("TECPLOT", text);
        EXPECT_EQ(outcome.result, 1) << outcome.messages;
        EXPECT_EQ(outcome.nodes, zone().node_rows);
        EXPECT_EQ(outcome.elements, zone().element_rows);
    }
}

TEST(Tecplot_Threads_Model, TwoDimensionalNodesAreReadAsWritten) {
    const Written_Zone planar = zone_lines(3, 2);
    Run_Options options;
    options.dimension = 2;
    const Outcome outcome = gp_threads::expect_same_for_any_threads(
        "TECPLOT", zone_file(planar.nodes, planar.elements), options);
    EXPECT_EQ(outcome.nodes, planar.node_rows);
    EXPECT_EQ(outcome.elements, planar.element_rows);
}

TEST(Tecplot_Threads_Random, ManySmallPiecesReadAsOneThread) {
    for (unsigned seed = 20; seed < 24; ++seed) {
        const Written_Zone written = zone_lines(seed);
        const Outcome outcome = gp_threads::expect_same_for_any_threads(
            "TECPLOT", zone_file(written.nodes, written.elements));
        EXPECT_EQ(outcome.nodes, written.node_rows) << "seed " << seed;
        EXPECT_EQ(outcome.elements, written.element_rows) << "seed " << seed;
    }
}

// A node line and an element line longer than a line piece, with their
// values as written.
std::string long_lines() {
    const std::string padding(300, ' ');
    return zone_file(with_line(zone().nodes, 1300, " 1 2 3" + padding + "\n"),
                     with_line(zone().elements, 1700, padding + "4 5 6 7\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Tecplot_Threads,
    ::testing::Values(
        Input_Case{"nodes_and_elements", mesh, 1, ""},
        Input_Case{"long_lines_and_nul_bytes",
                   [] {
                       std::string text = long_lines();
                       const std::size_t at = text.find(zone().nodes.substr(0, 20)) + 5000;
                       text.insert(text.find('\n', at) + 3, std::string("\0 9 9", 5));
                       return text;
                   },
                   1, ""},
        Input_Case{"words_after_the_values_and_commas",
                   [] {
                       return zone_file(with_line(zone().nodes, 900, "1,5 2 3 4 5 x\n"),
                                        with_line(zone().elements, 1900, "1 2,7 3 4 9 9\n"));
                   },
                   1, ""},
        Input_Case{"fewer_elements_counted_than_given",
                   [] { return zone_file(zone().nodes, zone().elements, NODES, ELEMENTS - 9); }, 1,
                   ""},
        Input_Case{"input_ends_in_the_node_lines",
                   [] { return zone_file(zone().nodes, "", NODES + 1000, ELEMENTS); }, 0,
                   [] { return at_line(FIRST_ELEMENT_LINE) + "unexpected EOF.\n"; }},
        Input_Case{"input_ends_in_the_element_lines",
                   [] { return zone_file(zone().nodes, zone().elements, NODES, ELEMENTS + 3); }, 0,
                   [] { return at_line(FIRST_ELEMENT_LINE + ELEMENTS) + "unexpected EOF.\n"; }},
        // The first error in file order wins, whichever piece it is in.
        Input_Case{"element_errors_in_several_pieces",
                   [] {
                       return zone_file(zone().nodes,
                                        with_line(with_line(zone().elements, 2100, "1 2 -9 4\n"),
                                                  1400, "1 -3 2 4\n"));
                   },
                   0, "Error: element 1400 refers to negative node id -3.\n"}),
    gp_pieces::Case_Name());

} // namespace
