// The VEDRA neutral file: the reader (title counts, nodes, element groups
// with their geometry codes, member forms and group types), the VEDRA7
// writer (files worked by hand, with a fixed date) and the round trip
// through the written file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "gridport/core/stages.h"
#include "gridport/readers/readers.h"
#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/mesh_builders.h"
#include "gridport/tests/reader_case.h"
#include "gridport/tests/reader_harness.h"
#include "gridport/writers/writers.h"

using namespace gridport;

namespace {

using gp_reader::Element_Row;
using gp_reader::Group_Row;

// ---- reader ----

// The count written by default: the size of the list given.
constexpr int LIST_SIZE = -999999;

// Builds the twelve-line title block. The three counts are written as given and not checked
// against the body, so a case can state counts that disagree with what follows: title(20, 0, 0)
// before eight nodes makes the input end inside the node section. NDFCD and NDFVL stay 3, which
// fits the three coordinates cube_nodes writes.
std::string title(int nodes, int elements, int groups) {
    return "** VEDRA NEUTRAL FILE\ntitle\nVERSION    7.00\n22-Dec-26    09:00:00\n"
           "   NO. OF NODES   NO. ELEMENTS NO. ELT GROUPS          NDFCD          NDFVL\n" +
           gp_test::text_format("%15d%15d%15d%15d%15d\n", nodes, elements, groups, 3, 3) +
           "   STEADY/TRANS     TURB. FLAG FREE SURF FLAG    COMPR. FLAG   RESULTS ONLY\n" +
           gp_test::text_format("%15d%15d%15d%15d%15d\n", 0, 0, 0, 0, 0) +
           "TEMPERATURE/SPECIES FLAGS\n 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
           "PRESSURE FLAGS - IDCTS, IPENY MPDF\n         1         1         0\n";
}

// Nodes 1..8 at the corners of the unit cube (x fastest).
std::string cube_nodes(const char *heading = "NODAL COORDINATES") {
    // The heading is a parameter so that a case can spoil it: with two trailing blanks it is no
    // longer recognized, and the expected node count drops from 8 to 0.
    std::string text = std::string(heading) + "\n";
    // The bits of i are the coordinates: i = 5 gives node 6 at (1, 0, 1). Nodes 3 and 4 are
    // therefore (0, 1, 0) and (1, 1, 0), an order that does not run around the face, which is why
    // hex_read has them exchanged.
    for (int i = 0; i < 8; ++i)
        text += gp_test::text_format("%10d%20.10e%20.10e%20.10e\n", i + 1, double(i % 2),
                                     double(i / 2 % 2), double(i / 4));
    // Nine lines in all, the heading and eight nodes; the line numbers in the expected error
    // messages count on this.
    return text;
}

// Writes one group: the header, the name line and a line per element. Node count and element count
// follow from the list unless a case gives its own, which is how headers that contradict their
// elements are made.
std::string group(int id, int geometry, int type, const char *name,
                  const std::vector<std::vector<int>> &elements, int nodes = 0,
                  int count = LIST_SIZE) {
    // Each row starts with the element number, so the node count is one less than the row length:
    // {1, 1, 2, 3, 4, 5} gives 5. The first row speaks for the whole group, and an empty list
    // gives 0 and must not be indexed.
    if (nodes == 0) nodes = elements.empty() ? 0 : static_cast<int>(elements[0].size()) - 1;
    // The marker for "use the list size" is a number no case writes, because zero and small
    // negative counts have to stay available as test input; -4 is written as it stands.
    if (count == LIST_SIZE) count = static_cast<int>(elements.size());
    // The reader cases and the writer's expected text share this header layout, with numbers
    // right-aligned in fixed widths. A changed width here would test a different file form from
    // the one the writer gives.
    std::string text =
        gp_test::text_format("GROUP:%9d ELEMENTS:%10d NODES:   %10d GEOMETRY:%5d TYPE:%4d\n", id,
                             count, nodes, geometry, type);
    // The name is written in full, however long; cutting it to twenty columns is left to the
    // reader under test.
    text += gp_test::text_format("ENTITY NAME:   %s\n", name);
    // Rows may be shorter or longer than the node count in the header, since nothing here compares
    // them.
    for (const std::vector<int> &e : elements) {
        // Eight columns for each number with no separator of its own, so the blanks between
        // numbers come from the padding alone.
        text += gp_test::text_format("%8d", e[0]);
        for (std::size_t k = 1; k < e.size(); ++k)
            text += gp_test::text_format("%8d", e[k]);
        text += "\n";
    }
    return text;
}

// Element lines start with the element number: {number, node, node, ...}.
const std::string hex_group = group(1, 3, 3, "block", {{1, 1, 2, 3, 4, 5, 6, 7, 8}});
const std::string head = title(8, 1, 1) + cube_nodes() +
                         "BOUNDARY CONDITIONS\n"
                         "         0         0         0     0.0\n"
                         "ELEMENT GROUPS\n";

using gp_reader::Reader_Case;

// Shared by the Files and EndOfInput tables, so a new reader case needs a table row and no new
// test body.
class Vedra : public ::testing::TestWithParam<Reader_Case> {};

// Hands the whole row to the common reader check; the row holds the input text together with the
// expected result, messages, elements and groups.
TEST_P(Vedra, Reads) {
    gp_reader::expect_read(GetParam());
}

// Short names for the member types, which keep the expected group rows in the tables readable.
constexpr int NODE = MEMBER_NODE;
constexpr int ELEM = MEMBER_ELEMENT;

// What the reader makes of hex_group: the third and fourth nodes are exchanged, and so are the
// seventh and eighth. The file's 1 2 3 4 zigzags over the bottom face of the cube, while 1 2 4 3
// runs around it.
const Element_Row hex_read{1, KIND_HEX, {1, 2, 4, 3, 5, 6, 8, 7}};

// Rows that are easy to misread: a pyramid whose fifth node repeats its first is read as a
// tetrahedron. A quadrilateral group has node members in three dimensions and element members in
// two. Types 13, 19 and 20 give symmetry, velocity inlet and outflow, while 7 and 0 stay
// undecided. The long name is cut to its first twenty columns, "a rather long group ", then loses
// the end blank and gets hyphens, which leaves nineteen characters. Geometry 5 with five nodes and
// the unknown geometry 9 fail with the same error.
INSTANTIATE_TEST_SUITE_P(
    Files, Vedra,
    ::testing::Values(
        gp_reader::typed(
            gp_reader::with_node_count(Reader_Case{"hexahedron_order_and_element_member",
                                                   "VEDRA7",
                                                   head + hex_group,
                                                   1,
                                                   "",
                                                   gp_reader::not_checked,
                                                   {hex_read},
                                                   {{1, "block", {{ELEM, 1}}}}},
                                       8),
            {ZONE_UNDECIDED}),
        gp_reader::with_node_count(Reader_Case{"pyramid_nodes_three_and_four_exchanged",
                                               "VEDRA7",
                                               head + group(2, 6, 6, "p", {{1, 1, 2, 3, 4, 5}}),
                                               1,
                                               "",
                                               gp_reader::not_checked,
                                               {{1, KIND_PYRAMID, {1, 2, 4, 3, 5}}},
                                               {{2, "p", {{ELEM, 1}}}}},
                                   8),
        gp_reader::with_node_count(
            Reader_Case{"pyramid_group_of_tetrahedra",
                        "VEDRA7",
                        head + group(3, 6, 6, "t", {{1, 1, 2, 3, 4, 1}, {2, 5, 6, 7, 8, 1}}),
                        1,
                        "",
                        gp_reader::not_checked,
                        {{1, KIND_TET, {1, 2, 3, 4}}, {2, KIND_TET, {5, 6, 7, 8}}},
                        {{3, "t", {{ELEM, 1}, {ELEM, 2}}}}},
            8),
        gp_reader::typed(gp_reader::with_node_count(
                             Reader_Case{
                                 "quadrilaterals_in_three_dimensions_are_node_"
                                 "members",
                                 "VEDRA7",
                                 head + group(4, 1, 15, "side wall", {{7, 1, 2, 6, 5}}),
                                 1,
                                 "",
                                 gp_reader::not_checked,
                                 {{7, KIND_QUAD, {1, 2, 6, 5}}},
                                 {{4, "side-wall", {{NODE, 1}, {NODE, 2}, {NODE, 6}, {NODE, 5}}}}},
                             8),
                         {ZONE_WALL}),
        gp_reader::with_options(
            gp_reader::typed(gp_reader::with_node_count(
                                 Reader_Case{"quadrilaterals_in_two_dimensions_are_element_"
                                             "members",
                                             "VEDRA7",
                                             head + group(4, 1, 15, "wall", {{7, 1, 2, 6, 5}}),
                                             1,
                                             "",
                                             gp_reader::not_checked,
                                             {{7, KIND_QUAD, {1, 2, 6, 5}}},
                                             {{4, "wall", {{ELEM, 7}}}}},
                                 8),
                             {ZONE_WALL}),
            2, false, ZONING_GROUP, false),
        gp_reader::typed(
            gp_reader::with_node_count(Reader_Case{"group_types",
                                                   "VEDRA7",
                                                   title(8, 4, 5) +
                                                       cube_nodes() + "ELEMENT GROUPS\n" +
                                                       group(1, 2, 13, "a", {{1, 1, 2, 3}}) +
                                                       group(2, 2, 19, "b", {{2, 1, 2, 3}}) +
                                                       group(3, 2, 20, "c", {{3, 1, 2, 3}}) +
                                                       group(4, 2, 7, "d", {{4, 1, 2, 3}}) +
                                                       group(5, 0, 0, "e", {{5, 1, 2}}),
                                                   1,
                                                   "",
                                                   gp_reader::not_checked,
                                                   {{1, KIND_TRI, {1, 2, 3}},
                                                    {2, KIND_TRI, {1, 2, 3}},
                                                    {3, KIND_TRI, {1, 2, 3}},
                                                    {4, KIND_TRI, {1, 2, 3}},
                                                    {5, KIND_LINE, {1, 2}}},
                                                   {{1, "a", {{NODE, 1}, {NODE, 2}, {NODE, 3}}},
                                                    {2, "b", {{NODE, 1}, {NODE, 2}, {NODE, 3}}},
                                                    {3, "c", {{NODE, 1}, {NODE, 2}, {NODE, 3}}},
                                                    {4, "d", {{NODE, 1}, {NODE, 2}, {NODE, 3}}},
                                                    {5, "e", {{NODE, 1}, {NODE, 2}}}}},
                                       8),
            {ZONE_SYMMETRY, ZONE_VELOCITY_INLET, ZONE_OUTFLOW, ZONE_UNDECIDED, ZONE_UNDECIDED}),
        gp_reader::with_node_count(Reader_Case{"name_of_twenty_columns",
                                               "VEDRA7",
                                               head + group(1, 3, 3, "a rather long group name",
                                                            {{1, 1, 2, 3, 4, 5, 6, 7, 8}}),
                                               1,
                                               "",
                                               gp_reader::not_checked,
                                               {hex_read},
                                               {{1, "a-rather-long-group", {{ELEM, 1}}}}},
                                   8),
        gp_reader::with_node_count(Reader_Case{"nodes_heading_with_trailing_blanks_is_not_"
                                               "the_heading",
                                               "VEDRA7",
                                               title(8, 0, 0) + cube_nodes("NODAL COORDINATES  "),
                                               1,
                                               "",
                                               gp_reader::not_checked,
                                               {},
                                               {}},
                                   0),
        gp_reader::with_node_count(Reader_Case{"carriage_returns_before_the_line_ends",
                                               "VEDRA7",
                                               [] {
                                                   // The text is built in place from the same parts as
                                                   // the first case, so the expected rows are the same
                                                   // too: the carriage returns must leave no trace in
                                                   // the numbers or in the group name.
                                                   std::string text = head + hex_group, crlf;
                                                   // Only the line feed is widened to two characters;
                                                   // the rest is copied one by one.
                                                   for (char ch : text)
                                                       crlf += ch == '\n' ? std::string("\r\n")
                                                                          : std::string(1, ch);
                                                   return crlf;
                                               }(),
                                               1,
                                               "",
                                               gp_reader::not_checked,
                                               {hex_read},
                                               {{1, "block", {{ELEM, 1}}}}},
                                   8),
        gp_reader::with_options(
            gp_reader::with_node_count(Reader_Case{"geometry_and_node_count_disagree",
                                                   "VEDRA7",
                                                   head + group(1, 5, 0, "x", {{1, 1, 2, 3, 4, 5}}),
                                                   0,
                                                   "  reading control section\n  reading nodes "
                                                   "section\n"
                                                   "  reading groups section\n element geometry 5, "
                                                   "npe 5\n"
                                                   "Error at line 26: Unrecognized element type.\n",
                                                   gp_reader::not_checked,
                                                   {},
                                                   {}},
                                       8),
            3, false, ZONING_GROUP, true),
        gp_reader::with_node_count(Reader_Case{"unknown_geometry_code",
                                               "VEDRA7",
                                               head + group(1, 9, 0, "x", {{1, 1, 2}}),
                                               0,
                                               "Error at line 26: Unrecognized element type.\n",
                                               gp_reader::not_checked,
                                               {},
                                               {}},
                                   8),
        gp_reader::with_node_count(Reader_Case{"negative_element_count",
                                               "VEDRA7",
                                               head + group(1, 3, 3, "x", {}, 8, -4),
                                               0,
                                               "Error: Couldn't allocate group.\n",
                                               gp_reader::not_checked,
                                               {},
                                               {}},
                                   8),
        gp_reader::with_options(
            gp_reader::with_node_count(Reader_Case{"verbose_lines",
                                                   "VEDRA7",
                                                   head + hex_group,
                                                   1,
                                                   "  reading control section\n  reading "
                                                   "nodes section\n"
                                                   "  reading groups section\n 1 elements of "
                                                   "nominal type hex\n",
                                                   gp_reader::not_checked,
                                                   {hex_read},
                                                   {{1, "block", {{ELEM, 1}}}}},
                                       8),
            3, false, ZONING_GROUP, true)),
    gp_reader::Case_Name());

// Input that stops early is not an error for this reader: each case expects result 1, no messages
// and whatever was complete by then. A group that claims 1000000000 elements but holds one gives
// that one, so the stated count must not be taken as the number present. A title promising two
// groups where one follows gives one group, and a file cut within the title gives an empty model.
INSTANTIATE_TEST_SUITE_P(
    EndOfInput, Vedra,
    ::testing::Values(
        gp_reader::with_node_count(Reader_Case{"inside_a_group_keeps_the_elements_read",
                                               "VEDRA7",
                                               head + group(1, 3, 3, "block",
                                                            {{1, 1, 2, 3, 4, 5, 6, 7, 8}}, 8,
                                                            1000000000),
                                               1,
                                               "",
                                               gp_reader::not_checked,
                                               {hex_read},
                                               {{1, "block", {{ELEM, 1}}}}},
                                   8),
        gp_reader::with_node_count(Reader_Case{"inside_the_nodes_keeps_the_nodes_read",
                                               "VEDRA7",
                                               title(20, 0, 0) + cube_nodes(),
                                               1,
                                               "",
                                               gp_reader::not_checked,
                                               {},
                                               {}},
                                   8),
        gp_reader::with_node_count(Reader_Case{"in_a_group_header_adds_no_group",
                                               "VEDRA7",
                                               title(8, 1, 2) + cube_nodes() + "ELEMENT GROUPS\n" +
                                                   hex_group,
                                               1,
                                               "",
                                               gp_reader::not_checked,
                                               {hex_read},
                                               {{1, "block", {{ELEM, 1}}}}},
                                   8),
        gp_reader::with_node_count(Reader_Case{"inside_the_title_block",
                                               "VEDRA7",
                                               "** VEDRA NEUTRAL FILE\ntitle\n",
                                               1,
                                               "",
                                               gp_reader::not_checked,
                                               {},
                                               {}},
                                   0)),
    gp_reader::Case_Name());

// A group of the lower dimension in a volume run: its elements' nodes are
// its members and the elements are recorded beside them as its boundary
// elements, so that each claims its own face.
TEST(Vedra_Groups, OfTheLowerDimensionRecordTheirBoundaryElements) {
    // The dimension is left at its default here; the hexahedron is the volume element and the
    // quadrilateral lies one dimension below it.
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    // The quadrilateral 1 2 6 5 is the y = 0 side of the cube, so it coincides with a face of the
    // hexahedron read before it.
    gp_reader::Reader_Run run("VEDRA7",
                              title(8, 2, 2) + cube_nodes() +
                                  "BOUNDARY CONDITIONS\n"
                                  "         0         0         0     0.0\n"
                                  "ELEMENT GROUPS\n" +
                                  hex_group + group(2, 1, 15, "wall", {{2, 1, 2, 6, 5}}),
                              o);
    // Stops the test on a failed read, since the checks below index into the groups.
    ASSERT_EQ(run.result, 1) << run.messages;
    ASSERT_EQ(run.model.group_count(), 2);
    // The hexahedron is of the full dimension, so its group holds it as an element member and
    // records no boundary elements.
    EXPECT_TRUE(run.model.groups[0].boundary_elements.empty());
    // The four members are the nodes 1, 2, 6 and 5, not the one element.
    EXPECT_EQ(run.model.groups[1].member_count(), 4);
    // The entry is a position in the model counted from 0, not the number in the file: the
    // quadrilateral is element 2 there but stands second, at 1, after the hexahedron.
    EXPECT_EQ(run.model.groups[1].boundary_elements, std::vector<int>{1});
}

// Feeds the reader 500 shuffled texts and asks for nothing but a proper end: result 0 or 1, and
// element kinds within range in whatever was stored. What the model holds beyond that is not
// checked.
TEST(Vedra_Robustness, RandomFilesEndCleanly) {
    // The pieces mix valid headings and headers with broken numbers, such as negative counts, the
    // largest 32-bit integer and a run of 300 digits. The line end is listed three times to make
    // it a more frequent pick, as otherwise few headings would stand on lines of their own. The
    // zero byte is built with a count because a plain "\0" literal would convert to an empty
    // string.
    const std::string pieces[] = {"** VEDRA NEUTRAL FILE",
                                  "NODAL COORDINATES",
                                  "ELEMENT GROUPS",
                                  "\n",
                                  "\n",
                                  "\n",
                                  "\r\n",
                                  "GROUP:        1 ELEMENTS:         3 NODES:            8 "
                                  "GEOMETRY:    3 TYPE:  15",
                                  "GROUP:        1 ELEMENTS:         2 NODES:            5 "
                                  "GEOMETRY:    6 TYPE:   6",
                                  "              5             -3              2",
                                  "         1",
                                  "       8",
                                  "      -1",
                                  "       1       2       3       4       5       6       7",
                                  "    1.0000000000e+00",
                                  "2147483647",
                                  std::string(300, '1'),
                                  std::string(1, '\0'),
                                  "ENTITY NAME:   x"};
    // The fixed seed keeps the texts the same from run to run, so a round number in a failure
    // message is enough to find the failing input again.
    gp_test::Random_Pieces random({std::begin(pieces), std::end(pieces)}, 777u);
    for (int round = 0; round < 500; ++round) {
        // Odd rounds start from a valid head and so begin at the element groups; even rounds start
        // from nothing and exercise the search for the title and headings.
        std::string text = round % 2 ? head : "";
        text += random.text(150);
        Run_Options o;
        // Round numbers divisible by 4 are even, so runs without zoning fall on texts without the
        // head, and the rounds that begin with it use group zoning.
        o.zoning_method = round % 4 == 0 ? ZONING_NONE : ZONING_GROUP;
        // The divisors 2, 4, 3 and 5 in this loop repeat together after 60 rounds, so 500 rounds
        // go through each combination they can form at least eight times.
        o.dimension = round % 3 == 0 ? 2 : 3;
        o.verbose = round % 5 == 0;
        gp_reader::Reader_Run run("VEDRA7", text, o);
        // Either result will do for random input; the round is printed because the text itself is
        // not.
        EXPECT_TRUE(run.result == 0 || run.result == 1) << round;
        // Checked after failed runs as well, since elements stored before an error stay in the
        // model. The test relies on KIND_LINE and KIND_HEX being the lowest and highest element
        // kinds.
        for (const Element &e : run.model.elements)
            EXPECT_TRUE(e.kind >= KIND_LINE && e.kind <= KIND_HEX) << round;
    }
}

// ---- writer ----

std::tm fixed_date() {
    // Cleared first, so the fields not set below, such as the weekday, hold zeros and not stray
    // values.
    std::tm when{};
    // Years count from 1900, so 126 shows as 26 in the two-digit year of the title.
    when.tm_year = 126; // 2026
    // Months count from 0, so 11 gives "Dec".
    when.tm_mon = 11;   // December
    when.tm_mday = 22;
    // Hour, minute and second are single digits on purpose: the expected 09:05:07 shows that each
    // is filled with a zero.
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    return when;
}

// What one run of the writer gives back: its result, the bytes of the file and the text sent to
// stderr. The tests look at the result first, as the other two mean little after a failure.
struct Written {
    int result = 0;
    std::string text;
    std::string messages;
};

// Fixes references, prepares and writes the model with the fixed date.
Written write(Mesh_Model &model, const Run_Options &options) {
    // The scratch folder has to outlive the reading of the file at the end of this function.
    gp_test::Scratch scratch;
    Written w;
    // Capturing begins before the first step so that messages from the preparation are caught
    // along with those of the writing. Google Test allows one stderr capture at a time, so each
    // start needs its matching GetCapturedStderr.
    testing::internal::CaptureStderr();
    fileio::Output_File out;
    const std::string path = scratch.file("out.VDNEUT");
    // The steps run from left to right and the first failure skips the rest, which leaves result
    // 0. In particular commit is reached only after a complete write. The chain does not leave the
    // function, so the capture is ended on failure too.
    w.result = Fix_References(model, options) && out.open(path) && Prepare_Vedra(model, options) &&
               Write_Vedra_Dated(out, model, options, "TEST", fixed_date()) && out.commit();
    w.messages = testing::internal::GetCapturedStderr();
    // Read after the commit, when the text is in place under its final name.
    w.text = gp_test::read_file(path);
    return w;
}

// The title lines after the counts. They depend on neither the model nor the dimension, so both
// expected files share them.
const char *const TITLE_REST =
    "   STEADY/TRANS     TURB. FLAG FREE SURF FLAG    COMPR. FLAG   RESULTS ONLY\n"
    "              0              0              0              0              0\n"
    "TEMPERATURE/SPECIES FLAGS\n"
    " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
    "PRESSURE FLAGS - IDCTS, IPENY MPDF\n"
    "         1         1         0\n";

// A hexahedron with a wedge on top in one group, a floor quadrilateral in a
// group of its own and an ungrouped pyramid below: the group of hexahedra
// and wedges gives two file groups of one name, hexahedra first; the
// quadrilateral is a boundary element (type 17); the pyramid lands in
// default-fluid. Worked by hand from the file layout.
TEST(Vedra_Writer, GroupsSplitByKindInTheKindOrder) {
    // Group zoning is what makes the writer keep the model's groups; the dimension stays at its
    // default.
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    Mesh_Model m(o);
    // Nodes 1 to 4 and 5 to 8 run around the bottom and top of the cube, unlike those of
    // cube_nodes. Nodes 9 and 10 are the ridge of the wedge at z = 1.5, and node 11 is the tip of
    // the pyramid below the floor.
    const double xyz[11][3] = {{0, 0, 0},     {1, 0, 0},     {1, 1, 0},        {0, 1, 0},
                               {0, 0, 1},     {1, 0, 1},     {1, 1, 1},        {0, 1, 1},
                               {0.5, 0, 1.5}, {0.5, 1, 1.5}, {0.5, 0.5, -0.25}};
    for (int i = 0; i < 11; ++i)
        m.Add_Node(i + 1, xyz[i][0], xyz[i][1], xyz[i][2]);
    // The wedge stands on the top face 5 6 7 8, while the quadrilateral and the pyramid both use
    // the bottom face 1 2 3 4.
    int hex[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int wedge[6] = {5, 6, 9, 8, 7, 10};
    int quad[4] = {1, 2, 3, 4};
    int pyramid[5] = {1, 2, 3, 4, 11};
    // The ids leave gaps on purpose: in the file the elements are renumbered 1 to 4 in the order
    // they are written, so 10, 20, 30 and 40 must not appear there.
    m.Add_Element(10, KIND_HEX, hex);
    m.Add_Element(20, KIND_WEDGE, wedge);
    m.Add_Element(30, KIND_QUAD, quad);
    m.Add_Element(40, KIND_PYRAMID, pyramid);
    // The ids 5 and 6 do not survive either, as file groups are numbered from 1. The name comes
    // out as "block-a", in small letters and with a hyphen for the blank.
    m.Add_Group(5, "Block A", {{MEMBER_ELEMENT, 10, 0}, {MEMBER_ELEMENT, 20, 0}});
    m.Add_Group(6, "Floor", {{MEMBER_ELEMENT, 30, 0}});
    Written w = write(m, o);
    // A failed write ends the test here with its messages, before a long and useless comparison of
    // texts.
    ASSERT_EQ(w.result, 1) << w.messages;
    // Without the verbose option a successful write is silent.
    EXPECT_EQ(w.messages, "");
    // Two model groups become four file groups: block-a twice, floor, and default-fluid for the
    // pyramid. The hexahedron's nodes are listed with x changing fastest, then z, then y: 1 2 5 6
    // 4 3 8 7. The pyramid has its third and fourth nodes exchanged, 1 2 4 3 11, the same exchange
    // the reader makes, so reading it back restores 1 2 3 4 11. The wedge and the quadrilateral
    // keep the model's order.
    const std::string expected =
        std::string(
            "** VEDRA NEUTRAL FILE\n"
            "TEST to VEDRA7\n"
            "VERSION    7.00\n"
            " 22-Dec-26    09:05:07\n"
            "   NO. OF NODES   NO. ELEMENTS NO. ELT GROUPS          NDFCD          NDFVL\n"
            "             11              4              4              3              3\n") +
        TITLE_REST +
        "NODAL COORDINATES\n"
        "         1    0.0000000000e+00    0.0000000000e+00    0.0000000000e+00\n"
        "         2    1.0000000000e+00    0.0000000000e+00    0.0000000000e+00\n"
        "         3    1.0000000000e+00    1.0000000000e+00    0.0000000000e+00\n"
        "         4    0.0000000000e+00    1.0000000000e+00    0.0000000000e+00\n"
        "         5    0.0000000000e+00    0.0000000000e+00    1.0000000000e+00\n"
        "         6    1.0000000000e+00    0.0000000000e+00    1.0000000000e+00\n"
        "         7    1.0000000000e+00    1.0000000000e+00    1.0000000000e+00\n"
        "         8    0.0000000000e+00    1.0000000000e+00    1.0000000000e+00\n"
        "         9    5.0000000000e-01    0.0000000000e+00    1.5000000000e+00\n"
        "        10    5.0000000000e-01    1.0000000000e+00    1.5000000000e+00\n"
        "        11    5.0000000000e-01    5.0000000000e-01   -2.5000000000e-01\n"
        "BOUNDARY CONDITIONS\n"
        "         0         0         0     0.0\n"
        "ELEMENT GROUPS\n"
        "GROUP:        1 ELEMENTS:         1 NODES:            8 GEOMETRY:    3 TYPE:   3\n"
        "ENTITY NAME:   block-a\n"
        "       1       1       2       5       6       4       3       8       7\n"
        "GROUP:        2 ELEMENTS:         1 NODES:            6 GEOMETRY:    4 TYPE:   4\n"
        "ENTITY NAME:   block-a\n"
        "       2       5       6       9       8       7      10\n"
        "GROUP:        3 ELEMENTS:         1 NODES:            4 GEOMETRY:    1 TYPE:  17\n"
        "ENTITY NAME:   floor\n"
        "       3       1       2       3       4\n"
        "GROUP:        4 ELEMENTS:         1 NODES:            5 GEOMETRY:    6 TYPE:   6\n"
        "ENTITY NAME:   default-fluid\n"
        "       4       1       2       4       3      11\n";
    // Compared byte for byte, so column widths, blanks and line ends count as much as the numbers.
    EXPECT_EQ(w.text, expected);
}

// Two dimensions: two coordinates per node, NDFCD and NDFVL 2; the lines of
// a boundary group are type 17; a group's elements come in the order of its
// element list (the highest element index first).
TEST(Vedra_Writer, TwoDimensions) {
    // Zoning and dimension are set before the model is built, because the model is constructed
    // from these options.
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    o.dimension = 2;
    Mesh_Model m(o);
    // A grid of three nodes by two, which makes two unit squares side by side with nodes 2 and 5
    // in common.
    const double xy[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    for (int i = 0; i < 6; ++i)
        m.Add_Node(i + 1, xy[i][0], xy[i][1], 0);
    // The edge 1 4 is the left side of the first square, so it is a real boundary of the mesh.
    int q1[4] = {1, 2, 5, 4}, q2[4] = {2, 3, 6, 5}, edge[2] = {1, 4};
    m.Add_Element(1, KIND_QUAD, q1);
    m.Add_Element(2, KIND_QUAD, q2);
    m.Add_Element(3, KIND_LINE, edge);
    // Only the edge is grouped; both squares are left over and end up in default-fluid.
    m.Add_Group(1, "inlet", {{MEMBER_ELEMENT, 3, 0}});
    Written w = write(m, o);
    ASSERT_EQ(w.result, 1) << w.messages;
    // The inlet line, added last, is written first and becomes element 1. In default-fluid the
    // second square precedes the first: 2 3 6 5 is element 2 and 1 2 5 4 is element 3. The counts
    // line reads 6 nodes, 3 elements and 2 groups, followed by the dimension twice.
    const std::string expected =
        std::string(
            "** VEDRA NEUTRAL FILE\n"
            "TEST to VEDRA7\n"
            "VERSION    7.00\n"
            " 22-Dec-26    09:05:07\n"
            "   NO. OF NODES   NO. ELEMENTS NO. ELT GROUPS          NDFCD          NDFVL\n"
            "              6              3              2              2              2\n") +
        TITLE_REST +
        "NODAL COORDINATES\n"
        "         1    0.0000000000e+00    0.0000000000e+00\n"
        "         2    1.0000000000e+00    0.0000000000e+00\n"
        "         3    2.0000000000e+00    0.0000000000e+00\n"
        "         4    0.0000000000e+00    1.0000000000e+00\n"
        "         5    1.0000000000e+00    1.0000000000e+00\n"
        "         6    2.0000000000e+00    1.0000000000e+00\n"
        "BOUNDARY CONDITIONS\n"
        "         0         0         0     0.0\n"
        "ELEMENT GROUPS\n"
        "GROUP:        1 ELEMENTS:         1 NODES:            2 GEOMETRY:    0 TYPE:  17\n"
        "ENTITY NAME:   inlet\n"
        "       1       1       4\n"
        "GROUP:        2 ELEMENTS:         2 NODES:            4 GEOMETRY:    1 TYPE:   1\n"
        "ENTITY NAME:   default-fluid\n"
        "       2       2       3       6       5\n"
        "       3       1       2       5       4\n";
    EXPECT_EQ(w.text, expected);
}

// Checks the order of the progress messages around the grouping step and the closing line, leaving
// out the text in between.
TEST(Vedra_Writer, VerboseLinesAroundThePreparation) {
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    o.verbose = true;
    Mesh_Model m(o);
    // A default block is enough, as the messages and not the mesh are under test.
    gp_mesh::Block b;
    gp_mesh::add_block(m, b);
    Written w = write(m, o);
    ASSERT_EQ(w.result, 1);
    const std::size_t writing = w.messages.find("\n  writing VEDRA7 Neutral file ...");
    const std::size_t groups = w.messages.find("\n  apply groups ...");
    // This also guards the substr call below: the text searched for is longer than 28 characters,
    // so the subtraction there cannot wrap below zero.
    ASSERT_NE(writing, std::string::npos) << w.messages;
    EXPECT_LT(writing, groups);
    // 28 is the length of the expected ending with its line end; a different wording needs a
    // different number.
    EXPECT_EQ(w.messages.substr(w.messages.size() - 28), " file successfully written.\n");
}

// Runs the whole program, because the format name and the current date in the title are supplied
// outside the writer function that the tests above call with fixed ones.
TEST(Vedra_Writer, TitleNamesTheReadFormatAndTheLocalDate) {
    gp_test::Scratch s;
    const std::string out = s.file("hex2.VDNEUT");
    // The input path is relative, so it depends on the folder the program is run from.
    gp_test::Run_Result r =
        gp_test::run_gridport({"-tANSYS", "-oVEDRA7", "tests/golden/hex2.ans", out});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("\nANSYS file to VEDRA7 file\n"), std::string::npos) << r.err;
    std::istringstream text(gp_test::read_file(out));
    // Four lines reach as far as the date: the file mark, the title, the version and the date with
    // the time.
    std::string line[4];
    for (std::string &l : line)
        std::getline(text, l);
    EXPECT_EQ(line[1], "ANSYS to VEDRA7");
    // "%10s  %10s" of the date "%d-%b-%y" and the time "%H:%M:%S".
    int day = 0, hour = 0, minute = 0, second = 0, year = 0;
    // Room for three letters and a closing zero. The %3c conversion does not write that zero, so
    // it has to come from the initializer.
    char month[4] = "";
    // Six converted fields prove the form of the line. The values are not compared with the clock,
    // as they change from run to run.
    EXPECT_EQ(std::sscanf(line[3].c_str(), " %2d-%3c-%2d %2d:%2d:%2d", &day, month, &year, &hour,
                          &minute, &second),
              6)
        << line[3];
    // Two fields of ten columns and two blanks between them make 22. The nine characters of the
    // date and the eight of the time are padded on the left, as in " 22-Dec-26    09:05:07".
    EXPECT_EQ(line[3].size(), 22u) << line[3];
}

// An error in the input must leave an existing output file as it was, so the new text may take its
// place only once a run has succeeded.
TEST(Vedra_Writer, FailedRunKeepsTheOldFile) {
    gp_test::Scratch s;
    const std::string out = s.file("old.VDNEUT");
    const std::string input = s.file("bad.VDNEUT");
    gp_test::write_file(out, "old text\n");
    // Geometry 3 is the hexahedron's code, and a header with 5 nodes does not fit it, so the
    // reader stops with an error after the title and nodes have been read without trouble.
    gp_test::write_file(input, head + group(1, 3, 3, "x", {{1, 1, 2, 3}}, 5));
    gp_test::Run_Result r = gp_test::run_gridport({"-tVEDRA7", "-oVEDRA7", input, out});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unrecognized element type"), std::string::npos) << r.err;
    // Neither emptied nor half written: the whole old text has to be there.
    EXPECT_EQ(gp_test::read_file(out), "old text\n");
}

// ---- round trip: read, write -oVEDRA7, read back with -tVEDRA7 ----

struct Dumped {
    // Kept in the order of the dump, because the round trip compares nodes by position.
    std::vector<std::array<double, 3>> nodes;        // in model order
    // Each list starts with a negative number made from the element kind, and the lists themselves
    // are sorted, so two dumps can be compared without regard to element order.
    std::vector<std::vector<int>> elements;          // sorted node numbers of each element
    // Kept in the order of the dump, with repeated names left in.
    std::vector<std::pair<int, std::string>> groups; // (member count, name)
};

// The dump of a file as its reader stored it; node ids are replaced by
// their positions + 1 when ids run 1, 2, ... (as the written file numbers
// them).
Dumped dump(const std::vector<std::string> &args) {
    // A separate program prints the model as lines that start with N, E or G, which lets the test
    // see what a reader stored and not just the case file made from it.
    gp_test::Run_Result r = gp_test::run_program("gridport_dump", args);
    // EXPECT and not ASSERT, since Google Test's fatal checks return without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(r.status, 0) << r.err;
    Dumped d;
    std::istringstream in(r.out);
    std::string word;
    // Words other than the three marks are passed over one at a time.
    while (in >> word) {
        if (word == "N") {
            int id;
            std::array<double, 3> p;
            in >> id >> p[0] >> p[1] >> p[2];
            // The id is read to get past it and then dropped.
            d.nodes.push_back(p);
        } else if (word == "E") {
            // The kind has to be read before the nodes, because it decides how many follow.
            int id, kind;
            in >> id >> kind;
            std::vector<int> nodes(static_cast<std::size_t>(Kind_Nodes(kind)));
            for (int &n : nodes)
                in >> n;
            // Sorting drops the order of the nodes within an element, which the written format
            // lists differently from the model. The round trip therefore shows that the nodes are
            // the same, not that their order is.
            std::sort(nodes.begin(), nodes.end());
            // Put in after the sort so that it stays in front. Without it a quadrilateral and a
            // tetrahedron on the same four nodes would compare equal. Kind 5, for example, gives
            // -6, which cannot be taken for a node number.
            nodes.insert(nodes.begin(), -1 - kind);
            d.elements.push_back(nodes);
        } else if (word == "G") {
            int id, type, count;
            std::string name;
            in >> id >> type >> count;
            // The rest of the line and not one word, so that a name containing blanks stays whole.
            std::getline(in, name);
            // Drops the blank between the count and the name. The line needs at least that blank,
            // as substr(1) throws on an empty string.
            d.groups.push_back({count, name.substr(1)});
        }
    }
    // The writer puts elements out by group and kind, so their order after a round trip differs
    // from the first read; sorting both dumps takes that difference away.
    std::sort(d.elements.begin(), d.elements.end());
    return d;
}

// One round trip: how to read the input the first time and which group names to expect when the
// written file is read back.
struct Round_Trip {
    // Becomes part of the test name, so it may hold letters, digits and underscores only.
    const char *name;
    std::vector<std::string> options; // the read format and options of the first read
    std::string input;                // path below the source folder, or text written to a file
    // Says how input is meant. A text is first saved to a scratch file, because the program takes
    // a path.
    bool text = false;
    // Compared in order and with repeats: a group of two kinds is written as two groups and so
    // appears twice.
    std::vector<std::string> groups_back; // names of the element groups read back
    bool coupled = false;                 // the first read has non-conformal couples
};

// Found by Google Test through the argument type; without it a failing case would be printed as
// raw bytes.
void PrintTo(const Round_Trip &c, std::ostream *os) {
    *os << c.name;
}

// The parameter type alone sets this fixture apart; the temporary files belong to the test body.
class Vedra_Round_Trip : public ::testing::TestWithParam<Round_Trip> {};

// The same nodes (to the written precision) and elements; the case files
// of the first read and of the read back have the same node, face and cell
// counts and pass the structural checks.
TEST_P(Vedra_Round_Trip, KeepsNodesElementsAndCounts) {
    // Three stages: convert the input to a VEDRA file, compare the dumps of both files, then
    // compare the case files made from both.
    const Round_Trip &c = GetParam();
    gp_test::Scratch s;
    std::string input = c.input;
    if (c.text) {
        input = s.file("input");
        gp_test::write_file(input, c.input);
    }
    const std::string vedra = s.file("written.VDNEUT");
    std::vector<std::string> write_args = c.options;
    // The options come first, then the output format, then the input and output paths.
    write_args.insert(write_args.end(), {"-oVEDRA7", input, vedra});
    gp_test::Run_Result w = gp_test::run_gridport(write_args);
    // Without the written file nothing below has a meaning, so the test stops here.
    ASSERT_EQ(w.status, 0) << w.err;

    // Of the first read's options only the dimension is passed to the read back. The format option
    // must not be, as the second input is a VEDRA file whatever the first one was.
    std::vector<std::string> dimension;
    // rfind with start 0 looks at the beginning of the string alone, which makes this a test for
    // the prefix.
    for (const std::string &o : c.options)
        if (o.rfind("-d", 0) == 0) dimension.push_back(o);
    std::vector<std::string> back_args = dimension;
    back_args.insert(back_args.end(), {"-tVEDRA7", vedra});

    // No output format or output path is given, so these arguments serve the dump program and,
    // further down, a run that puts the case file on standard output.
    std::vector<std::string> first_args = c.options;
    first_args.push_back(input);
    Dumped first = dump(first_args), back = dump(back_args);
    // Has to be fatal, since the loop below indexes both lists with one counter.
    ASSERT_EQ(back.nodes.size(), first.nodes.size());
    // A two-dimensional file holds x and y only, so z is left out for -d2. The tolerance grows
    // with the value to match the ten decimals of the written exponent form: for 100 it is
    // 1.01e-7, while rounding changes the value by at most 5e-9.
    for (std::size_t i = 0; i < first.nodes.size(); ++i)
        for (int k = 0; k < (dimension.empty() || dimension[0] == "-d3" ? 3 : 2); ++k)
            EXPECT_NEAR(back.nodes[i][k], first.nodes[i][k],
                        1e-9 * (1 + std::fabs(first.nodes[i][k])))
                << "node " << i + 1;
    // Both lists were sorted by dump, so a difference here is one of kind, nodes or number of
    // elements.
    EXPECT_EQ(back.elements, first.elements);
    // Only the names are taken; the member counts in the dump are not compared.
    std::vector<std::string> names;
    for (const auto &g : back.groups)
        names.push_back(g.second);
    EXPECT_EQ(names, c.groups_back);

    // The first run reads the original input and the second the written file, both with the
    // default output.
    gp_test::Run_Result a = gp_test::run_gridport(first_args);
    gp_test::Run_Result b = gp_test::run_gridport(back_args);
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    // Both texts are parsed before any comparison, and a parse error ends the test with its
    // reason.
    gp_mesh::Case_File ca = gp_mesh::parse_case(a.out), cb = gp_mesh::parse_case(b.out);
    ASSERT_TRUE(ca.ok) << ca.error;
    ASSERT_TRUE(cb.ok) << cb.error;
    // Equal face counts say more than equal nodes and cells: faces are derived from how cells
    // meet, so a cell that lost its neighbour would change the number.
    EXPECT_EQ(cb.declared_nodes, ca.declared_nodes);
    EXPECT_EQ(cb.declared_faces, ca.declared_faces);
    EXPECT_EQ(cb.declared_cells, ca.declared_cells);
    // The check returns a description of the first thing it objects to, so an empty string is a
    // pass and a failure prints the reason.
    EXPECT_EQ(gp_mesh::check_structure(cb), "");
    // A parent face and its children both close the parent's cell.
    if (!c.coupled) {
        EXPECT_EQ(gp_mesh::check_structure(ca), "");
    }
}

// The text of an ANSYS archive of one block, cut into elements of the requested shape. The two
// commands at the end select nodes 1 to 12 and name them as a component. The expected lists below
// show default-fluid alone, so this node component must not come back as an element group.
std::string block(gp_mesh::Split split) {
    gp_mesh::Block b;
    b.nx = 3;
    b.ny = 2;
    b.nz = 2;
    b.split = split;
    return gp_mesh::block_archive(b) + "NSEL,S,NODE,,1,12\nCM,BOTTOM,NODE\n";
}

// The block cases carry their input as text, the others as a path. The mixed samples list
// default-fluid twice because ungrouped elements of two kinds are written as two groups of the
// same name. The coupled sample sets the last flag, which leaves out the structural check of its
// first case file but keeps that of the file read back.
INSTANTIATE_TEST_SUITE_P(
    Files, Vedra_Round_Trip,
    ::testing::Values(
        Round_Trip{
            "ansys_hexahedra", {"-tANSYS"}, block(gp_mesh::Split::hex), true, {"default-fluid"}},
        Round_Trip{
            "ansys_wedges", {"-tANSYS"}, block(gp_mesh::Split::wedge), true, {"default-fluid"}},
        Round_Trip{
            "ansys_tetrahedra", {"-tANSYS"}, block(gp_mesh::Split::tet), true, {"default-fluid"}},
        Round_Trip{"ansys_mixed",
                   {"-tANSYS"},
                   "tests/golden/mixed.ans",
                   false,
                   {"default-fluid", "default-fluid"}},
        Round_Trip{"ansys_two_dimensions",
                   {"-d2", "-tANSYS"},
                   "tests/golden/plane2d.ans",
                   false,
                   {"default-fluid", "default-fluid"}},
        Round_Trip{"pelvan_coupled_sample",
                   {"-tPELVAN"},
                   "../samples/gridport/coupled.neu",
                   false,
                   {"coarse", "fine"},
                   true},
        Round_Trip{"vedra_sample",
                   {"-tVEDRA7"},
                   "../samples/gridport/mixed.VDNEUT",
                   false,
                   {"block", "roof", "base", "spike", "default-fluid", "default-fluid"}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
