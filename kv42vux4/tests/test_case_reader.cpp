// The version-4 case reader, every case in both forms.
#include <gtest/gtest.h>

#include <cmath>

#include "kv42vux4/case_reader.h"
#include "kv42vux4/cell_zones.h"
#include "kv42vux4/messages.h"
#include "kv42vux4/tests/fixture_writer.h"

using namespace kv42vux4;
using namespace kv42vux4::fixtures;

namespace {

// What one reading leaves behind. The model is kept for failed readings too, because several tests
// check what a rejected or cut-off file has put into it.
struct Result {
    int status = 0;
    std::string messages;
    Structured_Model model;
};

// Reads from memory, so `name` needs no file on disk; it is passed on for the messages, which show
// it as "case.cas" unless a test gives another.
Result read_bytes(const std::string &bytes, Form form, const std::string &name = "case.cas") {
    Result r;
    Record_Reader reader;
    reader.open_memory(bytes, form, case_file_channel);
    // The capture target is a member of the local `r`, so it has to be set before the reading and
    // cleared before the function returns; otherwise later messages would go to a string that may
    // no longer exist.
    set_message_capture(&r.messages);
    r.status = read_case_file(name, reader, r.model);
    set_message_capture(nullptr);
    return r;
}

// The same form goes to the writer and to the reader; the bytes of one form are not meant for the
// other.
Result read_description(const Case_Description &d, Form form) {
    return read_bytes(render(d, form), form);
}

// Builds the three closing lines of a failed reading, to be compared character by character.
// Status and section id are right-aligned in six columns, so id 202 has three blanks before it.
// `type` is the type word found in the file, not always "CASE".
std::string error_lines(const std::string &type, int status, int id, const std::string &label) {
    return "ERROR READING " + type + " FILE (IOSTAT = " + right_aligned(status, 6) + ").\n" +
           "SECTION ID=" + right_aligned(id, 6) + ", LABEL=\"" + label + "\"\nABORTING READ.\n";
}

// The smallest case that reads with status 0. Tests address its sections by position: 0 is the
// file information, 1 the title, 2 the grid size, so a new section must not be put between them
// here. The 40 x 30 nodes give 41 x 31 cells, one more than the nodes in each used direction, and
// one layer in k.
Case_Description small_case() {
    Case_Description d;
    d.sections.push_back(file_information("CASE"));
    d.sections.push_back(title_section("FIXTURE CASE"));
    d.sections.push_back(grid_size(1, 1, 2, 40, 30, 1));
    return d;
}

} // namespace

class Case_Reader : public ::testing::TestWithParam<Form> {};

// The lambda turns the form into the last part of the test name; googletest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(BothForms, Case_Reader, ::testing::Values(formatted, unformatted),
                         [](const auto &info) { return std::string(form_name(info.param)); });

TEST_P(Case_Reader, SmallCaseReportsTypeTitleAndGrid) {
    Result r = read_description(small_case(), GetParam());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.messages, "READING CASE FILE: case.cas\n"
                          "TITLE:  FIXTURE CASE\n"
                          "GRID:  41 X 31 X 1 CELLS (1271 TOTAL)\n"
                          "CASE FILE READ.\n");
    EXPECT_EQ(r.model.ni, 41);
    EXPECT_EQ(r.model.nj, 31);
    EXPECT_EQ(r.model.nk, 1);
    // The title is kept at a fixed length: the 12 characters of "FIXTURE CASE" are filled up to
    // 64.
    EXPECT_EQ(r.model.title.size(), 64u);
    ASSERT_TRUE(r.model.allocated);
    // The table has one entry more than there are cells: 41 * 31 * 1 + 1 = 1272. The loop below
    // covers the extra entry as well.
    EXPECT_EQ(r.model.zone.size(), 1272u);
    // With no cell section in the file, the cells keep the key that the grid size section gives
    // them, 74, and that key is flagged as in use.
    for (std::int32_t z : r.model.zone)
        ASSERT_EQ(z, 74);
    EXPECT_TRUE(r.model.zone_in_use[74]);
}

TEST_P(Case_Reader, GridFileIsAccepted) {
    Case_Description d = small_case();
    d.sections[0] = file_information("GRID");
    Result r = read_description(d, GetParam());
    EXPECT_EQ(r.status, 0);
    // 28 is the length of the expected line with its line end: 19 characters up to the name, 8 for
    // "case.cas" and 1 for the line end.
    EXPECT_EQ(r.messages.substr(0, 28), "READING GRID FILE: case.cas\n");
    EXPECT_NE(r.messages.find("\nGRID FILE READ.\n"), std::string::npos);
}

TEST_P(Case_Reader, ReadingLineIsCutToEightyCharacters) {
    Record_Reader reader;
    reader.open_memory(render(small_case(), GetParam()), GetParam(), 10);
    Structured_Model m;
    std::string messages;
    set_message_capture(&messages);
    // The words before the name take 19 characters, so 61 of the 100 letters remain in the line of
    // 80.
    const std::string name(100, 'n');
    read_case_file(name, reader, m);
    set_message_capture(nullptr);
    EXPECT_EQ(messages.substr(0, messages.find('\n')),
              ("READING CASE FILE: " + name).substr(0, 80));
}

