// Boundary faces, subdomains, classes of alike faces, connected parts,
// interfaces and output ids, objects per subdomain.
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>
#include <random>
#include <set>

using namespace vsk2kv_test;

namespace {

// Passed to box() to split a row into two groups: column 0 gets group 0, every later column group
// 1.
int second_column_group(int i) {
    return i >= 1 ? 1 : 0;
}

// Uses EXPECT because ASSERT returns without a value and so fits only void functions. After a
// failed conversion the test is marked as failed but goes on with whatever the session holds, so
// later checks may fail as well.
vsk2kv::Session converted(const Session_Builder &b) {
    vsk2kv::Session s;
    EXPECT_TRUE(convert(b.text(), s));
    return s;
}

// (element, face) of the boundary faces, in order.
std::vector<std::pair<int, int>> face_list(const vsk2kv::Session &s) {
    std::vector<std::pair<int, int>> out;
    for (const vsk2kv::Boundary_Face &f : s.faces)
        out.emplace_back(f.element, f.face);
    return out;
}

TEST(Zoning, BoundaryFacesInElementAndFaceOrder) {
    vsk2kv::Session s = converted(box(2, 2, 1, 1));
    // Faces 2 of element 1 and 4 of element 2 meet inside the row, so they are missing from the
    // list.
    EXPECT_EQ(face_list(s),
              (std::vector<std::pair<int, int>>{{1, 1}, {1, 3}, {1, 4}, {2, 1}, {2, 2}, {2, 3}}));
    // Position 2 in the list is face 4 of element 1. It runs from the element's last vertex back
    // to its first, which closes the walk round the element.
    EXPECT_EQ(s.faces[2].vertices[0], s.elements[0].vertex[3]);
    EXPECT_EQ(s.faces[2].vertices[1], s.elements[0].vertex[0]);
    // face_link is indexed by face number less 1. It holds -1 for a connected face and otherwise
    // the position in s.faces: face 2 of element 2 is the fifth entry, hence 4.
    EXPECT_EQ(s.elements[0].face_link[1], -1);
    EXPECT_EQ(s.elements[1].face_link[1], 4);
}

TEST(Zoning, ThreeDimensionalFaceVertices) {
    vsk2kv::Session s = converted(box(3, 1, 1, 1));
    ASSERT_EQ(s.faces.size(), 6u);
    // With a single cube the vertex numbers equal the corner numbers. Each row goes round its face
    // so that the right-hand rule points out of the cube; that is why the bottom, face 5, is
    // listed backwards as 3, 2, 1, 0 and the top, face 6, forwards.
    const int expected[6][4] = {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                                {3, 0, 4, 7}, {3, 2, 1, 0}, {4, 5, 6, 7}};
    for (int f = 0; f < 6; ++f)
        for (int p = 0; p < 4; ++p)
            EXPECT_EQ(s.faces[static_cast<std::size_t>(f)].vertices[p], expected[f][p]);
}

TEST(Zoning, ThirdCharacterIMakesAConnectedFace) {
    Session_Builder b = box(2, 2, 1, 1);
    // Both sides of the inner pair are changed, one with a small i and one with a capital I, and
    // each still names the other as its neighbour. The count of six faces below shows that neither
    // became a boundary face.
    b.fluid[0][1] = {"SHi", {2, 4, 0, 0, 0}, "", {}};
    b.fluid[1][3] = {"mvI", {1, 2, 0, 0, 0}, "", {}};
    vsk2kv::Session s = converted(b);
    EXPECT_EQ(s.elements[0].condition[0][1].code, "E  ");
    EXPECT_EQ(s.faces.size(), 6u);
}

TEST(Zoning, InterfaceBetweenGroups) {
    Session_Builder b = box(2, 2, 1, 1, second_column_group);
    b.heat = true;
    vsk2kv::Session s = converted(b);
    // Faces 2 of element 1 and 4 of element 2 are the interface.
    EXPECT_EQ(s.elements[0].condition[0][1].code, "X");
    EXPECT_EQ(s.elements[0].condition[1][1].code, "X");
    EXPECT_EQ(s.elements[1].condition[0][3].code, "X");
    // The fifth real now holds the group on the other side: element 1 sees group 1, element 2 sees
    // group 0.
    EXPECT_FLOAT_EQ(s.elements[0].condition[0][1].value[4], 1.0f);
    EXPECT_FLOAT_EQ(s.elements[1].condition[0][3].value[4], 0.0f);
    // Six outer faces plus both sides of the interface, each of which counts as a boundary face.
    ASSERT_EQ(s.faces.size(), 8u);
    EXPECT_EQ(s.subdomain_count, 2);
    // Leads from an element's face through its place in s.faces to its zone.
    int z1 = s.faces[static_cast<std::size_t>(s.elements[0].face_link[1])].zone;
    int z2 = s.faces[static_cast<std::size_t>(s.elements[1].face_link[3])].zone;
    EXPECT_NE(z1, z2);
    EXPECT_LT(z1, z2);
    // The later zone of the pair is the duplicate and shares the output id of the earlier one,
    // while partner links the two both ways.
    EXPECT_FALSE(s.zones[static_cast<std::size_t>(z1)].duplicate);
    EXPECT_TRUE(s.zones[static_cast<std::size_t>(z2)].duplicate);
    EXPECT_EQ(s.zones[static_cast<std::size_t>(z2)].output_id,
              s.zones[static_cast<std::size_t>(z1)].output_id);
    EXPECT_EQ(s.zones[static_cast<std::size_t>(z2)].partner, z1);
    EXPECT_EQ(s.zones[static_cast<std::size_t>(z1)].partner, z2);
    // Ids: subdomains 1 and 2, then every zone but the duplicate.
    std::vector<int> ids;
    // Zones count from 1 and the table size is itself a valid zone number, so the loop includes
    // it.
    for (int z = 1; z <= s.zone_table_size(); ++z)
        ids.push_back(s.zones[static_cast<std::size_t>(z)].output_id);
    // The duplicate uses up no id of its own, so the largest id is one below the number of zones.
    int expected_last = s.zone_table_size() - 1;
    EXPECT_EQ(ids.front(), 1);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(*std::max_element(ids.begin(), ids.end()), expected_last);
}

TEST(Zoning, ConnectedNeighbourOutOfRangeIsAnError) {
    // A deck of a single element, so neighbour 7 is out of range.
    Session_Builder b = box(2, 1, 1, 1);
    b.fluid[0][0] = {"E", {7, 1, 0, 0, 0}, "", {}};
    vsk2kv::Session s;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(convert(b.text(), s));
    // GetCapturedStderr also ends the capture, which has to happen before another capture can
    // start.
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "Element 1 face 1 is connected to element 7, which does not exist"),
              std::string::npos);
}

