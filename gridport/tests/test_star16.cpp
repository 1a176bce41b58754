// The STAR16 reader: the record sequence, cell shapes, cell-table and
// region groups, couples, and every failure it reports.
#include <gtest/gtest.h>

#include <cstring>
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
using gp_reader::Group_Row;
using gp_records::float_record;
using gp_records::int_record;

// The content of a STAR16 file; build() writes the whole record sequence.
struct Star_File {
    // Goes into header word 5. The cases below show 2300 being read and 2200 being refused.
    int version = 2300;
    std::string title = "test model";
    // Vertices count from 1 and a 0 means none, so a shell has zeros in V5..V8. A row that is too
    // short is filled with zeros by blocked().
    std::vector<std::vector<int>> cells;             // V1..V8, cell table
    std::vector<std::array<float, 3>> vertices;      // x, y, z
    std::vector<std::vector<int>> bounds;            // V1..V4, region
    // The position in the list is the region's number, starting at region 0; the header holds the
    // highest number, one less than the size.
    std::vector<int> region_types = {0};             // one per region
    std::vector<int> table_types = {1};              // one per cell table
    // Runs parallel to table_types: entry k names cell table k + 1, so both lists should be kept
    // the same length.
    std::vector<std::string> table_names = {"FLUI"}; // 4 characters each
    // A code is ten times the element number, counted from 1, plus a face digit: 451 is face 1 of
    // element 45.
    std::vector<std::vector<int>> couples;           // parent code, child codes

    // Writes the records in the fixed order the reader expects. The counts in the header and in
    // the later counts record are taken from the lists, so they agree with the data whatever a
    // test puts into them.
    std::string build() const {
        std::vector<int> header(23, 0);
        header[0] = static_cast<int>(vertices.size());
        header[1] = static_cast<int>(cells.size());
        header[5] = version;
        header[11] = static_cast<int>(bounds.size());
        // With the default single region this is 0, not 1.
        header[14] = static_cast<int>(region_types.size()) - 1;
        std::string f = int_record(header);
        // The title record is exactly 80 bytes: blanks are appended first and the whole is then
        // cut, which handles short and long titles alike.
        f += gp_records::bytes_record((title + std::string(80, ' ')).substr(0, 80));
        // Header, title and these nine make eleven records, so the cells begin at record 12 and,
        // with up to 100 cells, the vertices at record 13. The error texts expected below depend
        // on these numbers.
        for (int r = 0; r < 9; ++r)
            f += int_record({0});
        f += blocked(cells, 9, 100);
        // Up to 300 vertices, or 900 floats, share a record; without vertices no record is written
        // at all.
        for (std::size_t v = 0; v < vertices.size(); v += 300) {
            std::vector<float> values;
            for (std::size_t k = v; k < vertices.size() && k < v + 300; ++k)
                values.insert(values.end(), vertices[k].begin(), vertices[k].end());
            f += float_record(values);
        }
        std::vector<std::vector<int>> b6;
        for (std::vector<int> b : bounds) {
            // The boundary rows hold five values but the record has six per item, the last being 0
            // here.
            b.push_back(0);
            b6.push_back(b);
        }
        f += blocked(b6, 6, 150);
        f += int_record({0}); // region record, skipped
        f += int_record(region_types);
        f += int_record({0});
        f += int_record(std::vector<int>(133, 0));
        f += int_record(std::vector<int>(100, 0));
        f += int_record({0}) + int_record({0});
        f += int_record(std::vector<int>(6, 0));
        f += int_record({0}) + int_record({0});
        // One placeholder record for each list that has entries and none for an empty one. Writing
        // it regardless would shift every later record by one for a file without, say, boundaries.
        for (std::size_t n : {cells.size(), vertices.size(), bounds.size()})
            if (n > 0) f += int_record({0});
        // Word 0 is the number of cell tables and word 7 the number of couples; the couples' count
        // includes entries that the reader later drops.
        std::vector<int> counts(13, 0);
        counts[0] = static_cast<int>(table_types.size());
        counts[7] = static_cast<int>(couples.size());
        f += int_record(counts);
        std::vector<std::vector<int>> tables;
        for (int t : table_types) {
            std::vector<int> row(10, 0);
            row[0] = t;
            tables.push_back(row);
        }
        f += blocked(tables, 10, 90);
        std::vector<int> names;
        for (const std::string &n : table_names) {
            int word = 0;
            // The four characters are copied into the integer byte by byte, so they stand in the
            // file in reading order. The added zero bytes keep the copy inside the string when a
            // name is shorter than four characters.
            std::memcpy(&word, (n + std::string(4, '\0')).data(), 4);
            names.push_back(word);
        }
        f += int_record(names);
        f += int_record({0}); // step 23
        std::vector<std::vector<int>> c51;
        for (std::vector<int> c : couples) {
            // A couple takes 51 integers, parent code first; {123, 451, 462} is followed by 48
            // zeros. At 17 couples a record holds at most 867 integers.
            c.resize(51, 0);
            c51.push_back(c);
        }
        f += blocked(c51, 51, 17);
        return f;
    }

