// The PLOT3D readers: block counts and dimensions, planar and volume blocks,
// the two forms over the same grids, and every failure they report.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gridport/tests/binary_records.h"
#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/mesh_builders.h"
#include "gridport/tests/reader_case.h"
#include "gridport/tests/reader_harness.h"

using namespace gridport;

namespace {

using gp_reader::Element_Row;
using gp_reader::Node_Row;
using gp_records::double_record;
using gp_records::float_record;
using gp_records::int_bytes;
using gp_records::int_record;

using gp_reader::Reader_Case;

// Checks the PLOT3D readers from two sides: tables of small inputs with the exact model and
// messages they must give, and generated or sample grids where one form is checked against the
// other. The tables are rows for one parameterized test, and their expected nodes and elements
// come from shared constants and helpers, so input and expectation follow one point order, with i
// running fastest, then j, then k. The remaining tests take no row: they compare binary with text
// on random grids, run the converter on sample files and parse its output, and feed damaged bytes
// to the readers. The random tests start from fixed seeds, so a failing round comes back on the
// next run with the same library.
class Plot3d : public ::testing::TestWithParam<Reader_Case> {};

// The structured readers make no groups: every row reads without zoning.
TEST_P(Plot3d, Reads) {
    // The row is copied because GetParam returns a const reference and the zoning has to be
    // changed before the run.
    Reader_Case c = GetParam();
    c.zoning = ZONING_NONE;
    gp_reader::expect_read(c);
}

// Wraps a row in the tables below to read it with another dimension. With 2, the dimension record
// holds two integers a block, 3 and 2, where the other rows give three. The row is taken by value,
// so a temporary can be changed and handed back within the table's expression.
Reader_Case planar(Reader_Case c, int dimension) {
    c.dimension = dimension;
    return c;
}

// One block of 3 x 2 points: x = i, y = j.
const std::vector<Node_Row> plane_nodes = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 2, 0, 0},
                                           {3, 0, 1, 0}, {4, 1, 1, 0}, {5, 2, 1, 0}};
// With three points along i, the point at (i, j) has id i + 3j. A cell goes around its corners as
// p, p + 1, p + 4, p + 3, so the cell at p = 1 is 1, 2, 5, 4. Listing them in plain id order would
// cross the quad.
const std::vector<Element_Row> plane_quads = {{0, KIND_QUAD, {0, 1, 4, 3}},
                                              {1, KIND_QUAD, {1, 2, 5, 4}}};
// One block of 2 x 2 x 2 points: x = i, y = j, z = k.
const std::vector<Node_Row> cube_nodes = {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 1, 1, 0},
                                          {4, 0, 0, 1}, {5, 1, 0, 1}, {6, 0, 1, 1}, {7, 1, 1, 1}};