TEST(Zoning, SubdomainsInOrderOfFirstAppearance) {
    Session_Builder b = box(2, 4, 1, 1);
    // Group 5 is met first and becomes subdomain 1, -2 becomes 2, the second 5 goes back to
    // subdomain 1, and 0 becomes 3. Neither the size nor the sign of a group number affects the
    // order.
    int groups[4] = {5, -2, 5, 0};
    for (int i = 0; i < 4; ++i)
        b.elements[static_cast<std::size_t>(i)].group = groups[i];
    vsk2kv::Session s = converted(b);
    EXPECT_EQ(s.subdomain_count, 3);
    EXPECT_EQ(s.subdomain_group, (std::vector<int>{5, -2, 0}));
    EXPECT_EQ(s.elements[2].subdomain, 1);
    EXPECT_EQ(s.elements[3].subdomain, 3);
    EXPECT_EQ(s.subdomain_elements, (std::vector<int>{2, 1, 1}));
    // Subdomain zones lead the zone table and count from 1, while subdomain_index counts from 0.
    // Zone 3 therefore stands for the third subdomain, the one of group 0.
    EXPECT_EQ(s.zones[1].subdomain_index, 0);
    EXPECT_EQ(s.zones[3].group, 0);
}

// One edit of a 3 x 1 row and whether the two faces should still be alike afterwards. The lambdas
// capture nothing, which is what lets them convert to the plain function pointer.
struct Alike_Case {
    const char *what;
    int dimension;
    bool heat;
    void (*edit)(Session_Builder &);
    bool alike;
};