    // Writes rows of unequal length as items of a fixed width, with at most per_record items in
    // each record. 101 cells at 100 per record give one record of 900 integers and one of 9; an
    // empty list gives no record.
    static std::string blocked(const std::vector<std::vector<int>> &items, std::size_t width,
                               std::size_t per_record) {
        std::string out;
        for (std::size_t i = 0; i < items.size(); i += per_record) {
            std::vector<int> values;
            for (std::size_t k = i; k < items.size() && k < i + per_record; ++k) {
                std::vector<int> item = items[k];
                // Works on a copy, since the caller's rows are const: a short row is padded with
                // zeros and a long one is cut.
                item.resize(width, 0);
                values.insert(values.end(), item.begin(), item.end());
            }
            out += int_record(values);
        }
        return out;
    }
};

std::vector<std::array<float, 3>> unit_cube_vertices() {
    // The four corners at z = 0 come first, then those at z = 1 in the same turn, so vertex n + 4
    // lies above vertex n and 1 to 8 in order form a valid hexahedron.
    return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
}

// The row is V1..V8 followed by the cell table; table 0 keeps the cell out of the groups that the
// cases expect.
Star_File one_cell(std::vector<int> cell) {
    Star_File s;
    s.vertices = unit_cube_vertices();
    s.cells = {cell};
    return s;
}

using gp_reader::Reader_Case;
using gp_reader::typed;

class Star16 : public ::testing::TestWithParam<Reader_Case> {};

TEST_P(Star16, Reads) {
    gp_reader::expect_read(GetParam());
}

// Takes the case by value and hands it back changed, so that it can wrap a case built in place
// within the list below.
Reader_Case surface(Reader_Case c) {
    c.surface = true;
    return c;
}

Reader_Case without_couples(Reader_Case c) {
    c.couplings = false;
    return c;
}

constexpr int NODE = MEMBER_NODE;
constexpr int ELEM = MEMBER_ELEMENT;

// Pairs every index with one member kind, in the given order, to match the member lists of the
// groups.
std::vector<std::pair<int, int>> members(int kind, std::vector<int> indices) {
    std::vector<std::pair<int, int>> m;
    for (int i : indices)
        m.push_back({kind, i});
    return m;
}

Star_File with_regions() {
    // Cell tables 1 and 2 make node groups (shells, no -surface); region 0
    // faces go to group 3, region 1 faces to group 4.
    Star_File s;
    s.vertices = unit_cube_vertices();
    // A quadrilateral and a triangle, told apart by the zero in V4; being in tables 1 and 2 they
    // give one group each.
    s.cells = {{1, 2, 3, 4, 0, 0, 0, 0, 1}, {5, 6, 7, 0, 0, 0, 0, 0, 2}};
    s.bounds = {{1, 2, 3, 4, 0}, {5, 6, 7, 8, 1}};
    // The cases below expect type 8 to give a pressure outlet and type 5 a wall.
    s.region_types = {8, 5};
    s.table_types = {2, 3};
    // The blank inside the second name is deliberate: the group is expected to be called TR2, the
    // text before the blank followed by the table number, while the full name gives SHEL1.
    s.table_names = {"SHEL", "TR I"};
    return s;
}

