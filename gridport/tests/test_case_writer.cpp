// The TRELLON writer: golden case files of small meshes read from ANSYS
// archives (compared byte for byte), the structure of what is written
// (first cells, closed cells, orientation), zone names and types, the
// parent and periodic sections, and the fatal zone-type errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "converters/fileio/output_file.h"
#include "converters/parallel/thread_count.h"
#include "gridport/core/faces.h"
#include "gridport/core/fix_references.h"
#include "gridport/core/stages.h"
#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/mesh_builders.h"
#include "gridport/writers/case_writer.h"
#include "gridport/writers/writers.h"

using namespace gridport;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// One command line with the golden file it must reproduce. The same table serves two tests: one
// runs the program with args and compares bytes, the other parses the golden file and checks its
// structure against volume and zones.
struct Golden_Case {
    const char *name;
    std::vector<std::string> args;
    const char *golden;
    bool volume;
    // Keyed by zone id; the pair holds the type word first and the zone name second. The map is
    // compared whole with the one parsed from the golden file, so a missing, extra or renamed zone
    // fails the test.
    std::map<int, std::pair<std::string, std::string>> zones;
};

// The table is a function-local static, built on the first call and then shared. In the volume
// cases the ids run through the groups, then the default fluid, interior and exterior zones: with
// two groups the fluid zone is 3, without zoning it is 1. Surface mode has no cell zone, so
// default-wall follows the group directly.
const std::vector<Golden_Case> &golden_cases() {
    static const std::vector<Golden_Case> cases = {
        {"two hexes, bottom node group",
         {"-tANSYS", "tests/golden/hex2.ans"},
         "tests/golden/hex2.cas",
         true,
         {{1, {"wall", "group-0"}},
          {2, {"fluid", "default-fluid"}},
          {3, {"interior", "default-interior"}},
          {4, {"wall", "default-exterior"}}}},
        {"two hexes without zoning",
         {"-tANSYS", "-zNONE", "tests/golden/hex2.ans"},
         "tests/golden/hex2-nozones.cas",
         true,
         {{1, {"fluid", "default-fluid"}},
          {2, {"interior", "default-interior"}},
          {3, {"wall", "default-exterior"}}}},
        {"cube of six tetrahedra",
         {"-tANSYS", "tests/golden/tet6.ans"},
         "tests/golden/tet6.cas",
         true,
         {{1, {"wall", "group-0"}},
          {2, {"fluid", "default-fluid"}},
          {3, {"interior", "default-interior"}},
          {4, {"wall", "default-exterior"}}}},
        {"hexahedra beside wedges, two node groups",
         {"-tANSYS", "tests/golden/mixed.ans"},
         "tests/golden/mixed.cas",
         true,
         {{1, {"wall", "group-0"}},
          {2, {"wall", "group-1"}},
          {3, {"fluid", "default-fluid"}},
          {4, {"interior", "default-interior"}},
          {5, {"wall", "default-exterior"}}}},
        {"two dimensions, quads and a triangle",
         {"-d2", "-tANSYS", "tests/golden/plane2d.ans"},
         "tests/golden/plane2d.cas",
         true,
         {{1, {"wall", "group-0"}},
          {2, {"fluid", "default-fluid"}},
          {3, {"interior", "default-interior"}},
          {4, {"wall", "default-exterior"}}}},
        {"surface mode, element group",
         {"-surface", "-tANSYS", "tests/golden/surface.ans"},
         "tests/golden/surface.cas",
         false,
         {{1, {"wall", "group-0"}}, {2, {"wall", "default-wall"}}}},
    };
    return cases;
}

TEST(CaseWriterGolden, ConvertedFilesMatchByteForByte) {
    for (const Golden_Case &c : golden_cases()) {
        gp_test::Run_Result r = gp_test::run_gridport(c.args);
        EXPECT_EQ(r.status, 0) << c.name << "\n" << r.err;
        const std::string expected = gp_test::read_file(c.golden);
        // Stops here on an empty golden text; otherwise a program that printed nothing would match
        // it and the case would pass without comparing a thing.
        ASSERT_FALSE(expected.empty()) << c.golden;
        EXPECT_EQ(r.out, expected) << c.name;
    }
}