// Faces 1 of elements 1 and 3 of a 3 x 1 row (both on the bottom wall, not touching).
TEST(Zoning, AlikeRules) {
    const Alike_Case cases[] = {
        {"equal codes and reals", 2, false, [](Session_Builder &) {}, true},
        {"different codes", 2, false, [](Session_Builder &b) { b.fluid[2][0].code = "V"; }, false},
        {"upper-case code, different fourth real", 2, false,
         [](Session_Builder &b) { b.fluid[2][0].value[3] = 1; }, false},
        {"upper-case code, different fifth real only", 2, false,
         [](Session_Builder &b) { b.fluid[2][0].value[4] = 1; }, true},
        {"lower-case code, different reals", 2, false,
         [](Session_Builder &b) {
             // With a lower-case code the reals are left out of the comparison, so 3 against 7 in
             // the second real changes nothing.
             b.fluid[0][0] = {"mv", {0, 3, 0, 0, 0}, "", {}};
             b.fluid[2][0] = {"mv", {0, 7, 0, 0, 0}, "", {}};
         },
         true},
        {"different groups", 2, false, [](Session_Builder &b) { b.elements[2].group = 1; }, false},
        {"thermal codes differ", 2, true, [](Session_Builder &b) { b.thermal[2][0].code = "F"; },
         false},
        {"thermal fifth real differs", 2, true,
         [](Session_Builder &b) {
             // In the thermal block the fifth real counts for an upper-case code, unlike in the
             // fluid case above where it alone made no difference.
             b.thermal[0][0] = {"T", {0, 0, 0, 0, 2}, "", {}};
             b.thermal[2][0] = {"T", {0, 0, 0, 0, 3}, "", {}};
         },
         false},
        {"lower-case thermal code, different reals", 2, true,
         [](Session_Builder &b) {
             b.thermal[0][0] = {"f", {0, 0, 0, 0, 2}, "", {}};
             b.thermal[2][0] = {"f", {0, 0, 0, 0, 3}, "", {}};
         },
         true},
        {"one edge curved", 2, false, [](Session_Builder &b) { b.add_curve(1, 1, 5.0, 'C'); },
         false},
        {"curve values within 1e-4", 2, false,
         [](Session_Builder &b) {
             // The limit is relative to the value. The difference 0.0004 is greater than 1e-4
             // itself but only 8e-5 of 5.0, so the edges match.
             b.add_curve(1, 1, 5.0, 'C');
             b.add_curve(1, 3, 5.0004, 'C');
         },
         true},
        {"curve values beyond 1e-4", 2, false,
         [](Session_Builder &b) {
             // Here 0.001 / 5.0 = 2e-4, beyond the limit.
             b.add_curve(1, 1, 5.0, 'C');
             b.add_curve(1, 3, 5.001, 'C');
         },
         false},
        {"3-D equal walls", 3, false, [](Session_Builder &) {}, true},
        {"3-D side faces compare only their lower edges", 3, false,
         [](Session_Builder &b) { b.add_curve(5, 3, 2.0, 'C'); }, true},
        {"3-D lower edge curved", 3, false, [](Session_Builder &b) { b.add_curve(1, 3, 2.0, 'C'); },
         false},
    };
    for (const Alike_Case &c : cases) {
        Session_Builder b = box(c.dimension, 3, 1, 1);
        b.heat = c.heat;
        // Runs on the finished box and before the conversion, so an edit can replace anything
        // box() or the heat flag has set.
        c.edit(b);
        vsk2kv::Session s = converted(b);
        const vsk2kv::Boundary_Face *a = nullptr, *z = nullptr;
        for (const vsk2kv::Boundary_Face &f : s.faces) {
            if (f.element == 1 && f.face == 1) a = &f;
            if (f.element == 3 && f.face == 1) z = &f;
        }
        // Must stop the test here if a face is missing, since both pointers are used below.
        ASSERT_TRUE(a && z) << c.what;
        EXPECT_EQ(vsk2kv::faces_alike(s, *z, *a), c.alike) << c.what;
        // Checks that the classes given during the conversion agree with the direct comparison
        // above.
        EXPECT_EQ(a->face_class == z->face_class, c.alike) << c.what;
    }
}

