// The NASTRAN bulk data reader: grid points in small and large fields, the
// six element cards, the exponent forms of its reals, zoning by property
// ids; the gmsh-written box converted end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "gridport/tests/reader_cases.h"

using namespace gridport;

namespace {

using gp_reader::Reader_Case;

// Short forms for the expected groups, where a member is written as its kind and its id, such as
// {NODE, 1}.
constexpr int NODE = MEMBER_NODE;
constexpr int ELEM = MEMBER_ELEMENT;

// A card line: the name in columns 1-8, then fields of the given width.
std::string fields_line(const char *name, int width, std::initializer_list<const char *> fields) {
    // Has room for the eight columns of a name or the sixteen of a large field with the closing
    // zero. A longer piece is cut at 31 characters.
    char text[32];
    // Pads the name with blanks to eight columns, so the first field starts in column 9, where a
    // fixed-field reader expects it.
    std::snprintf(text, sizeof text, "%-8s", name);
    std::string line = text;
    for (const char *f : fields) {
        // The star takes the field width from the argument list. The text is set to the left of
        // its field; the width is a minimum, so a piece longer than the field would push the
        // following fields out of their columns.
        std::snprintf(text, sizeof text, "%-*s", width, f);
        line += text;
    }
    // The line end belongs to the card, so cards can be joined with + to make a file.
    return line + "\n";
}

// A small-field card (8-column fields).
std::string card(const char *name, std::initializer_list<const char *> fields) {
    // A card of more than eight fields needs a second call for its continuation, as the hexahedra
    // below do with the name "+".
    return fields_line(name, 8, fields);
}

// A large-field line (16-column fields).
std::string large(const char *name, std::initializer_list<const char *> fields) {
    // The name must bring its own star, as in "GRID*", for the line to count as large-field. Four
    // such fields fill columns 9 to 72.
    return fields_line(name, 16, fields);
}

// The origin and the unit points on the three axes, with ids 1 to 4: the corners of a tetrahedron
// with a volume, for tests whose elements need real nodes.
const std::string four_grids =
    card("GRID", {"1", "0", "0.0", "0.0", "0.0"}) + card("GRID", {"2", "0", "1.0", "0.0", "0.0"}) +
    card("GRID", {"3", "0", "0.0", "1.0", "0.0"}) + card("GRID", {"4", "0", "0.0", "0.0", "1.0"});

// The elements of a card of every element name, ids 1 to 7, nodes from 1.
const std::vector<gp_reader::Element_Row> every_element_card_rows = {
    {1, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}},
    {2, KIND_QUAD, {1, 2, 3, 4}},
    {3, KIND_TET, {1, 2, 3, 4}},
    {4, KIND_TRI, {1, 2, 3}},
    {5, KIND_WEDGE, {1, 2, 3, 4, 5, 6}},
    {6, KIND_LINE, {1, 2}},
    {7, KIND_PYRAMID, {1, 2, 3, 4, 5}}};

// A case gives its name, the format, the input text, the expected result and messages, the
// expected nodes, elements and groups, and last the dimension, the surface setting and the zoning
// method of the run. An empty node list goes with element cards whose grid points are left out on
// purpose: the reader stores elements without looking up their nodes.
class Nastran : public ::testing::TestWithParam<Reader_Case> {};

// The comparison lies in the shared helper, so these tables differ from those of other formats in
// their text and expectations alone. The suites below all feed this one test.
TEST_P(Nastran, Reads) {
    gp_reader::expect_read(GetParam());
}