// Parses the golden files themselves, not fresh output. Together with the byte comparison above,
// this carries the structural checks over to what the program writes, and it catches a golden file
// that was replaced by a malformed one.
TEST(CaseWriterGolden, FilesAreClosedOrientedAndNamed) {
    for (const Golden_Case &c : golden_cases()) {
        gp_mesh::Case_File cf = gp_mesh::parse_case(gp_test::read_file(c.golden));
        ASSERT_TRUE(cf.ok) << c.name << ": " << cf.error;
        // The expected dimension is read off the first argument alone, so a two-dimensional case
        // must put -d2 at the front of its args.
        EXPECT_EQ(cf.dimension, c.args[0] == "-d2" ? 2 : 3) << c.name;
        EXPECT_EQ(cf.declared_nodes, static_cast<int>(cf.nodes.size())) << c.name;
        EXPECT_EQ(cf.declared_faces, static_cast<int>(cf.faces.size())) << c.name;
        EXPECT_EQ(cf.zone_names, c.zones) << c.name;
        // Face zones use consecutive ranges from 1.
        int next = 1;
        // Each zone must start where the one before it ended: after a zone of faces 1 to 2, next
        // is 3. A gap or an overlap between zones fails at the first zone that is out of step.
        for (const gp_mesh::Zone_Header &z : cf.face_zones) {
            EXPECT_EQ(z.first, next) << c.name;
            next = z.last + 1;
            ASSERT_TRUE(cf.zone_names.count(z.id)) << c.name << " zone " << z.id;
            // operator[] would insert an empty entry for an unknown id, which is why the count is
            // asserted first. The map was compared with the expected zones before this loop.
            const std::string &type = cf.zone_names[z.id].first;
            if (c.volume) {
                // These volume cases know two face zone words, interior (2) and wall (3). The -1
                // equals no type code in a file, so a face zone with some other word fails here
                // instead of slipping through.
                EXPECT_EQ(z.type, type == "interior" ? 2 : type == "wall" ? 3 : -1) << c.name;
            } else {
                EXPECT_EQ(z.type, 3) << c.name;
            }
        }
        if (c.volume) {
            EXPECT_EQ(cf.declared_cells, static_cast<int>(cf.cell_types.size())) << c.name;
            EXPECT_EQ(gp_mesh::check_structure(cf), "") << c.name;
            for (const gp_mesh::Face_Record &f : cf.faces) {
                const std::string &type = cf.zone_names[f.zone].first;
                // Checked in both directions: an interior face needs a second cell, and a face in
                // a wall zone must have 0 there. A boundary face that landed in the interior zone
                // fails as well.
                EXPECT_EQ(f.c1 != 0, type == "interior") << c.name;
            }
        } else {
            EXPECT_TRUE(cf.cell_zones.empty());
            for (const gp_mesh::Face_Record &f : cf.faces) {
                EXPECT_EQ(f.c0, 0);
                EXPECT_EQ(f.c1, 0);
            }
        }
    }
}

// The second hex of hex2-dup.ans names copies of the shared nodes: merged,
// the file is that of hex2.ans; without merging the two hexes stay apart.
TEST(CaseWriterGolden, NodeMergingJoinsTheBlocks) {
    // A null merge_line marks the case that runs without merging; it selects the branch that
    // expects no merge message and two separate blocks.
    struct Case {
        std::vector<std::string> args;
        const char *merge_line;
        // The face total in hex tells whether the blocks were joined. Two hexahedra have 2 * 6 =
        // 12 faces (c) when they stay apart, and 11 (b) when the shared face is counted once.
        const char *face_declaration;
    };
    const Case cases[] = {
        {{"-m", "-tANSYS", "tests/golden/hex2-dup.ans"},
         " merged 4 nodes (12 remain)",
         "(13 (0 1 b 0))\n"},
        {{"-m0", "-tANSYS", "tests/golden/hex2-dup.ans"},
         " merged 4 nodes (12 remain)",
         "(13 (0 1 b 0))\n"},
        {{"-tANSYS", "tests/golden/hex2-dup.ans"}, nullptr, "(13 (0 1 c 0))\n"},
    };
    for (const Case &c : cases) {
        gp_test::Run_Result r = gp_test::run_gridport(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find(c.face_declaration), std::string::npos) << c.args[0];
        if (c.merge_line) {
            EXPECT_NE(r.err.find(c.merge_line), std::string::npos) << r.err;
            // Equality with the golden file of the undoubled mesh also fixes the numbering:
            // merging must leave nodes, faces and cells in the same order as if the copies had
            // never been there.
            EXPECT_EQ(r.out, gp_test::read_file("tests/golden/hex2.cas"));
        } else {
            EXPECT_EQ(r.err.find(" merged "), std::string::npos);
            gp_mesh::Case_File cf = gp_mesh::parse_case(r.out);
            ASSERT_TRUE(cf.ok);
            EXPECT_EQ(gp_mesh::check_structure(cf), "");
        }
    }
}