TEST_P(Case_Reader, WrongMarkerGivesTheTwoMarkerLinesOnly) {
    Case_Description d = small_case();
    // Differs from the right marker in letter case only, so the comparison has to be
    // case-sensitive. The failure comes before the "READING" line and without the three closing
    // error lines.
    d.marker = "#!KORVEL.1";
    Result r = read_description(d, GetParam());
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.messages, "FILE MARKER #!korvel.1       NOT FOUND.\n"
                          "case.cas IS NOT A VALID CASE OR GRID FILE.\n");
}

// The type is checked before the "READING" line is printed, so that line is absent. The closing
// lines carry the type found, DATA, and the section that was being read, 202.
TEST_P(Case_Reader, WrongFileTypeEndsWithStatusMinusOne) {
    Case_Description d = small_case();
    d.sections[0] = file_information("DATA");
    Result r = read_description(d, GetParam());
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.messages, "THIS IS A DATA FILE, NOT A CASE OR GRID FILE.\n" +
                              error_lines("DATA", -1, 202, "FILE INFORMATION"));
}

TEST_P(Case_Reader, UnknownSectionIsSkipped) {
    Case_Description d = small_case();
    // The unknown section stands before the title and the grid size, and its statements have three
    // different layouts. Title and grid are found afterwards only if the skip stops exactly at the
    // next section header.
    d.sections.insert(d.sections.begin() + 1,
                      section(300, "SOMETHING ELSE",
                              {integer_statement({1, 2, 3}), real_statement({1.0f, 2.0f}),
                               text_statement({"free text"}, 40)}));
    Result r = read_description(d, GetParam());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.messages.find("TITLE:  FIXTURE CASE\n"), std::string::npos);
    EXPECT_EQ(r.model.ni, 41);
}

TEST_P(Case_Reader, MessageSectionPrintsEveryLine) {
    Case_Description d = small_case();
    d.sections.insert(d.sections.begin() + 1,
                      message_section({"FIRST MESSAGE   ", "#NOT THE END", "  LAST"}));
    Result r = read_description(d, GetParam());
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.messages.find("READING CASE FILE: case.cas\nFIRST MESSAGE\n#NOT THE END\n  LAST\n"
                              "TITLE:  FIXTURE CASE\n"),
              std::string::npos)
        << r.messages;
}

// Only the record form counts its message lines; the text form ends at a
// '#' line.
TEST(CaseReaderMessages, RecordFormWithoutItsMarkerFailsWithStatusTwo) {
    Case_Description d = small_case();
    Section s = message_section({"ONE"});
    // The count covers one real message and the marker record. The reader then looks for the
    // marker one record too late, where the title section begins, and stops with status 2.
    s.count_override = 2; // the marker record is taken as the second message
    d.sections.insert(d.sections.begin() + 1, s);
    Result r = read_description(d, unformatted);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.messages.find(error_lines("CASE", 2, 2, "PROGRAM INFORMATION MESSAGE")),
              std::string::npos)
        << r.messages;
    // In other sections a missing marker is announced by this line; the message section gives the
    // status without it.
    EXPECT_EQ(r.messages.find("END-OF-SECTION MARKER NOT FOUND."), std::string::npos);
}

TEST_P(Case_Reader, MissingEndOfFileSectionEndsWithMinusOne) {
    Case_Description d = small_case();
    // After the grid size the reader looks for another header and finds the end of the data. No
    // new section has begun, so the error lines still name section 6.
    d.end_of_file = false;
    Result r = read_description(d, GetParam());
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.messages, "READING CASE FILE: case.cas\n"
                          "TITLE:  FIXTURE CASE\n"
                          "GRID:  41 X 31 X 1 CELLS (1271 TOTAL)\n" +
                              error_lines("CASE", -1, 6, "GRID TYPE AND SIZE"));
    EXPECT_EQ(r.model.ni, 41); // what was read stays
}

TEST_P(Case_Reader, MissingEndMarkerOfASection) {
    Case_Description d = small_case();
    // Section 1 of the list is the title. Its text is printed before the marker is looked for,
    // which is why the title line comes ahead of the complaint; the reader finds the grid size
    // header where the marker should be.
    d.sections[1].end_marker = false;
    Result r = read_description(d, GetParam());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.messages.find("TITLE:  FIXTURE CASE\nEND-OF-SECTION MARKER NOT FOUND.\n" +
                              error_lines("CASE", 2, 1, "TITLE")),
              std::string::npos)
        << r.messages;
}

TEST_P(Case_Reader, EmptyFileFailsBeforeAnySection) {
    Result r = read_bytes("", GetParam());
    EXPECT_EQ(r.status, -1);
    // Nothing has been read yet, so the error lines show the starting values: a blank type,
    // section 0 and an empty label.
    EXPECT_EQ(r.messages, error_lines(" ", -1, 0, ""));
}

