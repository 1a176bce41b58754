// The I-DEAS universal file reader: node, element and group data sets in
// their layouts, skipped data sets, files cut short, every failure it
// reports; the gmsh-written box converted end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "gridport/tests/reader_cases.h"

using namespace gridport;

namespace {

using gp_reader::count_up;
using gp_reader::Reader_Case;

// Small formatters build universal file text column by column, and table rows combine that text
// with the result, messages and model the reader must produce. One parameterized test body runs
// the rows of three tables: good data sets, failures and files cut short. The tests after them run
// the whole converter on sample files and look at zones, face counts, exact output and what
// remains after a failed run. The last test feeds the reader random text and checks only general
// rules about how it ends.
constexpr int NODE = MEMBER_NODE;
constexpr int ELEM = MEMBER_ELEMENT;

// The delimiter line, -1 right-aligned in six columns. It both opens and closes a data set, so two
// neighbouring sets have D + D between them. It is a std::string because the texts below start
// with it and join literals using +, which two plain literals would not allow.
const std::string D = "    -1\n";

// One line of 10-column integer fields.
std::string i10(std::vector<int> values) {
    // Passing the number of values as the count per line puts them all on a single line, whatever
    // their number. Callers that need more text on the same line cut the result with substr(0,
    // 40), which keeps four fields and drops the line end.
    return gp_reader::int_lines(10, values.size(), values);
}

// Three right-aligned fields of the given width, and the line end.
std::string reals(int width, const char *x, const char *y, const char *z) {
    // The numbers arrive as text so that a test decides their exact spelling, such as a D exponent
    // or an exponent without its letter. Three fields of the widest width used, 25, plus the line
    // end take 76 characters, well within the buffer; a much larger width would be cut by snprintf
    // and lose the line end.
    char line[128];
    std::snprintf(line, sizeof line, "%*s%*s%*s\n", width, x, width, y, width, z);
    return line;
}

// A 2411 node record: label line, coordinate line of 25-column reals.
std::string node_2411(int label, const char *x, const char *y, const char *z) {
    // The record takes two lines, and only the label and coordinates vary between tests. The label
    // is not checked here, which lets a failure case pass -2.
    return i10({label, 1, 1, 11}) + reals(25, x, y, z);
}

// Gives a complete data set, both delimiters included, whereas the record helpers around it give
// only the lines in between.
std::string nodes_2411(int count) {
    std::string text = D + "  2411\n";
    // Labels run from 1 to count and all nodes lie at the origin. A count of 0 leaves a data set
    // without records.
    for (int k = 1; k <= count; ++k)
        text += node_2411(k, "0.0", "0.0", "0.0");
    return text + D;
}

// A 2412 record: label, type, three fields, count, then the labels 8 a line.
std::string element_2412(int label, int type, std::vector<int> labels) {
    // The count field is taken from the labels, so header and labels agree; cases that need a
    // false or unfulfilled count write the header with i10 instead. The cast is required because a
    // size_t may not narrow to int inside braces. Twenty labels give lines of 8, 8 and 4, so the
    // record is four lines long.
    return i10({label, type, 1, 1, 7, static_cast<int>(labels.size())}) +
           gp_reader::int_lines(10, 8, labels);
}

// A 2412 record of a beam type (21 to 24): the first line, the beam line
// (orientation node and cross sections, as gmsh writes it), the labels.
std::string beam_2412(int label, int type, std::vector<int> labels) {
    return i10({label, type, 1, 1, 7, static_cast<int>(labels.size())}) + i10({0, 0, 0}) +
           gp_reader::int_lines(10, 8, labels);
}

// A 2435-layout group: first line, name line, 2 entities of 4 fields a line.
std::string group_2435(int number, const char *name, std::vector<std::pair<int, int>> entities) {
    // The eighth field is the entity count, again derived from the list so that it agrees with the
    // lines that follow. The name is written without padding and ends its own line.
    std::string text =
        i10({number, 0, 0, 0, 0, 0, 0, static_cast<int>(entities.size())}) + name + "\n";
    // Steps by two because a line holds two entities. Five entities give k = 0, 2 and 4, so three
    // lines, the last one half full; an empty list writes no entity line.
    for (std::size_t k = 0; k < entities.size(); k += 2) {
        std::string line;
        // The second bound stops an odd list from being read past its end. Cutting each piece to
        // 40 columns removes the line end that i10 adds, so that the second entity continues on
        // the same line.
        for (std::size_t j = k; j < k + 2 && j < entities.size(); ++j)
            line += i10({entities[j].first, entities[j].second, 0, 0}).substr(0, 40);
        text += line + "\n";
    }
    return text;
}

// An empty fixture of its own, so that the three tables below can be instantiated on it under
// separate prefixes while sharing a single test body.
class Ideas : public ::testing::TestWithParam<Reader_Case> {};

// Runs once per table row. Case_Name supplies the test name suffix, and GoogleTest accepts only
// letters, digits and underscores there and requires names to be unique within an instantiation,
// so keep to that when naming a new row.
TEST_P(Ideas, Reads) {
    gp_reader::expect_read(GetParam());
}

// Some expected values need working out. Without its letter, 1.5-3 means 1.5e-3. Entity code 8 is
// an element and 7 a node, so {8, 7} is element 7. Type 116 keeps labels 1, 3, 5, 7 and 13, 15,
// 17, 19 of its twenty, passing over the mid-edge ones. Of the 40 name columns, 38 go to n, one to
// the blank that becomes a hyphen, and one to x. The line "    -10" opens a data set because its
// first six columns equal the delimiter.
INSTANTIATE_TEST_SUITE_P(
    DataSets, Ideas,
    ::testing::Values(
        Reader_Case{"skipped_set_then_nodes_elements_groups",
                    "IDEAS",
                    D + "   151\nmodel name\n  some text\n" + D + D + "  2411\n" +
                        node_2411(1, "1.0000000000000000D+00", "2.5D-1", "-3.0E+00") +
                        node_2411(2, "0.0", "1.0", "0.0") + D + D + "  2412\n" +
                        element_2412(7, 91, {1, 2, 1}) + D + D + "  2435\n" +
                        group_2435(4, "inlet  face", {{8, 7}, {7, 2}}) + D,
                    1,
                    "Warning: degenerate tri element 7: node 0 == node 2 (1).\n",
                    {{1, 1.0, 0.25, -3.0}, {2, 0, 1, 0}},
                    {{7, KIND_TRI, {1, 2, 1}}},
                    {{4, "inlet--face", {{ELEM, 7}, {NODE, 2}}}}},
        Reader_Case{"nodes_15",
                    "IDEAS",
                    D + "    15\n" + i10({5, 0, 0, 0}).substr(0, 40) +
                        reals(13, "1.50000E+00", "-2.5000E-01", "3.00000D+01") + D,
                    1,
                    "",
                    {{5, 1.5, -0.25, 30}},
                    {},
                    {}},
        Reader_Case{"nodes_781_minus_exponent",
                    "IDEAS",
                    D + "   781\n" + i10({3, 0, 0}) + reals(25, "1.5-3", "-2.5-1", "2.0") + D,
                    1,
                    "",
                    {{3, 1.5e-3, -0.25, 2}},
                    {},
                    {}},
        Reader_Case{"elements_71_and_780_layouts",
                    "IDEAS",
                    D + "    71\n" + i10({1, 0, 111, 0, 0, 0, 4}) + i10({1, 2, 3, 4}) + D + D +
                        "   780\n" + i10({2, 94, 0, 0, 0, 0, 0, 4}) + i10({5, 6, 7, 8}) + D,
                    1,
                    "",
                    {},
                    {{1, KIND_TET, {1, 2, 3, 4}}, {2, KIND_QUAD, {5, 6, 7, 8}}},
                    {}},
        Reader_Case{"element_kinds",
                    "IDEAS",
                    D + "  2412\n" + element_2412(1, 0, count_up(5)) +
                        element_2412(2, 112, count_up(6)) + element_2412(3, 115, count_up(8)) +
                        element_2412(4, 136, {4, 9}) + element_2412(5, 111, count_up(10)) + D,
                    1,
                    "",
                    {},
                    {{1, KIND_PYRAMID, {1, 2, 3, 4, 5}},
                     {2, KIND_WEDGE, {1, 2, 3, 4, 5, 6}},
                     {3, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}},
                     {4, KIND_LINE, {4, 9}},
                     {5, KIND_TET, {1, 2, 3, 4}}},
                    {}},
        Reader_Case{"brick_116_corners",
                    "IDEAS",
                    D + "  2412\n" + element_2412(9, 116, count_up(20)) + D,
                    1,
                    "",
                    {},
                    {{9, KIND_HEX, {1, 3, 5, 7, 13, 15, 17, 19}}},
                    {}},
        Reader_Case{"tetrahedron_118_corners",
                    "IDEAS",
                    D + "  2412\n" + element_2412(9, 118, count_up(10)) + D,
                    1,
                    "",
                    {},
                    {{9, KIND_TET, {1, 3, 5, 10}}},
                    {}},
        // The types gmsh writes for lines and second-order boundary
        // elements, read by their end and corner labels.
        Reader_Case{"beams_and_second_order_boundary_elements",
                    "IDEAS",
                    D + "  2412\n" + beam_2412(1, 21, {4, 9}) + beam_2412(2, 24, {1, 6, 5}) +
                        element_2412(3, 92, count_up(6)) + element_2412(4, 95, count_up(8)) +
                        beam_2412(5, 21, {9, 10}) + D,
                    1,
                    "",
                    {},
                    {{1, KIND_LINE, {4, 9}},
                     {2, KIND_LINE, {1, 5}},
                     {3, KIND_TRI, {1, 3, 5}},
                     {4, KIND_QUAD, {1, 3, 5, 7}},
                     {5, KIND_LINE, {9, 10}}},
                    {}},
        // The beam line stands in every element layout.
        Reader_Case{"beams_in_the_71_and_780_layouts",
                    "IDEAS",
                    D + "    71\n" + i10({1, 0, 21, 0, 0, 0, 2}) + i10({0, 0, 0}) + i10({1, 2}) +
                        D + D + "   780\n" + i10({2, 24, 0, 0, 0, 0, 0, 3}) + i10({0, 0, 0}) +
                        i10({5, 6, 7}) + D,
                    1,
                    "",
                    {},
                    {{1, KIND_LINE, {1, 2}}, {2, KIND_LINE, {5, 7}}},
                    {}},
        // A beam type read in a 2-D run with its group: the lines mark the
        // boundary of the triangle.
        with_options(Reader_Case{"beam_group_in_2d",
                                 "IDEAS",
                                 D + "  2412\n" + element_2412(1, 91, {1, 2, 3}) +
                                     beam_2412(2, 21, {1, 2}) + D + D + "  2477\n" +
                                     group_2435(1, "walls", {{8, 2}}) + D,
                                 1,
                                 "",
                                 {},
                                 {{1, KIND_TRI, {1, 2, 3}}, {2, KIND_LINE, {1, 2}}},
                                 {{1, "walls", {{ELEM, 2}}}}},
                     2, false, ZONING_GROUP, false),
        Reader_Case{"groups_2467_and_2477_read_as_2435",
                    "IDEAS",
                    D + "  2467\n" + group_2435(1, "a", {{8, 1}, {8, 2}, {8, 3}}) + D + D +
                        "  2477\n" + group_2435(2, "b", {{7, 9}}) + D,
                    1,
                    "",
                    {},
                    {},
                    {{1, "a", {{ELEM, 1}, {ELEM, 2}, {ELEM, 3}}}, {2, "b", {{NODE, 9}}}}},
        Reader_Case{"group_2435_five_entities_three_lines",
                    "IDEAS",
                    D + "  2435\n" + group_2435(3, "g", {{8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 17}}) +
                        D,
                    1,
                    "",
                    {},
                    {},
                    {{3, "g", {{ELEM, 1}, {ELEM, 2}, {ELEM, 3}, {ELEM, 4}, {ELEM, 17}}}}},
        Reader_Case{"group_752_four_a_line_and_2417",
                    "IDEAS",
                    D + "   752\n" + i10({6, 0, 0, 0, 0, 5}) + "six\n" +
                        i10({7, 1, 7, 2, 7, 3, 7, 4}) + i10({8, 5}) + D + D + "  2417\n" +
                        i10({7, 0, 0, 0, 0, 0, 1}) + "seven\n" + i10({8, 11}) + D,
                    1,
                    "",
                    {},
                    {},
                    {{6, "six", {{NODE, 1}, {NODE, 2}, {NODE, 3}, {NODE, 4}, {ELEM, 5}}},
                     {7, "seven", {{ELEM, 11}}}}},
        Reader_Case{"group_name_is_40_columns",
                    "IDEAS",
                    D + "  2435\n" + i10({1, 0, 0, 0, 0, 0, 0, 1}) + std::string(38, 'n') +
                        " xyz\n" + i10({8, 1, 0, 0}) + D,
                    1,
                    "",
                    {},
                    {},
                    {{1, std::string(38, 'n') + "-x", {{ELEM, 1}}}}},
        Reader_Case{"empty_group_passes_over_its_name",
                    "IDEAS",
                    D + "  2435\n" + i10({1, 0, 0, 0, 0, 0, 0, 0}) + "empty\n" +
                        group_2435(2, "next", {{8, 5}}) + D,
                    1,
                    "",
                    {},
                    {},
                    {{2, "next", {{ELEM, 5}}}}},
        with_options(Reader_Case{"groups_without_zoning",
                                 "IDEAS",
                                 D + "  2435\n" + group_2435(2, "g", {{8, 5}}) + D,
                                 1,
                                 "",
                                 {},
                                 {},
                                 {{2, "g", {{ELEM, 5}}}}},
                     3, false, ZONING_NONE, false),
        Reader_Case{"text_outside_data_sets_ignored",
                    "IDEAS",
                    "header text\n  2411\n" + nodes_2411(1) + "trailer\n",
                    1,
                    "",
                    {{1, 0, 0, 0}},
                    {},
                    {}},
        Reader_Case{"tab_line_is_no_delimiter",
                    "IDEAS",
                    "\t-1\n  2411\n" + node_2411(1, "0", "0", "0") + D,
                    1,
                    "",
                    {},
                    {},
                    {}},
        Reader_Case{"delimiter_is_its_first_six_columns",
                    "IDEAS",
                    "    -10\n  2411\n" + node_2411(4, "1", "1", "1") + "    -1 closing\n",
                    1,
                    "",
                    {{4, 1, 1, 1}},
                    {},
                    {}}),
    gp_reader::Case_Name());