// Blocks of every split written as ANSYS archives and converted by the
// program: closed, oriented cells and the expected counts.
// A quadrilateral stored with its last node repeated (a triangle in a
// four-node block record) beside a proper quadrilateral: the shared edge is
// interior, and the collapsed edge (node 5 twice) is a boundary face of its
// own rather than a second side of the element's edge 3-5.
TEST(CaseWriterGolden, DegenerateQuadKeepsItsCollapsedEdge) {
    gp_test::Run_Result r =
        gp_test::run_gridport({"-d2", "-tANSYS", "tests/golden/plane2d-degenerate.ans"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Warning: degenerate quad element 2: node 2 == node 3 (5).\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, gp_test::read_file("tests/golden/plane2d-degenerate.cas"));
    // Both cells count four edges, the collapsed one included: 4 + 4 - 1 shared = 7 faces.
    // Dropping the collapsed edge would give 6.
    EXPECT_NE(r.out.find("(13 (0 1 7 0))\n"), std::string::npos);
    // A face line in two dimensions holds its two nodes and then its two cells. Node 5 stands
    // twice, and the closing 0 says that no cell lies on the other side.
    EXPECT_NE(r.out.find("\n5 5 1 0\n"), std::string::npos);
}

// Goes the whole way through the reader: the block is written as an archive in a scratch
// directory, converted by the program and parsed again. The expected numbers come from the block's
// dimensions, so no golden file is needed.
TEST(CaseWriterStructure, ConvertedBlocksAreClosedAndOriented) {
    struct Case {
        gp_mesh::Split split;
        int cells_per_hex;
        // The code a cell has in the case file: 4 for a hexahedron, 6 for a wedge, 2 for a
        // tetrahedron. The face count per cell below is chosen from it.
        int cell_type;
    };
    const Case cases[] = {
        {gp_mesh::Split::hex, 1, 4}, {gp_mesh::Split::wedge, 2, 6}, {gp_mesh::Split::tet, 6, 2}};
    for (const Case &c : cases) {
        gp_test::Scratch scratch;
        gp_mesh::Block b;
        b.nx = 3;
        b.ny = 2;
        b.nz = 2;
        b.split = c.split;
        const std::string input = scratch.file("block.ans");
        gp_test::write_file(input, gp_mesh::block_archive(b));
        gp_test::Run_Result r = gp_test::run_gridport({"-tANSYS", input});
        ASSERT_EQ(r.status, 0) << r.err;
        gp_mesh::Case_File cf = gp_mesh::parse_case(r.out);
        ASSERT_TRUE(cf.ok) << cf.error;
        // The block has 3 * 2 * 2 = 12 hexahedra, so 12, 24 or 72 cells are expected for the three
        // splits. Splitting adds no nodes, so the node count stays at 4 * 3 * 3 = 36 in each case.
        EXPECT_EQ(cf.declared_cells, 12 * c.cells_per_hex);
        EXPECT_EQ(static_cast<int>(cf.nodes.size()), 4 * 3 * 3);
        for (int type : cf.cell_types)
            EXPECT_EQ(type, c.cell_type);
        EXPECT_EQ(gp_mesh::check_structure(cf), "");
        // Each cell appears on as many faces as it has.
        const int faces_per_cell = c.cell_type == 4 ? 6 : c.cell_type == 6 ? 5 : 4;
        // Cells are numbered from 1, so the vector has one slot more than there are cells and slot
        // 0 stays out of the final check.
        std::vector<int> seen(static_cast<std::size_t>(cf.declared_cells) + 1, 0);
        for (const gp_mesh::Face_Record &f : cf.faces) {
            ++seen[static_cast<std::size_t>(f.c0)];
            // A boundary face has 0 as its second cell and counts for its first cell alone; an
            // interior face counts once for each of its two cells.
            if (f.c1) ++seen[static_cast<std::size_t>(f.c1)];
        }
        for (int cell = 1; cell <= cf.declared_cells; ++cell)
            EXPECT_EQ(seen[static_cast<std::size_t>(cell)], faces_per_cell) << "cell " << cell;
    }
}

// ---- written through the model ------------------------------------------------

struct Fixture {
    // Must stay above model: members are built in the order of declaration, and model is
    // constructed from options.
    Run_Options options;
    Mesh_Model model{options};
    gp_test::Scratch scratch;
    Fixture() { options.zoning_method = ZONING_GROUP; }
    // Fixes references and writes the case file; returns its text.
    std::string write(std::string *err = nullptr, int *result = nullptr) {
        // The capture spans all stages up to the commit and is closed by GetCapturedStderr below
        // on each path through the function. Google Test allows one stderr capture at a time, so a
        // test that calls write must not hold one of its own.
        CaptureStderr();
        int ok = Fix_References(model, options);
        fileio::Output_File out;
        const std::string path = scratch.file("out.cas");
        if (ok && out.open(path)) {
            // Zones must be prepared before writing, and && keeps the writer from running on a
            // model whose preparation failed.
            ok = Prepare_Faces_And_Zones(model, options) &&
                 Write_Trellon(out, model, options, "TEST");
            // The output is committed once preparation and writing have both succeeded. After a
            // failure the text read back below is expected to be empty, which the preparation
            // failure test relies on.
            if (ok) ok = out.commit();
        }
        std::string text = GetCapturedStderr();
        if (err) *err = text;
        if (result) *result = ok;
        return gp_test::read_file(path);
    }
};

// A block of hexahedra beside a block of wedges (a zone of mixed cells),
// large enough that each big section is formatted in many pieces: the text
// is the same for any number of formatting threads.
TEST(CaseWriterThreads, TextIsTheSameForAnyThreadCount) {
    // Builds the same mesh from scratch for each thread count, so a run cannot inherit anything
    // from the model of the one before. The count is put back to 0 before returning so that the
    // setting does not reach later tests.
    auto write_with = [](int threads) {
        parallel::set_formatting_threads_for_tests(threads);
        Fixture f;
        f.options.zoning_method = ZONING_NONE;
        // The two blocks must not share ids. This one has 41 * 31 * 31 = 39401 nodes and 40 * 30 *
        // 30 = 36000 cells, so starting the wedges at 100000 leaves room; enlarging the block
        // means checking that bound again.
        gp_mesh::Block hexes;
        hexes.nx = 40;
        hexes.ny = 30;
        hexes.nz = 30;
        gp_mesh::add_block(f.model, hexes, 0.1 / 3);
        gp_mesh::Block wedges = hexes;
        wedges.split = gp_mesh::Split::wedge;
        wedges.nz = 2;
        wedges.first_node_id = 100000;
        wedges.first_element_id = 100000;
        gp_mesh::add_block(f.model, wedges, -1.0 / 7);
        std::string text = f.write();
        parallel::set_formatting_threads_for_tests(0);
        return text;
    };
    const std::string one = write_with(1);
    // Guards the test itself: 4u << 20 is 4194304 bytes. With a smaller text the sections might
    // fit in a few pieces, and the comparison would pass without exercising the joining of pieces.
    ASSERT_GT(one.size(), 4u << 20) << "the sections must span many pieces";
    ASSERT_NE(one.find("(12 (1 1 "), std::string::npos);
    // Compares with == inside EXPECT_TRUE, so a mismatch reports the thread count instead of
    // printing two texts of several megabytes.
    for (int threads : {2, 3, 8})
        EXPECT_TRUE(write_with(threads) == one) << threads << " threads";
}

// Returns what follows the zones heading, where 13 is the length of that heading with its newline.
// Without the heading the result is empty, which fails the comparison in the caller.
std::string zone_lines(const std::string &text) {
    std::string lines;
    std::size_t at = text.find("(0 \"Zones:\")\n");
    if (at != std::string::npos) lines = text.substr(at + 13);
    return lines;
}

TEST(CaseWriterZones, NamesDecideTypesAndBecomeUnique) {
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, int>> groups; // name, hex face number of element 1
        std::string zones;
    };
    // Zone ids follow the groups from 1, then the default fluid, interior and exterior zones. A
    // single hexahedron has no interior face, so that id gets no line: one group gives 1, 2, 4 and
    // three groups give 1, 2, 3, 4, 6. A suffix is the zone's own id, not a running count: with
    // the second outlet group empty the third still becomes outlet-3, and a-2 in zone 3 becomes
    // a-2-3.
    const Case cases[] = {
        {"inlet by name",
         {{"Inlet-Top", 1}},
         "(45 (1 velocity-inlet inlet-top)())\n(45 (2 fluid default-fluid)())\n(45 (4 wall "
         "default-exterior)())\n"},
        {"two inlets",
         {{"inlet", 1}, {"inlet", 0}},
         "(45 (1 velocity-inlet inlet)())\n(45 (2 velocity-inlet inlet-2)())\n(45 (3 fluid "
         "default-fluid)())\n(45 (5 wall default-exterior)())\n"},
        {"three walls",
         {{"wall", 1}, {"wall", 0}, {"wall", 2}},
         "(45 (1 wall wall)())\n(45 (2 wall wall-2)())\n(45 (3 wall wall-3)())\n(45 (4 fluid "
         "default-fluid)())\n(45 (6 wall default-exterior)())\n"},
        {"empty group keeps its name out",
         {{"outlet", 1}, {"outlet", 9}, {"outlet", 0}},
         "(45 (1 outflow outlet)())\n(45 (3 outflow outlet-3)())\n(45 (4 fluid "
         "default-fluid)())\n(45 (6 wall default-exterior)())\n"},
        {"a suffix made name meets a later equal name",
         {{"a", 1}, {"a", 0}, {"a-2", 2}},
         "(45 (1 wall a)())\n(45 (2 wall a-2)())\n(45 (3 wall a-2-3)())\n(45 (4 fluid "
         "default-fluid)())\n(45 (6 wall default-exterior)())\n"},
        {"a suffix made name meets an earlier equal name",
         {{"a-3", 1}, {"a", 0}, {"a", 2}},
         "(45 (1 wall a-3)())\n(45 (2 wall a)())\n(45 (3 wall a-3)())\n(45 (4 fluid "
         "default-fluid)())\n(45 (6 wall default-exterior)())\n"},
    };
    for (const Case &c : cases) {
        Fixture f;
        gp_mesh::Block b;
        gp_mesh::add_block(f.model, b);
        // The groups get ids from 10 up while the expected zones start at 1, which shows that zone
        // ids come from the order of the groups and not from the ids they were added with.
        int id = 10;
        for (const auto &g : c.groups)
            f.model.Add_Group(id++, g.first, {{MEMBER_ELEMENT_FACE, 1, g.second}});
        int ok = 0;
        std::string err;
        std::string text = f.write(&err, &ok);
        ASSERT_EQ(ok, 1) << c.name << "\n" << err;
        EXPECT_EQ(zone_lines(text), c.zones) << c.name;
    }
}