// One grid size section and its expected outcome. `messages` holds just the text between the
// "READING" line and the closing lines, which the test adds itself. `what` becomes part of the
// test name, so it may hold only letters, digits and underscores and must differ from case to
// case.
struct Grid_Check_Case {
    const char *what;
    std::int32_t type, system, dimensions, ni, nj, nk;
    int status;
    const char *messages;
};

// Must stay in the same namespace as the struct, where googletest finds it by argument-dependent
// lookup; without it a failing parameter would be shown as raw bytes.
void PrintTo(const Grid_Check_Case &c, std::ostream *os) {
    *os << c.what;
}

class Grid_Checks : public ::testing::TestWithParam<std::tuple<Form, Grid_Check_Case>> {};

// Several cases are wrong in more than one value and expect only the first complaint. The case
// "grid_type" has type 3, system 7 and 4 dimensions, yet only the type is reported, with status 2.
// The order is grid type, dimensions, axisymmetric in 3D, coordinate system, storage, counts below
// 1.
TEST_P(Grid_Checks, RejectInTheirOrder) {
    const auto &[form, c] = GetParam();
    Case_Description d;
    d.sections.push_back(file_information("CASE"));
    d.sections.push_back(grid_size(c.type, c.system, c.dimensions, c.ni, c.nj, c.nk));
    Result r = read_description(d, form);
    EXPECT_EQ(r.status, c.status) << c.what;
    std::string expected = std::string("READING CASE FILE: case.cas\n") + c.messages;
    // An accepted grid puts its summary line into `messages` and ends with the success line in
    // place of the error lines.
    if (c.status != 0)
        expected += error_lines("CASE", c.status, 6, "GRID TYPE AND SIZE");
    else
        expected += "CASE FILE READ.\n";
    EXPECT_EQ(r.messages, expected) << c.what;
}

// Combine runs each case in both forms. The accepted cases fix the edges: 2500 nodes are allowed
// and 2501 are not, and in two dimensions the k count is ignored, so 99999 there still gives 2501
// * 3 * 1 = 7503 cells.
INSTANTIATE_TEST_SUITE_P(
    Section6, Grid_Checks,
    ::testing::Combine(
        ::testing::Values(formatted, unformatted),
        ::testing::Values(
            Grid_Check_Case{"grid_type", 3, 7, 4, 1, 1, 1, 2, "INVALID GRID TYPE (  3) IN FILE.\n"},
            Grid_Check_Case{"dimensions", 1, 7, 4, 1, 1, 1, 3,
                            "INVALID NUMBER OF PHYSICAL DIMENSIONS (  4) IN FILE.\n"
                            "ONLY 2 AND 3 ARE VALID.\n"},
            Grid_Check_Case{"axisymmetric_3d", 1, 2, 3, 1, 1, 1, 4,
                            "AXISYMMETRIC DOMAIN ONLY VALID IN 2D.\n"},
            Grid_Check_Case{"coordinate_system", 1, 7, 3, 1, 1, 1, 5,
                            "UNRECOGNIZED COORDINATE SYSTEM TYPE (  7) IN FILE.\n"},
            Grid_Check_Case{"too_many_j", 1, 1, 2, 40, 2501, 1, 7,
                            "MORE GRID NODES IN J-DIRECTION ( 2501) THAN AVAILABLE STORAGE ( "
                            "2500).\n"},
            Grid_Check_Case{"too_many_k", 2, 3, 3, 4, 4, 9999, 7,
                            "MORE GRID NODES IN K-DIRECTION ( 9999) THAN AVAILABLE STORAGE ( "
                            "2500).\n"},
            Grid_Check_Case{"k_ignored_in_2d", 1, 2, 2, 2500, 2, 99999, 0,
                            "GRID:  2501 X 3 X 1 CELLS (7503 TOTAL)\n"},
            Grid_Check_Case{"negative_count", 1, 1, 2, 5, -4, 1, 7,
                            "INVALID NUMBER OF GRID NODES IN J-DIRECTION (   -4) IN FILE.\n"},
            Grid_Check_Case{"zero_count", 1, 1, 3, 0, 5, 5, 7,
                            "INVALID NUMBER OF GRID NODES IN I-DIRECTION (    0) IN FILE.\n"},
            // The storage check of every direction comes before the check
            // for counts below 1.
            Grid_Check_Case{"storage_before_zero_count", 1, 1, 3, 0, 2501, 5, 7,
                            "MORE GRID NODES IN J-DIRECTION ( 2501) THAN AVAILABLE STORAGE ( "
                            "2500).\n"},
            Grid_Check_Case{"storage_of_k_before_negative_i", 1, 3, 3, -7, 4, 3000, 7,
                            "MORE GRID NODES IN K-DIRECTION ( 3000) THAN AVAILABLE STORAGE ( "
                            "2500).\n"},
            Grid_Check_Case{"limit_accepted_in_every_direction", 1, 1, 3, 2500, 1, 1, 0,
                            "GRID:  2501 X 2 X 2 CELLS (10004 TOTAL)\n"})),
    [](const auto &info) {
        // Gives names such as "formatted_grid_type"; the form is needed to keep the two runs of a
        // case apart.
        return std::string(form_name(std::get<0>(info.param))) + "_" + std::get<1>(info.param).what;
    });