INSTANTIATE_TEST_SUITE_P(
    Failures, Ideas,
    ::testing::Values(Reader_Case{"type_44_unrecognized",
                                  "IDEAS",
                                  D + "  2412\n" + element_2412(1, 44, {1, 2, 3, 4}) + D,
                                  0,
                                  "Error at line 4: Unrecognized element type (44, 4 nodes).\n",
                                  {},
                                  {},
                                  {}},
                      // The count is checked on the record's first line: no label is read
                      // past the 20 an element may hold.
                      Reader_Case{"more_than_20_labels",
                                  "IDEAS",
                                  D + "  2412\n" + element_2412(1, 116, count_up(27)) + D,
                                  0,
                                  "Error at line 3: Unrecognized element type (116, 27 nodes).\n",
                                  {},
                                  {},
                                  {}},
                      Reader_Case{
                          "huge_label_count",
                          "IDEAS",
                          D + "  2412\n" + i10({1, 111, 1, 1, 7, 2000000000}) + D,
                          0,
                          "Error at line 3: Unrecognized element type (111, 2000000000 nodes).\n",
                          {},
                          {},
                          {}},
                      Reader_Case{"fewer_labels_than_the_type_uses",
                                  "IDEAS",
                                  D + "  2412\n" + element_2412(1, 116, count_up(8)) + D,
                                  0,
                                  "Error at line 4: Unrecognized element type (116, 8 nodes).\n",
                                  {},
                                  {},
                                  {}},
                      Reader_Case{"negative_label_count",
                                  "IDEAS",
                                  D + "  2412\n" + i10({1, 111, 1, 1, 7, -4}) + D,
                                  0,
                                  "Error at line 3: Unrecognized element type (111, -4 nodes).\n",
                                  {},
                                  {},
                                  {}},
                      // Beam types read their beam line before the labels;
                      // the other beam types (22, 23) are not read.
                      Reader_Case{"beam_with_too_few_labels",
                                  "IDEAS",
                                  D + "  2412\n" + beam_2412(1, 24, {1, 2}) + D,
                                  0,
                                  "Error at line 5: Unrecognized element type (24, 2 nodes).\n",
                                  {},
                                  {},
                                  {}},
                      Reader_Case{"tapered_beam_22",
                                  "IDEAS",
                                  D + "  2412\n" + beam_2412(1, 22, {1, 2}) + D,
                                  0,
                                  "Error at line 5: Unrecognized element type (22, 2 nodes).\n",
                                  {},
                                  {},
                                  {}},
                      Reader_Case{"second_order_triangle_with_three_labels",
                                  "IDEAS",
                                  D + "  2412\n" + element_2412(1, 92, {1, 2, 3}) + D,
                                  0,
                                  "Error at line 4: Unrecognized element type (92, 3 nodes).\n",
                                  {},
                                  {},
                                  {}},
                      Reader_Case{"entity_type_9",
                                  "IDEAS",
                                  D + "  2435\n" + group_2435(1, "g", {{8, 17}, {9, 3}}) + D,
                                  0,
                                  "Error at line 5: Unrecognized group item type.\n",
                                  {},
                                  {},
                                  {}},
                      Reader_Case{"negative_entity_count",
                                  "IDEAS",
                                  D + "  2435\n" + i10({1, 0, 0, 0, 0, 0, 0, -3}) + "g\n" + D,
                                  0,
                                  "Error: Couldn't allocate group members array (-3).\n",
                                  {},
                                  {},
                                  {}},
                      Reader_Case{"negative_node_label",
                                  "IDEAS",
                                  D + "  2411\n" + node_2411(-2, "0", "0", "0") + D,
                                  0,
                                  "Error: negative node id -2.\n",
                                  {},
                                  {},
                                  {}}),
    gp_reader::Case_Name());