TEST(Zoning, ThreeDimensionalEndFacesAgainstCurvedSides) {
    // Face 5 (bottom) of element 1 and face 1 of element 1: alike only while
    // edges 1 and 5 of the side face are straight.
    for (int edge : {0, 1, 5}) {
        // Edge 0 stands for the run without a curve, the one where the faces must be alike.
        Session_Builder b = box(3, 1, 1, 1);
        if (edge > 0) b.add_curve(edge, 1, 3.0, 'C');
        vsk2kv::Session s = converted(b);
        EXPECT_EQ(vsk2kv::faces_alike(s, s.faces[4], s.faces[0]), edge == 0) << edge;
        // The same pair the other way round: the answer must not depend on which face comes first.
        EXPECT_EQ(vsk2kv::faces_alike(s, s.faces[0], s.faces[4]), edge == 0) << edge;
    }
}

TEST(Zoning, SameClassUnconnectedFacesEndInTwoZones) {
    // A 3 x 1 row: bottom faces of elements 1 and 3 get code V with the same
    // reals; element 2's bottom face is a wall. One class, two zones.
    Session_Builder b = box(2, 3, 1, 1);
    b.fluid[0][0] = {"V", {1, 2, 3, 4, 0}, "", {}};
    b.fluid[2][0] = {"V", {1, 2, 3, 4, 0}, "", {}};
    vsk2kv::Session s = converted(b);
    const vsk2kv::Boundary_Face &a = s.faces[0];
    const vsk2kv::Boundary_Face *c = nullptr;
    for (const vsk2kv::Boundary_Face &f : s.faces)
        if (f.element == 3 && f.face == 1) c = &f;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a.face_class, c->face_class);
    EXPECT_NE(a.zone, c->zone);
    // Parts of a class count from 0 in the order their faces are met; the first part keeps the
    // zone of the class.
    EXPECT_EQ(a.part, 0);
    EXPECT_EQ(c->part, 1);
    // Zones 2 (V) and 3 (W) come from the classes; the second part of zone 2
    // is appended as zone 4, then element 2's lone bottom wall as zone 5.
    EXPECT_EQ(a.zone, 2);
    EXPECT_EQ(c->zone, 4);
    // The total includes the subdomain's own zone 1, which is why the surface zones start at 2.
    EXPECT_EQ(s.zone_count, 5);
    // face_record is the position in s.faces of a face that represents the zone.
    EXPECT_EQ(s.zones[static_cast<std::size_t>(c->zone)].face_record,
              static_cast<int>(c - s.faces.data()));
    // The other walls form one chain of shared vertices, up the left side, along the top and down
    // the right side. Element 2's bottom wall touches nothing but the two V faces, so it cannot
    // join that chain.
    for (const vsk2kv::Boundary_Face &f : s.faces)
        EXPECT_EQ(f.zone == 5, f.element == 2 && f.face == 1) << f.element << " " << f.face;
}