TEST_P(Case_Reader, OversizedGridGivesTheMemoryMessage) {
    Case_Description d;
    d.sections.push_back(file_information("CASE"));
    // Each direction is within the limit of 2500 nodes, so the storage check passes and the
    // allocation itself has to fail. The total, 2501 cubed = 15643757501, does not fit in 32 bits,
    // so the printed number also checks that the product is formed in a wider type.
    d.sections.push_back(grid_size(1, 1, 3, 2500, 2500, 2500));
    Result r = read_description(d, GetParam());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.messages, "READING CASE FILE: case.cas\n"
                          "GRID:  2501 X 2501 X 2501 CELLS (15643757501 TOTAL)\n"
                          "ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.\n" +
                              error_lines("CASE", 1, 6, "GRID TYPE AND SIZE"));
    // A failed allocation must not leave sizes without tables: the count is expected back at 0,
    // even though the summary was already printed with 2501.
    EXPECT_FALSE(r.model.allocated);
    EXPECT_EQ(r.model.ni, 0);
}

TEST_P(Case_Reader, SectionsThatNeedTheGridMustFollowSectionSix) {
    for (std::int32_t id : {8, 9, 10, 11, 206}) {
        Case_Description d;
        d.sections.push_back(file_information("CASE"));
        // The body is a single integer that fits none of these sections. The missing grid has to
        // be noticed before the body is interpreted, or another status would come out.
        d.sections.push_back(section(id, "TOO EARLY", {integer_statement({1})}));
        Result r = read_description(d, GetParam());
        EXPECT_EQ(r.status, status_grid_missing) << id;
        EXPECT_EQ(r.messages, "READING CASE FILE: case.cas\nSECTION " + right_aligned(id, 3) +
                                  " NEEDS THE GRID SIZE: SECTION 6 MUST COME FIRST.\n" +
                                  error_lines("CASE", status_grid_missing, id, "TOO EARLY"));
    }
}

TEST_P(Case_Reader, GridLinesGiveNodeCoordinates2D) {
    Case_Grid g = walled_grid(4, 3);
    Result r = read_description(structured_case(g), GetParam());
    ASSERT_EQ(r.status, 0) << r.messages;
    const Structured_Model &m = r.model;
    EXPECT_EQ(m.grid_type, 1);
    // Node (i, j) is at the grid lines i-1 and j-1 (0, 1, 2, ...).
    for (int j = 2; j <= 3; ++j)
        for (int i = 2; i <= 4; ++i) {
            // With 4 x 3 cells the nodes run over i = 2..4 and j = 2..3. Index 2 is the first grid
            // line, at 0, so node (4, 3) lies at x = 2, y = 1.
            std::size_t c = static_cast<std::size_t>(m.index(i, j, 1));
            EXPECT_EQ(m.x[c], static_cast<float>(i - 2));
            EXPECT_EQ(m.y[c], static_cast<float>(j - 2));
            EXPECT_EQ(m.z[c], 0.0f);
        }
    // Cell (1, 1) is a corner of the outer ring and cell (2, 2) an inner one, so both keys of the
    // walled grid are checked.
    EXPECT_EQ(zone_key(m, m.index(1, 1, 1)), 2);
    EXPECT_EQ(zone_key(m, m.index(2, 2, 1)), 74);
}

TEST_P(Case_Reader, CylindricalGridLines) {
    Case_Description d;
    d.sections.push_back(file_information("CASE"));
    d.sections.push_back(grid_size(1, 3, 3, 2, 1, 2));
    // In coordinate system 3 the first list holds angles in radians, the second radii and the
    // third z. Angle 0 at radius 2 gives the point (2, 0), and a quarter turn gives (0, 2).
    d.sections.push_back(grid_lines({0.0f, static_cast<float>(M_PI / 2)}, {2.0f}, {5.0f, 6.0f}));
    Result r = read_description(d, GetParam());
    ASSERT_EQ(r.status, 0) << r.messages;
    const Structured_Model &m = r.model;
    for (int k = 2; k <= 3; ++k) {
        std::size_t a = static_cast<std::size_t>(m.index(2, 2, k));
        std::size_t b = static_cast<std::size_t>(m.index(3, 2, k));
        EXPECT_NEAR(m.x[a], 2.0f, 1e-6);
        EXPECT_NEAR(m.y[a], 0.0f, 1e-6);
        // A tolerance is needed because pi / 2 rounded to single precision is not exactly a
        // quarter turn, so its cosine is tiny but not zero.
        EXPECT_NEAR(m.x[b], 0.0f, 1e-6);
        EXPECT_NEAR(m.y[b], 2.0f, 1e-6);
        // z is copied without a calculation, so it can be compared exactly: k = 2 gives 5 and k =
        // 3 gives 6.
        EXPECT_EQ(m.z[a], static_cast<float>(k + 3));
    }
}

// Cylindrical nodes take the nearest single value of the cosine and sine of
// the angle, times the radius in single precision. For the angles below the
// nearest value lies 0.48 units from the exact sine, the other neighbour
// 0.52 units: a single-precision sine that is merely close picks the wrong
// one, and the coordinates written would change with the C library.
struct Cylinder_Node_Case {
    float angle, radius;
    float x, y; // expected, exactly
};

