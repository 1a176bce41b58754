// The ANSYS reader on one thread and on several: node and element blocks
// and command lines parsed in pieces give the same model, the same messages
// in the same order and the same result, with the first error in file order
// reported at its own line, whether the input is given bytes or a file read
// through the buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gridport/tests/reader_threads.h"

using namespace gridport;

namespace {

using gp_threads::Input_Case;
using gp_threads::Numbers;
using gp_threads::with_line;

// ---- inputs ----

std::string node_block_line(int id, double x, double y, double z) {
    // Three fields of 9 and three of 21 characters make 90, plus the line end and the terminating
    // zero, which fits in 128. A negative value with a two-digit exponent takes 20 characters, so
    // a blank still parts it from its neighbour.
    char line[128];
    std::snprintf(line, sizeof line, "%9d%9d%9d%21.13e%21.13e%21.13e\n", id, 0, 0, x, y, z);
    return line;
}

// Writes one data line in columns of ten: eleven leading numbers, then the node ids. The ninth
// number is the node count, taken from the list itself, so a list of five ids gives a line with an
// unsupported count rather than a line that contradicts itself.
std::string element_block_line(int id, const std::vector<int> &nodes) {
    std::string line;
    // An int needs at most 11 characters and the terminating zero, so 16 is enough.
    char field[16];
    // The cast is required: a size_t that is not a constant may not be narrowed to int inside
    // braces.
    const int head[] = {1, 1, 1, 1, 0, 0, 0, 0, static_cast<int>(nodes.size()), 0, id};
    for (int v : head) {
        std::snprintf(field, sizeof field, "%10d", v);
        line += field;
    }
    for (int v : nodes) {
        std::snprintf(field, sizeof field, "%10d", v);
        line += field;
    }
    return line + "\n";
}

// Two head lines and then count node lines with ids rising from first. No end line is written, so
// the caller has to add one, as blocks() does, before other commands can follow.
std::string node_block(int first, int count, unsigned seed) {
    Numbers n(seed);
    std::string text = "NBLOCK,6,SOLID\n(3i9,6e21.13e3)\n";
    for (int k = 0; k < count; ++k)
        text += node_block_line(first + k, n.next(1000) / 7.0, -(n.next(1000) / 3.0), k * 0.5);
    return text;
}

// Built like node_block, also without its end line. Node ids within an element are consecutive and
// therefore distinct, so these elements cause no warning and the plain cases can expect empty
// messages.
std::string element_block(int first, int count, unsigned seed) {
    Numbers n(seed);
    std::string text = "EBLOCK,19,SOLID\n(19i10)\n";
    for (int k = 0; k < count; ++k) {
        // Mixes four-node and eight-node elements, so line lengths differ and four-node elements
        // are there to react to the surface and dimension options.
        const int size = n.next(4) == 0 ? 4 : 8;
        const int base = 1 + static_cast<int>(n.next(500));
        std::vector<int> nodes;
        for (int j = 0; j < size; ++j)
            nodes.push_back(base + j);
        text += element_block_line(first + k, nodes);
    }
    return text;
}

std::string command_lines(int count, unsigned seed) {
    Numbers n(seed);
    std::string text;
    char line[160];
    for (int k = 1; k <= count; ++k) {
        const unsigned what = n.next(10);
        if (what < 4) {
            // The third field has a Fortran exponent: 12.300D-2 stands for 0.123. C number
            // functions do not accept the letter D, so the reader has to handle it itself.
            std::snprintf(line, sizeof line, "N,%d,%g,%.3fD-2,%u\n", k, k * 0.25,
                          n.next(999) / 10.0, n.next(50));
        } else if (what < 8) {
            // Hexahedra, and wedges written as hexahedra with repeated nodes.
            const unsigned b = n.next(99) * 10;
            // With b = 10 and wedge = 1 the ids are 11, 12, 13, 13, 15, 16, 17, 17. Dropping the
            // repeated neighbours leaves the six nodes of a wedge.
            const unsigned wedge = n.next(3) == 0 ? 1 : 0;
            std::snprintf(line, sizeof line, "EN,%d,%u,%u,%u,%u,%u,%u,%u,%u\n", k, b + 1, b + 2,
                          b + 3, b + 4 - wedge, b + 5, b + 6, b + 7, b + 8 - wedge);
        } else if (what < 9) {
            // A command the reader skips, so that ids have gaps and ignored lines are spread among
            // the ones that count.
            std::snprintf(line, sizeof line, "ET,%d,185\n", k);
        } else {
            // Blanks before the command and around the fields, and a carriage return before the
            // line end.
            std::snprintf(line, sizeof line, "  N , %d , 1 , 2 , 3 \r\n", k);
        }
        text += line;
    }
    return text;
}

// Lines that the pieces leave to the line-by-line code, between runs of
// lines they take.
const std::string awkward_lines = "N,R5.3,LOC,900,0,0,1.0,2.0,3.0\n"
                                  "EN,R5.5,ATTR,1,1,1,1,901\n"
                                  "EN,R5.5,NODE,1,2,3,4,5,6,7,8\n"
                                  "NSEL,S,NODE,,1,40,3\n"
                                  "CM,FIRST,NODE\n"
                                  "N,902,1.0" +
                                  std::string(300, ' ') + ",2.0\n" +
                                  std::string("N,903,1\0,2,3\n", 13) +
                                  "ESEL,S,ELEM,,1,30\n"
                                  "CM,SECOND,ELEM\n";

// ---- cases ----

class Ansys_Threads : public ::testing::TestWithParam<Input_Case> {};

TEST_P(Ansys_Threads, SameModelAndMessagesForAnyThreads) {
    gp_threads::expect_case_outcome("ANSYS", GetParam());
}

// The inputs are made on first use, by the test that reads them.
const std::string &blocks() {
    // A function-local static is built on the first call and kept, so the cases share one text and
    // the returned reference stays valid until the program ends. The two blocks are closed in
    // different ways, the nodes by an N,R5.3,LOC,-1 line and the elements by -1.
    static const std::string text = node_block(1, 3000, 1) + "N,R5.3,LOC,-1,\n" +
                                    element_block(1, 3000, 2) + "-1\n" + "NSEL,S,NODE,,1,2000,7\n" +
                                    "CM,INLET,NODE\n";
    return text;
}
// The line numbers of the first node and element block lines: two lines
// of block head, the 3000 nodes, the line that ends the block and two more
// of block head.
constexpr int FIRST_NODE_LINE = 3;
constexpr int FIRST_ELEMENT_LINE = 3000 + 2 + 1 + 2 + 1;

const std::string &commands() {
    static const std::string text = command_lines(6000, 3);
    return text;
}

// Each case gives a function that makes the input, the expected result and the expected messages.
// The messages are a function too where a line number has to be worked out from the constants
// above.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Ansys_Threads,
    ::testing::Values(
        Input_Case{"blocks", blocks, 1, ""}, Input_Case{"commands", commands, 1, ""},
        Input_Case{
            "commands_blocks_and_awkward_lines",
            [] { return commands() + awkward_lines + blocks() + awkward_lines + commands(); }, 1,
            ""},
        Input_Case{"carriage_returns_and_no_last_line_end",
                   [] { return blocks() + command_lines(3000, 4) + "N,77,1,2,3"; }, 1, ""},
        // The first error in file order wins, whichever piece it is in.
        Input_Case{"node_errors_in_several_pieces",
                   [] {
                       return with_line(with_line(blocks(), FIRST_NODE_LINE + 2500,
                                                  node_block_line(-7, 0, 0, 0)),
                                        FIRST_NODE_LINE + 1200, node_block_line(-5, 0, 0, 0));
                   },
                   0, "Error: negative node id -5.\nError at line 1203: Error adding nodes.\n.\n"},
        Input_Case{"element_errors_in_several_pieces",
                   [] {
                       return with_line(with_line(with_line(blocks(), FIRST_ELEMENT_LINE + 2900,
                                                            element_block_line(-1, {1, 2, 3, 4})),
                                                  FIRST_ELEMENT_LINE + 2000,
                                                  element_block_line(9, {1, 2, 3, 4, 5})),
                                        FIRST_ELEMENT_LINE + 1500,
                                        element_block_line(-4, {1, 2, 3, 4}));
                   },
                   0,
                   [] {
                       return "Error: negative element id -4.\nError at line " +
                              std::to_string(FIRST_ELEMENT_LINE + 1500) +
                              ": Error adding Elements.\n.\n";
                   }},
        Input_Case{"element_count_error_late_in_the_block",
                   [] {
                       // Offset 2999 is the last element line of the block, so everything before
                       // it has to be accepted first.
                       return with_line(blocks(), FIRST_ELEMENT_LINE + 2999,
                                        element_block_line(9, {1, 2, 3, 4, 5}));
                   },
                   0,
                   [] {
                       return "Error at line " + std::to_string(FIRST_ELEMENT_LINE + 2999) +
                              ": unrecognized element type\n..\n";
                   }},
        Input_Case{"missing_node_ids",
                   [] {
                       // 150 characters are 15 columns of ten: the eleven leading numbers and four
                       // node ids. The count still says 8, hence "4 of its 8" in the message.
                       return with_line(
                           blocks(), FIRST_ELEMENT_LINE + 1700,
                           element_block_line(9, {1, 2, 3, 4, 5, 6, 7, 8}).substr(0, 150) + "\n");
                   },
                   0,
                   [] {
                       return "Error at line " + std::to_string(FIRST_ELEMENT_LINE + 1700) +
                              ": element 9 has 4 of its 8 node ids.\n";
                   }},
        Input_Case{"block_ends_early_at_a_short_line",
                   [] { return with_line(blocks(), FIRST_NODE_LINE + 1000, "  12 0\n"); }, 1, ""},
        Input_Case{"command_errors_in_several_pieces",
                   [] {
                       return with_line(with_line(commands(), 5000, "EN,5000,1,2,3,4,5\n"), 3100,
                                        "N,-9,1,2,3\n");
                   },
                   0, "Error: negative node id -9.\n"},
        Input_Case{"unrecognized_element_command",
                   [] { return with_line(commands(), 4000, "EN,4000,1,2,3,4,5,5,5,5\n"); }, 0,
                   "Error at line 4000: Unrecognized element type.\n"},
        Input_Case{"not_cartesian_after_many_lines",
                   [] { return with_line(commands(), 5500, "N,R5.3,CYL,7,0,0,1.0,2.0,3.0\n"); }, 0,
                   "Error at line 5500: Only Cartesian coordinates supported.\n"}),
    [](const ::testing::TestParamInfo<Input_Case> &info) { return std::string(info.param.name); });