// A zone name holds at most 255 characters, suffix included. When both do not fit, the end of the
// name gives way and the suffix stays whole, since a cut suffix could no longer tell two zones
// apart.
TEST(CaseWriterZones, SuffixOnAFullNameStaysInTheField) {
    struct Case {
        std::size_t length;
        int zone;
        std::size_t expected_length;
    };
    // Worked through: 255 characters with -2 keep 253 of the name and stay at 255; 253 and -2 just
    // fit; 252 give 254. The suffix -123 takes four places, leaving 251 of a full name. A short
    // name of 10 simply grows to 12.
    const Case cases[] = {{255, 2, 255}, {254, 2, 255},   {253, 2, 255},
                          {252, 2, 254}, {255, 123, 255}, {10, 7, 12}};
    for (const Case &c : cases) {
        std::string name(c.length, 'n');
        Append_Zone_Suffix(name, c.zone);
        const std::string suffix = "-" + std::to_string(c.zone);
        EXPECT_EQ(name.size(), c.expected_length);
        EXPECT_EQ(name.substr(name.size() - suffix.size()), suffix);
        // The first character that is not an n must be the dash of the suffix, so nothing else was
        // put between the name and its suffix.
        EXPECT_EQ(name.find_first_not_of('n'), name.size() - suffix.size());
    }
}