TEST_P(Case_Reader, CylindricalNodesUseTheNearestSingleSineAndCosine) {
    // The expected values are hexadecimal literals, which fix each bit. Radius 2 only doubles the
    // values of radius 1, the negative angle changes only the sign of y, and radius 5 adds a
    // product that has to be rounded.
    const Cylinder_Node_Case cases[] = {
        {2.9f, 1.0f, -0x1.f1216ep-1f, 0x1.e9fb8p-3f},
        {2.9f, 2.0f, -0x1.f1216ep+0f, 0x1.e9fb8p-2f},
        {-2.9f, 1.0f, -0x1.f1216ep-1f, -0x1.e9fb8p-3f},
        {0.1f, 5.0f, 0x1.3e66bep+2f, 0x1.ff25aap-2f},
    };
    for (const Cylinder_Node_Case &n : cases) {
        Case_Description d;
        d.sections.push_back(file_information("CASE"));
        d.sections.push_back(grid_size(1, 3, 3, 1, 1, 1));
        d.sections.push_back(grid_lines({n.angle}, {n.radius}, {0.0f}));
        Result r = read_description(d, GetParam());
        ASSERT_EQ(r.status, 0) << r.messages;
        const std::size_t c = static_cast<std::size_t>(r.model.index(2, 2, 2));
        // Compared for equality on purpose: a tolerance would also accept the neighbouring value.
        EXPECT_EQ(r.model.x[c], n.x) << "angle " << n.angle << " radius " << n.radius;
        EXPECT_EQ(r.model.y[c], n.y) << "angle " << n.angle << " radius " << n.radius;
    }
}

TEST_P(Case_Reader, CurvilinearGridFillsNodesFromTwo) {
    for (int dimensions : {2, 3}) {
        Case_Grid g;
        g.dimensions = dimensions;
        g.ni = 4;
        g.nj = 3;
        g.nk = dimensions == 3 ? 3 : 1;
        g.curvilinear = true;
        Result r = read_description(structured_case(g), GetParam());
        ASSERT_EQ(r.status, 0) << r.messages;
        const Structured_Model &m = r.model;
        EXPECT_EQ(m.grid_type, 2);
        const int nk = dimensions == 3 ? 3 : 1;
        // In two dimensions the only layer is k = 1; in three dimensions the nodes begin at k = 2,
        // as they do in i and j.
        for (int k = dimensions == 3 ? 2 : 1; k <= nk; ++k)
            for (int j = 2; j <= 3; ++j)
                for (int i = 2; i <= 4; ++i) {
                    std::size_t c = static_cast<std::size_t>(m.index(i, j, k));
                    // The grid is sheared so that x depends on j too, which exposes swapped
                    // directions: node (3, 3) has x = 1 + 0.5 = 1.5 and y = 1.
                    EXPECT_EQ(m.x[c], static_cast<float>(i - 2) + 0.5f * static_cast<float>(j - 2));
                    EXPECT_EQ(m.y[c], static_cast<float>(j - 2));
                    EXPECT_EQ(m.z[c], dimensions == 3 ? static_cast<float>(k - 2) : 0.0f);
                }
        // Nothing is stored for i = 1 or j = 1.
        EXPECT_EQ(m.x[static_cast<std::size_t>(m.index(1, 2, nk))], 0.0f);
    }
}

TEST_P(Case_Reader, CellTypesAreConvertedIntoKeys) {
    Case_Grid g;
    g.ni = 4;
    g.nj = 3;
    // Codes and numbers go together by position. The fifth cell has code 7 and number 2 and
    // becomes key 79; the four cells with code 2 and number 1 become key 2.
    g.codes = {2, 2, 2, 2, 7, 4, 10, 6, 3, 3, 3, 3};
    g.numbers = {1, 1, 1, 1, 2, 0, 0, 0, 0, 0, 0, 0};
    Result r = read_description(structured_case(g), GetParam());
    ASSERT_EQ(r.status, 0) << r.messages;
    std::vector<int> keys;
    for (std::int64_t c = 0; c < 12; ++c)
        keys.push_back(zone_key(r.model, c));
    EXPECT_EQ(keys, (std::vector<int>{2, 2, 2, 2, 79, 74, 133, 76, 73, 73, 73, 73}));
    // The conversion also has to flag the keys it produces as in use, not just store them per
    // cell.
    EXPECT_TRUE(r.model.zone_in_use[79]);
    EXPECT_TRUE(r.model.zone_in_use[2]);
}

TEST_P(Case_Reader, ZoneKeysOutsideTheKeySpaceAreRejected) {
    Case_Grid g = walled_grid(4, 3);
    g.keys[5] = 168;
    Result r = read_description(structured_case(g), GetParam());
    EXPECT_EQ(r.status, status_bad_zone_key);
    EXPECT_NE(r.messages.find("INVALID ZONE KEY (168) IN FILE.\n" +
                              error_lines("CASE", status_bad_zone_key, 10, "CELL TYPES")),
              std::string::npos)
        << r.messages;
    // The rejected key does not stay in the table: the cell holds 1 instead of 168 after the
    // failure.
    EXPECT_EQ(r.model.zone[5], 1);
}