// An early end inside a node, element or group data set ends the read well
// (the record cut short is dropped); inside a skipped data set it fails.
INSTANTIATE_TEST_SUITE_P(
    CutShort, Ideas,
    ::testing::Values(
        Reader_Case{"in_skipped_data_set",
                    "IDEAS",
                    D + "   151\nmodel\n",
                    0,
                    "Error: Unexpected end of file.\n",
                    {},
                    {},
                    {}},
        Reader_Case{"after_opening_delimiter", "IDEAS", D, 1, "", {}, {}, {}},
        Reader_Case{"node_without_coordinates",
                    "IDEAS",
                    D + "  2411\n" + node_2411(1, "1", "2", "3") + i10({2, 1, 1, 11}),
                    1,
                    "",
                    {{1, 1, 2, 3}},
                    {},
                    {}},
        Reader_Case{"beam_without_its_beam_line",
                    "IDEAS",
                    D + "  2412\n" + beam_2412(1, 21, {1, 2}) + i10({2, 21, 1, 1, 7, 2}),
                    1,
                    "",
                    {},
                    {{1, KIND_LINE, {1, 2}}},
                    {}},
        Reader_Case{"beam_without_its_labels",
                    "IDEAS",
                    D + "  2412\n" + beam_2412(1, 21, {1, 2}) + i10({2, 21, 1, 1, 7, 2}) +
                        i10({0, 0, 0}),
                    1,
                    "",
                    {},
                    {{1, KIND_LINE, {1, 2}}},
                    {}},
        Reader_Case{"element_without_node_line",
                    "IDEAS",
                    D + "  2412\n" + element_2412(1, 111, {1, 2, 3, 4}) + i10({2, 115, 1, 1, 7, 8}),
                    1,
                    "",
                    {},
                    {{1, KIND_TET, {1, 2, 3, 4}}},
                    {}},
        Reader_Case{"brick_without_its_third_node_line",
                    "IDEAS",
                    D + "  2412\n" + i10({1, 116, 1, 1, 7, 20}) + i10({1, 2, 3, 4, 5, 6, 7, 8}) +
                        i10({9, 10, 11, 12, 13, 14, 15, 16}),
                    1,
                    "",
                    {},
                    {},
                    {}},
        Reader_Case{"group_without_name_line",
                    "IDEAS",
                    D + "  2435\n" + i10({1, 0, 0, 0, 0, 0, 0, 1}),
                    1,
                    "",
                    {},
                    {},
                    {}},
        // A count far beyond what the file holds allocates nothing for it.
        Reader_Case{"group_count_beyond_the_file",
                    "IDEAS",
                    D + "  2435\n" + i10({1, 0, 0, 0, 0, 0, 0, 2000000000}) + "big\n" +
                        i10({8, 1, 0, 0, 8, 2, 0, 0}),
                    1,
                    "",
                    {},
                    {},
                    {}}),
    gp_reader::Case_Name());

