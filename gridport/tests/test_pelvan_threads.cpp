// The PELVAN reader on one thread and on several: node and element lines
// parsed in pieces give the same model, the same messages in the same
// order and the same result, with the first error in file order reported
// at its own line, whether the input is given bytes or a file read through
// the buffer. Elements of two lines are cut by the pieces at any line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gridport/tests/reader_threads.h"

using namespace gridport;

namespace {

using gp_threads::Input_Case;
using gp_threads::Numbers;
using gp_threads::Outcome;
using gp_threads::with_line;

// ---- inputs ----

const std::string END = "ENDOFSECTION\n";

std::string control(int nodes, int elements) {
    return "        CONTROL INFO 2.4.6\n** NEUTRAL FILE\ntitle\nPROGRAM: test\ndate\n"
           "     NUMNP     NELEM     NGRPS    NBSETS     NDP     NDFVL\n" +
           gp_test::text_format("%10d%10d%10d%10d%10d%10d\n", nodes, elements, 1, 1, 3, 3) + END;
}
// The lines of the control section.
constexpr int CONTROL_LINES = 8;

std::string node_line(int id, double x, double y, double z) {
    return gp_test::text_format("%10d%20.11e%20.11e%20.11e\n", id, x, y, z);
}

// An element's first line and its continuation lines (seven nodes a line
// after 15 blank columns).
std::string element_lines(int id, int code, const std::vector<int> &nodes) {
    std::string text = gp_test::text_format("%8d%3d%3d ", id, code, static_cast<int>(nodes.size()));
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        if (k > 0 && k % 7 == 0) text += "\n" + std::string(15, ' ');
        text += gp_test::text_format("%8d", nodes[k]);
    }
    return text + "\n";
}

// Geometry codes with their node counts and kinds: bricks (two lines)
// most often.
struct Shape {
    int code, count, kind;
};
constexpr Shape SHAPES[] = {{4, 8, KIND_HEX},  {4, 8, KIND_HEX},   {4, 8, KIND_HEX},
                            {6, 4, KIND_TET},  {5, 6, KIND_WEDGE}, {7, 5, KIND_PYRAMID},
                            {2, 4, KIND_QUAD}, {3, 3, KIND_TRI}};

std::string nodes_section(int count, unsigned seed) {
    Numbers n(seed);
    std::string text = "   NODAL COORDINATES 2.4.6\n";
    for (int k = 1; k <= count; ++k)
        text += node_line(k, n.next(1000) / 7.0, -(n.next(1000) / 3.0), k * 0.5);
    return text + END;
}

// The elements written by element_lines_of: their first lines (counted
// from 1) and the elements as the model has them.
struct Written_Elements {
    std::vector<int> first_lines;
    std::vector<gp_reader::Element_Row> rows;
};

// The element lines of count elements with ids from 1, their nodes
// among the first 500.
std::string element_lines_of(int count, unsigned seed, Written_Elements &written) {
    Numbers n(seed);
    std::string text;
    int line = 1;
    for (int k = 1; k <= count; ++k) {
        const Shape shape = SHAPES[n.next(sizeof SHAPES / sizeof SHAPES[0])];
        std::vector<int> nodes;
        const int base = 1 + static_cast<int>(n.next(490));
        for (int j = 0; j < shape.count; ++j)
            nodes.push_back(base + j);
        text += element_lines(k, shape.code, nodes);
        written.first_lines.push_back(line);
        line += shape.count > 7 ? 2 : 1;
        // The model numbers the third and fourth corners (and the seventh
        // and eighth) of bricks and pyramids the other way round.
        if (shape.kind == KIND_HEX || shape.kind == KIND_PYRAMID) std::swap(nodes[2], nodes[3]);
        if (shape.kind == KIND_HEX) std::swap(nodes[6], nodes[7]);
        written.rows.push_back({k, shape.kind, nodes});
    }
    return text;
}

std::string elements_section(const std::string &lines) {
    return "      ELEMENTS/CELLS 2.4.6\n" + lines + END;
}

std::string group_section(int elements) {
    std::string text = "       ELEMENT GROUP 2.4.6\n" +
                       gp_test::text_format("GROUP:%11d ELEMENTS:%11d MATERIAL:%11d NFLAGS:%11d\n",
                                            1, elements, 2, 1) +
                       gp_test::text_format("%32s\n%8d", "fluid", 0);
    for (int k = 0; k < elements; ++k)
        text += (k % 10 == 0 ? "\n" : "") + gp_test::text_format("%8d", k + 1);
    return text + "\n" + END;
}

