// The sections of the case file: geometry of curved objects, chains of
// two-dimensional objects, zone lines, equations and solver settings.
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>

using namespace vsk2kv_test;

namespace {

std::string case_of(const Session_Builder &b, double scale = 1.0) {
    vsk2kv::Session s;
    EXPECT_TRUE(convert(b.text(), s, scale));
    return case_text(s);
}

// The text of the first section that starts with head, up to its "))\n".
std::string section(const std::string &text, const std::string &head) {
    std::size_t at = text.find(head);
    if (at == std::string::npos) return "";
    std::size_t end = text.find("))\n", at);
    return text.substr(at, end == std::string::npos ? std::string::npos : end + 3 - at);
}

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Case, EquationsFollowTheSwitches) {
    struct Case {
        bool heat, transient, axis, stress;
        const char *text;
    };
    const Case cases[] = {
        {false, false, false, false,
         "(150 ()\n  (ifaxis   #f)\n  (ifsteady #t)\n  (ifgeom   #f)\n  (ifflow   #t)\n"
         "  (flow\n    (ifstress    #f)\n  )\n  (ifheat   #f)\n  \n)\n\n"},
        {true, true, true, true,
         "(150 ()\n  (ifaxis   #t)\n  (ifsteady #f)\n  (ifgeom   #f)\n  (ifflow   #t)\n"
         "  (flow\n    (ifstress    #t)\n  )\n  (ifheat   #t)\n  (nheat    1)\n  \n)\n\n"},
    };
    for (const Case &c : cases) {
        Session_Builder b = box(2, 1, 1, 1);
        b.heat = c.heat;
        b.transient = c.transient;
        b.axisymmetric = c.axis;
        b.stress = c.stress;
        b.order = 9;
        std::string text = case_of(b);
        EXPECT_NE(text.find(std::string("\n(0 \"Veskar Equations\")\n") + c.text),
                  std::string::npos)
            << text;
        EXPECT_TRUE(text.ends_with("\n(0 \"Veskar Numerics and Control\")\n(180 ()\n  (solvers\n   "
                                   " (order 9)\n   )\n)\n\n"));
    }
    // Heat alone: no flow block.
    Session_Builder b = box(2, 1, 1, 1);
    b.flow = false;
    b.heat = true;
    std::string text = case_of(b);
    EXPECT_NE(text.find("  (ifflow   #f)\n  (ifheat   #t)\n  (nheat    1)\n"), std::string::npos);
    EXPECT_NE(text.find("(45 (1 solid solid-1 0)())"), std::string::npos);
}

TEST(Case, SubdomainZoneWords) {
    struct Case {
        int group;
        bool flow;
        const char *line;
    };
    const Case cases[] = {{0, true, "(45 (1 fluid fluid-1 0)())\n"},
                          {-3, true, "(45 (1 fluid fluid-1 0)())\n"},
                          {1, true, "(45 (1 solid solid-1 0)())\n"},
                          {0, false, "(45 (1 solid solid-1 0)())\n"}};
    for (const Case &c : cases) {
        Session_Builder b = box(2, 1, 1, 1);
        b.elements[0].group = c.group;
        b.flow = c.flow;
        b.heat = !c.flow;
        std::string text = case_of(b);
        EXPECT_NE(text.find(std::string("(0 \"Zone Sections\")\n\n") + c.line), std::string::npos)
            << c.group << c.flow;
    }
}