// The gmsh-written box (samples/gridport/box.unv, made by make_box.sh):
// tetrahedra and the boundary triangles of the physical groups, written as
// data sets 2411, 2412 and 2477 with D exponents. Converted end to end, each
// named surface is its own face zone, typed by its name.
TEST(Ideas_Gmsh_Box, ConvertsWithOneZonePerNamedSurface) {
    // Built from the source directory macro rather than the working directory, because the same
    // path is read here and then passed to the converter.
    const std::string sample = std::string(KV_SOURCE_DIR) + "/../samples/gridport/box.unv";
    Run_Options o;
    // The options have to be filled in before the run below is constructed, since they are passed
    // to its constructor.
    o.zoning_method = ZONING_GROUP;
    gp_reader::Reader_Run run("IDEAS", gp_test::read_file(sample), o);
    // An assertion rather than an expectation: after a failed read the group sizes gathered next
    // would be no basis for comparison, so the test stops here.
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(run.messages, "");
    // Group sizes as the reader saw them, by name. They serve as the expected face counts further
    // down, so that no number of triangles is written into the test and the sample may be meshed
    // again.
    std::map<std::string, int> triangles;
    for (const Group &g : run.model.groups)
        triangles[g.name] = g.member_count();
    // Three surfaces and one volume: inlet, outlet, walls and fluid, the names looked up below.
    ASSERT_EQ(run.model.group_count(), 4);

    // No output path is given here, and the case text is then taken from the run's captured
    // output.
    gp_test::Run_Result r = gp_test::run_gridport({"-tIDEAS", sample});
    ASSERT_EQ(r.status, 0) << r.err;
    std::map<std::string, int> faces;
    // Returns the zones by id, each a pair of type and name, and fills faces with counts by zone
    // name.
    auto zones = gp_reader::checked_volume_zones(r.out, &faces);
    std::map<std::string, std::string> type_of;
    // Turns the table round to look types up by name, because the ids are not what this test is
    // about. If two zones shared a name, the later one would win.
    for (const auto &[id, zone] : zones)
        type_of[zone.second] = zone.first;
    // Looking up a name that is absent yields an empty string, so a missing zone shows up as a
    // failed comparison.
    EXPECT_EQ(type_of["inlet"], "velocity-inlet");
    EXPECT_EQ(type_of["outlet"], "outflow");
    EXPECT_EQ(type_of["walls"], "wall");
    EXPECT_EQ(type_of["fluid"], "fluid");
    // Every boundary triangle became one boundary face of its zone, and no
    // boundary face was left outside the named zones. No zone takes a face
    // inside the box (counted under "<name> two-sided"), not even one whose
    // corners all lie on its triangles.
    for (const char *name : {"inlet", "outlet", "walls"}) {
        // Compares two separate passes over the same sample: the faces written by the converter
        // and the group members counted by the reader.
        EXPECT_EQ(faces[name], triangles[name]) << name;
        // Uses count instead of indexing, so the check does not itself add the key it expects to
        // be absent.
        EXPECT_EQ(faces.count(std::string(name) + " two-sided"), 0u) << name;
    }
    EXPECT_EQ(faces.count("default-exterior"), 0u);
}