// Fields are taken by column, so a number may stand left or right in its field and an empty field
// reads as 0. The field between the id and x does not reach the stored node. A large-field grid
// point has room for x and y on its first line and takes z from the next, here 4.0E+01 for 40; if
// that line is missing, z is 0 and no message is given. An exponent needs no letter: 2.5-2 is
// 0.025 and 7-1 is 0.7.
INSTANTIATE_TEST_SUITE_P(
    Grids, Nastran,
    ::testing::Values(
        Reader_Case{"grid_small_fields",
                    "NASTRAN",
                    "GRID           1       0     1.0     2.0     3.0\n",
                    1,
                    "",
                    {{1, 1, 2, 3}},
                    {},
                    {},
                    3,
                    false,
                    ZONING_ID},
        Reader_Case{"grid_lower_case",
                    "NASTRAN",
                    card("grid", {"7", "", "-1.5", ".5", "2."}),
                    1,
                    "",
                    {{7, -1.5, 0.5, 2}},
                    {},
                    {},
                    3,
                    false,
                    ZONING_ID},
        Reader_Case{"grid_large_fields_with_continuation",
                    "NASTRAN",
                    large("GRID*", {"12", "0", "1.25", "-2.5"}) + large("*", {"4.0E+01"}),
                    1,
                    "",
                    {{12, 1.25, -2.5, 40}},
                    {},
                    {},
                    3,
                    false,
                    ZONING_ID},
        Reader_Case{"grid_large_fields_continuation_missing",
                    "NASTRAN",
                    large("GRID*", {"12", "0", "1.25", "-2.5"}),
                    1,
                    "",
                    {{12, 1.25, -2.5, 0}},
                    {},
                    {},
                    3,
                    false,
                    ZONING_ID},
        // Both signs start the exponent when no exponent letter is written.
        Reader_Case{"exponent_forms",
                    "NASTRAN",
                    card("GRID", {"1", "0", "2.5+2", "2.5-2", "-1.5+1"}) +
                        card("GRID", {"2", "0", "1.0E+1", "2.5D-1", "+3.5"}) +
                        card("GRID", {"3", "0", "1.+2", "7-1", "1.0e+0"}),
                    1,
                    "",
                    {{1, 250, 0.025, -15}, {2, 10, 0.25, 3.5}, {3, 100, 0.7, 1}},
                    {},
                    {},
                    3,
                    false,
                    ZONING_ID},
        // Comments and cards that are not read pass silently, except the
        // cards beginning with C, which are counted by name (in upper case,
        // in the order the names first appear) and reported at the end; the
        // coordinate systems (CORD...) and the end of the case control
        // (CEND) are not counted.
        Reader_Case{"comments_and_other_cards_ignored",
                    "NASTRAN",
                    "$ comment\nCEND\nBEGIN BULK\nCBAR\nPSOLID  1\n" +
                        card("CQUAD8", {"1", "1", "1", "2", "3", "4"}) + card("CORD2R", {"1"}) +
                        "cquad8,2,1,1,2,3,4\n" + card("CONM2", {"3"}) + large("CTRIA6*", {"4"}) +
                        "ENDDATA\n",
                    1,
                    "Warning: 1 CBAR cards ignored.\nWarning: 2 CQUAD8 cards ignored.\n"
                    "Warning: 1 CONM2 cards ignored.\nWarning: 1 CTRIA6* cards ignored.\n",
                    {},
                    {},
                    {},
                    3,
                    false,
                    ZONING_ID}),
    gp_reader::Case_Name());

