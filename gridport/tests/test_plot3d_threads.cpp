// The PLOT3D text reader on one thread and on several: the coordinate lines
// parsed in pieces give the same model, messages and result as one thread,
// whether the input is given bytes or a file read through the buffer, with
// values cut across the pieces at any line, a block's last value on a line
// of its own or among others, and the lines the pieces leave (long ones,
// NUL bytes) read word by word.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gridport/tests/piece_cases.h"

using namespace gridport;

namespace {

using gp_pieces::first_lines;
using gp_pieces::Text_Case;
using gp_reader::Node_Row;
using gp_threads::Input_Case;
using gp_threads::Numbers;
using gp_threads::Outcome;
using gp_threads::with_line;

struct Block_Size {
    int ni, nj, nk;
    int points() const { return ni * nj * nk; }
};

// A grid as written: its text (the value lines counted from 1 in
// value_lines), and the nodes it must give.
struct Written_Grid {
    std::string text;
    std::vector<Node_Row> nodes;
    int header_lines = 0;
    std::vector<int> last_lines; // of each block's values
};

// Values that print and read back exactly.
double value_of(Numbers &n) {
    return (static_cast<double>(n.next(100000)) - 50000.0) / 64.0;
}

// The values in lines of one to nine values each, by one or more blanks,
// now and then a blank line between; each value line goes through edit
// (with its number, counted from the file's first line; line counts them).
std::string value_lines(const std::vector<double> &values, Numbers &n, int &line,
                        const std::function<std::string(int, std::string)> &edit) {
    std::string text;
    for (std::size_t k = 0; k < values.size();) {
        if (n.next(23) == 0) {
            text += "   \n";
            ++line;
        }
        std::string one;
        for (unsigned v = 1 + n.next(9); v > 0 && k < values.size(); --v, ++k)
            one += std::string(1 + n.next(3), ' ') + gp_test::text_format("%.17g", values[k]);
        text += edit(++line, one + "\n");
    }
    return text;
}

// The blocks with values from seed; dimension 2 writes two sizes a block
// and two values a point.
Written_Grid grid_of(const std::vector<Block_Size> &blocks, unsigned seed, int dimension = 3,
                     const std::function<std::string(int, std::string)> &edit = nullptr) {
    const auto same = [](int, std::string text) { return text; };
    Numbers n(seed);
    Written_Grid grid;
    grid.text = std::to_string(blocks.size()) + "\n";
    for (const Block_Size &b : blocks)
        grid.text += dimension == 2 ? gp_test::text_format(" %d %d", b.ni, b.nj)
                                    : gp_test::text_format(" %d %d %d", b.ni, b.nj, b.nk);
    grid.text += "\n";
    grid.header_lines = 2;
    int line = grid.header_lines, id = 0;
    for (const Block_Size &b : blocks) {
        const int points = b.points(), per_point = b.nk == 1 ? 2 : 3;
        std::vector<double> values;
        for (int k = 0; k < per_point * points; ++k)
            values.push_back(value_of(n));
        grid.text += value_lines(values, n, line, edit ? edit : same);
        grid.last_lines.push_back(line);
        for (int p = 0; p < points; ++p) {
            const std::size_t s = static_cast<std::size_t>(p);
            grid.nodes.push_back(
                {id++, values[s], values[s + static_cast<std::size_t>(points)],
                 per_point == 3 ? values[s + 2 * static_cast<std::size_t>(points)] : 0.0});
        }
    }
    return grid;
}

const std::vector<Block_Size> BLOCKS = {{11, 9, 7}, {13, 8, 1}, {5, 4, 3}};

const Written_Grid &grid() {
    static const Written_Grid written = grid_of(BLOCKS, 1);
    return written;
}

// Values enough to stand in for any a test takes from the lines it edits,
// so that the blocks end before the input: after them, a warning.
const std::string SPARE_VALUES = " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20\n";

// A value line in the middle of the first block.
int middle_line() {
    return grid().header_lines + 200;
}

Outcome read_for_any_threads(const std::string &text, const Run_Options &options = {}) {
    return gp_threads::expect_same_for_any_threads("PLOT3DF", text, options);
}

// ---- the model as written ----

class Plot3d_Threads_Model : public ::testing::TestWithParam<Text_Case> {};

TEST_P(Plot3d_Threads_Model, GivesTheWrittenNodesForAnyThreads) {
    gp_pieces::expect_written_nodes("PLOT3DF", GetParam().text(), grid().nodes);
}

// The line with more blanks after its values than a line piece holds.
std::string long_line(int line) {
    std::size_t begin = 0;
    for (int k = 1; k < line; ++k)
        begin = grid().text.find('\n', begin) + 1;
    const std::size_t end = grid().text.find('\n', begin);
    return grid().text.substr(begin, end - begin) + std::string(400, ' ') + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Plot3d_Threads_Model,
    ::testing::Values(
        Text_Case{"values_over_lines_of_any_length", [] { return grid().text; }},
        Text_Case{"carriage_returns_and_no_last_line_end",
                  [] {
                      const std::string text = gp_threads::with_carriage_returns(grid().text);
                      return text.substr(0, text.size() - 2);
                  }},
        Text_Case{
            "lines_longer_than_a_line_piece",
            [] {
                std::string text = grid().text;
                for (int line : {middle_line(), middle_line() + 150, grid().last_lines[0] + 1})
                    text = with_line(text, line, long_line(line));
                return text;
            }},
        // The words after a blank before a comma are not read; nor is
        // anything after a block's last value on its line.
        Text_Case{"words_after_a_lone_comma_and_after_a_block",
                  [] {
                      return grid_of(BLOCKS, 1, 3,
                                     [](int line, std::string text) {
                                         if (line % 17 == 0)
                                             text.insert(text.size() - 1, " , 99 98");
                                         if (line % 23 == 0) text.insert(text.size() - 1, " ,");
                                         return text;
                                     })
                          .text;
                  }},
        Text_Case{"values_after_the_last_of_a_block",
                  [] {
                      std::string text = grid().text;
                      for (int line : {grid().last_lines[0], grid().last_lines[1]}) {
                          std::size_t at = 0;
                          for (int k = 0; k < line; ++k)
                              at = text.find('\n', at) + 1;
                          text.insert(at - 1, " 777 -888.5");
                      }
                      return text;
                  }}),
    gp_pieces::Case_Name());

// ---- messages ----

class Plot3d_Threads : public ::testing::TestWithParam<Input_Case> {};

TEST_P(Plot3d_Threads, SameModelAndMessagesForAnyThreads) {
    gp_threads::expect_case_outcome("PLOT3DF", GetParam());
}

const char *const UNREAD_TEXT =
    "Warning: text after the last block is not read (blocks with nk = 1 "
    "carry no z values).\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, Plot3d_Threads,
    ::testing::Values(Input_Case{"input_ends_in_a_middle_piece",
                                 [] { return first_lines(grid().text, middle_line()); }, 0,
                                 "read error: unexpected end of input\n"},
                      Input_Case{"input_ends_in_the_last_block",
                                 [] { return first_lines(grid().text, grid().last_lines[2] - 1); },
                                 0, "read error: unexpected end of input\n"},
                      Input_Case{"text_after_the_last_block",
                                 [] { return grid().text + "\n\n 5 6\n"; }, 1, UNREAD_TEXT},
                      Input_Case{"nul_bytes_cut_lines_short",
                                 [] {
                                     std::string text = grid().text;
                                     for (int line : {middle_line(), middle_line() + 99}) {
                                         std::size_t at = 0;
                                         for (int k = 1; k < line; ++k)
                                             at = text.find('\n', at) + 1;
                                         text.insert(at + 3, std::string("\0 1 2", 5));
                                     }
                                     return text + SPARE_VALUES;
                                 },
                                 1, UNREAD_TEXT},
                      Input_Case{"words_that_are_no_numbers",
                                 [] {
                                     return with_line(
                                                with_line(grid().text, middle_line(), "x 1,5 y\n"),
                                                middle_line() + 40, "1e5x 2D3 .\n") +
                                            SPARE_VALUES;
                                 },
                                 1, UNREAD_TEXT}),
    gp_pieces::Case_Name());

TEST(Plot3d_Threads_Planar, TwoDimensionalBlocksGiveTheWrittenNodes) {
    const Written_Grid planar = grid_of({{17, 12, 1}, {9, 30, 1}}, 5, 2);
    Run_Options options;
    options.dimension = 2;
    gp_pieces::expect_written_nodes("PLOT3DF", planar.text, planar.nodes, options);
}

// Random layouts: many small pieces read what one thread reads, and the
// written nodes.
TEST(Plot3d_Threads_Random, ManySmallPiecesReadAsOneThread) {
    for (unsigned seed = 10; seed < 16; ++seed) {
        Numbers n(seed);
        std::vector<Block_Size> blocks;
        for (unsigned b = 1 + n.next(3); b > 0; --b)
            blocks.push_back({2 + static_cast<int>(n.next(9)), 2 + static_cast<int>(n.next(9)),
                              1 + static_cast<int>(n.next(5))});
        const Written_Grid written = grid_of(blocks, seed);
        const Outcome outcome = read_for_any_threads(written.text);
        EXPECT_EQ(outcome.nodes, written.nodes) << "seed " << seed;
    }
}

} // namespace