Star_File coupled() {
    Star_File s = one_cell({1, 2, 3, 4, 5, 6, 7, 8, 0});
    // One couple with two children, one whose parent code is 0 and one without children. The file
    // counts three, but just the first is expected in the model.
    s.couples = {{123, 451, 462}, {0, 11}, {55}};
    return s;
}

Star_File title_with_control_characters() {
    Star_File s = one_cell({1, 2, 3, 4, 5, 6, 7, 8, 0});
    // Six characters, 72 blanks and two more make exactly 80, so build() neither pads nor cuts and
    // the control character reaches the title record.
    s.title = std::string("name\tx") + std::string(72, ' ') + "\x01" + "Z";
    return s;
}

std::string version_2200() {
    Star_File s = one_cell({1, 2, 3, 4, 5, 6, 7, 8, 0});
    s.version = 2200;
    return s.build();
}

// Offset 92 is the end of the header, 23 integers of 4 bytes: the version is judged after the
// whole header has been read.
const std::string bad_version =
    "read error (record 1, offset 92): invalid version number (supported versions are 2.2 & "
    "2.3).\n";

// Repeated vertices give the shape: V3 = V4 with V7 = V8 is a wedge, V3 = V4 with V5 to V8 equal a
// tetrahedron, and V5 to V8 equal alone a pyramid. Elements count from 0, nodes from 1. In the cut
// file, 388 bytes reach 44 bytes into the vertex record, which starts at byte 340 with a 4-byte
// length; the cell read before it stays in the model.
INSTANTIATE_TEST_SUITE_P(
    Files, Star16,
    ::testing::Values(
        Reader_Case{"hexahedron_joins_no_group_without_surface", "STAR16",
                  one_cell({1, 2, 3, 4, 5, 6, 7, 8, 1}).build(), 1, "", gp_reader::not_checked,
                  {{0, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}}, {}},
        surface(Reader_Case{"hexahedron_makes_node_members_with_surface", "STAR16",
                          one_cell({1, 2, 3, 4, 5, 6, 7, 8, 1}).build(), 1, "", gp_reader::not_checked,
                          {{0, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                          {{1, "FLUI1", members(NODE, {1, 2, 3, 4, 5, 6, 7, 8})}}}),
        surface(Reader_Case{"shell_makes_an_element_member_with_surface", "STAR16",
                          one_cell({1, 2, 3, 4, 0, 0, 0, 0, 2}).build(), 1, "", gp_reader::not_checked,
                          {{0, KIND_QUAD, {1, 2, 3, 4}}},
                          {{2, "group-2", members(ELEM, {0})}}}),
        Reader_Case{"wedge", "STAR16", one_cell({1, 2, 3, 3, 5, 6, 7, 7, 0}).build(), 1, "", gp_reader::not_checked,
                  {{0, KIND_WEDGE, {1, 2, 3, 5, 6, 7}}}, {}},
        Reader_Case{"tetrahedron", "STAR16", one_cell({1, 2, 3, 3, 5, 5, 5, 5, 0}).build(), 1, "", gp_reader::not_checked,
                  {{0, KIND_TET, {1, 2, 3, 5}}}, {}},
        Reader_Case{"pyramid", "STAR16", one_cell({1, 2, 3, 4, 5, 5, 5, 5, 0}).build(), 1, "", gp_reader::not_checked,
                  {{0, KIND_PYRAMID, {1, 2, 3, 4, 5}}}, {}},
        Reader_Case{"quadrilateral_shell", "STAR16", one_cell({1, 2, 3, 4, 0, 0, 0, 0, 0}).build(), 1, "", gp_reader::not_checked,
                  {{0, KIND_QUAD, {1, 2, 3, 4}}}, {}},
        Reader_Case{"triangle_shell", "STAR16", one_cell({1, 2, 3, 0, 0, 0, 0, 0, 0}).build(), 1, "", gp_reader::not_checked,
                  {{0, KIND_TRI, {1, 2, 3}}}, {}},
        Reader_Case{"empty_cell_is_passed_over", "STAR16", one_cell({0, 0, 0, 0, 0, 0, 0, 0, 0}).build(), 1,
                  "", gp_reader::not_checked, {}, {}},
        Reader_Case{"invalid_shape_is_reported_and_passed_over", "STAR16",
                  one_cell({1, 2, 0, 4, 5, 6, 7, 7, 0}).build(), 1,
                  "\nInvalid element type (element 1)\n  Nodes: [   1,    2,    0,    4,    5,    6, "
                  "   7,    7]\n", gp_reader::not_checked,
                  {}, {}},
        typed(Reader_Case{"regions_follow_the_cell_table_groups_and_are_named_and_typed", "STAR16",
                        with_regions().build(), 1, "", gp_reader::not_checked,
                        {{0, KIND_QUAD, {1, 2, 3, 4}}, {1, KIND_TRI, {5, 6, 7}}},
                        {{1, "SHEL1", members(NODE, {1, 2, 3, 4})},
                         {2, "TR2", members(NODE, {5, 6, 7})},
                         {3, "region-000", members(NODE, {1, 2, 3, 4})},
                         {4, "region-001", members(NODE, {5, 6, 7, 8})}}},
              {ZONE_SOLID, ZONE_WALL, ZONE_PRESSURE_OUTLET, ZONE_WALL}),
        // Region groups are numbered after the cell-table groups; with none,
        // region 0 is group 1, which cell table 1 leaves alone.
        typed(Reader_Case{"cell_tables_do_not_rename_region_groups", "STAR16",
                        [] {
                            // The hexahedron replaces both shells but the two table names and
                            // types stay in the file; were they applied by group number, region 0
                            // would come out as SHEL1.
                            Star_File s = with_regions();
                            s.cells = {{1, 2, 3, 4, 5, 6, 7, 8, 1}};
                            return s.build();
                        }(),
                        1, "", gp_reader::not_checked, {{0, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                        {{1, "region-000", members(NODE, {1, 2, 3, 4})},
                         {2, "region-001", members(NODE, {5, 6, 7, 8})}}},
              {ZONE_PRESSURE_OUTLET, ZONE_WALL}),
        Reader_Case{"couples_parent_and_children", "STAR16", coupled().build(), 1, "", gp_reader::not_checked,
                  {{0, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}}, {}},
        without_couples(Reader_Case{"no_couples_read_without_couplings", "STAR16", coupled().build(), 1, "", gp_reader::not_checked,
                                  {{0, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}}, {}}),
        Reader_Case{"title_with_control_characters", "STAR16", title_with_control_characters().build(), 1,
                  "", gp_reader::not_checked, {{0, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}}, {}},
        Reader_Case{"version_2200_is_refused", "STAR16", version_2200(), 0, bad_version, gp_reader::not_checked, {}, {}},
        Reader_Case{"empty_file", "STAR16", "", 0,
                  "read error (record 1, offset 0): FU_Next_Record: couldn't read record "
                  "length.\nread error (record 1, offset 0): can't read initial record size.\n", gp_reader::not_checked,
                  {}, {}},
        Reader_Case{"short_header", "STAR16", int_record({1, 2, 3}), 0,
                  "read error (record 1, offset 12): FU_Read_Int: not enough data left in "
                  "record.\n", gp_reader::not_checked,
                  {}, {}},
        Reader_Case{"file_cut_in_the_vertices", "STAR16",
                  one_cell({1, 2, 3, 4, 5, 6, 7, 8, 0}).build().substr(0, 388), 0,
                  "read error (record 13, offset 44): FU_Read_Float failed.\n", gp_reader::not_checked,
                  {{0, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}}, {}},
        Reader_Case{"huge_cell_count_in_a_short_file", "STAR16",
                  [] {
                      std::vector<int> header(23, 0);
                      // The header promises two thousand million cells while the record holds one.
                      // The reader is expected to keep that cell and stop at offset 36, where its
                      // nine integers end, rather than rely on the count.
                      header[1] = 2000000000;
                      header[5] = 2300;
                      std::string f =
                          int_record(header) + gp_records::bytes_record(std::string(80, 'T'));
                      for (int r = 0; r < 9; ++r)
                          f += int_record({0});
                      return f + int_record({1, 2, 3, 4, 5, 6, 7, 8, 0});
                  }(),
                  0,
                  "read error (record 12, offset 36): FU_Read_Int: not enough data left in "
                  "record.\n", gp_reader::not_checked,
                  {{0, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}}, {}},
        Reader_Case{"record_of_length_0_is_not_begun", "STAR16",
                  [] {
                      std::string f = one_cell({1, 2, 3, 4, 5, 6, 7, 8, 0}).build();
                      std::vector<int> header(23, 0);
                      // A valid version gets the reader past the header, so the failure comes from
                      // the record of length 0 that stands where the title should be.
                      header[5] = 2300;
                      return int_record(header) + int_record({});
                  }(),
                  0, "read error (record 2, offset 0): empty record.\n", gp_reader::not_checked, {}, {}}),
    gp_reader::Case_Name());

TEST(Star16_Couples, CodesBecomeElementsAndModelFaces) {
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    gp_reader::Reader_Run run("STAR16", coupled().build(), o);
    // Stops here on a failed read, as does the next assertion on a wrong count, so that couples[0]
    // below exists.
    ASSERT_EQ(run.result, 1) << run.messages;
    ASSERT_EQ(run.model.couple_count(), 1);
    const Face_Couple &c = run.model.couples[0];
    EXPECT_EQ(c.couple_kind, COUPLE_NONCONFORMAL);
    // The parent code 123 is element 12 with face digit 3: element 11 when counted from 0, and
    // digit 3 becomes model face 4. The digit is mapped, not just lowered by one.
    EXPECT_EQ(c.parent_element, 11);
    EXPECT_EQ(c.parent_face, 4);
    ASSERT_EQ(c.child_count, 2);
    // Code 451 gives element 45 - 1 = 44 and digit 1 gives face 0; code 462 likewise gives element
    // 45 and face 1.
    EXPECT_EQ(c.child_elements[0], 44);
    EXPECT_EQ(c.child_faces[0], 0);
    EXPECT_EQ(c.child_elements[1], 45);
    EXPECT_EQ(c.child_faces[1], 1);
}

TEST(Star16_Sample, TheCoupledSampleConverts) {
    const std::string sample = std::string(KV_SOURCE_DIR) + "/../samples/gridport/coupled.16";
    gp_test::Run_Result r = gp_test::run_gridport({"-tSTAR16", sample});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, gp_test::read_file("tests/golden/coupled.cas"));
    EXPECT_NE(r.out.find("\n(59 "), std::string::npos); // the parent and child faces
    gp_mesh::Case_File cf = gp_mesh::parse_case(r.out);
    ASSERT_TRUE(cf.ok) << cf.error;
    // The parent face stands beside its children, which close the coarse
    // cell; without the parent zone's faces every cell is closed.
    int parent_zone = -1;
    // Looks the zone up by its type, so the test does not depend on how zones are numbered. The -1
    // remains if there is none, and the assertion then ends the test before any face is removed.
    for (const gp_mesh::Zone_Header &z : cf.face_zones)
        if (z.type == ZONE_PARENT) parent_zone = z.id;
    ASSERT_NE(parent_zone, -1);
    // Changes the parsed copy only; the output itself has already been compared with the golden
    // file.
    std::erase_if(cf.faces, [&](const gp_mesh::Face_Record &f) { return f.zone == parent_zone; });
    EXPECT_EQ(gp_mesh::check_structure(cf), "");
}

// The shells of a volume run make node groups and are recorded beside
// their nodes as the groups' boundary elements, so that each claims its own
// face; with -surface they are cells of element groups.
TEST(Star16_Shells, AreRecordedAsTheBoundaryElementsOfTheirGroups) {
    for (bool surface : {false, true}) {
        Run_Options o;
        o.zoning_method = ZONING_GROUP;
        o.surface = surface;
        gp_reader::Reader_Run run("STAR16", with_regions().build(), o);
        ASSERT_EQ(run.result, 1) << run.messages;
        // In with_regions() the cell of table 1 is element 0 and that of table 2 is element 1,
        // hence the expected index table - 1.
        for (int table : {1, 2}) {
            const int g = run.model.Find_Group(table);
            // A negative index means that the group was not found; it must not reach the cast to
            // std::size_t below.
            ASSERT_GE(g, 0) << table;
            const std::vector<int> expected =
                surface ? std::vector<int>{} : std::vector<int>{table - 1};
            EXPECT_EQ(run.model.groups[static_cast<std::size_t>(g)].boundary_elements, expected)
                << table;
        }
    }
}

// Files cut short or with a byte changed end with 1 or 0.
TEST(Star16_Robustness, MutatedFilesEndCleanly) {
    Star_File s = with_regions();
    // Adds a couple to the shells, regions and tables, so that the changed bytes can fall into
    // every kind of data the file can hold.
    s.couples = {{13, 21}};
    const std::string base = s.build();
    // The fixed seed makes each run try the same files, so a failing round can be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 600; ++round) {
        std::string bytes = base;
        if (round % 3 == 0) {
            // The + 1 lets the length run from 0 up to the full size, so both an empty and an
            // uncut file are possible.
            bytes.resize(random() % (bytes.size() + 1));
        } else {
            const std::size_t at = random() % bytes.size();
            // Odd rounds write a random byte, even ones flip the top bit. A zero byte becomes
            // 0x80, which makes an integer negative if it is its highest byte.
            bytes[at] = static_cast<char>(round % 2 ? random() % 256 : (bytes[at] ^ 0x80));
        }
        Run_Options o;
        // Zoning changes with a period of 4, surface with 5 and the kind of damage with 3; having
        // no common factor, they meet in every combination within 60 rounds.
        o.zoning_method = round % 4 == 0 ? ZONING_NONE : ZONING_GROUP;
        o.surface = round % 5 == 0;
        gp_reader::Reader_Run run("STAR16", bytes, o);
        // Either result is accepted, as a changed byte may leave a readable file; what is ruled
        // out is a crash or another value.
        EXPECT_TRUE(run.result == 0 || run.result == 1);
    }
}

} // namespace

namespace {

// The binary and structured readers need no input size: each sample read
// from standard input (a pipe-like stream) gives its golden case file.
TEST(Structured_Samples, ReadFromStandardInput) {
    const std::string samples = std::string(KV_SOURCE_DIR) + "/../samples/gridport/";
    const struct {
        const char *format, *sample, *golden;
    } cases[] = {{"-tSTAR16", "coupled.16", "tests/golden/coupled.cas"},
                 {"-tCFX", "glued.geo", "tests/golden/glued.cas"},
                 {"-tPLOT3DB", "blocks_b.unf", "tests/golden/blocks.cas"}};
    for (const auto &c : cases) {
        // The sample's path is passed as the second argument, the program's standard input, and
        // not among the options, so gridport is given no file name.
        gp_test::Run_Result r = gp_test::run_gridport({c.format}, samples + c.sample);
        // A failed expectation lets the loop go on, so one format's fault does not hide the
        // results of the others.
        EXPECT_EQ(r.status, 0) << c.sample << "\n" << r.err;
        EXPECT_EQ(r.out, gp_test::read_file(c.golden)) << c.sample;
    }
}

} // namespace