constexpr int NODES = 3000;
constexpr int ELEMENTS = 3000;

// The first node line, and the first line of the element section's lines.
constexpr int FIRST_NODE_LINE = CONTROL_LINES + 2;
constexpr int FIRST_ELEMENT_LINE = FIRST_NODE_LINE + NODES + 2;

// The inputs are made on first use, by the test that reads them: the
// element lines and the elements they hold.
struct Element_Lines {
    Written_Elements written;
    std::string text;
};
const Element_Lines &made_elements() {
    static const Element_Lines lines = [] {
        Element_Lines made;
        made.text = element_lines_of(ELEMENTS, 2, made.written);
        return made;
    }();
    return lines;
}
const std::string &element_text() {
    return made_elements().text;
}
const Written_Elements &written() {
    return made_elements().written;
}
// The first line of element k (from 0) in element_text, counted from 1.
int element_start(int k) {
    return written().first_lines[static_cast<std::size_t>(k)];
}

// A mesh file whose sections are given (the control section counts nodes
// and elements as given).
std::string mesh_file(const std::string &nodes, const std::string &elements, int node_count = NODES,
                      int element_count = ELEMENTS) {
    return control(node_count, element_count) + nodes + elements_section(elements) +
           group_section(element_count > 0 ? 40 : 0);
}

const std::string &nodes_text() {
    static const std::string text = nodes_section(NODES, 1);
    return text;
}
const std::string &mesh() {
    static const std::string text = mesh_file(nodes_text(), element_text());
    return text;
}

// The file line of element number k (from 1) of the mesh.
int element_line(int k) {
    return FIRST_ELEMENT_LINE + element_start(k - 1) - 1;
}

// The number (from 1) of the first brick at or after element k.
int brick_from(int k) {
    while (element_start(k) - element_start(k - 1) != 2)
        ++k;
    return k;
}

// The line number (from 1) in the element lines of the continuation line
// of element k (a brick).
int continuation_line(int k) {
    return element_start(k - 1) + 1;
}

std::string without_last_line_end(const std::string &text) {
    return text.substr(0, text.size() - 1);
}

// ---- cases ----

Outcome expect_same_for_any_threads(const std::string &text, const Run_Options &options = {}) {
    return gp_threads::expect_same_for_any_threads("PELVAN", text, options);
}

class Pelvan_Threads : public ::testing::TestWithParam<Input_Case> {};

TEST_P(Pelvan_Threads, SameModelAndMessagesForAnyThreads) {
    gp_threads::expect_case_outcome("PELVAN", GetParam());
}

// Lines the pieces leave to the line-by-line code: longer than a line is
// read at once, or with a NUL byte.
const std::string long_node_line =
    node_line(1500, 1, 2, 3).substr(0, 70) + std::string(300, ' ') + "\n";
const std::string node_line_with_nul = std::string("      1501\0   1.0\n", 18);

// Continuation nodes after columns that read as an element's start.
std::string with_lookalike_continuations(const std::string &elements) {
    std::string text;
    std::size_t begin = 0;
    int k = 0;
    while (begin < elements.size()) {
        const std::size_t end = elements.find('\n', begin) + 1;
        std::string line = elements.substr(begin, end - begin);
        if (line.compare(0, 15, std::string(15, ' ')) == 0 && ++k % 3 != 0)
            line.replace(0, 15, k % 2 ? "    9999  4  8 " : "      12  6  4 ");
        text += line;
        begin = end;
    }
    return text;
}

int brick() {
    return brick_from(1700);
}

