// The CFX-4 reader: sections, blocks, patches and glues, the merged
// vertices of glued blocks, patch groups, and every failure it reports.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/mesh_builders.h"
#include "gridport/tests/reader_case.h"
#include "gridport/tests/reader_harness.h"

using namespace gridport;

namespace {

using gp_reader::Element_Row;
using gp_reader::Group_Row;

// Sizes count cells, not vertices: a block has (ni + 1) * (nj + 1) * (nk + 1) vertices, so {"B1",
// 2, 1, 1, 0} has 2 cells and 12 vertices.
struct Cfx_Block_Spec {
    const char *name;
    int ni, nj, nk;
    // Shifts the block along x only. Blocks are placed side by side by choosing x0 equal to the
    // end of the block before.
    double x0;
};

// A geometry file of the given blocks (vertex x = x0 + i, y = j, z = k),
// patch lines and glue lines.
std::string cfx_file(const std::vector<Cfx_Block_Spec> &blocks,
                     const std::vector<std::string> &patches, const std::vector<std::string> &glues,
                     int vertex_sections = -1) {
    // The first three counts come from the argument lists, so the header agrees with the rows that
    // follow it. Cases that need a wrong or short header write the file text by hand instead.
    std::string t = "/* GRID FILE */\n " + std::to_string(blocks.size()) + " " +
                    std::to_string(patches.size()) + " " + std::to_string(glues.size()) +
                    " 0 0\n/* BLOCK NAMES AND SIZE */\n";
    // Shared by the block rows and the vertex rows. snprintf cuts at 200 bytes, which is ample for
    // a name of up to 32 characters and three ints; a much longer name would lose the newline and
    // run into the next row.
    char line[200];
    for (const Cfx_Block_Spec &b : blocks) {
        // The name fills a fixed column of 32 characters with the sizes after it. The width only
        // pads: a longer name is not cut and would push the sizes to the right.
        std::snprintf(line, sizeof line, "%-32s %d %d %d\n", b.name, b.ni, b.nj, b.nk);
        t += line;
    }
    // The patch and glue headings are written even when their lists are empty, so cases that pass
    // {} also cover sections with no rows.
    t += "/* PATCH TYPE, NAME, NUMBER ... */\n";
    for (const std::string &p : patches)
        t += p + "\n";
    t += "/* BLOCK TO BLOCK GLUEING INFORMATION */\n";
    // A glue row holds the two patch numbers, counted from 1, then one direction code for each of
    // i, j and k, then a closing number. In "1 2 1 5 3 0" patch 1 meets patch 2, and the 5 in
    // place of 2 runs j backwards.
    for (const std::string &g : glues)
        t += g + "\n";
    int sections = 0;
    for (const Cfx_Block_Spec &b : blocks) {
        // A negative vertex_sections gives every block its vertices. Zero is essential for the
        // huge blocks: 2000 cells a side would print 2001^3, about 8 billion, rows, and with nk =
        // 2147483647 the test k <= nk could never turn false. The counter only moves when a limit
        // is set.
        if (vertex_sections >= 0 && sections++ >= vertex_sections) break;
        t += "/* VERTEX CO-ORDS */\n";
        // i runs fastest, then j, then k, and the expected labels rest on this order. Within a
        // block, vertex (i, j, k) is number i + (ni + 1) * (j + (nj + 1) * k); for sizes 2, 1, 1
        // the vertex (0, 1, 0) is number 3.
        for (int k = 0; k <= b.nk; ++k)
            for (int j = 0; j <= b.nj; ++j)
                for (int i = 0; i <= b.ni; ++i) {
                    std::snprintf(line, sizeof line, "%e %e %e\n", b.x0 + i, 1.0 * j, 1.0 * k);
                    t += line;
                }
    }
    return t;
}

// Builds one patch row without its newline, which cfx_file adds. Patch numbers, block numbers and
// cell ranges count from 1, and ranges include both ends. Direction 0 selects the cells
// themselves, 1 the high-i face, and 4, 5 and 6 the low-i, low-j and low-k faces. On a 2 x 1 x 1
// block, is = ie = 2 with direction 0 selects the second cell, which is element 1 in the expected
// rows.
std::string patch(const char *type, const char *name, int number, int is, int ie, int js, int je,
                  int ks, int ke, int direction, int block) {
    char line[200];
    // Type and name are padded to 8 and 32 columns, so a name may contain blanks: "FAR  FIELD"
    // stays one field, and its padding has to be told apart from its inner blanks.
    std::snprintf(line, sizeof line, "%-8s %-32s %d %d %d %d %d %d %d %d %d 0", type, name, number,
                  is, ie, js, je, ks, ke, direction, block);
    return line;
}

const Cfx_Block_Spec one_by_one = {"A", 1, 1, 1, 0};
// x0 = 1 puts the low-i face of this cube on the high-i face of one_by_one. Its own vertices
// follow the first cube's eight, so they are labelled 8 to 15.
const Cfx_Block_Spec second_cube = {"B", 1, 1, 1, 1};
// Two cubes glued on the high-i face of the first and the low-i face of the second.
const std::vector<std::string> glue_patches = {patch("BLKBDY", "AB", 1, 1, 1, 1, 1, 1, 1, 1, 1),
                                               patch("BLKBDY", "BA", 2, 1, 1, 1, 1, 1, 1, 4, 2)};

using gp_reader::Reader_Case;

// An empty fixture: it only carries the table row, so each row becomes a test of its own.
class Cfx : public ::testing::TestWithParam<Reader_Case> {};

TEST_P(Cfx, Reads) {
    gp_reader::expect_read(GetParam());
}

// Works on a copy, so a row can be wrapped in place. The zoning changes the outcome: with
// ZONING_ID two inlets both named IN give the groups {0, 1, 4, 5} and {8, 9, 12, 13}, where the
// neighbouring row without this helper expects one group of all eight nodes.
Reader_Case zoned(Reader_Case c, int zoning) {
    c.zoning = zoning;
    return c;
}

constexpr int NODE = MEMBER_NODE;
constexpr int ELEM = MEMBER_ELEMENT;

// Element index, kind, then nodes. The corners go round the k = 0 face and then round the k = 1
// face, while the file numbers them row by row; that is why 3 comes before 2 and 7 before 6.
const Element_Row cube_a = {0, KIND_HEX, {0, 1, 3, 2, 4, 5, 7, 6}};
// Unglued, the second cube would be 8, 9, 11, 10, 12, 13, 15, 14. Its low-i vertices 8, 10, 12 and
// 14 take the labels 1, 3, 5 and 7 from the first cube. The others keep their numbers, as labels
// are not closed up after merging. With j backwards, 8 becomes 3 and 10 becomes 1: the glue codes
// decide the pairs, not the coordinates.
const Element_Row cube_b_glued = {1, KIND_HEX, {1, 9, 11, 3, 5, 13, 15, 7}};

// Pairs every index with the same member kind, in the order given. Indices count from 0: the low-i
// wall of the 2 x 2 x 2 block, with 3 vertices along i, is every third node from 0 to 24.
std::vector<std::pair<int, int>> members(int kind, std::vector<int> indices) {
    std::vector<std::pair<int, int>> m;
    for (int i : indices)
        m.push_back({kind, i});
    return m;
}

// Each row gives a name, the format, the file text, the expected result (1 read, 0 failed), the
// messages, and three lists, of which the last two are elements and groups; not_checked leaves a
// list uncompared. Failing rows also pin the order of work. Errors in sizes, vertices and glues
// expect no elements, while errors in unglued patches expect cube_a, because those patches are
// examined after the elements are delivered. The 1000-cell block has 1001^3 = 1003003001 vertices,
// which fits an int, so it must fail at its second point and not at its size.
INSTANTIATE_TEST_SUITE_P(
    Grids, Cfx,
    ::testing::Values(
        Reader_Case{
            "two_cells_in_one_block", "CFX",
            cfx_file({{"B1", 2, 1, 1, 0}}, {}, {}),
            1,
            "", gp_reader::not_checked,
            {{0, KIND_HEX, {0, 1, 4, 3, 6, 7, 10, 9}}, {1, KIND_HEX, {1, 2, 5, 4, 7, 8, 11, 10}}},
            {}},
        Reader_Case{"glued_cubes_share_the_first_block_labels", "CFX",
                 cfx_file({one_by_one, second_cube}, glue_patches, {"1 2 1 2 3 0"}),
                 1,
                 "", gp_reader::not_checked,
                 {cube_a, cube_b_glued},
                 {}},
        Reader_Case{"glue_codes_backwards_in_j", "CFX",
                 cfx_file({one_by_one, second_cube}, glue_patches, {"1 2 1 5 3 0"}),
                 1,
                 "", gp_reader::not_checked,
                 {cube_a, {1, KIND_HEX, {3, 9, 11, 1, 7, 13, 15, 5}}},
                 {}},
        gp_reader::typed(Reader_Case{
            "wall_patch_on_the_low_i_face", "CFX",
            cfx_file({{"B", 2, 2, 2, 0}}, {patch("WALL", "SIDE", 1, 1, 1, 1, 2, 1, 2, 4, 1)}, {}),
            1,
            "", gp_reader::not_checked, gp_reader::not_checked,
            {{0, "SIDE", members(NODE, {0, 3, 6, 9, 12, 15, 18, 21, 24})}}}, {ZONE_WALL}),
        gp_reader::typed(Reader_Case{
            "cell_patch_gives_element_members", "CFX",
            cfx_file({{"B", 2, 1, 1, 0}}, {patch("POROUS", "CORE", 1, 2, 2, 1, 1, 1, 1, 0, 1)}, {}),
            1,
            "", gp_reader::not_checked, gp_reader::not_checked,
            {{0, "CORE", members(ELEM, {1})}}}, {ZONE_FLUID}),
        gp_reader::typed(Reader_Case{"same_named_inlets_join_under_zoning_by_groups", "CFX",
                 cfx_file({one_by_one, second_cube},
                          {patch("INLET", "IN", 1, 1, 1, 1, 1, 1, 1, 5, 1),
                           patch("INLET", "IN", 2, 1, 1, 1, 1, 1, 1, 5, 2)},
                          {}),
                 1,
                 "", gp_reader::not_checked, gp_reader::not_checked,
                 {{0, "IN", members(NODE, {0, 1, 4, 5, 8, 9, 12, 13})}}}, {ZONE_VELOCITY_INLET}),
        zoned(Reader_Case{"same_named_inlets_stay_apart_under_zoning_by_ids", "CFX",
                       cfx_file({one_by_one, second_cube},
                                {patch("INLET", "IN", 1, 1, 1, 1, 1, 1, 1, 5, 1),
                                 patch("INLET", "IN", 2, 1, 1, 1, 1, 1, 1, 5, 2)},
                                {}),
                       1,
                       "", gp_reader::not_checked, gp_reader::not_checked,
                       {{0, "IN", members(NODE, {0, 1, 4, 5})},
                        {1, "IN", members(NODE, {8, 9, 12, 13})}}},
              ZONING_ID),
        gp_reader::typed(Reader_Case{
            "names_lose_trailing_blanks_and_join_inner_ones_with_dashes", "CFX",
            cfx_file({one_by_one}, {patch("PRESS", "FAR  FIELD", 1, 1, 1, 1, 1, 1, 1, 6, 1)}, {}),
            1,
            "", gp_reader::not_checked, gp_reader::not_checked,
            {{0, "FAR--FIELD", members(NODE, {0, 1, 2, 3})}}}, {ZONE_PRESSURE_INLET}),
        Reader_Case{"patch_direction_7", "CFX",
                 cfx_file({one_by_one}, {patch("WALL", "W", 1, 1, 1, 1, 1, 1, 1, 7, 1)}, {}),
                 0,
                 "Error: invalid patch direction 7 (patch 0).\n", gp_reader::not_checked,
                 {cube_a},
                 {}},
        zoned(Reader_Case{"without_zoning_only_glued_patches_are_examined", "CFX",
                       cfx_file({one_by_one}, {patch("WALL", "W", 1, 1, 1, 1, 1, 1, 1, 7, 1)}, {}),
                       1,
                       "", gp_reader::not_checked,
                       {cube_a},
                       {}},
              ZONING_NONE),
        Reader_Case{"glued_patch_with_an_invalid_direction", "CFX",
                 cfx_file({one_by_one, second_cube},
                          {glue_patches[0], patch("BLKBDY", "BA", 2, 1, 1, 1, 1, 1, 1, 9, 2)},
                          {"1 2 1 2 3 0"}),
                 0,
                 "Error: invalid patch direction 9 (glue 0, patch 2).\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"nonsequential_patch_number", "CFX",
                 cfx_file({one_by_one},
                          {patch("WALL", "W", 1, 1, 1, 1, 1, 1, 1, 4, 1),
                           patch("WALL", "V", 3, 1, 1, 1, 1, 1, 1, 4, 1)},
                          {}),
                 0,
                 "Error: nonsequential block interface 1.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"extra_vertex_sections_are_ignored", "CFX",
                 cfx_file({one_by_one}, {}, {}) + "/* VERTEX CO-ORDS */\n1 2 3\n",
                 1,
                 "", gp_reader::not_checked,
                 {cube_a},
                 {}},
        Reader_Case{"fewer_vertex_sections_than_blocks", "CFX",
                 cfx_file({one_by_one, second_cube}, {}, {}, 1),
                 0,
                 "Error: no vertices for block 1.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"long_comments_are_compared_by_their_start", "CFX",
                 "/* Grid" + std::string(400, '-') + "*/\n1 0 0 1 0\n/* BLOCK NAMES AND SIZE" +
                     std::string(300, ' ') + "x */\nB" + std::string(31, ' ') +
                     " 1 0 0\n/* VERTEX CO-ORDS */ rest\n0 0 0 1 0 0\n",
                 1,
                 "", gp_reader::not_checked, gp_reader::not_checked,
                 {}},
        Reader_Case{"short_grid_sizes", "CFX",
                 "/* GRID FILE */\n1 2 3\n",
                 0,
                 "Error: couldn't read grid size.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"block_name_missing", "CFX",
                 "/* GRID FILE */\n1 0 0 0 0\n/* BLOCK NAMES AND SIZE */\n",
                 0,
                 "Error: couldn't read block 0 name.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"block_size_missing", "CFX",
                 "/* GRID FILE */\n1 0 0 0 0\n/* BLOCK NAMES AND SIZE */\nB                   "
                 "             1 1\n",
                 0,
                 "Error: couldn't read block 0 size.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"block_vertices_beyond_int_range", "CFX",
                 cfx_file({{"B", 2000, 2000, 2000, 0}}, {}, {}, 0),
                 0,
                 "Error: couldn't read block 0 size.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"block_sizes_at_the_int_limit", "CFX",
                 cfx_file({{"B", 2147483647, 2147483647, 2147483647, 0}}, {}, {}, 0),
                 0,
                 "Error: couldn't read block 0 size.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"huge_block_with_few_vertices", "CFX",
                 cfx_file({{"B", 1000, 1000, 1000, 0}}, {}, {}, 0) +
                     "/* VERTEX CO-ORDS */\n1 2 3\n4 5\n",
                 0,
                 "Error: couldn't read point 1 of block 0.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"patch_values_missing", "CFX",
                 cfx_file({one_by_one}, {"WALL     W                                1 1 1"}, {}),
                 0,
                 "Error: couldn't read patch 0.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"glue_values_missing", "CFX",
                 cfx_file({one_by_one}, {}, {"1 2 1"}),
                 0,
                 "Error: couldn't read block interface 0.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"negative_patch_count", "CFX",
                 "/* GRID FILE */\n1 -1 0 0 0\n/* PATCH TYPE */\n",
                 0,
                 "Error: couldn't allocate patches.\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"glue_names_a_missing_patch", "CFX",
                 cfx_file({one_by_one, second_cube}, glue_patches, {"1 5 1 2 3 0"}),
                 0,
                 "Error: invalid patch number 5 (glue 0).\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"patch_on_a_missing_block", "CFX",
                 cfx_file({one_by_one}, {patch("WALL", "W", 1, 1, 1, 1, 1, 1, 1, 4, 3)}, {}),
                 0,
                 "Error: invalid block 3 (patch 1).\n", gp_reader::not_checked,
                 {cube_a},
                 {}},
        Reader_Case{"patch_beyond_its_block", "CFX",
                 cfx_file({one_by_one}, {patch("WALL", "W", 1, 1, 2, 1, 1, 1, 1, 5, 1)}, {}),
                 0,
                 "Error: patch 1 does not fit block 1.\n", gp_reader::not_checked,
                 {cube_a},
                 {}},
        Reader_Case{"glue_directions_not_one_per_axis", "CFX",
                 cfx_file({one_by_one, second_cube}, glue_patches, {"1 2 1 1 3 0"}),
                 0,
                 "Error: invalid glue directions 1 1 3 (glue 0).\n", gp_reader::not_checked,
                 {},
                 {}},
        Reader_Case{"glue_mapped_outside_the_second_block", "CFX",
                 cfx_file({{"A", 1, 2, 1, 0}, second_cube},
                          {patch("BLKBDY", "AB", 1, 1, 1, 1, 2, 1, 1, 1, 1), glue_patches[1]},
                          {"1 2 1 2 3 0"}),
                 0,
                 "Error: glue 0 maps outside block 2.\n", gp_reader::not_checked,
                 {},
                 {}}),
    gp_reader::Case_Name());

// The converted sample: glued blocks share their interface faces (interior,
// two cells), and every face and cell passes the structural checks.
TEST(Cfx_Sample, GluedBlocksShareTheirInterfaceFaces) {
    const std::string sample = std::string(KV_SOURCE_DIR) + "/../samples/gridport/glued.geo";
    gp_test::Run_Result r = gp_test::run_gridport({"-tCFX", sample});
    // An assertion, since the later checks have nothing to work on if the conversion failed; the
    // program's error output is shown with it.
    ASSERT_EQ(r.status, 0) << r.err;
    // Compares the whole output with the stored file, so an intended change in the writer needs a
    // new golden file. The checks below look at the mesh itself and hold whatever the text layout.
    EXPECT_EQ(r.out, gp_test::read_file("tests/golden/glued.cas"));
    gp_mesh::Case_File cf = gp_mesh::parse_case(r.out);
    ASSERT_TRUE(cf.ok) << cf.error;
    EXPECT_EQ(gp_mesh::check_structure(cf), "");
    EXPECT_EQ(cf.declared_cells, 3);
    // 3 cubes in a row: 2 interior faces, 14 boundary faces, none at x = 2 but the interior one.
    int interior = 0, walls_at_interface = 0;
    for (const gp_mesh::Face_Record &f : cf.faces) {
        bool at_x2 = true;
        // Face records number nodes from 1, the node array from 0. The exact comparison works
        // because 2.0 has an exact binary form.
        for (int n : f.nodes)
            at_x2 = at_x2 && cf.nodes[static_cast<std::size_t>(n - 1)][0] == 2.0;
        // c1 is the cell on the second side of the face, and 0 means there is none.
        if (f.c1 != 0) ++interior;
        // A one-sided face at x = 2 would mean that the glued vertices were not merged and each
        // block kept its own copy of the interface.
        if (at_x2 && f.c1 == 0) ++walls_at_interface;
    }
    EXPECT_EQ(interior, 2);
    EXPECT_EQ(walls_at_interface, 0);
    // Three cubes have 18 sides, and the 2 shared faces each use up two of them, which leaves 16.
    EXPECT_EQ(cf.faces.size(), 16u);
}

// Files cut short or with a byte changed end with 1 or 0 and a message.
TEST(Cfx_Robustness, MutatedFilesEndCleanly) {
    // The base file is valid and has both a glue and an unglued wall patch, so damage can reach
    // either path through the patch code.
    const std::string base =
        cfx_file({one_by_one, second_cube},
                 {glue_patches[0], glue_patches[1], patch("WALL", "W", 3, 1, 1, 1, 1, 1, 1, 5, 2)},
                 {"1 2 1 2 3 0"});
    // A fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(11);
    // Characters the format itself is written with, so a changed byte often still looks like a
    // number, a blank or part of a comment mark and gets past the first checks. The terminating
    // zero is left out of the draw by the - 1 below.
    const char replacements[] = "0123456789-+ */\n.eE";
    for (int round = 0; round < 600; ++round) {
        std::string bytes = base;
        // Every third round cuts the file, to anything from empty to its full length; the other
        // 400 rounds replace one byte, at times with the same character.
        if (round % 3 == 0)
            bytes.resize(random() % (bytes.size() + 1));
        else
            bytes[random() % bytes.size()] = replacements[random() % (sizeof replacements - 1)];
        Run_Options o;
        // Steps of 4 against steps of 3 let both kinds of damage meet both zoning methods: round 0
        // cuts without zoning, round 3 cuts with groups, round 4 replaces without zoning.
        o.zoning_method = round % 4 == 0 ? ZONING_NONE : ZONING_GROUP;
        gp_reader::Reader_Run run("CFX", bytes, o);
        EXPECT_TRUE(run.result == 0 || run.result == 1);
        // A damaged file may still be readable, so success needs no message, but a failure must
        // say something. The round and the file text are printed to reproduce it.
        EXPECT_TRUE(run.result == 1 || !run.messages.empty()) << round << "\n" << bytes;
    }
}

} // namespace