TEST(CaseWriterZones, SolidElementZoneAndCellTypes) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 2;
    gp_mesh::add_block(f.model, b);
    // The second element is taken on purpose: its zone comes first in the file, so it must be
    // written as cell 1 and the ungrouped first element as cell 2.
    f.model.Add_Group(1, "Solid-Block", {{MEMBER_ELEMENT, 2, 0}});
    std::string text = f.write();
    // A cell section reads zone, first cell, last cell, type and shape. Both zones have type 1
    // here although one is solid; that difference shows in the zone name lines checked next. Shape
    // 4 is the hexahedron.
    EXPECT_NE(text.find("(12 (1 1 1 1 4))\n(12 (2 2 2 1 4))\n"), std::string::npos) << text;
    EXPECT_NE(text.find("(45 (1 solid solid-block)())\n(45 (2 fluid default-fluid)())\n"),
              std::string::npos);
}

TEST(CaseWriterSections, NodeCountsInHex) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 9;
    b.ny = 4;
    b.nz = 5; // 10 * 5 * 6 = 300 nodes
    gp_mesh::add_block(f.model, b);
    std::string text = f.write();
    // The file counts in hex: 300 = 1 * 256 + 2 * 16 + 12, which is 12c. A count written in
    // decimal would appear as 300 and fail.
    EXPECT_NE(text.find("(10 (0 1 12c 1))\n(10 (5 1 12c 1) (\n"), std::string::npos);
    // rfind with position 0 can match at the very start of the text or not at all, so this is a
    // prefix test that does not search the whole file.
    EXPECT_EQ(text.rfind("(0 \"TEST to Trellon Filtered File\")\n(0 \"Dimension:\")\n(2 3)\n\n(0 "
                         "\"Nodes:\")\n(10 (0 1 12c 1))\n",
                         0),
              0u);
}

// A coarse hex whose top face is covered by the bottoms of two fine hexes.
void coarse_and_fine(Mesh_Model &m) {
    // The coarse hexahedron spans 2 by 1 by 1 and owns nodes 1 to 8. Its top lies at z = 1.
    const double coarse[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0},
                                 {0, 0, 1}, {2, 0, 1}, {2, 1, 1}, {0, 1, 1}};
    for (int i = 0; i < 8; ++i)
        m.Add_Node(i + 1, coarse[i][0], coarse[i][1], coarse[i][2]);
    // Nodes 9 and 10 lie in the middle of two top edges of the coarse hexahedron, at x = 1 and z =
    // 1, and belong to the fine cells alone. For that reason neither fine bottom has the same four
    // nodes as the coarse top, and faces cannot be paired by nodes.
    const double fine[8][3] = {{1, 0, 1}, {1, 1, 1}, {0, 0, 2}, {1, 0, 2},
                               {1, 1, 2}, {0, 1, 2}, {2, 0, 2}, {2, 1, 2}};
    for (int i = 0; i < 8; ++i)
        m.Add_Node(i + 9, fine[i][0], fine[i][1], fine[i][2]);
    int h1[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    int h2[8] = {5, 9, 10, 8, 11, 12, 13, 14};
    int h3[8] = {9, 6, 7, 10, 12, 15, 16, 13};
    m.Add_Element(1, KIND_HEX, h1);
    m.Add_Element(2, KIND_HEX, h2);
    m.Add_Element(3, KIND_HEX, h3);
    // Elements 2 and 3 each meet the coarse top with their face 0, the bottom. The call below
    // names element 1 and its face 1, the top, as the parent; children and faces are parallel
    // arrays of the length given.
    int children[2] = {2, 3}, faces[2] = {0, 0};
    m.Add_Face_Couple(COUPLE_NONCONFORMAL, 1, 1, 2, children, faces);
}

