// The NASTRAN reader on one thread and on several: GRID, GRID* and element
// cards parsed in pieces give the same model, the same messages in the
// same order and the same result, with the first error in file order
// winning, whether the input is given bytes or a file read through the
// buffer. Cards of two lines (GRID*, CHEXA) are cut by the pieces at any
// line.
#include <gtest/gtest.h>

#include <algorithm>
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

std::string small_grid(int id, const std::string &x, const std::string &y, const std::string &z) {
    return gp_test::text_format("GRID    %-8d0       %-8s%-8s%-8s\n", id, x.c_str(), y.c_str(),
                                z.c_str());
}

std::string large_grid(int id, double x, double y, double z) {
    return gp_test::text_format("GRID*   %-16d0               %-16.9g%-16.9g\n*       %-16.9g\n",
                                id, x, y, z);
}

std::string element_card(const char *name, int id, int property, const std::vector<int> &nodes) {
    std::string text = gp_test::text_format("%-8s%-8d%-8d", name, id, property);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        if (k == 6) text += "+C\n+C      "; // the continuation, marked at both ends
        text += gp_test::text_format("%-8d", nodes[k]);
    }
    return text + "\n";
}

// The same card in free fields, its continuation marked at both ends.
std::string free_element_card(const char *name, int id, int property,
                              const std::vector<int> &nodes) {
    std::string text = gp_test::text_format("%s,%d,%d", name, id, property);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        if (k == 6) text += ",+C\n+C";
        text += gp_test::text_format(",%d", nodes[k]);
    }
    return text + "\n";
}

struct Shape {
    const char *name;
    int count, kind;
};
constexpr Shape SHAPES[] = {{"CHEXA", 8, KIND_HEX},   {"CHEXA", 8, KIND_HEX},
                            {"CTETRA", 4, KIND_TET},  {"CPENTA", 6, KIND_WEDGE},
                            {"CQUAD4", 4, KIND_QUAD}, {"CTRIA3", 3, KIND_TRI},
                            {"CBAR", 2, KIND_LINE},   {"CPYRAM", 5, KIND_PYRAMID}};

// The form the element cards are written in.
enum class Form { fixed, free };

constexpr int NODES = 3000;
constexpr int ELEMENTS = 3000;

// Reals written as the fixed fields allow: with and without exponent
// letters, a sign after the mantissa for the exponent.
std::string small_real(Numbers &n) {
    switch (n.next(5)) {
    case 0:
        return gp_test::text_format("%.4f", n.next(1000) / 7.0);
    case 1:
        return gp_test::text_format("%.1f-%u", n.next(100) / 3.0, n.next(3));
    case 2:
        return gp_test::text_format("%.1f+%u", n.next(100) / 3.0, n.next(3));
    case 3:
        return gp_test::text_format("%.2E", -(n.next(1000) / 3.0));
    default:
        return gp_test::text_format("%.1fD-1", n.next(100) / 9.0);
    }
}

// The element cards of ELEMENTS elements with ids from 1; rows receives
// the elements as the model has them.
std::string elements_of(unsigned seed, std::vector<gp_reader::Element_Row> &rows,
                        Form form = Form::fixed) {
    Numbers n(seed);
    std::string text;
    for (int k = 1; k <= ELEMENTS; ++k) {
        const Shape shape = SHAPES[n.next(sizeof SHAPES / sizeof SHAPES[0])];
        std::vector<int> nodes;
        const int base = 1 + static_cast<int>(n.next(NODES - 10));
        for (int j = 0; j < shape.count; ++j)
            nodes.push_back(base + j);
        const int property = 1 + static_cast<int>(n.next(4));
        text += form == Form::fixed ? element_card(shape.name, k, property, nodes)
                                    : free_element_card(shape.name, k, property, nodes);
        rows.push_back({k, shape.kind, nodes});
        if (n.next(50) == 0) text += "$ a comment\n";
    }
    return text;
}

std::string small_nodes(unsigned seed) {
    Numbers n(seed);
    std::string text;
    for (int k = 1; k <= NODES; ++k)
        text += small_grid(k, small_real(n), small_real(n), small_real(n));
    return text;
}

std::string large_nodes(unsigned seed) {
    Numbers n(seed);
    std::string text;
    for (int k = 1; k <= NODES; ++k)
        text += large_grid(k, n.next(1000) / 7.0, -(n.next(1000) / 3.0), k * 0.5);
    return text;
}