// Free-field cards: the same fields separated by commas (a comma in the
// first nine columns), blanks round a field allowed, empty fields 0.
INSTANTIATE_TEST_SUITE_P(
    FreeFields, Nastran,
    ::testing::Values(Reader_Case{"grid",
                                  "NASTRAN",
                                  "GRID,1,,1.0,2.0,3.0\n",
                                  1,
                                  "",
                                  {{1, 1, 2, 3}},
                                  {},
                                  {},
                                  3,
                                  false,
                                  ZONING_ID},
                      Reader_Case{"blanks_lower_case_and_missing_fields",
                                  "NASTRAN",
                                  " grid , 7 , 0 , -1.5 , .5 \ngrid,8,0,4.0\nGRID,9\n",
                                  1,
                                  "",
                                  {{7, -1.5, 0.5, 0}, {8, 4, 0, 0}, {9, 0, 0, 0}},
                                  {},
                                  {},
                                  3,
                                  false,
                                  ZONING_ID},
                      // The exponent forms of the fixed fields.
                      Reader_Case{"exponent_forms",
                                  "NASTRAN",
                                  "GRID,1,0,2.5+2,2.5-2,-1.5+1\nGRID,2,0,1.0E+1,2.5D-1,+3.5\n"
                                  "GRID,3,0,0.00E+00,7-1,1.0e+0\n",
                                  1,
                                  "",
                                  {{1, 250, 0.025, -15}, {2, 10, 0.25, 3.5}, {3, 0, 0.7, 1}},
                                  {},
                                  {},
                                  3,
                                  false,
                                  ZONING_ID},
                      // GRID* in free fields: four data fields a line, z on the next.
                      Reader_Case{
                          "large_grid_with_continuation",
                          "NASTRAN",
                          "GRID*,12,0,1.25,-2.5,*G12\n*G12,4.0E+01\nGRID*,13,,1.0,2.0\n*,3.0+1\n",
                          1,
                          "",
                          {{12, 1.25, -2.5, 40}, {13, 1, 2, 30}},
                          {},
                          {},
                          3,
                          false,
                          ZONING_ID},
                      Reader_Case{"large_grid_continuation_missing",
                                  "NASTRAN",
                                  "GRID*,12,0,1.25,-2.5\n",
                                  1,
                                  "",
                                  {{12, 1.25, -2.5, 0}},
                                  {},
                                  {},
                                  3,
                                  false,
                                  ZONING_ID},
                      // A name is compared whole: a name that only begins like one is
                      // another card.
                      Reader_Case{"names_compared_whole",
                                  "NASTRAN",
                                  "GRIDX,1,,1.0,2.0,3.0\nCBAR2,1,1,1,2\n",
                                  1,
                                  "Warning: 1 CBAR2 cards ignored.\n",
                                  {},
                                  {},
                                  {},
                                  3,
                                  false,
                                  ZONING_ID}),
    gp_reader::Case_Name());

// A hexahedron has six nodes on its first line and two on the continuation. The line after it is
// taken as that continuation whatever its name, so the CQUAD8 line in the third card of
// continuations_in_either_form supplies nodes 27 and 28 and is not reported as ignored. Without a
// continuation both nodes become 0, and the scan in Add_Element reports positions 6 and 7 as
// equal. Such a warning leaves the result at 1, while a negative node id ends the reading with 0.
INSTANTIATE_TEST_SUITE_P(
    Elements, Nastran,
    ::testing::Values(
        Reader_Case{"every_element_card",
                    "NASTRAN",
                    card("CHEXA", {"1", "0", "1", "2", "3", "4", "5", "6"}) +
                        card("+", {"7", "8"}) + card("CQUAD4", {"2", "0", "1", "2", "3", "4"}) +
                        card("CTETRA", {"3", "0", "1", "2", "3", "4"}) +
                        card("CTRIA3", {"4", "0", "1", "2", "3"}) +
                        card("CPENTA", {"5", "0", "1", "2", "3", "4", "5", "6"}) +
                        card("CBAR", {"6", "0", "1", "2"}) +
                        card("CPYRAM", {"7", "0", "1", "2", "3", "4", "5"}),
                    1,
                    "",
                    {},
                    every_element_card_rows,
                    {},
                    3,
                    false,
                    ZONING_ID},
        Reader_Case{"cbar_name_without_blank_not_read",
                    "NASTRAN",
                    "CBAR\n" + card("CBARX", {"6", "0", "1", "2"}),
                    1,
                    "Warning: 1 CBAR cards ignored.\nWarning: 1 CBARX cards ignored.\n",
                    {},
                    {},
                    {},
                    3,
                    false,
                    ZONING_ID},
        // The pyramid: base quadrilateral, then the apex.
        Reader_Case{"pyramid",
                    "NASTRAN",
                    card("CPYRAM", {"7", "0", "1", "2", "3", "4", "5"}) + "CPYRAM,8,0,5,4,3,2,1\n",
                    1,
                    "",
                    {},
                    {{7, KIND_PYRAMID, {1, 2, 3, 4, 5}}, {8, KIND_PYRAMID, {5, 4, 3, 2, 1}}},
                    {},
                    3,
                    false,
                    ZONING_ID},
        Reader_Case{"every_element_card_in_free_fields",
                    "NASTRAN",
                    "CHEXA,1,0,1,2,3,4,5,6,+E1\n+E1,7,8\nCQUAD4,2,0,1,2,3,4\n"
                    "ctetra, 3, 0, 1, 2, 3, 4\nCTRIA3,4,0,1,2,3\n"
                    "CPENTA,5,0,1,2,3,4,5,6\nCBAR,6,0,1,2\nCPYRAM,7,0,1,2,3,4,5\n",
                    1,
                    "",
                    {},
                    every_element_card_rows,
                    {},
                    3,
                    false,
                    ZONING_ID},
        // A continuation is read in its own form, and as a
        // continuation whatever its first field holds.
        Reader_Case{"continuations_in_either_form",
                    "NASTRAN",
                    card("CHEXA", {"1", "0", "1", "2", "3", "4", "5", "6"}) +
                        "+,7,8\nCHEXA,2,0,1,2,3,4,5,6\n" + card("+", {"17", "18"}) +
                        card("CHEXA", {"3", "0", "1", "2", "3", "4", "5", "6"}) +
                        card("CQUAD8", {"27", "28"}),
                    1,
                    "",
                    {},
                    {{1, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}},
                     {2, KIND_HEX, {1, 2, 3, 4, 5, 6, 17, 18}},
                     {3, KIND_HEX, {1, 2, 3, 4, 5, 6, 27, 28}}},
                    {},
                    3,
                    false,
                    ZONING_ID},
        // The large-field form of an element card is not
        // read in small fields, which would take its fields
        // apart.
        Reader_Case{"large_field_element_not_read",
                    "NASTRAN",
                    large("CTETRA*", {"1", "0", "1", "2"}) + large("*", {"3", "4"}),
                    1,
                    "Warning: 1 CTETRA* cards ignored.\n",
                    {},
                    {},
                    {},
                    3,
                    false,
                    ZONING_ID},
        Reader_Case{"chexa_continuation_missing",
                    "NASTRAN",
                    card("CHEXA", {"1", "0", "1", "2", "3", "4", "5", "6"}),
                    1,
                    "Warning: degenerate hex element 1: node 6 == node 7 (0).\n",
                    {},
                    {{1, KIND_HEX, {1, 2, 3, 4, 5, 6, 0, 0}}},
                    {},
                    3,
                    false,
                    ZONING_ID},
        Reader_Case{"negative_node_id",
                    "NASTRAN",
                    card("CTRIA3", {"4", "0", "1", "-2", "3"}),
                    0,
                    "Error: element 4 refers to negative node id -2.\n",
                    {},
                    {},
                    {},
                    3,
                    false,
                    ZONING_ID}),
    gp_reader::Case_Name());