TEST(Ideas_Golden, BoxCaseFileMatchesByteForByte) {
    // The test before this one looks at names, types and counts; comparing the whole file also
    // catches changes in numbering, order or number format.
    gp_reader::expect_golden({"-tIDEAS", "../samples/gridport/box.unv"},
                             "tests/golden/box-ideas.cas");
}

// tests/golden/bricks.unv: a skipped data set, a linear and a 20-node
// brick, a boundary quadrilateral in a 2435 group, a 752 node group and an
// element group; each group becomes a zone typed by its name.
TEST(Ideas_Golden, BricksCaseFileMatchesAndIsTypedByNames) {
    // The comparison hands back the text, so the checks below look at the very output that was
    // matched and the converter need not be run again.
    const std::string text = gp_reader::expect_golden({"-tIDEAS", "tests/golden/bricks.unv"},
                                                      "tests/golden/bricks-ideas.cas");
    std::map<std::string, int> faces;
    auto zones = gp_reader::checked_volume_zones(text, &faces);
    // Keyed by zone name, with the name repeated in the value so that a whole pair of type and
    // name can be compared at once. The two default zones belong to no group of the input but are
    // still part of the result.
    std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"inlet", {"velocity-inlet", "inlet"}},
        {"outlet-face", {"outflow", "outlet-face"}},
        {"solid-core", {"solid", "solid-core"}},
        {"default-interior", {"interior", "default-interior"}},
        {"default-exterior", {"wall", "default-exterior"}}};
    // Must come before the loop, because indexing expected with an unknown name inserts an empty
    // entry and changes its size. Such an empty entry differs from any named zone, so an
    // unexpected name fails in the loop.
    ASSERT_EQ(zones.size(), expected.size());
    for (const auto &[id, zone] : zones)
        EXPECT_EQ(zone, expected[zone.second]) << id;
    // The counts add up: two bricks have 12 sides, the shared one uses up two of them and is
    // counted once as two-sided, and the remaining 10 are 1 inlet, 1 outlet and 8 exterior faces.
    EXPECT_EQ(faces["inlet"], 1);
    EXPECT_EQ(faces["outlet-face"], 1);
    EXPECT_EQ(faces["default-interior two-sided"], 1);
    EXPECT_EQ(faces["default-exterior"], 8);
}

