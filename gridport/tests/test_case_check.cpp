// The solver's checks of case files (case_check.h) on small handmade case
// files whose answers are known: a unit square of two triangles, and the
// surface of a tetrahedron.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "gridport/tests/case_check.h"

using namespace gridport;

namespace {

// The unit square of cells 1 (nodes 1 2 3) and 2 (nodes 1 3 4), with its
// four sides in the zone "walls" and its diagonal in the zone "inside" (or
// the diagonal in the walls zone too).
std::string square_case(bool diagonal_in_walls) {
    const std::string diagonal = "1 3 2 1\n";
    std::string text = "(0 \"test\")\n(2 2)\n(10 (0 1 4 1))\n(10 (5 1 4 1) (\n"
                       "0.0 0.0\n1.0 0.0\n1.0 1.0\n0.0 1.0\n))\n(13 (0 1 5 0))\n";
    text += diagonal_in_walls ? "(13 (1 1 5 3 2) (\n" : "(13 (1 1 4 3 2) (\n";
    text += "1 2 1 0\n2 3 1 0\n3 4 2 0\n4 1 2 0\n";
    if (diagonal_in_walls) text += diagonal;
    text += "))\n";
    if (!diagonal_in_walls) text += "(13 (2 5 5 2 2) (\n" + diagonal + "))\n";
    text += "(12 (0 1 2 0))\n(12 (3 1 2 1 1))\n"
            "(45 (1 wall walls)())\n(45 (2 interior inside)())\n(45 (3 fluid fluid)())\n";
    return text;
}

TEST(Case_Check, SquareOfTwoTrianglesHasAreaOneAndOneSidedWalls) {
    const gp_mesh::Case_File c = gp_mesh::parse_case(square_case(false));
    ASSERT_TRUE(c.ok) << c.error;
    const gp_mesh::Volume_Check v = gp_mesh::check_volume_case(c);
    EXPECT_EQ(v.structure, "");
    EXPECT_NEAR(v.measure, 1.0, 1e-15);
    EXPECT_EQ(gp_mesh::two_sided_boundary_faces(v), "");
    const gp_mesh::Zone_Count *walls = v.find("walls");
    ASSERT_NE(walls, nullptr);
    EXPECT_FALSE(walls->cell_zone);
    EXPECT_EQ(walls->type, 3);
    EXPECT_EQ(walls->size, 4);
    const gp_mesh::Zone_Count *fluid = v.find("fluid");
    ASSERT_NE(fluid, nullptr);
    EXPECT_TRUE(fluid->cell_zone);
    EXPECT_EQ(fluid->size, 2);
    EXPECT_EQ(v.find("inside")->two_sided, 1);
}

TEST(Case_Check, InteriorFaceInAWallZoneIsReported) {
    const gp_mesh::Case_File c = gp_mesh::parse_case(square_case(true));
    ASSERT_TRUE(c.ok) << c.error;
    const gp_mesh::Volume_Check v = gp_mesh::check_volume_case(c);
    EXPECT_EQ(v.structure, "");
    EXPECT_NEAR(v.measure, 1.0, 1e-15);
    EXPECT_EQ(gp_mesh::two_sided_boundary_faces(v),
              "wall zone walls: 1 of its 5 faces have cells on both sides\n");
}

TEST(Case_Check, MissingFaceOpensACellAndChangesTheArea) {
    std::string text = square_case(false);
    // Cell 2 loses its side 3-4: the walls zone keeps three faces.
    text.replace(text.find("(13 (1 1 4 3 2) ("), 17, "(13 (1 1 3 3 2) (");
    text.erase(text.find("3 4 2 0\n"), 8);
    const gp_mesh::Case_File c = gp_mesh::parse_case(text);
    ASSERT_TRUE(c.ok) << c.error;
    const gp_mesh::Volume_Check v = gp_mesh::check_volume_case(c);
    EXPECT_NE(v.structure.find("cell 2 not closed"), std::string::npos) << v.structure;
    EXPECT_NEAR(v.measure, 0.5, 1e-15); // the side 3-4 carried half the area's flux
}

TEST(Case_Check, BoundaryZoneTypes) {
    for (int type : {3, 4, 5, 7, 9, 10, 20, 36, 37})
        EXPECT_TRUE(gp_mesh::is_boundary_zone_type(type)) << type;
    for (int type : {0, 1, 2, 8, 12, 14, 15, 17, 24, 31})
        EXPECT_FALSE(gp_mesh::is_boundary_zone_type(type)) << type;
}

// A surface case file (cells 0 0) of the nodes (0,0,0) (2,0,0) (0,3,0)
// (0,0,1), the corners of a tetrahedron of volume 1, and (1,1,1).
std::string surface_case(const std::string &facets) {
    return "(0 \"test\")\n(2 3)\n(10 (0 1 5 1))\n(10 (1 1 5 1) (\n"
           "0 0 0\n2 0 0\n0 3 0\n0 0 1\n1 1 1\n))\n(13 (0 1 5 0))\n(13 (1 1 " +
           std::to_string(std::count(facets.begin(), facets.end(), '\n')) + " 3 3) (\n" + facets +
           "))\n";
}

struct Surface_Case {
    const char *name;
    const char *facets; // one line each: three node numbers, 0 0
    int open_edges;
    bool orientable;
    double enclosed_volume; // checked on closed surfaces
};

TEST(Case_Check, SurfacesOfATetrahedronAndAMoebiusBand) {
    const Surface_Case cases[] = {
        {"outward", "1 3 2 0 0\n1 2 4 0 0\n1 4 3 0 0\n2 3 4 0 0\n", 0, true, 1.0},
        // Facets turned either way enclose the same volume once oriented alike.
        {"mixed turns", "1 2 3 0 0\n1 2 4 0 0\n1 3 4 0 0\n2 3 4 0 0\n", 0, true, 1.0},
        {"open", "1 3 2 0 0\n1 2 4 0 0\n1 4 3 0 0\n", 3, true, 0.0},
        // The band of five triangles over five nodes: no way to orient it.
        {"moebius", "1 2 3 0 0\n2 3 4 0 0\n3 4 5 0 0\n4 5 1 0 0\n5 1 2 0 0\n", 5, false, 0.0},
    };
    for (const Surface_Case &s : cases) {
        const gp_mesh::Case_File c = gp_mesh::parse_case(surface_case(s.facets));
        ASSERT_TRUE(c.ok) << s.name << ": " << c.error;
        const gp_mesh::Surface_Check r = gp_mesh::check_surface_case(c);
        EXPECT_EQ(r.open_edges, s.open_edges) << s.name;
        EXPECT_EQ(r.overused_edges, 0) << s.name;
        EXPECT_EQ(r.orientable, s.orientable) << s.name;
        if (s.open_edges == 0) {
            EXPECT_NEAR(r.enclosed_volume, s.enclosed_volume, 1e-14) << s.name;
        }
    }
}

TEST(Case_Check, SurfaceAreaAndEdgesOfThreeFacets) {
    // The tetrahedron's faces have areas 3, 1, 1.5 and 3.5; a fifth facet on
    // the edge 1-2 makes it an edge of three facets.
    const gp_mesh::Case_File c = gp_mesh::parse_case(
        surface_case("1 3 2 0 0\n1 2 4 0 0\n1 4 3 0 0\n2 3 4 0 0\n1 2 5 0 0\n"));
    ASSERT_TRUE(c.ok) << c.error;
    const gp_mesh::Surface_Check r = gp_mesh::check_surface_case(c);
    EXPECT_EQ(r.facets, 5);
    EXPECT_EQ(r.overused_edges, 1);
    EXPECT_EQ(r.open_edges, 2);
    EXPECT_NEAR(r.area, 9.0 + std::sqrt(2.0), 1e-14);
}

} // namespace