// Grid points in free fields, small (GRID) and large (GRID*, z on the
// continuation) mixed.
std::string free_nodes(unsigned seed) {
    Numbers n(seed);
    std::string text;
    for (int k = 1; k <= NODES; ++k) {
        if (n.next(2) == 0)
            text += gp_test::text_format("GRID,%d,0,%s,%s,%s\n", k, small_real(n).c_str(),
                                         small_real(n).c_str(), small_real(n).c_str());
        else
            text += gp_test::text_format("GRID*,%d,,%.9g,%.9g,*G\n*G,%.9g\n", k, n.next(1000) / 7.0,
                                         -(n.next(1000) / 3.0), k * 0.5);
    }
    return text;
}

const std::string HEADER = "$ test mesh\nBEGIN BULK\n";

// The inputs are made on first use, by the test that reads them.
struct Written_Elements {
    std::vector<gp_reader::Element_Row> rows;
    std::string text;
};
const Written_Elements &elements() {
    static const Written_Elements written = [] {
        Written_Elements w;
        w.text = elements_of(2, w.rows);
        return w;
    }();
    return written;
}
const std::vector<gp_reader::Element_Row> &written_elements() {
    return elements().rows;
}
const std::string &small_mesh() {
    static const std::string text = HEADER + small_nodes(1) + elements().text + "ENDDATA\n";
    return text;
}
const std::string &large_mesh() {
    static const std::string text = HEADER + large_nodes(3) + elements().text + "ENDDATA\n";
    return text;
}
const std::string &free_mesh() {
    static const std::string text = [] {
        std::vector<gp_reader::Element_Row> rows;
        return HEADER + free_nodes(4) + elements_of(2, rows, Form::free) + "ENDDATA\n";
    }();
    return text;
}

// Cards that are not read, beginning with C, put between the cards of the
// mesh every few lines: one of each name in turn, in either form.
const char *const IGNORED_CARDS[] = {"CQUAD8  1       1       1       2       3       4\n",
                                     "CROD,2,1,1,2\n", "ctria6,3,1,1,2,3,4,5,6\n", "CORD2R  1\n"};

std::string with_ignored_cards(const std::string &text) {
    std::string out;
    std::size_t begin = 0;
    for (int line = 0; begin < text.size(); ++line) {
        const std::size_t end = text.find('\n', begin) + 1;
        out += text.substr(begin, end - begin);
        // Not after the first line of a card of two lines.
        const bool card_goes_on =
            text.compare(begin, 5, "GRID*") == 0 || text.compare(begin, 5, "CHEXA") == 0;
        if (line % 37 == 5 && !card_goes_on) out += IGNORED_CARDS[line / 37 % 4];
        begin = end;
    }
    return out;
}

// The warnings of the cards with_ignored_cards puts into text: one per
// name, in the order the names first appear.
std::string ignored_card_warnings(const std::string &text) {
    const std::string with = with_ignored_cards(text);
    std::vector<std::pair<std::size_t, std::string>> warnings;
    for (const auto &[card, name] : {std::pair{"CQUAD8  1", "CQUAD8"}, std::pair{"CROD,2", "CROD"},
                                     std::pair{"ctria6,3", "CTRIA6"}}) {
        int n = 0;
        for (std::size_t at = with.find(card); at != std::string::npos;
             at = with.find(card, at + 1))
            ++n;
        warnings.push_back(
            {with.find(card), gp_test::text_format("Warning: %d %s cards ignored.\n", n, name)});
    }
    std::sort(warnings.begin(), warnings.end());
    std::string all;
    for (const auto &w : warnings)
        all += w.second;
    return all;
}

// The line of the text (counted from 1) that starts with start; 0 when
// there is none.
int line_of(const std::string &text, const std::string &start) {
    const std::size_t at = text.find(start);
    if (at == std::string::npos) return 0;
    int line = 1;
    for (std::size_t k = 0; k < at; ++k)
        line += text[k] == '\n';
    return line;
}

// The first line of a CHEXA (its card on two lines) of the mesh at or
// after element id.
int chexa_line_from(const std::string &text, int id) {
    for (;; ++id) {
        const int line = line_of(text, gp_test::text_format("CHEXA   %-8d", id));
        if (line > 0) return line;
    }
}

Outcome expect_same_for_any_threads(const std::string &text, const Run_Options &options = {}) {
    return gp_threads::expect_same_for_any_threads("NASTRAN", text, options);
}

class Nastran_Threads : public ::testing::TestWithParam<Input_Case> {};

TEST_P(Nastran_Threads, SameModelAndMessagesForAnyThreads) {
    gp_threads::expect_case_outcome("NASTRAN", GetParam());
}

