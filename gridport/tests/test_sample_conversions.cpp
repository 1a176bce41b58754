// Whole runs of gridport on the surface and small-format samples: closed
// surfaces written by a mesh generator (STL text and binary, several solids
// in one file) stay closed after -surface -m; volume meshes in HyperMesh,
// TECPLOT and Pro/ENGINEER form convert into closed, oriented cells; the
// samples give their golden case files byte for byte.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/mesh_builders.h"

using namespace gridport;

namespace {

// Ends with a slash so that a sample's name, with or without a folder such as gmsh/, can be
// appended as it stands.
const std::string samples = std::string(KV_SOURCE_DIR) + "/../samples/gridport/";

// How many faces of the surface case file hold each edge.
std::map<std::pair<int, int>, int> edge_uses(const gp_mesh::Case_File &c) {
    // Built from the parsed faces alone, so it tests the connectivity that gridport wrote and not
    // the vertices of the sample. An edge that no face uses has no entry, and so the map's size is
    // the number of distinct edges.
    std::map<std::pair<int, int>, int> uses;
    for (const gp_mesh::Face_Record &f : c.faces)
        for (std::size_t k = 0; k < f.nodes.size(); ++k) {
            // The modulo joins the last node back to the first: a triangle 7, 9, 4 gives the edges
            // 7-9, 9-4 and 4-7.
            int a = f.nodes[k], b = f.nodes[(k + 1) % f.nodes.size()];
            // The smaller node goes first because two neighbouring faces may run along their
            // common edge in opposite directions; 9-4 and 4-9 must land on one key. A new key
            // starts at a count of 0.
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    return uses;
}

// A sample path below the samples folder and the number of triangles that the case file must hold
// for it.
struct Surface_Sample {
    const char *file;
    int facets;
};

// googletest finds this overload through the argument's type and prints the path in its messages
// instead of the raw bytes of the struct.
void PrintTo(const Surface_Sample &s, std::ostream *os) {
    *os << s.file;
}

class Closed_Surface : public ::testing::TestWithParam<Surface_Sample> {};

TEST_P(Closed_Surface, EveryEdgeIsSharedByTwoFacets) {
    const Surface_Sample &s = GetParam();
    // No output file is named, so the case file comes back on standard output and is parsed from
    // r.out.
    gp_test::Run_Result r = gp_test::run_gridport({"-surface", "-m", "-tSTL", samples + s.file});
    ASSERT_EQ(r.status, 0) << r.err;
    gp_mesh::Case_File c = gp_mesh::parse_case(r.out);
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(static_cast<int>(c.faces.size()), s.facets);
    const auto uses = edge_uses(c);
    // Each triangle has three edges and each edge serves two triangles, so 2E = 3F: the 380 facets
    // of the sphere need 570 edges, the 290 of the box 435. This fails when coincident vertices
    // are left unmerged, since every facet then has edges of its own.
    EXPECT_EQ(uses.size() * 2, c.faces.size() * 3); // a closed surface of triangles
    // The total above could still balance if one edge were used once and another three times, so
    // every edge is looked at by itself.
    for (const auto &[edge, count] : uses)
        EXPECT_EQ(count, 2) << "edge " << edge.first << "-" << edge.second;
    // Euler's formula of a sphere-like surface: V - E + F = 2.
    EXPECT_EQ(static_cast<int>(c.nodes.size()) - static_cast<int>(uses.size()) +
                  static_cast<int>(c.faces.size()),
              2);
}

// The three box samples share one facet count: cutting the surface into several solids must
// neither lose nor add a triangle.
INSTANTIATE_TEST_SUITE_P(Gmsh, Closed_Surface,
                         ::testing::Values(Surface_Sample{"gmsh/sphere.txt.stl", 380},
                                           Surface_Sample{"gmsh/sphere.bin.stl", 380},
                                           Surface_Sample{"gmsh/box.txt.stl", 290},
                                           Surface_Sample{"gmsh/box.bin.stl", 290},
                                           Surface_Sample{"gmsh/box.multi.stl", 290}),
                         [](const auto &info) {
                             // googletest accepts letters, digits and underscores in a parameter
                             // name, so the dots and the slash are replaced: gmsh/box.bin.stl
                             // becomes gmsh_box_bin_stl. Two paths that differ just in such
                             // characters would collide.
                             std::string name;
                             // The cast below matters because std::isalnum is undefined for a
                             // negative char other than EOF.
                             for (char ch : std::string(info.param.file))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The binary form holds single-precision coordinates; the text form's
// coincident vertices are written alike as well: both give the same mesh.
TEST(Closed_Surface_Forms, TextAndBinaryGiveTheSameCounts) {
    for (const char *shape : {"sphere", "box"}) {
        // Slot 0 takes the text form and slot 1 the binary form, in the order of the inner loop;
        // both are fresh for each shape.
        gp_mesh::Case_File forms[2];
        int k = 0;
        for (const char *form : {".txt.stl", ".bin.stl"}) {
            gp_test::Run_Result r = gp_test::run_gridport(
                {"-surface", "-m", "-tSTL", samples + "gmsh/" + shape + form});
            ASSERT_EQ(r.status, 0) << r.err;
            forms[k] = gp_mesh::parse_case(r.out);
            // The index moves on here, after the slot has been filled and checked; a failed
            // assertion leaves the whole test, so the comparisons below see two parsed files.
            ASSERT_TRUE(forms[k++].ok);
        }
        EXPECT_EQ(forms[0].declared_nodes, forms[1].declared_nodes) << shape;
        EXPECT_EQ(forms[0].declared_faces, forms[1].declared_faces) << shape;
        EXPECT_EQ(forms[0].declared_cells, forms[1].declared_cells) << shape;
        EXPECT_EQ(forms[0].nodes.size(), forms[1].nodes.size()) << shape;
    }
}

// ---- volume meshes written in the small formats ----

std::string hyper_file(const gp_mesh::Block &b) {
    // Nodes come first, with their ids written out, then one component line, then the cells, which
    // refer to the nodes by those ids.
    std::ostringstream f;
    for (int k = 0; k <= b.nz; ++k)
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i)
                f << "*node(" << gp_mesh::node_id(b, i, j, k) << "," << i << "," << j << "," << k
                  << ",0,0,0,0,0)\n";
    f << "*component(1,\"block\",0,1,0)\n";
    int id = 1;
    for (const gp_mesh::Cell &c : gp_mesh::block_cells(b)) {
        // Every kind other than a hexahedron or a wedge is written as a tetrahedron, so a new kind
        // of split needs its own keyword here.
        f << (c.kind == KIND_HEX ? "*hexa8(" : c.kind == KIND_WEDGE ? "*penta6(" : "*tetra4(")
          << id++ << ",1";
        for (int n : c.nodes)
            f << "," << n;
        f << ")\n";
    }
    return f.str();
}

std::string tecplot_file(const gp_mesh::Block &b) {
    // The cells are made before anything is written because the zone line states their number
    // ahead of the first node.
    const std::vector<gp_mesh::Cell> cells = gp_mesh::block_cells(b);
    std::ostringstream f;
    f << "TITLE = \"block\"\nVARIABLES = \"X\", \"Y\", \"Z\"\nZONE T=\"b\", N="
      << (b.nx + 1) * (b.ny + 1) * (b.nz + 1) << ", E=" << cells.size()
      << ", F=FEPOINT, ET=" << (b.split == gp_mesh::Split::hex ? "HEXAHEDRAL" : "TETRAHEDRON")
      << "\n";
    // These lines carry no ids: a node's number is its position. The loops must therefore run in
    // the order of gp_mesh::node_id, i fastest, or the cell lines below would name the wrong
    // nodes.
    for (int k = 0; k <= b.nz; ++k)
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i)
                f << i << " " << j << " " << k << "\n";
    for (const gp_mesh::Cell &c : cells) {
        for (int n : c.nodes)
            f << n << " ";
        f << "\n";
    }
    return f.str();
}

// The single type line declares linear tetrahedra of four nodes, so this writer fits a block split
// into tetrahedra and no other.
std::string proe_file(const gp_mesh::Block &b) {
    std::ostringstream f;
    f << "%ELEM_TYPE 4 DEF SOLID 0 0 TETRA LINEAR 4 0 0\n";
    for (int k = 0; k <= b.nz; ++k)
        for (int j = 0; j <= b.ny; ++j)
            for (int i = 0; i <= b.nx; ++i)
                f << "%NODE " << gp_mesh::node_id(b, i, j, k) << " 0 0 " << i << " " << j << " "
                  << k << "\n";
    int id = 1;
    for (const gp_mesh::Cell &c : gp_mesh::block_cells(b)) {
        f << "%ELEM " << id++ << " 0 0 4 0 0";
        for (int n : c.nodes)
            f << " " << n;
        f << "\n";
    }
    return f.str();
}

// One row of the format table: the name becomes the test's name and so must be unique and made of
// letters, digits and underscores; the format is given without its -t.
struct Volume_Case {
    const char *name;
    const char *format;
    std::string (*write)(const gp_mesh::Block &);
    gp_mesh::Split split;
};

void PrintTo(const Volume_Case &c, std::ostream *os) {
    *os << c.name;
}

class Volume_Mesh : public ::testing::TestWithParam<Volume_Case> {};

TEST_P(Volume_Mesh, ConvertsIntoClosedOrientedCells) {
    const Volume_Case &v = GetParam();
    gp_mesh::Block b;
    // The block has 3 x 2 x 2 boxes; with the length along x unlike the others, a mix-up of x with
    // another direction can change the counts or the cells.
    b.nx = 3;
    b.ny = 2;
    b.nz = 2;
    b.split = v.split;
    gp_test::Scratch scratch;
    const std::string input = scratch.file("mesh.in");
    gp_test::write_file(input, v.write(b));
    // Unlike the surface runs, this one names an output file, so the case is read from mesh.cas
    // while scratch still exists.
    gp_test::Run_Result r =
        gp_test::run_gridport({std::string("-t") + v.format, input, scratch.file("mesh.cas")});
    ASSERT_EQ(r.status, 0) << r.err;
    gp_mesh::Case_File c = gp_mesh::parse_case(gp_test::read_file(scratch.file("mesh.cas")));
    ASSERT_TRUE(c.ok) << c.error;
    // The expected number comes from the same block_cells call that fed the writer: 3 * 2 * 2 = 12
    // for hexahedra, more once the boxes are split.
    EXPECT_EQ(c.declared_cells, static_cast<int>(gp_mesh::block_cells(b).size()));
    // One node more than boxes in each direction, 36 in all, whichever split is used; a node lost,
    // doubled or added by the reader shows here.
    EXPECT_EQ(c.declared_nodes, 4 * 3 * 3);
    // An empty string stands for no fault; comparing the text itself puts the fault into the
    // failure message.
    EXPECT_EQ(gp_mesh::check_structure(c), "");
}

// Each writer is paired with the splits it can express: all three for HYPER, hexahedra and
// tetrahedra for TECPLOT, tetrahedra alone for PROE.
INSTANTIATE_TEST_SUITE_P(
    Formats, Volume_Mesh,
    ::testing::Values(Volume_Case{"hyper_hexahedra", "HYPER", hyper_file, gp_mesh::Split::hex},
                      Volume_Case{"hyper_wedges", "HYPER", hyper_file, gp_mesh::Split::wedge},
                      Volume_Case{"hyper_tetrahedra", "HYPER", hyper_file, gp_mesh::Split::tet},
                      Volume_Case{"tecplot_hexahedra", "TECPLOT", tecplot_file,
                                  gp_mesh::Split::hex},
                      Volume_Case{"tecplot_tetrahedra", "TECPLOT", tecplot_file,
                                  gp_mesh::Split::tet},
                      Volume_Case{"proe_tetrahedra", "PROE", proe_file, gp_mesh::Split::tet}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- golden case files of the samples ----

struct Golden_Sample {
    std::vector<std::string> args; // options; the sample file comes last
    const char *sample;
    const char *golden;
};

TEST(Sample_Golden, SamplesGiveTheirCaseFiles) {
    // Surface rows must keep -surface as their first option, because the loop below looks at the
    // front of the list to tell them from volume rows.
    const std::vector<Golden_Sample> cases = {
        {{"-tHYPER"}, "duct.hma", "duct-hma.cas"},
        {{"-tTECPLOT"}, "tets.tec", "tets-tec.cas"},
        {{"-tPROE"}, "bricks.fnf", "bricks-fnf.cas"},
        {{"-surface", "-tOIV"}, "cube.oiv", "cube-oiv.cas"},
        {{"-surface", "-m", "-tKTL"}, "tetra.ktl", "tetra-ktl.cas"},
        {{"-surface", "-m", "-tSTL"}, "gmsh/box.bin.stl", "box-stl.cas"},
    };
    for (const Golden_Sample &g : cases) {
        std::vector<std::string> args = g.args;
        args.push_back(samples + g.sample);
        gp_test::Run_Result r = gp_test::run_gridport(args);
        EXPECT_EQ(r.status, 0) << g.sample << "\n" << r.err;
        const std::string golden =
            gp_test::read_file(std::string(KV_SOURCE_DIR) + "/tests/golden/" + g.golden);
        // Without this check a missing or empty golden file could match an empty output and pass.
        ASSERT_FALSE(golden.empty()) << g.golden;
        EXPECT_EQ(r.out, golden) << g.sample;
        // Cells are checked for closure in volume runs only; a surface case has faces but no
        // volume cells to close.
        if (g.args.front() != "-surface") {
            gp_mesh::Case_File c = gp_mesh::parse_case(r.out);
            EXPECT_EQ(gp_mesh::check_structure(c), "") << g.sample;
        }
    }
}

} // namespace