TEST_P(Case_Reader, ZoneListSetsFlagsAndZoneCount) {
    Case_Description e = small_case();
    // The flag at index n belongs to key n + 1, so only key 2 is set. The list ends at key 3, so
    // key 74 keeps the flag it got from the grid size section.
    e.sections.push_back(zone_list({0, 1, 0}, 5));
    Result s = read_description(e, GetParam());
    ASSERT_EQ(s.status, 0) << s.messages;
    EXPECT_EQ(s.model.settings_zone_count, 5);
    EXPECT_TRUE(s.model.zone_in_use[2]);
    EXPECT_FALSE(s.model.zone_in_use[1]);
    EXPECT_TRUE(s.model.zone_in_use[74]);
}

TEST(CaseReaderZoneList, CountAbove132IsCutAfterReading) {
    // Only the record form keeps its framing when the count is cut: the
    // value read as G is then the 133rd flag.
    Case_Description d = small_case();
    std::vector<std::int32_t> flags(140, 0);
    flags[1] = 1;   // key 2
    flags[76] = 1;  // key 77
    flags[135] = 1; // key 136: beyond the 132 flags, cut off
    flags[132] = 9; // key 133's flag, read as G
    // The reader takes 132 flags and then the next value, flags[132] = 9, as G; the 3 written as
    // the zone count is left unread with the rest of the record.
    d.sections.push_back(zone_list(flags, 3));
    Result r = read_description(d, unformatted);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(r.model.zone_in_use[2]);
    EXPECT_TRUE(r.model.zone_in_use[77]);
    // The list now reaches key 74 with a zero, which clears the flag set by the grid size section;
    // a shorter list would leave it alone.
    EXPECT_FALSE(r.model.zone_in_use[74]);
    EXPECT_EQ(r.model.settings_zone_count, 9);
}

TEST_P(Case_Reader, SecondGridSectionStartsAfresh) {
    Case_Description d = small_case();
    // Fills the first grid with key 2, so that anything left over from it would show. The second
    // grid has 3 x 3 nodes, hence 4 * 4 + 1 = 17 entries, all back at 74.
    d.sections.push_back(cell_keys(std::vector<std::int32_t>(41 * 31, 2)));
    d.sections.push_back(grid_size(1, 1, 2, 3, 3, 1));
    Result r = read_description(d, GetParam());
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.model.zone.size(), 17u);
    for (std::int32_t z : r.model.zone)
        EXPECT_EQ(z, 74);
}

// Every prefix of a file is either still a whole file (only possible once
// the end-of-file header has been read) or ends with a non-zero status.
TEST_P(Case_Reader, TruncatedFilesFailCleanly) {
    struct Variant {
        bool settings;
        std::size_t stride; // every prefix, or every stride-th for the long file
    };
    for (const Variant &v : {Variant{false, 1}, Variant{true, 11}}) {
        Case_Grid g = walled_grid(5, 4);
        // One code and one number for each of the 5 x 4 = 20 cells, so that the cell type section
        // is among those cut.
        g.codes = std::vector<std::int32_t>(20, 4);
        g.numbers = std::vector<std::int32_t>(20, 0);
        Case_Description d = structured_case(g);
        d.sections.push_back(message_section({"A MESSAGE"}));
        d.sections.push_back(zone_list({1, 1}, 1));
        if (v.settings) {
            // The sizes must agree with the rest of the file: 20 cells as in the grid, and one
            // pressure value because the zone list gives G = 1.
            Settings st;
            st.cell_count = 20;
            st.pressure = {1};
            d.sections.push_back(model_settings(st));
        }
        const std::string bytes = render(d, GetParam());
        // The uncut file has to be read without error first; otherwise the failures below would
        // prove nothing about the cuts.
        ASSERT_EQ(read_bytes(bytes, GetParam()).status, 0);
        // The cuts stay clear of the last 19 or 82 bytes, depending on the form, because a prefix
        // reaching into them may already count as a whole file.
        const std::size_t eof_header = bytes.size() - (GetParam() == formatted ? 19 : 82);
        for (std::size_t n = 0; n < eof_header; n += v.stride) {
            Result r = read_bytes(bytes.substr(0, n), GetParam());
            ASSERT_NE(r.status, 0) << "prefix " << n;
            // A cut must end in one of two ways: with the error lines, or, when it falls within
            // the marker, with the refusal of the file.
            ASSERT_TRUE(r.messages.find("ABORTING READ.\n") != std::string::npos ||
                        r.messages.find(" IS NOT A VALID CASE OR GRID FILE.\n") !=
                            std::string::npos)
                << "prefix " << n << ": " << r.messages;
        }
    }
}