// Lines of the inputs where the cases put their changes.
int grid_1200() {
    return line_of(small_mesh(), "GRID    1200 ");
}
int grid_2500() {
    return line_of(small_mesh(), "GRID    2500 ");
}
int large_grid_1700() {
    return line_of(large_mesh(), "GRID*   1700 ");
}
int chexa() {
    return chexa_line_from(small_mesh(), 1700);
}
int large_chexa() {
    return chexa_line_from(large_mesh(), 2100);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Nastran_Threads,
    ::testing::Values(
        Input_Case{"small_fields", small_mesh, 1, ""},
        Input_Case{"large_fields", large_mesh, 1, ""}, Input_Case{"free_fields", free_mesh, 1, ""},
        Input_Case{"ignored_cards_in_both_forms", [] { return with_ignored_cards(free_mesh()); }, 1,
                   [] { return ignored_card_warnings(free_mesh()); }},
        Input_Case{"carriage_returns_and_no_last_line_end",
                   [] {
                       return gp_threads::with_carriage_returns(large_mesh())
                           .substr(0, 2 * large_mesh().size() / 3);
                   },
                   1, ""},
        Input_Case{"large_grid_cut_off_by_the_end_of_input",
                   [] {
                       const std::string &mesh = large_mesh();
                       return mesh.substr(0, mesh.find("\n*", mesh.size() / 4) + 1);
                   },
                   1, ""},
        // A continuation line is read as one whatever its first field.
        Input_Case{"continuations_that_look_like_cards",
                   [] {
                       return with_line(with_line(large_mesh(), large_grid_1700() + 1,
                                                  "GRID    9       0       1.0\n"),
                                        large_chexa() + 1, "CTETRA  7       8       -4\n");
                   },
                   1, ""},
        Input_Case{"long_lines_and_nul_bytes",
                   [] {
                       return with_line(
                           with_line(small_mesh(), grid_2500(),
                                     small_grid(2500, "1.0", "2.0", "3.0").substr(0, 48) +
                                         std::string(300, ' ') + "\n"),
                           grid_1200(), std::string("GRID    1200    0\0     1.0\n", 27));
                   },
                   1, ""},
        // The first error in file order wins, whichever piece it is in.
        Input_Case{"node_errors_in_several_pieces",
                   [] {
                       return with_line(
                           with_line(small_mesh(), grid_2500(), small_grid(-7, "0", "0", "0")),
                           grid_1200(), small_grid(-5, "0", "0", "0"));
                   },
                   0, "Error: negative node id -5.\n"},
        Input_Case{"large_node_errors_in_several_pieces",
                   [] {
                       return with_line(large_mesh(), large_grid_1700(),
                                        "GRID*   -3              0\n");
                   },
                   0, "Error: negative node id -3.\n"},
        Input_Case{"chexa_with_a_negative_continuation_node",
                   [] { return with_line(small_mesh(), chexa() + 1, "+       -8      9\n"); }, 0,
                   "Error: element "}),
    [](const ::testing::TestParamInfo<Input_Case> &info) { return std::string(info.param.name); });

TEST(Nastran_Threads_Cards, CardsOfTwoLinesCutAnywhereAreReadAsWritten) {
    EXPECT_EQ(expect_same_for_any_threads(small_mesh()).elements, written_elements());
    const Outcome large = expect_same_for_any_threads(large_mesh());
    EXPECT_EQ(large.elements, written_elements());
    ASSERT_EQ(large.nodes.size(), static_cast<std::size_t>(NODES));
    for (const gp_reader::Node_Row &node : large.nodes)
        EXPECT_EQ(node.z, node.id * 0.5) << node.id; // from the continuation line
    // Free fields: the same elements, the large grid points' z from their
    // continuation lines.
    const Outcome free = expect_same_for_any_threads(free_mesh());
    EXPECT_EQ(free.elements, written_elements());
    ASSERT_EQ(free.nodes.size(), static_cast<std::size_t>(NODES));
    int large_free = 0;
    for (const gp_reader::Node_Row &node : free.nodes)
        if (node.z == node.id * 0.5) ++large_free;
    EXPECT_GT(large_free, NODES / 3);
}

TEST(Nastran_Threads_Options, VerboseSurfaceAndNoZoningGiveTheSameForAnyThreads) {
    Run_Options options;
    options.verbose = true;
    expect_same_for_any_threads(small_mesh(), options);
    options.surface = true;
    expect_same_for_any_threads(large_mesh(), options);
    options.surface = false;
    options.verbose = false;
    options.zoning_method = ZONING_NONE;
    expect_same_for_any_threads(small_mesh(), options);
}

} // namespace