TEST(CaseWriterSections, ParentSectionListsTheChildFaces) {
    for (bool couplings : {true, false}) {
        Fixture f;
        // Switching couplings off removes section 59 alone. The parent zone must still be there,
        // so its checks below run for both values.
        f.options.couplings = couplings;
        coarse_and_fine(f.model);
        int ok = 0;
        std::string err;
        std::string text = f.write(&err, &ok);
        ASSERT_EQ(ok, 1) << err;
        gp_mesh::Case_File cf = gp_mesh::parse_case(text);
        ASSERT_TRUE(cf.ok) << cf.error;
        // The parent zone (group index 3, zone id 4) is last among the face zones.
        ASSERT_FALSE(cf.face_zones.empty());
        const gp_mesh::Zone_Header &parent = cf.face_zones.back();
        EXPECT_EQ(parent.id, 4);
        EXPECT_EQ(parent.type, 31);
        EXPECT_EQ(parent.first, parent.last);
        EXPECT_EQ(cf.zone_names.count(4), 0u); // no section 45 line for the parent zone
        const std::size_t at = text.find("(59 (");
        if (!couplings) {
            EXPECT_EQ(at, std::string::npos);
            continue;
        }
        ASSERT_NE(at, std::string::npos);
        unsigned first, last, z1, z2, a, b;
        int n = 0;
        // Seven conversions must succeed, which fixes the layout of the section as well as its
        // values. The count of children is read as decimal, while the header and the child face
        // numbers are read as hex.
        ASSERT_EQ(std::sscanf(text.c_str() + at, "(59 (%x %x %x %x) (\n %d %x %x\n))\n", &first,
                              &last, &z1, &z2, &n, &a, &b),
                  7);
        EXPECT_EQ(int(first), parent.first);
        EXPECT_EQ(int(last), parent.last);
        EXPECT_EQ(z1, 4u);
        EXPECT_EQ(z2, 4u);
        EXPECT_EQ(n, 2);
        // The children are the fine hexes' bottoms, now interior faces whose
        // second cell is the coarse hex (the parent face's first cell).
        const gp_mesh::Face_Record &pf = cf.faces[parent.first - 1];
        for (unsigned child : {a, b}) {
            // Face numbers in the file start at 1 and the parsed list at 0, hence the - 1; the
            // same holds for the nodes below.
            const gp_mesh::Face_Record &cr = cf.faces[child - 1];
            EXPECT_EQ(cr.c1, pf.c0);
            EXPECT_EQ(cf.zone_names[cr.zone].first, "interior");
            for (int node : cr.nodes)
                EXPECT_DOUBLE_EQ(cf.nodes[node - 1][2], 1.0);
        }
    }
}

// One hex whose x = 1 face (face 2) is periodic with its x = 0 face (face
// 3, the shadow, in a group created first).
TEST(CaseWriterSections, PeriodicSectionPairsTheFaces) {
    // Without the couple the zones keep their periodic types, but the pair section is left out and
    // a warning names the zone.
    struct Case {
        bool couple;
        bool section;
    };
    for (const Case &c : {Case{true, true}, Case{false, false}}) {
        Fixture f;
        gp_mesh::Block b;
        gp_mesh::add_block(f.model, b);
        f.model.Add_Group(1, "back", {{MEMBER_ELEMENT_FACE, 1, 3}});
        f.model.Set_Group_Type(1, 8);
        f.model.Add_Group(2, "front", {{MEMBER_ELEMENT_FACE, 1, 2}});
        f.model.Set_Group_Type(2, 12);
        if (c.couple) {
            // The partner is the same element: face 2 of element 1 is paired with face 3 of
            // element 1, since the block is one cell thick.
            int child = 1, face = 3;
            f.model.Add_Face_Couple(COUPLE_PAIR, 1, 2, 1, &child, &face);
        }
        int ok = 0;
        std::string err;
        std::string text = f.write(&err, &ok);
        ASSERT_EQ(ok, 1) << err;
        EXPECT_NE(text.find("(13 (1 1 1 8 4) (\n"), std::string::npos) << text;
        // Type 12 appears as c because zone types are written in hex too. The group added second
        // is zone 2 and holds face 2.
        EXPECT_NE(text.find("(13 (2 2 2 c 4) (\n"), std::string::npos) << text;
        const std::size_t at = text.find("(13 (2 2 2 c 4) (\n");
        ASSERT_NE(at, std::string::npos);
        // Moves past the three characters that close the periodic zone's face list. The pair
        // section must start exactly there; its full text is 24 characters long.
        const std::size_t end = text.find("))\n", at) + 3;
        if (c.section) {
            EXPECT_EQ(text.substr(end, 24), "(18 (2 2 2 1) (\n 2 1\n))\n") << text;
            EXPECT_EQ(err, "");
        } else {
            EXPECT_EQ(text.find("(18 "), std::string::npos);
            EXPECT_EQ(err, "Warning: periodic zone front has no coupled faces; no periodic face "
                           "pairs written.\n");
        }
        EXPECT_NE(text.find("(45 (1 shadow back)())\n(45 (2 periodic front)())\n"),
                  std::string::npos);
    }
}

// A pair names its partner's face number whichever zone is written first:
// with the shadow group created before the periodic group, and after it.
TEST(CaseWriterSections, PeriodicPairsNameThePartnerInEitherZoneOrder) {
    struct Case {
        const char *name;
        bool shadow_first;
        const char *section; // front and back each hold one face
    };
    // The header gives the first and last periodic face, the periodic zone and the shadow zone;
    // the line below pairs a periodic face with its shadow. With front second this is face 2 with
    // face 1. With front first it is face 1 with face 2, so the partner's number must be known
    // before its zone is written.
    const Case cases[] = {
        {"shadow zone written first", true, "(18 (2 2 2 1) (\n 2 1\n))\n"},
        {"shadow zone written after", false, "(18 (1 1 1 2) (\n 1 2\n))\n"},
    };
    for (const Case &c : cases) {
        Fixture f;
        gp_mesh::Block b;
        gp_mesh::add_block(f.model, b);
        auto back = [&] {
            f.model.Add_Group(1, "back", {{MEMBER_ELEMENT_FACE, 1, 3}});
            f.model.Set_Group_Type(1, 8);
        };
        if (c.shadow_first) back();
        f.model.Add_Group(2, "front", {{MEMBER_ELEMENT_FACE, 1, 2}});
        f.model.Set_Group_Type(2, 12);
        if (!c.shadow_first) back();
        int child = 1, face = 3;
        f.model.Add_Face_Couple(COUPLE_PAIR, 1, 2, 1, &child, &face);
        int ok = 0;
        std::string err;
        const std::string text = f.write(&err, &ok);
        ASSERT_EQ(ok, 1) << c.name << "\n" << err;
        EXPECT_NE(text.find(c.section), std::string::npos) << c.name << "\n" << text;
    }
}