TEST_P(Case_Reader, CorruptedFilesNeverCrash) {
    Case_Grid g = walled_grid(5, 4);
    Case_Description d = structured_case(g);
    d.sections.push_back(message_section({"A MESSAGE"}));
    const std::string bytes = render(d, GetParam());
    // A fixed seed makes the damage the same in each run, so a failing round can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The lowest bits of a generator modulo a power of two repeat after a few steps, so they
        // are dropped.
        return seed >> 8;
    };
    int failures = 0;
    for (int round = 0; round < 300; ++round) {
        std::string broken = bytes;
        // Under the C++17 rules the right side of the assignment is evaluated first: the new byte
        // is drawn before its position, which keeps the sequence the same on all compilers.
        for (int k = 0; k < 3; ++k)
            broken[next() % broken.size()] = static_cast<char>(next() & 0xff);
        Result r = read_bytes(broken, GetParam());
        // Damage may hit a byte that does not matter or replace it by the same value, so a single
        // round may succeed; only the sum over 300 rounds has to show failures.
        if (r.status != 0) ++failures;
        if (r.status != 0 && r.status != -1 &&
            r.messages.find("FILE MARKER") == std::string::npos) {
            EXPECT_NE(r.messages.find("ABORTING READ."), std::string::npos) << r.messages;
        }
    }
    EXPECT_GT(failures, 0);
}

TEST(CaseReaderTwins, FormattedAndUnformattedGiveTheSameModel) {
    Case_Grid g;
    g.dimensions = 3;
    g.ni = 5;
    g.nj = 4;
    g.nk = 4;
    g.curvilinear = true;
    const int cells = 5 * 4 * 4;
    for (int c = 0; c < cells; ++c) {
        // The first matching divisor decides: cell 35 is divisible by 7 and 5 and gets code 2,
        // cell 55 gets 9, cell 15 gets 11. Together with the numbers 0 to 3 this mixes many pairs
        // of code and number.
        g.codes.push_back(c % 7 == 0 ? 2 : c % 11 == 0 ? 9 : c % 5 == 0 ? 11 : c % 3 == 0 ? 10 : 4);
        g.numbers.push_back(c % 4);
    }
    Case_Description d = structured_case(g);
    // The zone list goes in ahead of the settings because their per-zone arrays have G values and
    // G comes from section 205. G is 2 here, so `pressure` and `conducting` need two values each.
    d.sections.insert(d.sections.begin() + 3, zone_list(std::vector<std::int32_t>(10, 1), 2));
    Settings st;
    st.zone_count = 2;
    st.cell_count = cells;
    st.temperature_active = 1;
    st.conducting_present = 1;
    st.pressure = {0, 1};
    st.conducting = {1, 0};
    for (int c = 0; c < cells; ++c)
        st.fluid.push_back(c % 3);
    d.sections.insert(d.sections.begin() + 4, model_settings(st));
    Result a = read_description(d, formatted);
    Result b = read_description(d, unformatted);
    ASSERT_EQ(a.status, 0) << a.messages;
    ASSERT_EQ(b.status, 0) << b.messages;
    EXPECT_EQ(a.messages, b.messages);
    // Exact equality can hold between text and binary because the coordinates are small multiples
    // of 0.5, which decimal text carries without loss.
    EXPECT_EQ(a.model.x, b.model.x);
    EXPECT_EQ(a.model.y, b.model.y);
    EXPECT_EQ(a.model.z, b.model.z);
    EXPECT_EQ(a.model.zone, b.model.zone);
    EXPECT_EQ(a.model.fluid_zone_number, b.model.fluid_zone_number);
    EXPECT_EQ(a.model.zone_number, b.model.zone_number);
    EXPECT_EQ(a.model.zone_in_use, b.model.zone_in_use);
    EXPECT_EQ(a.model.pressure, b.model.pressure);
    EXPECT_EQ(a.model.conducting, b.model.conducting);
    EXPECT_EQ(a.model.temperature_active, b.model.temperature_active);
    // The comparison of the two models would also pass if neither had read the flag, so its value
    // is checked as well.
    EXPECT_TRUE(a.model.temperature_active);
    EXPECT_TRUE(a.model.conducting_walls_present);
}

TEST(GridSummary, IsCutToSixtyFourCharacters) {
    Structured_Model m;
    m.ni = 41;
    m.nj = 31;
    m.nk = 1;
    std::string text;
    set_message_capture(&text);
    print_grid_summary(m);
    // The total, 4000000000000000000, still fits a signed 64-bit integer, so only the length of
    // the line is out of the ordinary.
    m.ni = m.nj = 2000000000; // 68 characters before the cut
    m.nk = 1;
    print_grid_summary(m);
    set_message_capture(nullptr);
    const std::string second = text.substr(text.find('\n') + 1);
    EXPECT_EQ(text.substr(0, text.find('\n')), "GRID:  41 X 31 X 1 CELLS (1271 TOTAL)");
    EXPECT_EQ(second.size(), 65u); // 64 characters and the line end
}