// Two rounds over one text that mixes commands, blocks and the awkward lines. The first reads
// four-node elements as surface quadrilaterals and adds the verbose messages to what is compared;
// the second drops all groups and uses dimension 2.
TEST(Ansys_Threads_Options, SurfaceVerboseAndNoZoningGiveTheSameForAnyThreads) {
    const std::string text = commands() + awkward_lines + blocks();
    Run_Options options;
    options.surface = true;
    options.verbose = true;
    gp_threads::expect_same_for_any_threads("ANSYS", text, options);
    // The same options object is used again, so the flags of the first round have to be cleared
    // for the second to test its own settings alone.
    options.surface = false;
    options.verbose = false;
    options.zoning_method = ZONING_NONE;
    options.dimension = 2;
    gp_threads::expect_same_for_any_threads("ANSYS", text, options);
}

// Degenerate elements of a block in several pieces, at a piece's first
// line or its last among them: hexahedra with repeated nodes (a warning
// each) and wedges whose collapsed edge makes them pyramids (a message in a
// verbose run), in file order.
TEST(Ansys_Threads_Options, DegenerateBlockElementsWarnInFileOrder) {
    // A copy, since blocks() returns a shared text that the other cases read as well.
    std::string text = blocks();
    // Offsets from the first element line, so the ids are 3000, 1801, 102 and 101. The last two
    // lie on neighbouring lines.
    const int hexes[] = {2999, 1800, 101, 100};
    for (int k : hexes)
        text = with_line(text, FIRST_ELEMENT_LINE + k,
                         element_block_line(k + 1, {1, 2, 3, 3, 5, 6, 7, 7}));
    // The first and fourth nodes are equal, which collapses one of the edges that join the two
    // triangles and leaves five distinct nodes. Its id, 1201, falls between the degenerate
    // hexahedra.
    text = with_line(text, FIRST_ELEMENT_LINE + 1200, element_block_line(1201, {1, 2, 3, 1, 5, 6}));
    for (bool verbose : {false, true}) {
        Run_Options options;
        options.verbose = verbose;
        const gp_threads::Outcome outcome =
            gp_threads::expect_same_for_any_threads("ANSYS", text, options);
        EXPECT_EQ(outcome.result, 1);
        // Position 0 means that nothing is printed before the warning of element 101, the first
        // degenerate one in the file.
        EXPECT_EQ(
            outcome.messages.find("Warning: degenerate hex element 101: node 2 == node 3 (3).\n"),
            0u)
            << outcome.messages;
        // These two elements are 1199 lines apart, so their warnings can come from different
        // pieces and still have to appear in file order.
        EXPECT_LT(outcome.messages.find(" element 1801: "),
                  outcome.messages.find(" element 3000: "));
        // Comparing with the flag checks both directions: the message must be there in the verbose
        // run and absent in the quiet one.
        EXPECT_EQ(
            outcome.messages.find("Warning: converting degenerate wedge 1201 to pyramid.\n") !=
                std::string::npos,
            verbose)
            << outcome.messages;
    }
}

} // namespace