TEST(CaseWriterSections, VerboseLinesNameTheFaceZones) {
    Fixture f;
    f.options.verbose = true;
    gp_mesh::Block b;
    b.nx = 2;
    gp_mesh::add_block(f.model, b);
    std::string err;
    f.write(&err);
    // Two hexahedra have 11 faces: 1 between them and 10 outside. Zone 1 is the fluid zone, so the
    // face zones named in the messages are 2 and 3.
    EXPECT_NE(
        err.find("\n  writing TRELLON file ...\n  1 faces in interior face zone "
                 "default-interior (2) ...\n  10 faces in wall face zone default-exterior (3) "
                 "... file successfully written.\n"),
        std::string::npos)
        << err;
}

TEST(CaseWriterSections, PreparationFailureWritesNothing) {
    Fixture f;
    gp_mesh::Block b;
    b.nx = 2;
    gp_mesh::add_block(f.model, b);
    // The group mixes a whole cell with a single face of another cell. One zone cannot hold both,
    // so the run must stop before anything is committed.
    f.model.Add_Group(1, "both", {{MEMBER_ELEMENT, 1, 0}, {MEMBER_ELEMENT_FACE, 2, 1}});
    // Starts at 1 so that the 0 expected below has to come from write and is not just the initial
    // value.
    int ok = 1;
    std::string text = f.write(nullptr, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(text, "");
}

// Golden files of meshes built through the model: a coarse hex under two
// fine ones (a parent face with two children, section 59) with an inlet
// group on the coarse hex's bottom; and one hex with a periodic pair
// (section 18) and an outflow group. KV_UPDATE_GOLDEN=1 rewrites them.
TEST(CaseWriterGolden, ModelBuiltFilesMatchByteForByte) {
    struct Case {
        const char *golden;
        void (*build)(Mesh_Model &);
    };
    const Case cases[] = {
        {"tests/golden/coupled-inlet.cas",
         [](Mesh_Model &m) {
             coarse_and_fine(m);
             m.Add_Group(4, "Inlet Bottom", {{MEMBER_ELEMENT_FACE, 1, 0}});
             m.Add_Group(5, "fine", {{MEMBER_ELEMENT, 2, 0}, {MEMBER_ELEMENT, 3, 0}});
         }},
        {"tests/golden/periodic-outflow.cas",
         [](Mesh_Model &m) {
             gp_mesh::Block b;
             b.nx = 1;
             // Two hexahedra side by side in y, so the front and back groups hold two faces each
             // and the pair section has two pairs to keep in order.
             b.ny = 2;
             gp_mesh::add_block(m, b);
             m.Add_Group(1, "back", {{MEMBER_ELEMENT_FACE, 1, 3}, {MEMBER_ELEMENT_FACE, 2, 3}});
             m.Set_Group_Type(1, 8);
             m.Add_Group(2, "front", {{MEMBER_ELEMENT_FACE, 1, 2}, {MEMBER_ELEMENT_FACE, 2, 2}});
             m.Set_Group_Type(2, 12);
             // No type is set for this group, so its type is left to be decided by its name,
             // unlike the two periodic groups above.
             m.Add_Group(3, "OUT", {{MEMBER_ELEMENT_FACE, 2, 1}});
             // The block is one cell thick in x, so the face opposite belongs to the same element
             // and child is e itself.
             for (int e = 1; e <= 2; ++e) {
                 int child = e, face = 3;
                 m.Add_Face_Couple(COUPLE_PAIR, e, 2, 1, &child, &face);
             }
         }},
    };
    for (const Case &c : cases) {
        Fixture f;
        c.build(f.model);
        int ok = 0;
        std::string err;
        std::string text = f.write(&err, &ok);
        ASSERT_EQ(ok, 1) << err;
        const char *update = std::getenv("KV_UPDATE_GOLDEN");
        // The rewrite comes before the comparison, which therefore compares the text with itself
        // in such a run. The new files need to be read through before they are kept; the structure
        // checks below still apply.
        if (update && *update == '1') gp_test::write_file(c.golden, text);
        EXPECT_EQ(text, gp_test::read_file(c.golden)) << c.golden;
        gp_mesh::Case_File cf = gp_mesh::parse_case(text);
        ASSERT_TRUE(cf.ok) << cf.error;
        EXPECT_EQ(cf.declared_faces, static_cast<int>(cf.faces.size()));
        EXPECT_EQ(cf.declared_cells, static_cast<int>(cf.cell_types.size()));
    }
}

// ---- Boundary_Type_Name ----------------------------------------------------------

TEST(BoundaryTypeName, Words) {
    const std::pair<int, const char *> words[] = {{1, "fluid"},
                                                  {2, "interior"},
                                                  {3, "wall"},
                                                  {4, "pressure-inlet"},
                                                  {5, "pressure-outlet"},
                                                  {7, "symmetry"},
                                                  {8, "shadow"},
                                                  {9, "pressure-far-field"},
                                                  {10, "velocity-inlet"},
                                                  {12, "periodic"},
                                                  {14, "fan"},
                                                  {15, "internal"},
                                                  {17, "solid"},
                                                  {20, "mass-flow-inlet"},
                                                  {24, "interface"},
                                                  {31, "parent"},
                                                  {36, "outflow"},
                                                  {37, "axis"}};
    for (const auto &w : words)
        EXPECT_STREQ(Zone_Type_Word(w.first), w.second);
    // Gaps inside the table (6, 11, 13, 16) as well as codes outside it must give a null pointer,
    // so a caller has to test the result before using it as text.
    for (int code : {0, 6, 11, 13, 16, 38, -1})
        EXPECT_EQ(Zone_Type_Word(code), nullptr) << code;
}

TEST(BoundaryTypeNameDeathTest, UnknownGroupOrTypeEndsTheProgram) {
    Run_Options options;
    Mesh_Model model(options);
    model.Add_Group(1, "g");
    // Set directly in the group because 6 is a code without a word. The function takes the index
    // of the group, not its id: with one group of id 1, index 0 reaches the bad type, while 1 and
    // -1 are out of range.
    model.groups[0].type = 6;
    // The call runs in a child process, so ending the program does not end the test. The message
    // is a regular expression matched against the child's stderr, hence the escaped parentheses.
    EXPECT_EXIT(Boundary_Type_Name(model, 1), testing::ExitedWithCode(1),
                "\nError: Boundary_Type_Name: invalid group ID \\(1\\).\n");
    EXPECT_EXIT(Boundary_Type_Name(model, -1), testing::ExitedWithCode(1),
                "invalid group ID \\(-1\\)");
    EXPECT_EXIT(Boundary_Type_Name(model, 0), testing::ExitedWithCode(1),
                "\nError: Boundary_Type_Name: invalid zone type \\(6\\) in group 0.\n");
}

TEST(BoundaryTypeNameDeathTest, WriterStopsAtTheZonesAndKeepsTheOldFile) {
    for (bool verbose : {false, true}) {
        Fixture f;
        f.options.verbose = verbose;
        gp_mesh::Block b;
        gp_mesh::add_block(f.model, b);
        f.model.Add_Group(1, "odd", {{MEMBER_ELEMENT_FACE, 1, 1}});
        f.model.Set_Group_Type(1, 6);
        // The child opens this same path for output, and the parent reads it after the child has
        // ended. The old text survives because the program ends inside the writer, before any
        // commit. The exit with 0 in the statement makes a writer that does not stop fail the
        // expected status of 1.
        const std::string path = f.scratch.file("old.cas");
        gp_test::write_file(path, "old text");
        f.options.output_path = path;
        EXPECT_EXIT(
            {
                Fix_References(f.model, f.options);
                fileio::Output_File out;
                if (out.open(path) && Prepare_Faces_And_Zones(f.model, f.options))
                    Write_Trellon(out, f.model, f.options, "TEST");
                std::exit(0);
            },
            testing::ExitedWithCode(1), "invalid zone type \\(6\\) in group 0");
        EXPECT_EQ(gp_test::read_file(path), "old text");
    }
}

// On standard output the text written before the zone names stays.
TEST(BoundaryTypeNameDeathTest, StandardOutputKeepsTheTextUpToTheZones) {
    Fixture f;
    gp_mesh::Block b;
    gp_mesh::add_block(f.model, b);
    f.model.Add_Group(1, "odd", {{MEMBER_ELEMENT_FACE, 1, 1}});
    f.model.Set_Group_Type(1, 6);
    const std::string path = f.scratch.file("stdout.txt");
    // The redirection of descriptor 1 happens in the child, so the test program's own standard
    // output is untouched. Standard output has no old file to keep, so text already sent before
    // the fatal error remains in it.
    EXPECT_EXIT(
        {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(fd, 1);
            Fix_References(f.model, f.options);
            fileio::Output_File out;
            out.open_stdout();
            if (Prepare_Faces_And_Zones(f.model, f.options))
                Write_Trellon(out, f.model, f.options, "TEST");
            std::exit(0);
        },
        testing::ExitedWithCode(1), "invalid zone type \\(6\\) in group 0");
    const std::string text = gp_test::read_file(path);
    // Needed before the next line: size() is unsigned, so subtracting 13 from a shorter text would
    // wrap round and make substr throw.
    ASSERT_GE(text.size(), 13u);
    // The text must end with the zones heading: the error comes at the first zone name, after the
    // faces and cells are out and before any name line is.
    EXPECT_EQ(text.substr(text.size() - 13), "(0 \"Zones:\")\n");
    EXPECT_EQ(text.rfind("(0 \"TEST to Trellon Filtered File\")", 0), 0u);
}

} // namespace