// A failed read of each of the three readers: its message, the driver's
// failure line, status 1, and the old output file kept.
TEST(Failed_Runs, KeepTheOldCaseFile) {
    // The format is the command line option as typed, the input is the whole mesh file, and the
    // message is a piece of text that must occur in the error output.
    struct Case {
        const char *format;
        std::string input;
        std::string message;
    };
    // The two I-DEAS rows fail in different places: the first on a complete but unknown element
    // record, the second by running out of file inside a skipped data set.
    const Case cases[] = {
        {"-tIDEAS", D + "  2412\n" + element_2412(1, 44, {1, 2, 3, 4}) + D,
         "Error at line 4: Unrecognized element type (44, 4 nodes).\n"},
        {"-tIDEAS", D + "   151\n", "Error: Unexpected end of file.\n"},
        {"-tNASTRAN", "GRID          -1       0     1.0     2.0     3.0\n",
         "Error: negative node id -1.\n"},
        {"-tPATRAN", " 2       1       6       2\n       6       0       0\n",
         "Error at line 3: Unrecognized element type.\n"},
    };
    // Both paths come from a Scratch created inside the loop, so its lifetime covers a single
    // case.
    for (const Case &c : cases) {
        gp_test::Scratch scratch;
        const std::string input = scratch.file("mesh.in");
        const std::string output = scratch.file("mesh.cas");
        gp_test::write_file(input, c.input);
        // The output path is filled before the run with text no converter would write. If a
        // failing run opened the file for writing or left part of a result in it, the comparison
        // at the end of the loop would show it.
        gp_test::write_file(output, "old case file");
        gp_test::Run_Result r = gp_test::run_gridport({c.format, input, output});
        EXPECT_EQ(r.status, 1) << c.format;
        // Searches for the message instead of comparing the whole error output, since the driver
        // adds its own line, which the next check looks for. The order of the two is not tested.
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.format << "\n" << r.err;
        EXPECT_NE(r.err.find("Error: couldn't filter input file.\n"), std::string::npos) << r.err;
        EXPECT_EQ(gp_test::read_file(output), "old case file") << c.format;
    }
}

} // namespace