// The element lines with the line of element k (from 0) replaced.
std::string with_element_line(int k, const std::string &replacement) {
    return with_line(element_text(), element_start(k), replacement);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Pelvan_Threads,
    ::testing::Values(
        Input_Case{"nodes_and_elements", mesh, 1, ""},
        Input_Case{"carriage_returns_and_no_last_line_end",
                   [] { return without_last_line_end(gp_threads::with_carriage_returns(mesh())); },
                   1, ""},
        Input_Case{
            "continuations_that_look_like_element_starts",
            [] { return mesh_file(nodes_text(), with_lookalike_continuations(element_text())); }, 1,
            ""},
        Input_Case{"long_lines_and_nul_bytes",
                   [] {
                       return mesh_file(with_line(with_line(nodes_text(), 1600, node_line_with_nul),
                                                  1500, long_node_line),
                                        with_line(element_text(),
                                                  continuation_line(brick_from(2001)),
                                                  std::string("                    \0 77\n", 25)));
                   },
                   1, ""},
        Input_Case{"element_line_longer_than_a_line_is_read",
                   [] {
                       return mesh_file(
                           nodes_text(),
                           with_element_line(2000,
                                             element_lines(2001, 6, {1, 2, 3, 4}).substr(0, 47) +
                                                 std::string(250, ' ') + "\n"));
                   },
                   0,
                   [] {
                       return "Error at line " + std::to_string(element_line(2001) + 1) +
                              ": Unrecognized element type.\n";
                   }},
        Input_Case{
            "fewer_nodes_and_elements_counted_than_given",
            [] { return mesh_file(nodes_text(), element_text(), NODES - 1000, ELEMENTS - 1001); },
            1, ""},
        Input_Case{"more_nodes_and_elements_counted_than_given",
                   [] { return mesh_file(nodes_text(), element_text(), NODES + 7, ELEMENTS + 5); },
                   1, ""},
        // The first error in file order wins, whichever piece it is in.
        Input_Case{"node_errors_in_several_pieces",
                   [] {
                       return mesh_file(
                           with_line(with_line(nodes_text(), 2501, node_line(-7, 0, 0, 0)), 1201,
                                     node_line(-5, 0, 0, 0)),
                           element_text());
                   },
                   0, "Error: negative node id -5.\n"},
        Input_Case{"element_errors_in_several_pieces",
                   [] {
                       const std::string errors = with_line(
                           with_line(with_element_line(2900, element_lines(-1, 6, {1, 2, 3, 4})),
                                     element_start(2000), element_lines(9, 6, {1, 2, 3, 4, 5})),
                           element_start(1500), element_lines(1501, 6, {1, 2, -3, 4}));
                       return mesh_file(nodes_text(), errors);
                   },
                   0, "Error: element 1501 refers to negative node id -3.\n"},
        Input_Case{"unrecognized_element_with_continuation_lines",
                   [] {
                       return mesh_file(nodes_text(),
                                        with_element_line(
                                            2400, element_lines(2401, 4, std::vector<int>(20, 3))));
                   },
                   0,
                   [] {
                       return "Error at line " + std::to_string(element_line(2401) + 2) +
                              ": Unrecognized element type.\n";
                   }},
        Input_Case{"brick_with_a_negative_continuation_node",
                   [] {
                       return mesh_file(nodes_text(),
                                        with_line(element_text(), continuation_line(brick()),
                                                  std::string(15, ' ') + "      -8\n"));
                   },
                   0,
                   [] {
                       return "Error: element " + std::to_string(brick()) +
                              " refers to negative node id -8.\n";
                   }},
        Input_Case{"brick_cut_off_by_the_end_of_input",
                   [] {
                       const std::string &elements = element_text();
                       const std::size_t brick_start =
                           elements.find(gp_test::text_format("%8d  4  8 ", brick()));
                       return control(NODES, ELEMENTS) + nodes_text() +
                              "      ELEMENTS/CELLS 2.4.6\n" +
                              elements.substr(0, elements.find("\n", brick_start) + 1);
                   },
                   0, ""}),
    [](const ::testing::TestParamInfo<Input_Case> &info) { return std::string(info.param.name); });

TEST(Pelvan_Threads_Elements, ElementsOfTwoLinesCutAnywhereAreReadAsWritten) {
    EXPECT_EQ(expect_same_for_any_threads(mesh()).elements, written().rows);
    EXPECT_EQ(expect_same_for_any_threads(
                  mesh_file(nodes_text(), with_lookalike_continuations(element_text())))
                  .elements,
              written().rows);
}

TEST(Pelvan_Threads_Options, VerboseSurfaceAndNoZoningGiveTheSameForAnyThreads) {
    const std::string text =
        mesh_file(nodes_text(), with_element_line(2200, element_lines(2201, 9, {1, 2, 3, 4})));
    Run_Options options;
    options.verbose = true;
    const Outcome outcome = expect_same_for_any_threads(text, options);
    EXPECT_NE(outcome.messages.find(" element geometry 9, npe 4\nError at line " +
                                    std::to_string(element_line(2201)) +
                                    ": Unrecognized element type.\n"),
              std::string::npos)
        << outcome.messages;
    options.surface = true;
    expect_same_for_any_threads(mesh(), options);
    options.surface = false;
    options.verbose = false;
    options.zoning_method = ZONING_NONE;
    expect_same_for_any_threads(mesh(), options);
}

} // namespace