// The second field of an element card names its group. An element of the run's own dimension joins
// as an element: solids in a volume run, shells in a surface run. One of lower dimension
// contributes its nodes instead, since it marks a boundary. Groups stand in the order in which
// their ids first appear, so group 10 comes before group 4. Property 0 and zoning by groups give
// none. In the last case the wedge 1, 2, 3, 4, 2, 6 has node 2 at positions 1 and 4 and is stored
// as the pyramid 1, 3, 6, 4, 2, whose nodes become the members.
INSTANTIATE_TEST_SUITE_P(
    PropertyIds, Nastran,
    ::testing::Values(
        Reader_Case{"shell_in_3d_gives_node_group",
                    "NASTRAN",
                    four_grids + card("CQUAD4", {"9", "3", "1", "2", "3", "4"}),
                    1,
                    "",
                    {{1, 0, 0, 0}, {2, 1, 0, 0}, {3, 0, 1, 0}, {4, 0, 0, 1}},
                    {{9, KIND_QUAD, {1, 2, 3, 4}}},
                    {{3, "group-3", {{NODE, 1}, {NODE, 2}, {NODE, 3}, {NODE, 4}}}},
                    3,
                    false,
                    ZONING_ID},
        gp_reader::with_options(Reader_Case{"shell_with_surface_gives_element_group",
                                            "NASTRAN",
                                            card("CQUAD4", {"9", "3", "1", "2", "3", "4"}),
                                            1,
                                            "",
                                            {},
                                            {{9, KIND_QUAD, {1, 2, 3, 4}}},
                                            {{3, "group-3", {{ELEM, 9}}}}},
                                3, true, ZONING_ID, false),
        Reader_Case{
            "solids_give_element_groups_bars_node_groups",
            "NASTRAN",
            card("CTETRA", {"1", "10", "1", "2", "3", "4"}) +
                card("CTETRA", {"2", "10", "1", "2", "3", "5"}) +
                card("CBAR", {"3", "4", "1", "2"}),
            1,
            "",
            {},
            {{1, KIND_TET, {1, 2, 3, 4}}, {2, KIND_TET, {1, 2, 3, 5}}, {3, KIND_LINE, {1, 2}}},
            {{10, "group-10", {{ELEM, 1}, {ELEM, 2}}}, {4, "group-4", {{NODE, 1}, {NODE, 2}}}},
            3,
            false,
            ZONING_ID},
        Reader_Case{"pyramids_join_the_solids_of_their_property",
                    "NASTRAN",
                    card("CTETRA", {"1", "10", "1", "2", "3", "4"}) +
                        "CPYRAM,2,10,1,2,3,4,5\nCPYRAM,3,4,1,2,3,4,6\n",
                    1,
                    "",
                    {},
                    {{1, KIND_TET, {1, 2, 3, 4}},
                     {2, KIND_PYRAMID, {1, 2, 3, 4, 5}},
                     {3, KIND_PYRAMID, {1, 2, 3, 4, 6}}},
                    {{10, "group-10", {{ELEM, 1}, {ELEM, 2}}}, {4, "group-4", {{ELEM, 3}}}},
                    3,
                    false,
                    ZONING_ID},
        Reader_Case{"property_id_0_gives_no_member",
                    "NASTRAN",
                    card("CHEXA", {"1", "0", "1", "2", "3", "4", "5", "6"}) + card("+", {"7", "8"}),
                    1,
                    "",
                    {},
                    {{1, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                    {},
                    3,
                    false,
                    ZONING_ID},
        Reader_Case{"zoning_by_groups_makes_no_groups",
                    "NASTRAN",
                    card("CTETRA", {"1", "10", "1", "2", "3", "4"}),
                    1,
                    "",
                    {},
                    {{1, KIND_TET, {1, 2, 3, 4}}},
                    {},
                    3,
                    false,
                    ZONING_GROUP},
        // The nodes of the element as stored: the degenerate wedge became a
        // pyramid, whose five nodes mark the group in a 2-D run.
        gp_reader::with_options(
            Reader_Case{"degenerate_wedge_members_are_its_pyramid_nodes",
                        "NASTRAN",
                        card("CPENTA", {"5", "2", "1", "2", "3", "4", "2", "6"}),
                        1,
                        "",
                        {},
                        {{5, KIND_PYRAMID, {1, 3, 6, 4, 2}}},
                        {{2, "group-2", {{NODE, 1}, {NODE, 3}, {NODE, 6}, {NODE, 4}, {NODE, 2}}}}},
            2, false, ZONING_ID, false)),
    gp_reader::Case_Name());

// The plus form is an exponent for NASTRAN only; the shared field reading
// keeps its rule for the formats whose writers use the letter E.
TEST(Nastran_Reals, PlusSignStartsTheExponentOnlyInTheNastranReading) {
    // Reads one line twice, first with the NASTRAN rule for exponents and then with the shared
    // one, to pin down where the two differ.
    Reader_Input in;
    // Three fields of exactly eight columns: "   2.5+2", "  -1.5+1" and " 1.5E+03". The blanks are
    // part of the widths, so removing one would shift the fields behind it.
    in.open_text("   2.5+2  -1.5+1 1.5E+03\n");
    // A null pointer means there was no line to read; the field calls below work on the line
    // fetched here.
    ASSERT_NE(in.read_line(), nullptr);
    // A sign after the digits starts the exponent, so 2.5+2 is 2.5 times 100. The sign at the
    // front of the second field is still that of the number, which gives -15. A written exponent
    // letter works as usual.
    EXPECT_EQ(in.read_field_real_signed_exponent(8), 250.0);
    EXPECT_EQ(in.read_field_real_signed_exponent(8), -15.0);
    EXPECT_EQ(in.read_field_real_signed_exponent(8), 1500.0);
    // Goes back to the first column of the same line, so that both readings see the same
    // characters.
    in.set_cursor(0);
    // The shared reading stops at the plus sign and gives 2.5, yet it moves on by the whole field.
    // If it stayed behind at the sign, the next call would not find -1.5.
    EXPECT_EQ(in.read_field_real(8), 2.5);
    EXPECT_EQ(in.read_field_real(8), -1.5);
    EXPECT_EQ(in.read_field_real(8), 1500.0);
}

// The gmsh-written box (samples/gridport/box.nas and box_large.nas, made by
// make_box.sh with the physical ids as property ids): tetrahedra and the
// boundary triangles. Converted end to end, the triangles of each property
// id mark one boundary zone.
TEST(Nastran_Gmsh_Box, SmallAndLargeFieldsConvertToTheSameMesh) {
    // Keeps the output of the first sample for comparison with the second. While it is empty the
    // loop is in its first round, so box.nas has to stay first in the list.
    std::string small_text;
    for (const char *sample : {"box.nas", "box_large.nas"}) {
        // The path is relative, so the test depends on being started in a directory beside
        // samples.
        const std::string path = std::string("../samples/gridport/") + sample;
        // Runs the program itself and not just the reader; the converted mesh is taken from its
        // standard output, and the error stream is kept to explain a failure.
        gp_test::Run_Result r = gp_test::run_gridport({"-tNASTRAN", path});
        ASSERT_EQ(r.status, 0) << sample << "\n" << r.err;
        std::map<std::string, int> faces;
        // Checks the converted mesh as a volume mesh and returns its zones by id, each with its
        // type and name; the second argument receives the number of faces by zone name.
        auto zones = gp_reader::checked_volume_zones(r.out, &faces);
        std::map<std::string, std::string> type_of;
        // Turned round to look up the type by name, because the zone ids are given out by the
        // conversion while the names follow from the property ids in the sample.
        for (const auto &[id, zone] : zones)
            type_of[zone.second] = zone.first;
        // The tetrahedra have property id 10, so their group becomes the cell zone. A name that is
        // missing from the map yields an empty type here and fails the comparison.
        EXPECT_EQ(type_of["group-10"], "fluid") << sample;
        // The boundary triangles have the property ids 1 to 3. A type alone would not show that
        // triangles were matched to faces of the tetrahedra, so the face counts must be above 0 as
        // well.
        for (const char *name : {"group-1", "group-2", "group-3"}) {
            EXPECT_EQ(type_of[name], "wall") << sample << " " << name;
            EXPECT_GT(faces[name], 0) << sample << " " << name;
        }
        // The triangles cover the whole surface of the box, so no exterior face may be left over
        // for the default zone.
        EXPECT_EQ(faces.count("default-exterior"), 0u) << sample;
        if (small_text.empty()) {
            small_text = r.out;
        } else {
            // The same cells and faces; the coordinates differ only in the
            // digits the small fields leave out.
            gp_mesh::Case_File a = gp_mesh::parse_case(small_text);
            // Both outputs are parsed before they are compared: the texts may differ in the digits
            // of the coordinates, so a comparison of the strings would fail for equal meshes.
            gp_mesh::Case_File b = gp_mesh::parse_case(r.out);
            // Fatal, as the loop below uses one index for both lists. The node numbers of each
            // face are compared in order, which also covers the direction of the face.
            ASSERT_EQ(a.faces.size(), b.faces.size());
            for (std::size_t k = 0; k < a.faces.size(); ++k)
                EXPECT_EQ(a.faces[k].nodes, b.faces[k].nodes) << k;
            // The same guard for the nodes. They are compared index by index, so both samples must
            // list their grid points in the same order.
            ASSERT_EQ(a.nodes.size(), b.nodes.size());
            for (std::size_t k = 0; k < a.nodes.size(); ++k)
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(a.nodes[k][c], b.nodes[k][c], 1e-6) << k;
        }
    }
}

// Compares the entire text of the converted file, so a change in numbering, order or number format
// shows up here even when the mesh is still equivalent. An intended change of the output needs a
// new golden file.
TEST(Nastran_Golden, BoxCaseFileMatchesByteForByte) {
    gp_reader::expect_golden({"-tNASTRAN", "../samples/gridport/box.nas"},
                             "tests/golden/box-nastran.cas");
}

// A property group's boundary elements are recorded beside the node members
// they make (a bar, of two dimensions less, is not one), so that each claims
// its own face.
TEST(Nastran_Property_Groups, RecordTheirBoundaryElements) {
    // Uses one property id, 7, on a triangle, a bar and a quadrilateral beside a tetrahedron of
    // property 10, to show which of them are recorded as boundary elements and which leave just
    // their nodes.
    Run_Options o;
    // Property ids make groups under this zoning method; under ZONING_GROUP the reader would
    // create none and the lookup below would fail.
    o.zoning_method = ZONING_ID;
    // The order of the cards fixes the element indices used below: the tet is 0, the triangle 1,
    // the bar 2 and the quadrilateral 3. Their ids are one higher.
    gp_reader::Reader_Run run("NASTRAN",
                              four_grids + card("CTETRA", {"1", "10", "1", "2", "3", "4"}) +
                                  card("CTRIA3", {"2", "7", "1", "2", "3"}) +
                                  card("CBAR", {"3", "7", "1", "4"}) +
                                  card("CQUAD4", {"4", "7", "1", "2", "4", "3"}),
                              o);
    // Fatal, with the reader's messages attached, because a refused file leaves no groups to look
    // at.
    ASSERT_EQ(run.result, 1) << run.messages;
    const int g = run.model.Find_Group(7);
    // Find_Group returns -1 for an unknown id, and the cast to an unsigned index below would turn
    // that into a huge number.
    ASSERT_GE(g, 0);
    const Group &group = run.model.groups[static_cast<std::size_t>(g)];
    // Three nodes from the triangle, two from the bar and four from the quadrilateral. Nodes the
    // elements share are kept more than once: node 1 occurs in all three and is counted three
    // times.
    EXPECT_EQ(group.member_count(), 9);
    // These are element indices and not ids: 1 is the triangle with id 2, and 3 the quadrilateral
    // with id 4. The bar at index 2 is absent, since a line cannot be a face of a volume mesh,
    // though its nodes are among the members.
    EXPECT_EQ(group.boundary_elements, (std::vector<int>{1, 3}));
    // Group 10 consists of the tetrahedron, a cell of the mesh and not part of its boundary, so
    // nothing is recorded for it.
    EXPECT_TRUE(run.model.groups[static_cast<std::size_t>(run.model.Find_Group(10))]
                    .boundary_elements.empty());
}

// Cards made of random pieces of names, fields and line ends: every file
// ends with 1, or 0 after a message (the sanitizers watch the reads).
TEST(Nastran_Robustness, RandomFilesEndCleanly) {
    // Many of the pieces are eight columns wide, so that chains of them often form proper
    // fixed-field cards and reach the element code; the commas, single blanks and line ends break
    // the columns up or switch a line to free fields. Among the values are a negative id, a very
    // large one, and reals at or beyond the limits of a double, such as 1.0-300 and 1e999.
    const std::vector<const char *> pieces = {
        "GRID    ", "GRID*   ", "CHEXA   ", "CQUAD4  ", "CTETRA  ", "CTRIA3  ", "CPENTA  ",
        "CBAR    ", "       1", "      -3", "  2.5+2 ", "1.0-300 ", "1e999   ", "99999999",
        ",",        "\n",       "*       ", " ",        "CPYRAM  ", "GRID,",    "GRID*,",
        "CHEXA,",   "CQUAD8  ", "+E1,",     "cord2r,"};
    // A fixed starting value, so that the round number in a failure message leads back to the same
    // text in the next run.
    gp_reader::Random_Text random(777);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = random.next(pieces, 300);
        Run_Options o;
        // The options follow from the round number: each third round reads without zoning and each
        // fifth as a surface mesh. The two periods have no common factor, so the four combinations
        // all occur within fifteen rounds, starting with both in round 0.
        o.zoning_method = round % 3 == 0 ? ZONING_NONE : ZONING_ID;
        o.surface = round % 5 == 0;
        // The reading happens while this object is built; afterwards its result and messages can
        // be inspected. A new one in each round keeps the model of one text out of the next.
        gp_reader::Reader_Run run("NASTRAN", text, o);
        EXPECT_TRUE(run.result == 0 || run.result == 1) << round;
        // Giving up is allowed, but not silently: a result of 0 has to come with some text.
        // Messages with a result of 1 are fine, as ignored cards and equal nodes give warnings.
        if (run.result == 0) {
            EXPECT_NE(run.messages, "") << round;
        }
    }
}

} // namespace