namespace {

// Files made of random pieces of data set numbers, fields and delimiters:
// every one ends with 1, or 0 after a message (the sanitizers watch the reads).
TEST(Ideas_Robustness, RandomFilesEndCleanly) {
    // The integer pieces are ten columns wide, like the fields of i10, so a run of them can form a
    // plausible header with a known type. The values -5 and 2000000000 can then land in a count
    // field, while the blank, tab, x and bare line end push later fields out of their columns or
    // end a record early.
    const std::vector<const char *> pieces = {
        "    -1\n",   "  2411\n",   "  2412\n",   "  2435\n",   "  2477\n",   "   752\n",
        "    15\n",   "    71\n",   "   151\n",   "       116", "       111", "        91",
        "         8", "         7", "        21", "        -5", "2000000000", "  1.5D+00",
        "   -2.5-1",  " ",          "\n",         "\t",         "x"};
    // Created once, outside the loop, so that the rounds go on drawing from one generator instead
    // of each starting afresh.
    gp_reader::Random_Text random(4242);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = random.next(pieces, 300);
        Run_Options o;
        // Rounds 0, 4, 8 and so on run without zoning, 500 of the 2000; the other 1500 use group
        // zoning, so both settings meet random input.
        o.zoning_method = round % 4 == 0 ? ZONING_NONE : ZONING_GROUP;
        gp_reader::Reader_Run run("IDEAS", text, o);
        EXPECT_TRUE(run.result == 0 || run.result == 1) << round;
        // The rule holds one way only: a failure must explain itself, while a successful read may
        // still leave warnings, as the degenerate triangle case above does.
        if (run.result == 0) {
            EXPECT_NE(run.messages, "") << round;
        }
        // Also runs after a failed read, so elements stored before the failure must have a proper
        // kind too. The range test relies on KIND_LINE being the lowest and KIND_HEX the highest
        // element kind; a kind added outside that range needs a change here.
        for (const Element &e : run.model.elements)
            EXPECT_TRUE(e.kind >= KIND_LINE && e.kind <= KIND_HEX) << e.kind;
    }
}

} // namespace