TEST(Grdcpy, UnknownCoordinateSystemInThreeDimensions) {
    Structured_Model m;
    m.dimensions = 3;
    // The reader rejects this combination with status 4 before any coordinates are formed, so the
    // routine is called directly on a model built by hand.
    m.coordinate_system = 2;
    m.ni = m.nj = m.nk = 3;
    ASSERT_TRUE(allocate_cell_tables(m));
    // A grid line that is not zero makes a wrongly copied coordinate visible; without it the check
    // for zeros below would pass in any case.
    m.grid_lines[0][0] = 5.0f;
    std::string text;
    set_message_capture(&text);
    GRDCPY(m);
    set_message_capture(nullptr);
    EXPECT_EQ(text, "UNRECOGNIZED GRID TYPE IN ROUTINE GRDCPY.\n");
    for (float x : m.x)
        EXPECT_EQ(x, 0.0f);
}

TEST(CaseReaderFailures, BadFieldAndShortRecordGiveTheirStatus) {
    // Each fault exists in one form only, a bad character in a text field or a record that is too
    // short, so the form belongs to the case.
    struct Case {
        const char *what;
        Form form;
        Section section;
        int status;
    };
    Section bad_text;
    // The fourth field, eight columns wide, reads "4x". Raw text stands for the whole section, so
    // the header and the '#' line have to be part of it.
    bad_text.raw_formatted =
        "     6 GRID TYPE AND SIZE\n       1       1       2      4x       3\n#\n";
    Section short_record = grid_size(1, 1, 2, 4, 3, 1);
    short_record.unformatted_body = {integer_statement({1, 1, 2, 4, 3})};
    Section bad_title_record = title_section("T");
    bad_title_record.unformatted_body = {text_statement({"SHORT"}, 10)};
    for (const Case &c :
         {Case{"letter in an integer field", formatted, bad_text, status_bad_field},
          Case{"five integers for six", unformatted, short_record, status_short_record},
          Case{"title record of ten bytes", unformatted, bad_title_record, status_short_record}}) {
        Case_Description d;
        d.sections.push_back(file_information("CASE"));
        d.sections.push_back(c.section);
        Result r = read_description(d, c.form);
        EXPECT_EQ(r.status, c.status) << c.what;
        // The section made from raw text never had its `id` set; the number 6 appears only in its
        // text.
        const int id = c.section.raw_formatted.empty() ? c.section.id : 6;
        const std::string label = id == 6 ? "GRID TYPE AND SIZE" : "TITLE";
        EXPECT_EQ(r.messages,
                  "READING CASE FILE: case.cas\n" + error_lines("CASE", c.status, id, label))
            << c.what;
    }
}

TEST(CaseReaderFailures, BrokenRecordLengthsInEverySection) {
    // A record length that points past the end of the file, written in the
    // place of each record length of a whole case in turn.
    Case_Grid g = walled_grid(4, 3);
    const std::string bytes = render(structured_case(g), unformatted);
    std::size_t at = 0;
    int cases = 0;
    while (at + 4 <= bytes.size()) {
        std::uint32_t length = 0;
        // Puts the length together from four bytes, lowest first. The cast to unsigned char keeps
        // bytes of 0x80 and above from being extended with their sign.
        for (int b = 0; b < 4; ++b)
            length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + b]))
                      << (8 * b);
        std::string broken = bytes;
        // Changes only the highest byte of the length, which makes it at least 0x40000000 =
        // 1073741824.
        broken[at + 3] = '\x40'; // about a gigabyte
        Result r = read_bytes(broken, unformatted);
        EXPECT_NE(r.status, 0) << "record at " << at;
        ++cases;
        // Steps over the length, the contents and the four bytes that close the record; a record
        // of 10 bytes moves on by 18. The length comes from the intact bytes, so the walk is not
        // affected by the damage.
        at += 8 + length;
    }
    // Guards against a walk that ends early and would leave most records untested.
    EXPECT_GT(cases, 10);
}

TEST(RecordReaderLayouts, FirstCharacterLayoutTakesOneCharacterPerLine) {
    Record_Reader r;
    r.open_memory("#abc\nxyz\n\n", formatted, 10);
    std::string c[3];
    // The rest of each line is dropped, so the second character is the 'x' of the next line and
    // not 'a'. An empty line gives a blank, not an empty string.
    ASSERT_EQ(r.read_statement(Layout::first_character, {texts(c, 3, 1)}), status_done);
    EXPECT_EQ(c[0], "#");
    EXPECT_EQ(c[1], "x");
    EXPECT_EQ(c[2], " ");
}

TEST(CaseReaderSkip, UnknownSectionRunningIntoTheEndOfTheFile) {
    for (Form form : {formatted, unformatted}) {
        Case_Description d = small_case();
        Section s = section(300, "NEVER ENDS", {integer_statement({1, 2, 3})});
        // Without the section's own marker and without an end-of-file section, the skip can only
        // stop at the end of the data. The header of section 300 was read, so the error lines name
        // it and not section 6.
        s.end_marker = false;
        d.sections.push_back(s);
        d.end_of_file = false;
        Result r = read_description(d, form);
        EXPECT_EQ(r.status, -1);
        const std::string tail = error_lines("CASE", -1, 300, "NEVER ENDS");
        // Has to be an assertion that stops the test: with fewer characters the subtraction below
        // would wrap around and substr would throw.
        ASSERT_GE(r.messages.size(), tail.size());
        EXPECT_EQ(r.messages.substr(r.messages.size() - tail.size()), tail);
    }
}