TEST(Zoning, PartsNeedTwoSharedVerticesInThreeDimensions) {
    // Two cubes touching only along an edge (diagonal neighbours): their
    // walls share two vertices; the walls of cubes meeting at one corner share one.
    for (bool edge_contact : {true, false}) {
        Session_Builder b;
        b.dimension = 3;
        for (int i = 0; i < 2; ++i) {
            Element e;
            double o = i;
            // The second cube starts at (1, 1, oz). With oz = 0 the cubes share the edge from (1,
            // 1, 0) to (1, 1, 1); with oz = 1 they share just the point (1, 1, 1).
            double oz = edge_contact ? 0 : i;
            int q[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (int c = 0; c < 4; ++c) {
                e.corner[static_cast<std::size_t>(c)] = {o + q[c][0], o + q[c][1], oz};
                e.corner[static_cast<std::size_t>(c + 4)] = {o + q[c][0], o + q[c][1], oz + 1};
            }
            b.elements.push_back(e);
            // Built by hand because box() would connect neighbours. All twelve faces are walls of
            // one class, so the number of zones depends on contact alone.
            b.fluid.push_back(std::vector<Condition>(6, Condition{"W", {}, "", {}}));
        }
        vsk2kv::Session s = converted(b);
        std::set<int> zones;
        for (const vsk2kv::Boundary_Face &f : s.faces)
            zones.insert(f.zone);
        EXPECT_EQ(zones.size(), edge_contact ? 1u : 2u) << edge_contact;
    }
}

TEST(Zoning, NoBoundaryFaces) {
    // One element connected to itself on both pairs of opposite faces.
    Session_Builder b = box(2, 1, 1, 1);
    // Each card names element 1 itself and the opposite face: 1 with 3, and 2 with 4. Both
    // directions are given so that the pairs agree.
    b.fluid[0][0] = {"P", {1, 3, 0, 0, 0}, "", {}};
    b.fluid[0][2] = {"P", {1, 1, 0, 0, 0}, "", {}};
    b.fluid[0][1] = {"P", {1, 4, 0, 0, 0}, "", {}};
    b.fluid[0][3] = {"P", {1, 2, 0, 0, 0}, "", {}};
    vsk2kv::Session s;
    // Keeps any messages out of the test log; their text is not checked.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(convert(b.text(), s));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.faces.size(), 0u);
    EXPECT_EQ(s.zone_count, 0);
    // The subdomain zone still gets its id and its zone line.
    EXPECT_EQ(s.zones[1].output_id, 1);
    // The subdomain's line is the whole zone section, and the objects heading below is followed
    // directly by the next heading.
    std::string text = case_text(s);
    EXPECT_NE(text.find("(0 \"Zone Sections\")\n\n(45 (1 fluid fluid-1 0)())\n\n"),
              std::string::npos);
    EXPECT_NE(text.find("(0 \"Veskar Surface Objects\")\n(0 \"Zone Sections\")"),
              std::string::npos);
}

TEST(Zoning, ObjectsPerSubdomain) {
    Session_Builder b = box(2, 2, 1, 1, second_column_group);
    // An outflow face on element 2 gives the second subdomain one more surface zone than walls and
    // interface alone.
    b.fluid[1][0].code = "O";
    vsk2kv::Session s = converted(b);
    ASSERT_EQ(s.objects.size(), 2u);
    // Starts after the subdomain zones, which belong to no object.
    for (int z = s.subdomain_count + 1; z <= s.zone_table_size(); ++z) {
        // Start at -1 so that a result left unset cannot pass for index 0.
        int sub = -1, object = -1;
        ASSERT_TRUE(vsk2kv::zone_object(s, z, sub, object));
        const vsk2kv::Boundary_Face &rep =
            s.faces[static_cast<std::size_t>(s.zones[static_cast<std::size_t>(z)].face_record)];
        // Elements and subdomains count from 1 while the returned indices count from 0, hence both
        // subtractions.
        EXPECT_EQ(sub, s.elements[static_cast<std::size_t>(rep.element - 1)].subdomain - 1);
        // zone_object is the inverse of the objects table: looking up the returned pair must lead
        // back to the same zone.
        EXPECT_EQ(s.objects[static_cast<std::size_t>(sub)][static_cast<std::size_t>(object)], z);
    }
    int sub = 0, object = 0;
    testing::internal::CaptureStderr();
    // Zone 1 is a subdomain, so the search fails and reports it.
    EXPECT_FALSE(vsk2kv::zone_object(s, 1, sub, object));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERROR getting Subdomain and Object from Zone\n");
}

// Number of times what occurs in text.
std::size_t count_of(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    // Goes on one character past the start of each match, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(Zoning, InterfacePartnersFromCodesInTheFile) {
    // An X code written in the session names its partner face by its reals.
    // The zone is a duplicate only when that face is a boundary face of an
    // earlier zone; a face that names itself, an element or a face that does
    // not exist, or a face that is not a boundary face gives no partner.
    struct Case {
        const char *what;
        std::array<double, 5> value;
        bool duplicate;
    };
    // The first real is the element and the second the face, both from 1. With two elements of
    // four faces, 9, 0 and face 5 are out of range, and {1, 2} is the connected inner face.
    const Case cases[] = {
        {"names its own face", {2, 1, 0, 0, 0}, false},
        {"names no element", {0, 1, 0, 0, 0}, false},
        {"names an element past the last", {9, 1, 0, 0, 0}, false},
        {"names face 0", {1, 0, 0, 0, 0}, false},
        {"names a face past the last", {1, 5, 0, 0, 0}, false},
        {"names a connected face", {1, 2, 0, 0, 0}, false},
        {"names the earlier X face", {1, 1, 0, 0, 0}, true},
        {"names a face of the earlier wall zone", {1, 3, 0, 0, 0}, true},
    };
    for (const Case &c : cases) {
        // Two elements side by side with X codes on their bottom faces: the
        // first names the second's, the second's is the case. Its fifth real
        // (the neighbour group) differs, so each is a zone of its own: zone 2
        // for the first, zone 3 for the walls, zone 4 for the second.
        Session_Builder b = box(2, 2, 1, 1);
        b.fluid[0][0] = {"X", {2, 1, 0, 0, 0}, "", {}};
        b.fluid[1][0] = {"X", c.value, "", {}};
        // Needed most by the first case, where the other four reals equal those of element 1's X.
        // The two faces touch, so without this difference they would be one zone.
        b.fluid[1][0].value[4] = 7;
        vsk2kv::Session s = converted(b);
        ASSERT_EQ(s.faces[static_cast<std::size_t>(s.elements[0].face_link[0])].zone, 2) << c.what;
        ASSERT_EQ(s.faces[static_cast<std::size_t>(s.elements[1].face_link[0])].zone, 4) << c.what;
        const vsk2kv::Session_Zone &zone = s.zones[4];
        EXPECT_EQ(zone.duplicate, c.duplicate) << c.what;
        // A zone that is no duplicate keeps id 4, as nothing before it was skipped. Naming face 3
        // of element 1 makes the wall zone the partner, whose id is taken over.
        EXPECT_EQ(zone.output_id,
                  c.duplicate ? s.zones[static_cast<std::size_t>(zone.partner)].output_id : 4)
            << c.what;
        std::string text = case_text(s);
        // One line for the subdomain and one for each of three surface zones, less the line of a
        // duplicate. The other count stays at three, so the duplicate still takes part there.
        EXPECT_EQ(count_of(text, "(45 ("), c.duplicate ? 3u : 4u) << c.what << "\n" << text;
        EXPECT_EQ(count_of(text, "(140 ("), 3u) << c.what;
    }
}

// Classes of a plain search over all earlier faces, newest first.
std::vector<int> reference_classes(const vsk2kv::Session &s) {
    std::vector<int> classes;
    int next = 0;
    for (std::size_t i = 0; i < s.faces.size(); ++i) {
        int c = -1;
        // k is lowered after the test, so the first face compared is i - 1 and face 0 is compared
        // with none. The order matters: curve values match within a tolerance, so a face can be
        // alike to one member of a class and not to another.
        for (std::size_t k = i; k-- > 0 && c < 0;)
            if (vsk2kv::faces_alike(s, s.faces[i], s.faces[k])) c = classes[k];
        // The first face of a kind opens the next class, counted from 0, so the numbers follow
        // first appearance.
        classes.push_back(c >= 0 ? c : next++);
    }
    return classes;
}

TEST(Zoning, ClassesEqualThoseOfThePlainSearch) {
    const char *codes[] = {"W", "V", "v", "O", "SYM", "T", "f", "I"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // A fixed seed lets a failing run be repeated; the messages below name it.
        std::mt19937 rng(seed);
        int dimension = seed % 2 ? 2 : 3;
        // Columns 0 to 2 are group 0 and columns 3 and 4 group 1, so every run also has interface
        // faces. Odd seeds give 20 squares, even seeds 40 cubes.
        Session_Builder b = box(dimension, 5, 4, 2, [](int i) { return i / 3; });
        // Seeds 3 and 6 run without heat, which covers a flow-only deck in both two and three
        // dimensions.
        b.heat = seed % 3 != 0;
        for (std::size_t e = 0; e < b.elements.size(); ++e)
            for (int f = 0; f < b.faces(); ++f)
                for (auto *block : {&b.fluid, &b.thermal}) {
                    Condition &c = (*block)[e][static_cast<std::size_t>(f)];
                    // Connected faces stay as they are, otherwise the pairs would no longer agree.
                    if (c.code == "E") continue;
                    c.code = codes[rng() % 8];
                    // Reals of 0 or 1 make equal faces common enough for classes to have several
                    // members.
                    for (double &v : c.value)
                        v = static_cast<double>(rng() % 2);
                    // A lower-case code keeps its first real at 0, as in the lower-case cases of
                    // AlikeRules.
                    if (std::islower(static_cast<unsigned char>(c.code[0]))) c.value[0] = 0;
                }
        for (int k = 0; k < 12; ++k)
            b.add_curve(1 + static_cast<int>(rng() % 4),
                        1 + static_cast<int>(rng() % b.elements.size()),
                        1.0 + static_cast<double>(rng() % 2), rng() % 2 ? 'C' : 'S');
        vsk2kv::Session s = converted(b);
        std::vector<int> classes;
        for (const vsk2kv::Boundary_Face &f : s.faces)
            classes.push_back(f.face_class);
        EXPECT_EQ(classes, reference_classes(s)) << "seed " << seed;
        // Guards against a weak deck: since classes count from 0, at least seven different ones
        // must occur for the comparison to mean anything.
        EXPECT_GT(*std::max_element(classes.begin(), classes.end()), 5) << "seed " << seed;
    }
}

struct Word_Case {
    const char *code;
    const char *word;
};

TEST(Zoning, SurfaceTypeWords) {
    // The code is matched as a whole and not by its first letter: SYM is symmetry though S is
    // traction, and VV is no velocity. SYM and sym are known but the mixed Sym is not, and x
    // differs from X. Trailing blanks do not matter, and an unknown or empty code becomes a wall.
    const Word_Case cases[] = {
        {"W", "wall"},           {"w", "wall"},           {"WX", "wall"},
        {"mv", "wall"},          {"mx", "wall"},          {"A", "axis"},
        {"axs", "axis"},         {"X", "internal"},       {"X  ", "internal"},
        {"v", "velocity"},       {"vl", "velocity"},      {"V", "velocity"},
        {"VL", "velocity"},      {"O", "outflow"},        {"ON", "outflow"},
        {"o", "outflow"},        {"on", "outflow"},       {"SYM", "symmetry"},
        {"sym", "symmetry"},     {"S", "traction"},       {"SL", "traction"},
        {"SH", "traction"},      {"SHL", "traction"},     {"s", "traction"},
        {"sl", "traction"},      {"sh", "traction"},      {"shl", "traction"},
        {"MS", "free-surface"},  {"MSI", "free-surface"}, {"MF", "free-surface"},
        {"MCI", "free-surface"}, {"MLI", "free-surface"}, {"ms", "free-surface"},
        {"msi", "free-surface"}, {"mf", "free-surface"},  {"mci", "free-surface"},
        {"mli", "free-surface"}, {"T", "wall"},           {"", "wall"},
        {"   ", "wall"},         {"Sym", "wall"},         {"x", "wall"},
        {"VV", "wall"},
    };
    for (const Word_Case &c : cases)
        EXPECT_EQ(vsk2kv::surface_type_word(c.code), c.word) << c.code;
}

} // namespace
