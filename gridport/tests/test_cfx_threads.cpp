// The CFX-4 reader on one thread and on several: the vertex lines parsed
// in pieces give the same model, the same messages and the same result,
// whether the input is given bytes or a file read through the buffer, with
// the reals of a vertex over several lines, several vertices a line, the
// next section beginning on the line of a block's last real, and the lines
// the pieces leave (long ones, long numbers, words that are no numbers)
// read real by real.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gridport/tests/piece_cases.h"

using namespace gridport;

namespace {

using gp_pieces::Text_Case;
using gp_reader::Node_Row;
using gp_threads::Input_Case;
using gp_threads::Numbers;
using gp_threads::Outcome;

struct Block_Size {
    int ni, nj, nk;
    int vertices() const { return (ni + 1) * (nj + 1) * (nk + 1); }
};

const std::vector<Block_Size> BLOCKS = {{6, 5, 4}, {5, 5, 5}};
const char *const VERTICES = "/* VERTEX CO-ORDS */";

// What goes after a real: blanks, or a line end now and then.
std::string separator(Numbers &n) {
    static const char *const separators[] = {" ", "  ", "\t", "\n", " \n  ", "   "};
    return separators[n.next(6)];
}

struct Written_Grid {
    std::string text;
    std::vector<Node_Row> nodes;
};

// The grid's sections with the vertices' reals laid out by seed; real(v)
// writes real number v of the file (from 0) as text, and after_block
// follows each block's last real (and may begin the next block's section).
Written_Grid grid_of(unsigned seed, const std::function<std::string(int, double)> &real = nullptr,
                     const std::string &after_block = "\n") {
    Numbers n(seed);
    Written_Grid grid;
    grid.text = "/* GRID FILE */\n " + std::to_string(BLOCKS.size()) +
                " 0 0 0 0\n/* BLOCK NAMES AND SIZE */\n";
    for (std::size_t b = 0; b < BLOCKS.size(); ++b)
        grid.text +=
            gp_test::text_format("B%-31zu %d %d %d\n", b, BLOCKS[b].ni, BLOCKS[b].nj, BLOCKS[b].nk);
    grid.text += "/* PATCH TYPE, NAME */\n/* BLOCK TO BLOCK GLUEING INFORMATION */\n";
    int label = 0, number = 0;
    for (const Block_Size &b : BLOCKS) {
        // A section begun after the last block's real is the next block's.
        if (label == 0 || after_block.find("/*") == std::string::npos)
            grid.text += std::string(VERTICES) + "\n";
        for (int v = 0; v < b.vertices(); ++v) {
            double xyz[3];
            for (int k = 0; k < 3; ++k) {
                xyz[k] = (static_cast<double>(n.next(20000)) - 10000.0) / 8.0;
                grid.text += real ? real(number, xyz[k]) : gp_test::text_format("%.9g", xyz[k]);
                ++number;
                grid.text += v + 1 == b.vertices() && k == 2 ? after_block : separator(n);
            }
            grid.nodes.push_back({label++, xyz[0], xyz[1], xyz[2]});
        }
    }
    return grid;
}

const Written_Grid &grid() {
    static const Written_Grid written = grid_of(1);
    return written;
}

Outcome read_for_any_threads(const std::string &text) {
    return gp_threads::expect_same_for_any_threads("CFX", text);
}

// ---- the model as written ----

class Cfx_Threads_Model : public ::testing::TestWithParam<Text_Case> {};

TEST_P(Cfx_Threads_Model, GivesTheWrittenVerticesForAnyThreads) {
    gp_pieces::expect_written_nodes("CFX", GetParam().text(), grid().nodes);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Cfx_Threads_Model,
    ::testing::Values(
        Text_Case{"reals_over_lines_of_any_length", [] { return grid().text; }},
        Text_Case{"carriage_returns_and_no_last_line_end",
                  [] {
                      const std::string text = gp_threads::with_carriage_returns(grid().text);
                      return text.substr(0, text.size() - 2);
                  }},
        // The next block's section begins on the line of the last real.
        Text_Case{"section_on_the_line_of_a_block_last_real",
                  [] { return grid_of(1, nullptr, std::string(" ") + VERTICES + " x\n").text; }},
        // Lines longer than a line piece, numbers longer than the first
        // look, exponent letters without digits.
        Text_Case{"long_lines_long_numbers_and_bare_exponents",
                  [] {
                      return grid_of(1,
                                     [](int number, double value) {
                                         std::string text = gp_test::text_format("%.9g", value);
                                         if (number % 97 == 0) text += "\n" + std::string(300, ' ');
                                         if (number % 89 == 0)
                                             text = gp_test::text_format("%.80f", value);
                                         if (number % 83 == 0) text += number % 2 ? "e" : "E+";
                                         return text;
                                     })
                          .text;
                  }}),
    gp_pieces::Case_Name());

TEST(Cfx_Threads_Random, ManySmallPiecesReadAsOneThread) {
    for (unsigned seed = 40; seed < 44; ++seed) {
        const Written_Grid written = grid_of(seed);
        EXPECT_EQ(read_for_any_threads(written.text).nodes, written.nodes) << "seed " << seed;
    }
}

// ---- messages ----

class Cfx_Threads : public ::testing::TestWithParam<Input_Case> {};

TEST_P(Cfx_Threads, SameModelAndMessagesForAnyThreads) {
    gp_threads::expect_case_outcome("CFX", GetParam());
}

// Real number bad (from 0) written as a word that is no number.
std::string with_word_at(int bad) {
    return grid_of(1,
                   [bad](int number, double value) {
                       return number == bad ? std::string("x1")
                                            : gp_test::text_format("%.9g", value);
                   })
        .text;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Cfx_Threads,
    ::testing::Values(Input_Case{"word_in_a_middle_piece", [] { return with_word_at(3 * 150 + 1); },
                                 0, "Error: couldn't read point 150 of block 0.\n"},
                      Input_Case{"word_in_the_second_block",
                                 [] { return with_word_at(3 * (BLOCKS[0].vertices() + 100) + 2); },
                                 0, "Error: couldn't read point 100 of block 1.\n"},
                      Input_Case{"input_ends_in_the_vertices",
                                 [] { return grid().text.substr(0, grid().text.size() * 3 / 4); },
                                 0, "Error: couldn't read point "},
                      Input_Case{"nul_byte_among_the_reals",
                                 [] {
                                     std::string text = grid().text;
                                     text.insert(text.size() / 3 + 1, std::string("\0", 1));
                                     return text;
                                 },
                                 0, "Error: couldn't read point "}),
    gp_pieces::Case_Name());

} // namespace