TEST(Case, SurfaceZoneNamesAndWords) {
    // Bottom W, right v, top mv, left O.
    Session_Builder b = box(2, 1, 1, 1);
    b.fluid[0][1] = {"v", {0, 0, 0, 0, 0}, "", {}};
    b.fluid[0][2] = {"mv", {0, 0, 0, 0, 0}, "", {}};
    b.fluid[0][3] = {"O", {0, 0, 0, 0, 0}, "", {}};
    std::string text = case_of(b);
    EXPECT_NE(text.find("(45 (1 fluid fluid-1 0)())\n(45 (2 wall wall-2 1)())\n"
                        "(45 (3 velocity velocity-3 1)())\n(45 (4 wall wall-4 1)())\n"
                        "(45 (5 outflow outflow-5 1)())\n\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(section(text, "(140 (0 1 "), "(140 (0 1 1 2 0 3 velocity-3)(\n1 2\n))\n");
}

TEST(Case, ChainsOfTwoDimensionalObjects) {
    // One element walled all round: a closed loop starts at its last edge.
    std::string loop = case_of(box(2, 1, 1, 1));
    EXPECT_EQ(section(loop, "(140 "), "(140 (0 0 4 2 0 2 wall-2)(\n3 0\n0 1\n1 2\n2 3\n))\n");
    // A row of three whose top faces are walls: the open chain starts at its
    // free end, which is the last edge in face order.
    Session_Builder b = box(2, 3, 1, 1, nullptr, "O");
    for (int e = 0; e < 3; ++e)
        b.fluid[static_cast<std::size_t>(e)][2].code = "W";
    std::string open = case_of(b);
    EXPECT_EQ(section(open, "(140 (0 1 "), "(140 (0 1 3 2 0 3 wall-3)(\n7 5\n5 2\n2 3\n))\n")
        << open;
    // The outflow faces (bottom, left, right) are one chain round three sides,
    // from the left side's free end.
    EXPECT_EQ(section(open, "(140 (0 0 "),
              "(140 (0 0 5 2 0 2 outflow-2)(\n3 0\n0 1\n1 4\n4 6\n6 7\n))\n")
        << open;
}

TEST(Case, CircleCentresFromSignedRadii) {
    struct Case {
        double radius;
        double scale;
        const char *text;
    };
    const Case cases[] = {
        {1.0, 1.0, "(110 (2 11)(\n 3\n 0.500000 0.866025 1.000000 \n))\n"},
        {-1.0, 1.0, "(110 (2 11)(\n 3\n 0.500000 -0.866025 -1.000000 \n))\n"},
        {0.25, 1.0, "(110 (2 11)(\n 3\n 0.500000 0.000000 0.250000 \n))\n"},
        {1.0, 0.01, "(110 (2 11)(\n 3\n 0.005000 0.008660 0.010000 \n))\n"},
    };
    for (const Case &c : cases) {
        Session_Builder b = box(2, 1, 1, 1);
        b.add_curve(1, 1, c.radius, 'C');
        std::string text = case_of(b, c.scale);
        EXPECT_EQ(section(text, "(110 (2 "), c.text) << c.radius;
        EXPECT_EQ(section(text, "(110 (3 "), "(110 (3 -1)(\n 0\n))\n");
    }
}

TEST(Case, CurveTypesOtherThanCAreNotCircles) {
    Session_Builder b = box(2, 1, 1, 1);
    b.add_curve(1, 1, 1.0, 'S');
    std::string text = case_of(b);
    EXPECT_EQ(section(text, "(110 (2 "), "(110 (2 -1)(\n 0\n))\n");
}

TEST(Case, ThreeDimensionalCircles) {
    Session_Builder b = box(3, 2, 1, 1);
    b.add_curve(1, 1, 1.0, 'C');
    b.add_curve(1, 2, 1.0, 'C');
    b.add_curve(5, 2, -1.0, 'C');
    std::string text = case_of(b);
    // Zone 2: the curved bottom-side faces 1 of both elements (one part).
    EXPECT_EQ(section(text, "(110 (2 "),
              "(110 (2 24)(\n 16\n"
              " 0.500000 0.866025 0.000000 1.000000\n 0.000000 0.000000 1.000000 0.000000\n"
              " 1.500000 0.866025 0.000000 1.000000\n 1.500000 -0.866025 1.000000 -1.000000\n"
              "))\n")
        << text;
}

TEST(Case, ThreeDimensionalCurvedZoneWritesEveryFace) {
    // Two cubes stacked in z. The walls of the lower cube and face 1 of the
    // upper one form one zone; that face is curved along its upper edge and is
    // the zone's last face, so the zone is curved: straight side faces write
    // their edges with radius 0, the bottom face 5 writes zeros.
    Session_Builder b = box(3, 1, 1, 2);
    for (int f : {1, 2, 3, 5})
        b.fluid[1][static_cast<std::size_t>(f)].code = "O";
    b.add_curve(5, 2, 2.0, 'C');
    std::string text = case_of(b);
    std::string side =
        " 0.000000 0.000000 0.000000 0.000000\n 0.000000 0.000000 1.000000 0.000000\n";
    std::string zeros =
        " 0.000000 0.000000 0.000000 0.000000\n 0.000000 0.000000 0.000000 0.000000\n";
    EXPECT_EQ(section(text, "(110 (2 "),
              "(110 (2 24)(\n 48\n" + side + side + side + side + zeros +
                  " 0.000000 0.000000 1.000000 0.000000\n 0.500000 1.936492 2.000000 2.000000\n"
                  "))\n")
        << text;
    EXPECT_EQ(section(text, "(110 (3 "), "(110 (3 -1)(\n 0\n))\n");
}

TEST(Case, VerticesAndElements) {
    Session_Builder b = box(3, 2, 1, 1, [](int i) { return i; });
    std::string text = case_of(b, 0.01);
    EXPECT_NE(text.find("\n(0 \"Veskar Vertices\")\n(130 (1 0 11 1 3)(\n"
                        " 0.00000000e+00  0.00000000e+00  0.00000000e+00\n"
                        " 1.00000000e-02  0.00000000e+00  0.00000000e+00\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("(0 \"Veskar Elements\")\n(0 \"Defines Subdomain to Zone Mapping\")\n"
                        "(120 (2 0 1 0 0 8 8)(\n0 1 2 3 4 5 6 7 \n))\n\n"
                        "(120 (2 1 2 0 0 8 8)(\n1 8 9 2 5 10 11 6 \n))\n\n"),
              std::string::npos)
        << text;
}

TEST(Case, InterfaceWritesBothSidesAndOneZoneLine) {
    Session_Builder b = box(3, 2, 1, 1, [](int i) { return i; });
    b.heat = true;
    std::string text = case_of(b);
    EXPECT_EQ(count(text, "internal-4)(\n1 2 6 5\n))\n"), 2u) << text;
    EXPECT_EQ(count(text, "(45 (4 internal internal-4 1)())\n"), 1u);
    EXPECT_EQ(count(text, "(45 (4 "), 1u);
    EXPECT_NE(text.find("(140 (0 1 1 4 0 4 internal-4)("), std::string::npos);
    EXPECT_NE(text.find("(140 (1 1 1 4 0 4 internal-4)("), std::string::npos);
    // The duplicate gets no geometry section of its own.
    EXPECT_EQ(count(text, "(110 (4 "), 1u);
}

} // namespace