// Point ids are i + 2j + 4k. The corners go around the k = 0 face as 0, 1, 3, 2 and then around
// the k = 1 face in the same sense as 4, 5, 7, 6, which is why 3 comes before 2 and 7 before 6.
const Element_Row cube_hex = {0, KIND_HEX, {0, 1, 3, 2, 4, 5, 7, 6}};
// Values are stored by component, not by point: eight x, then eight y, then eight z. Point 5
// therefore takes entries 5, 13 and 21, which are 1, 0 and 1, as in cube_nodes.
const std::vector<float> cube_xyz = {0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1,
                                     0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
// The same cube with its block count and dimensions in front and one component on each of the last
// three lines. The robustness test also uses it as its text input.
const std::string cube_text = "1\n2 2 2\n0 1 0 1 0 1 0 1\n0 0 1 1 0 0 1 1\n0 0 0 0 1 1 1 1\n";

// Gives the nodes expected of a later block. Ids run on from the block before, so after a cube of
// eight points the offset is 8, and dx has to equal the shift given to cube_xyz_shifted for the
// same block.
std::vector<Node_Row> shifted(std::vector<Node_Row> rows, int id_offset, double dx) {
    for (Node_Row &r : rows) {
        r.id += id_offset;
        r.x += dx;
    }
    return rows;
}

// The input that belongs to shifted. Only the first eight values move, since those are the x
// values of the cube; y and z follow them unchanged.
std::vector<float> cube_xyz_shifted(float dx) {
    std::vector<float> v = cube_xyz;
    for (int n = 0; n < 8; ++n)
        v[static_cast<std::size_t>(n)] += dx;
    return v;
}

// Expected of the binary form for a count of 0, an empty file and an empty first record. The text
// form differs: there a count of 0 is a success that stores nothing.
const std::string no_count_message = "read error: can't read number of blocks\n";

// A row holds its name, the format, the input, the expected result, the exact messages, and the
// node and element rows. Numbers in the messages follow from the input. A dimension record of
// three integers is used up after 12 bytes, so a huge block count fails at offset 12. A block of
// 1000 x 1000 x 1000 points needs 3 x 4 x 10^9 = 12000000000 bytes, more than a 32-bit integer
// holds. The 65536 x 65536 x 2 block has 2^33 points, which is beyond int as well.
INSTANTIATE_TEST_SUITE_P(
    Grids, Plot3d,
    ::testing::Values(
        Reader_Case{"binary_plane_reads_no_z", "PLOT3DB",
                    int_record({1}) + int_record({3, 2, 1}) +
                        float_record({0, 1, 2, 0, 1, 2, 0, 0, 0, 1, 1, 1}),
                    1, "", plane_nodes, plane_quads},
        Reader_Case{"text_plane_reads_no_z", "PLOT3DF", "1\n3 2 1\n0 1 2 0 1 2\n0 0 0 1 1 1\n", 1,
                    "", plane_nodes, plane_quads},
        Reader_Case{"binary_cube",
                    "PLOT3DB",
                    int_record({1}) + int_record({2, 2, 2}) + float_record(cube_xyz),
                    1,
                    "",
                    cube_nodes,
                    {cube_hex}},
        Reader_Case{"text_cube", "PLOT3DF", cube_text, 1, "", cube_nodes, {cube_hex}},
        Reader_Case{"text_one_value_per_line",
                    "PLOT3DF",
                    "1\n2\n2\n2\n0\n1\n0\n1\n0\n1\n0\n1\n0\n0\n1\n1\n0\n0\n1\n1\n0\n0\n0\n0\n1\n1\n"
                    "1\n1\n",
                    1,
                    "",
                    cube_nodes,
                    {cube_hex}},
        Reader_Case{"text_lines_of_varying_length_and_d_exponents",
                    "PLOT3DF",
                    "1   \n2 2\n   2 \t\n0 1 0\n\n1 0 1 0 1 0D0 0 1 1 0 0 1\n1 0.0D+00 0 0 0 1 1 1 "
                    "1.0D0\n",
                    1,
                    "",
                    cube_nodes,
                    {cube_hex}},
        Reader_Case{"text_rest_before_a_comma_is_blank",
                    "PLOT3DF",
                    "1\n2 2 2 , ignored\n0 1 0 1 0 1 0 1 ,\n0 0 1 1 0 0 1 1\n0 0 0 0 1 1 1 1\n",
                    1,
                    "",
                    cube_nodes,
                    {cube_hex}},
        Reader_Case{"two_blocks_continue_node_ids_and_restart_element_ids",
                    "PLOT3DB",
                    int_record({2}) + int_record({2, 2, 2, 2, 2, 2}) + float_record(cube_xyz) +
                        float_record(cube_xyz_shifted(5)),
                    1,
                    "",
                    [] {
                        // Nodes of both blocks in file order: ids 0 to 7 from the first cube, then
                        // 8 to 15 with x raised by 5. Element ids start again at 0 in the second
                        // block, so the two expected elements share an id and differ in their
                        // nodes.
                        std::vector<Node_Row> rows = cube_nodes;
                        for (const Node_Row &r : shifted(cube_nodes, 8, 5))
                            rows.push_back(r);
                        return rows;
                    }(),
                    {cube_hex, {0, KIND_HEX, {8, 9, 11, 10, 12, 13, 15, 14}}}},
        planar(Reader_Case{"binary_d2_reads_two_dimensions", "PLOT3DB",
                           int_record({1}) + int_record({3, 2}) +
                               float_record({0, 1, 2, 0, 1, 2, 0, 0, 0, 1, 1, 1}),
                           1, "", plane_nodes, plane_quads},
               2),
        planar(Reader_Case{"text_d2_reads_two_dimensions", "PLOT3DF",
                           "1\n3 2\n0 1 2 0 1 2\n0 0 0 1 1 1\n", 1, "", plane_nodes, plane_quads},
               2),
        Reader_Case{"nk_0_is_read_as_1", "PLOT3DB",
                    int_record({1}) + int_record({3, 2, 0}) +
                        float_record({0, 1, 2, 0, 1, 2, 0, 0, 0, 1, 1, 1}),
                    1, "", plane_nodes, plane_quads},
        // A block with no points has no cells, however large its other sizes.
        Reader_Case{"block_without_points_has_no_cells", "PLOT3DF",
                    "1\n0 2000000000 2000000000\n\n", 1, "", {}, {}},
        Reader_Case{"block_without_points_beside_a_cube", "PLOT3DB",
                    int_record({2}) + int_record({2, 2, 2, 0, 2000000000, 2000000000}) +
                        float_record(cube_xyz) + float_record({0}),
                    1, "", cube_nodes, {cube_hex}},
        Reader_Case{
            "binary_block_count_0", "PLOT3DB", int_record({0}), 0, no_count_message, {}, {}},
        Reader_Case{"binary_empty_input",
                    "PLOT3DB",
                    "",
                    0,
                    "read error (record 1, offset 0): FU_Next_Record: couldn't read record "
                    "length.\n" +
                        no_count_message,
                    {},
                    {}},
        Reader_Case{
            "binary_empty_first_record", "PLOT3DB", int_record({}), 0, no_count_message, {}, {}},
        Reader_Case{"text_block_count_0_reads_nothing", "PLOT3DF", "0\n", 1, "", {}, {}},
        Reader_Case{"negative_block_count",
                    "PLOT3DB",
                    int_record({-2}),
                    0,
                    "Couldn't allocate block storage.\n",
                    {},
                    {}},
        Reader_Case{"huge_block_count_ends_with_the_dimension_record",
                    "PLOT3DB",
                    int_record({2000000000}) + int_record({2, 2, 2}),
                    0,
                    "read error (record 2, offset 12): FU_Read_Int: not enough data left in "
                    "record.\n",
                    {},
                    {}},
        Reader_Case{"block_size_beyond_int_range",
                    "PLOT3DB",
                    int_record({1}) + int_record({65536, 65536, 2}),
                    0,
                    "Couldn't allocate x, y, z.\n",
                    {},
                    {}},
        Reader_Case{"negative_block_size",
                    "PLOT3DF",
                    "1\n2 -2 2\n",
                    0,
                    "Couldn't allocate x, y, z.\n",
                    {},
                    {}},
        // The record is checked against the block's size before any value
        // is read.
        Reader_Case{"large_block_in_a_short_record",
                    "PLOT3DB",
                    int_record({1}) + int_record({1000, 1000, 1000}) + float_record({1, 2, 3}),
                    0,
                    "read error (record 3, offset 0): record of 12 bytes is shorter than the "
                    "block's 12000000000 bytes of coordinates.\n",
                    {},
                    {}},
        Reader_Case{"record_longer_than_the_file",
                    "PLOT3DB",
                    int_record({1}) + int_record({2, 2, 2}) +
                        gp_records::framed(std::string(8, '\0'), 96, 96).substr(0, 12),
                    0,
                    "read error (record 3, offset 8): FU_Read_Float failed.\n",
                    {},
                    {}},
        Reader_Case{"binary_missing_block_record",
                    "PLOT3DB",
                    int_record({1}) + int_record({2, 2, 2}),
                    0,
                    // the offset is that of the record before, as the helper keeps it
                    "read error (record 3, offset 12): FU_Next_Record: couldn't read record "
                    "length.\n",
                    {},
                    {}},
        Reader_Case{"text_values_missing_at_the_end",
                    "PLOT3DF",
                    "1\n2 2 2\n0 1 0 1\n",
                    0,
                    "read error: unexpected end of input\n",
                    {},
                    {}},
        Reader_Case{"text_dimensions_missing",
                    "PLOT3DF",
                    "3\n2 2 2\n",
                    0,
                    "read error: unexpected end of input\n",
                    {},
                    {}},
        // A planar block written with z values: the layout has none, so the
        // next block would start on them; the reader says so.
        Reader_Case{"text_after_the_last_block_is_reported", "PLOT3DF",
                    "1\n3 2 1\n0 1 2 0 1 2\n0 0 0 1 1 1\n0 0 0 0 0 0\n", 1,
                    "Warning: text after the last block is not read (blocks with nk = 1 carry no "
                    "z values).\n",
                    plane_nodes, plane_quads}),
    gp_reader::Case_Name());

// Coordinates that single precision does not hold exactly: x = 0.1 i,
// y = 0.3 j, z = 0.7 k over the points of a block of 2 x 2 x 2 or 3 x 2 x 1.
std::vector<double> fine_xyz(int ni, int nj, int nk, bool with_z) {
    // Lists the values in the order of a block's record, one whole component after another.
    // Without z, a 3 x 2 x 1 block gives 12 values, with z 18. Steps such as 0.1 make lost
    // precision visible: as a float 0.1 becomes about 0.1000000015, which no longer equals the
    // expected double.
    std::vector<double> v;
    const double step[3] = {0.1, 0.3, 0.7};
    for (int axis = 0; axis < (with_z ? 3 : 2); ++axis)
        for (int k = 0; k < nk; ++k)
            for (int j = 0; j < nj; ++j)
                for (int i = 0; i < ni; ++i) {
                    // The axis picks which of the three indices counts, so one loop nest serves x,
                    // y and z. For axis 1 at j = 1 the value is 0.3, whatever i and k are.
                    const int index[3] = {i, j, k};
                    v.push_back(index[axis] * step[axis]);
                }
    return v;
}

// The model expected from a fine_xyz block. Input and expectation come from the same products, so
// they can be compared exactly.
std::vector<Node_Row> fine_nodes(int ni, int nj, int nk) {
    std::vector<Node_Row> rows;
    // z is requested even for planar blocks, so that v holds three components and a third of its
    // size is the point count. For 3 x 2 x 1 that is 18 / 3 = 6, and node 4 takes v[4] and v[10].
    // The z of a planar node is 0 whether or not the record carries z values.
    const std::vector<double> v = fine_xyz(ni, nj, nk, true);
    const std::size_t n = v.size() / 3;
    for (std::size_t p = 0; p < n; ++p)
        rows.push_back({static_cast<int>(p), v[p], v[n + p], nk == 1 ? 0.0 : v[2 * n + p]});
    return rows;
}

// The count and dimension records come first, so the coordinates a row appends are record 3, the
// number seen in the messages. Eight points need 24 values, 96 bytes in single precision; a record
// one float short has 92 and is refused.
const std::string cube_dims = int_record({1}) + int_record({2, 2, 2});
// Six points give four lengths that mean double precision: 12 values take 96 bytes, 120 with six
// IBLANK integers, and 18 values with z take 144, or 168 with IBLANK. Single precision without z
// takes 48, and the 72 bytes of the row with z match none of the four.
const std::string plane_dims = int_record({1}) + int_record({3, 2, 1});
// 24 doubles are 192 bytes, framed by a 4-byte length on either side. Rows below cut this string
// by those sizes: substr(4, 192) takes the bare values, and with the closing length 196 bytes are
// left after the opening one. Keeping 4 + 100 bytes leaves 12 whole doubles and half of the next,
// so reading stops at offset 96.
const std::string cube_doubles = double_record(fine_xyz(2, 2, 2, true));

// A binary block's record length tells the precision of its coordinates:
// exactly the doubles of its values, with or without one IBLANK integer a
// point (a planar block with or without its z values), is double precision;
// any other length from the single-precision size up is single precision,
// the bytes after the values skipped; a shorter record is refused.
INSTANTIATE_TEST_SUITE_P(
    Precision, Plot3d,
    ::testing::Values(
        Reader_Case{"double_cube",
                    "PLOT3DB",
                    cube_dims + cube_doubles,
                    1,
                    "",
                    fine_nodes(2, 2, 2),
                    {cube_hex}},
        Reader_Case{"double_cube_with_iblank",
                    "PLOT3DB",
                    cube_dims + double_record(fine_xyz(2, 2, 2, true), int_bytes(8, 1)),
                    1,
                    "",
                    fine_nodes(2, 2, 2),
                    {cube_hex}},
        Reader_Case{"double_plane", "PLOT3DB", plane_dims + double_record(fine_xyz(3, 2, 1, false)),
                    1, "", fine_nodes(3, 2, 1), plane_quads},
        Reader_Case{"double_plane_with_iblank", "PLOT3DB",
                    plane_dims + double_record(fine_xyz(3, 2, 1, false), int_bytes(6, 1)), 1, "",
                    fine_nodes(3, 2, 1), plane_quads},
        Reader_Case{"double_plane_with_z", "PLOT3DB",
                    plane_dims + double_record(fine_xyz(3, 2, 1, true)), 1, "", fine_nodes(3, 2, 1),
                    plane_quads},
        Reader_Case{"double_plane_with_z_and_iblank", "PLOT3DB",
                    plane_dims + double_record(fine_xyz(3, 2, 1, true), int_bytes(6, 0)), 1, "",
                    fine_nodes(3, 2, 1), plane_quads},
        planar(Reader_Case{"double_plane_d2", "PLOT3DB",
                           int_record({1}) + int_record({3, 2}) +
                               double_record(fine_xyz(3, 2, 1, false)),
                           1, "", fine_nodes(3, 2, 1), plane_quads},
               2),
        Reader_Case{"single_cube_with_iblank",
                    "PLOT3DB",
                    cube_dims + float_record(cube_xyz, int_bytes(8, 1)),
                    1,
                    "",
                    cube_nodes,
                    {cube_hex}},
        Reader_Case{"single_cube_and_a_byte_more",
                    "PLOT3DB",
                    cube_dims + float_record(cube_xyz, "x"),
                    1,
                    "",
                    cube_nodes,
                    {cube_hex}},
        Reader_Case{"single_plane_with_z", "PLOT3DB",
                    plane_dims +
                        float_record({0, 1, 2, 0, 1, 2, 0, 0, 0, 1, 1, 1, 5, 5, 5, 5, 5, 5}),
                    1, "", plane_nodes, plane_quads},
        // Each block's record tells its own precision.
        Reader_Case{"blocks_of_both_precisions",
                    "PLOT3DB",
                    int_record({2}) + int_record({2, 2, 2, 2, 2, 2}) + cube_doubles +
                        float_record(cube_xyz_shifted(5)),
                    1,
                    "",
                    [] {
                        // The first block is expected at full double precision, the second as the
                        // plain cube moved by 5. A precision carried over from the first record to
                        // the second would misread the second block.
                        std::vector<Node_Row> rows = fine_nodes(2, 2, 2);
                        for (const Node_Row &r : shifted(cube_nodes, 8, 5))
                            rows.push_back(r);
                        return rows;
                    }(),
                    {cube_hex, {0, KIND_HEX, {8, 9, 11, 10, 12, 13, 15, 14}}}},
        Reader_Case{"record_a_value_short",
                    "PLOT3DB",
                    cube_dims +
                        float_record(std::vector<float>(cube_xyz.begin(), cube_xyz.end() - 1)),
                    0,
                    "read error (record 3, offset 0): record of 92 bytes is shorter than the "
                    "block's 96 bytes of coordinates.\n",
                    {},
                    {}},
        Reader_Case{"negative_record_length",
                    "PLOT3DB",
                    cube_dims + gp_records::framed("", -8, -8),
                    0,
                    "read error (record 3, offset 0): record of -8 bytes is shorter than the "
                    "block's 96 bytes of coordinates.\n",
                    {},
                    {}},
        // A record length beyond the end of the file (the file was cut
        // short) is not taken for single-precision values.
        Reader_Case{"record_length_past_the_end_over_doubles",
                    "PLOT3DB",
                    cube_dims + gp_records::framed(cube_doubles.substr(4, 192), 0x7fffffff,
                                                   0x7fffffff),
                    0,
                    "read error (record 3, offset 0): record of 2147483647 bytes is longer than "
                    "the 196 bytes left in the file.\n",
                    {},
                    {}},
        // The file ends inside the 13th double.
        Reader_Case{"double_record_cut_short",
                    "PLOT3DB",
                    cube_dims + cube_doubles.substr(0, 4 + 100),
                    0,
                    "read error (record 3, offset 96): FU_Read_String failed.\n",
                    {},
                    {}}),
    gp_reader::Case_Name());

// A random grid of 1 to 4 blocks in both forms: binary records of single or
// double precision, and text with the same values written exactly (17
// significant digits).
void random_twin_grids(std::mt19937 &random, int round, bool doubles, std::string &binary,
                       std::string &text) {
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    // One distribution serves both the number of blocks and their sizes. A size of 1 can come up
    // along any axis, so some blocks have points but no volume cells.
    std::uniform_int_distribution<int> size(1, 4);
    const int blocks = size(random);
    std::vector<int> dims;
    text = std::to_string(blocks) + "\n";
    for (int b = 0; b < blocks; ++b) {
        // In every third round all blocks are planar; in the others nk may still be 1 by chance.
        // Braced initializers are evaluated left to right, so the draws keep a fixed order and the
        // grids stay reproducible.
        const int d[3] = {size(random), size(random), round % 3 == 0 ? 1 : size(random)};
        dims.insert(dims.end(), d, d + 3);
        // Dimensions of two blocks share a line, so the text reader has to take them as a running
        // list and not one block a line.
        text += std::to_string(d[0]) + " " + std::to_string(d[1]) + " " + std::to_string(d[2]) +
                (b % 2 ? "\n" : " ");
    }
    // The binary form puts the dimensions of all blocks into a single record, so it can be written
    // only after the loop has collected them.
    binary = int_record({blocks}) + int_record(dims);
    for (int b = 0; b < blocks; ++b) {
        // The pointer into dims stays valid because the vector no longer grows at this point.
        const int *d = &dims[static_cast<std::size_t>(3 * b)];
        // A planar block carries x and y only, in both forms. A 4 x 3 x 1 block has 24 values, a 4
        // x 3 x 2 block 72. Writing z for nk = 1 would shift the blocks after it in the text form.
        const int count = d[0] * d[1] * d[2] * (d[2] == 1 ? 2 : 3);
        std::vector<float> singles;
        std::vector<double> values;
        // Ends the dimension line or the last line of the block before. If that line has already
        // ended, a blank line results, which the text reader must pass over.
        text += "\n";
        for (int n = 0; n < count; ++n) {
            // Mixes zeros, values up to a million and values up to about 0.001, so the text has
            // plain and exponent notation. For example n = 5 gives 0, n = 3 a large value and n =
            // 4 one scaled by 1e-9.
            double v = n % 5 == 0 ? 0.0 : value(random) * (n % 3 ? 1e-9 : 1.0);
            // Rounding has to come before the text is written. Otherwise the text would hold
            // digits that the float record has lost, and the two models would differ.
            if (!doubles) v = static_cast<float>(v);
            singles.push_back(static_cast<float>(v));
            values.push_back(v);
            // The longest number takes 24 characters: a sign, 17 digits, a point and an exponent
            // such as e-308. Two blanks and the final zero still fit.
            char word[40];
            // Lines break after seven values, without regard to where x ends and y begins, so a
            // component may start in the middle of a line.
            std::snprintf(word, sizeof word, "%.17g%s", v, n % 7 == 6 ? "\n" : "  ");
            text += word;
        }
        binary += doubles ? double_record(values) : float_record(singles);
    }
}

// Random grids written in both forms store the same model, in either
// precision of the binary form.
TEST(Plot3d_Twins, BinaryAndTextFormsStoreTheSameModel) {
    // A single generator runs through all 120 grids. Adding a draw or changing the order of the
    // loops therefore changes every grid after that point.
    std::mt19937 random(2024);
    for (const bool doubles : {false, true})
        for (int round = 0; round < 60; ++round) {
            std::string binary, text;
            random_twin_grids(random, round, doubles, binary, text);
            Run_Options o;
            o.zoning_method = ZONING_NONE;
            gp_reader::Reader_Run b("PLOT3DB", binary, o);
            gp_reader::Reader_Run t("PLOT3DF", text, o);
            // Both runs must succeed before the models are compared; two failed reads could
            // otherwise agree on empty models.
            ASSERT_EQ(b.result, 1) << b.messages;
            ASSERT_EQ(t.result, 1) << t.messages;
            // Silence matters here: if the reader took fewer values than were written, the rest
            // would show up as the warning about text after the last block.
            EXPECT_EQ(t.messages, "");
            EXPECT_EQ(gp_reader::node_rows(b.model), gp_reader::node_rows(t.model))
                << round << (doubles ? " double" : " single");
            EXPECT_EQ(gp_reader::element_rows(b.model), gp_reader::element_rows(t.model)) << round;
        }
}

// The converted samples: the two forms of one grid give the same case file
// but for the title, which names the read format; the gmsh grid (whose
// blocks run left-handed) converts into closed, inward-oriented cells.
TEST(Plot3d_Samples, ConvertedCasesAreTwinsAndPassTheStructuralChecks) {
    const std::string samples = std::string(KV_SOURCE_DIR) + "/../samples/gridport/";
    gp_test::Run_Result b = gp_test::run_gridport({"-tPLOT3DB", samples + "blocks_b.unf"});
    gp_test::Run_Result t = gp_test::run_gridport({"-tPLOT3DF", samples + "blocks_f.unf"});
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(t.status, 0) << t.err;
    // The title is the first line of the case. It names the format, so it is checked by itself and
    // left out of the comparison between the two outputs.
    const std::size_t title_end = b.out.find('\n');
    EXPECT_EQ(b.out.substr(0, title_end), "(0 \"PLOT3DB to Trellon Filtered File\")");
    EXPECT_EQ(t.out.substr(0, title_end), "(0 \"PLOT3DF to Trellon Filtered File\")");
    // The position found in the binary output serves for both, which works because PLOT3DB and
    // PLOT3DF have the same length and so the titles end at the same place.
    EXPECT_EQ(b.out.substr(title_end), t.out.substr(title_end));
    // Only the binary output is held against the golden file. The text output is covered through
    // the comparison above, apart from its title, which has its own check.
    EXPECT_EQ(b.out, gp_test::read_file("tests/golden/blocks.cas"));
    gp_mesh::Case_File cf = gp_mesh::parse_case(b.out);
    ASSERT_TRUE(cf.ok) << cf.error;
    EXPECT_EQ(gp_mesh::check_structure(cf), "");
}

// gmsh's grids run left-handed; face making orients the faces of those
// cells, and two blocks sharing a face are joined by node merging.
TEST(Plot3d_Samples, GmshGridsPassTheStructuralChecks) {
    const std::string samples = std::string(KV_SOURCE_DIR) + "/../samples/gridport/";
    struct Case {
        std::vector<std::string> args;
        int cells, interior_faces;
    };
    // Interior faces are those with a cell on both sides. A block of 4 x 3 x 2 cells has 3x3x2 +
    // 4x2x2 + 4x3x1 = 46, and one of 2 x 3 x 2 has 6 + 8 + 6 = 20. Without -m the blocks stay
    // apart and the counts just add up to 66. Merging turns the 6 faces between them into interior
    // ones, 72 in all, while the cell count stays 36.
    const Case cases[] = {{{"-tPLOT3DF", samples + "box.p3d"}, 24, 46},
                          {{"-tPLOT3DF", samples + "two.p3d"}, 36, 20 + 46},
                          // merged, the 3 x 2 faces between the blocks join them
                          {{"-m", "-tPLOT3DF", samples + "two.p3d"}, 36, 20 + 46 + 6}};
    for (const Case &c : cases) {
        gp_test::Run_Result r = gp_test::run_gridport(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        gp_mesh::Case_File cf = gp_mesh::parse_case(r.out);
        ASSERT_TRUE(cf.ok) << cf.error;
        EXPECT_EQ(cf.declared_cells, c.cells);
        EXPECT_EQ(gp_mesh::check_structure(cf), "") << c.args[0];
        int interior = 0;
        // A zero c1 means there is no cell on the second side, so such a face lies on the
        // boundary. The comparison adds 1 for each of the others.
        for (const gp_mesh::Face_Record &f : cf.faces)
            interior += f.c1 != 0;
        EXPECT_EQ(interior, c.interior_faces) << c.args[0];
    }
}

// Every binary and text grid cut short or with a byte changed ends with 1
// or 0 (the sanitizers watch the reads).
TEST(Plot3d_Robustness, MutatedGridsEndCleanly) {
    // A volume block followed by a planar one, so that damage can hit either layout as well as the
    // step from one record to the next.
    const std::string binary = int_record({2}) + int_record({2, 2, 2, 3, 2, 1}) +
                               float_record(cube_xyz) +
                               float_record({0, 1, 2, 0, 1, 2, 0, 0, 0, 1, 1, 1});
    // The same two blocks in double precision, the planar one with z values and IBLANK, so that
    // changed lengths also meet the choice of precision.
    const std::string doubles = int_record({2}) + int_record({2, 2, 2, 3, 2, 1}) + cube_doubles +
                                double_record(fine_xyz(3, 2, 1, true), int_bytes(6, 1));
    std::mt19937 random(7);
    // The third entry is a label as much as a format: its first seven characters name the reader,
    // and the rest only selects the double-precision input.
    for (const char *format : {"PLOT3DB", "PLOT3DF", "PLOT3DB double"}) {
        // Character 6 tells text from binary, and character 7 is the terminator for the plain name
        // but a blank for the labelled one. The text input is two cubes in a row, so a changed
        // block count finds more text to read on into.
        const std::string base = format[6] == 'F' ? cube_text + cube_text
                                 : format[7] == 0 ? binary
                                                  : doubles;
        for (int round = 0; round < 300; ++round) {
            std::string bytes = base;
            // Odd rounds cut the input to a length from 0 up to its full size, both ends included.
            // Even rounds overwrite one byte, which may by chance get its old value back. An
            // unchanged input is therefore possible and has to pass too.
            if (round % 2)
                bytes.resize(random() % (bytes.size() + 1));
            else
                bytes[random() % bytes.size()] = static_cast<char>(random() % 256);
            Run_Options o;
            o.zoning_method = ZONING_NONE;
            // Every fifth round reads with two dimensions a block although the input was written
            // with three, so the later numbers are taken in the wrong places. Rounds 0 and 10
            // combine this with a changed byte, 5 and 15 with a cut.
            o.dimension = round % 5 == 0 ? 2 : 3;
            // Taking seven characters drops the label after the format name. The temporary string
            // lives until the end of this statement, so its pointer is valid while the run is
            // constructed and not later.
            gp_reader::Reader_Run run(std::string(format, 7).c_str(), bytes, o);
            EXPECT_TRUE(run.result == 0 || run.result == 1);
            // A failed read must say something. A successful one may be silent or carry a warning,
            // since a changed coordinate byte can still leave a valid grid.
            EXPECT_TRUE(run.result == 1 || !run.messages.empty()) << format << " " << round;
        }
    }
}

} // namespace
