// The Open Inventor reader: coordinate lists, indexed face sets as fans of
// triangles in one group per face set, and lists cut short.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "gridport/tests/reader_case.h"

using namespace gridport;

namespace {

using gp_reader::Reader_Case;
using gp_reader::Reader_Cases;

// A short name for the member type that marks a group entry as an element.
constexpr int ELEM = MEMBER_ELEMENT;

// Four corners of the unit square at z = 0, which become nodes 0 to 3. Being a std::string, it
// lets + join it to the literals in the cases.
const std::string square = "Coordinate3 {\n point [\n 0 0 0, 1 0 0, 1 1 0, 0 1 0 ]\n}\n";

// Each row gives the name, format, input, expected result and messages, then the expected nodes,
// elements and groups. A face of n vertices becomes n - 2 triangles around its first vertex, so 0,
// 1, 2, 3 gives (0, 1, 2) and (0, 2, 3). In the first case index 0 means node 4, the first point
// of the second list, and the face 0, 1 is too short for a triangle. Every case expects 1 and no
// message, even where the input is cut short.
INSTANTIATE_TEST_SUITE_P(
    Oiv, Reader_Cases,
    ::testing::Values(
        // Indices count from the first point of the latest Coordinate3.
        Reader_Case{"two_coordinate_lists_then_a_face",
                    "OIV",
                    "#Inventor V2.1 ascii\n" + square +
                        "DEF top Coordinate3 {\n point [\n 0 0 1,\n 1 0 1,\n 1 1 1,\n 0 1 1\n ]\n}\n"
                        "IndexedFaceSet {\n coordIndex [\n 0, 1, 2, 3, -1,\n 0, 1, -1\n ]\n}\n",
                    1,
                    "",
                    {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 1, 0}, {3, 0, 1, 0},
                     {4, 0, 0, 1}, {5, 1, 0, 1}, {6, 1, 1, 1}, {7, 0, 1, 1}},
                    {{0, KIND_TRI, {4, 5, 6}}, {1, KIND_TRI, {4, 6, 7}}},
                    {{0, "group-0", {{ELEM, 0}, {ELEM, 1}}}}},
        Reader_Case{"face_sets_are_groups_and_triangles_count_on",
                    "OIV",
                    square + "IndexedFaceSet {\n coordIndex [ 0, 1, 2, -1 ]\n}\n"
                             "IndexedFaceSet {\n coordIndex [\n 0 2 3 -1 ]\n}\n",
                    1,
                    "",
                    {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 1, 0}, {3, 0, 1, 0}},
                    {{0, KIND_TRI, {0, 1, 2}}, {1, KIND_TRI, {0, 2, 3}}},
                    {{0, "group-0", {{ELEM, 0}}}, {1, "group-1", {{ELEM, 1}}}}},
        // "]" ends the last face even without its -1.
        Reader_Case{"last_face_without_its_end_mark",
                    "OIV",
                    square + "IndexedFaceSet {\n coordIndex [ 0, 1, 2, 3 ]\n}\n",
                    1,
                    "",
                    {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 1, 0}, {3, 0, 1, 0}},
                    {{0, KIND_TRI, {0, 1, 2}}, {1, KIND_TRI, {0, 2, 3}}},
                    {{0, "group-0", {{ELEM, 0}, {ELEM, 1}}}}},
        Reader_Case{"other_case_not_recognised",
                    "OIV",
                    "coordinate3 {\n point [ 9 9 9 ]\n}\nindexedFaceSet {\n coordIndex [ 0 0 0 -1 ]\n"
                    "}\n",
                    1,
                    "",
                    {},
                    {},
                    {}},
        // The end of input inside a list ends the read; an incomplete
        // point or face adds nothing.
        Reader_Case{"input_ends_inside_the_points",
                    "OIV",
                    "Coordinate3 {\n point [ 0 0 0, 1 0",
                    1,
                    "",
                    {{0, 0, 0, 0}},
                    {},
                    {}},
        Reader_Case{"input_ends_inside_a_face",
                    "OIV",
                    square + "IndexedFaceSet {\n coordIndex [ 0 1 2 -1 0 2",
                    1,
                    "",
                    {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 1, 1, 0}, {3, 0, 1, 0}},
                    {{0, KIND_TRI, {0, 1, 2}}},
                    {{0, "group-0", {{ELEM, 0}}}}},
        Reader_Case{"input_ends_before_the_point_line", "OIV", "Coordinate3 {\n", 1, "", {}, {},
                    {}},
        // A face has no limit on its vertices, over as many lines as it
        // takes.
        Reader_Case{"face_of_many_vertices",
                    "OIV",
                    [] {
                        // One loop writes both lists, so index k in the face always names the
                        // point at (k, 0, 0). All points lie on one line; the triangles have no
                        // area and are still expected, without a warning.
                        std::string points, face;
                        for (int k = 0; k < 300; ++k) {
                            points += std::to_string(k) + " 0 0\n";
                            // A break after every tenth index keeps a line to 40 characters at
                            // most. Index 299 also ends its line, so the closing -1 starts a new
                            // one.
                            face += std::to_string(k) + (k % 10 == 9 ? "\n" : " ");
                        }
                        return "Coordinate3 {\n point [\n" + points +
                               "]\n}\nIndexedFaceSet {\n coordIndex [ " + face + "-1 ]\n}\n";
                    }(),
                    1,
                    "",
                    [] {
                        std::vector<gp_reader::Node_Row> rows;
                        // Node ids follow the order of the points from 0, with nothing left out.
                        for (int k = 0; k < 300; ++k)
                            rows.push_back({k, double(k), 0, 0});
                        return rows;
                    }(),
                    [] {
                        std::vector<gp_reader::Element_Row> rows;
                        // Vertex k closes triangle k - 2, so the loop starts at the third vertex.
                        // k = 2 gives element 0 with (0, 1, 2), and k = 299 gives element 297 with
                        // (0, 298, 299).
                        for (int k = 2; k < 300; ++k)
                            rows.push_back({k - 2, KIND_TRI, {0, k - 1, k}});
                        return rows;
                    }(),
                    [] {
                        gp_reader::Group_Row g{0, "group-0", {}};
                        // 300 vertices make 298 triangles, all in the single group of the one face
                        // set.
                        for (int k = 0; k < 298; ++k)
                            g.members.push_back({ELEM, k});
                        return std::vector<gp_reader::Group_Row>{g};
                    }()}),
    gp_reader::Case_Name());

// A tetrahedron's surface: four points, four triangles in one face set.
const std::vector<gp_reader::Node_Row> tetra_nodes = {
    {0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1, 0}, {3, 0, 0, 1}};
const std::vector<gp_reader::Element_Row> tetra_triangles = {{0, KIND_TRI, {0, 2, 1}},
                                                             {1, KIND_TRI, {0, 1, 3}},
                                                             {2, KIND_TRI, {0, 3, 2}},
                                                             {3, KIND_TRI, {1, 2, 3}}};
const std::vector<gp_reader::Group_Row> tetra_group = {
    {0, "group-0", {{ELEM, 0}, {ELEM, 1}, {ELEM, 2}, {ELEM, 3}}}};
// The tetrahedron's faces in two face sets of two.
const std::vector<gp_reader::Group_Row> tetra_two_groups = {{0, "group-0", {{ELEM, 0}, {ELEM, 1}}},
                                                            {1, "group-1", {{ELEM, 2}, {ELEM, 3}}}};

const std::string tetra_points = "Coordinate3 {\n point [\n 0 0 0, 1 0 0, 0 1 0, 0 0 1 ]\n}\n";

// The layouts tools write: a list on its item's line, the next item right
// after "] }" on the next line or the same one, numbers joined by commas.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Reader_Cases,
    ::testing::Values(
        Reader_Case{"every_item_on_one_line", "OIV",
                    "#Inventor V2.1 ascii\nSeparator {\n"
                    "  Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ] }\n"
                    "  IndexedFaceSet { coordIndex [ 0,2,1,-1, 0,1,3,-1, 0,3,2,-1, 1,2,3,-1 ] }\n"
                    "}\n",
                    1, "", tetra_nodes, tetra_triangles, tetra_group},
        // gmsh's VRML: every point and index followed by a comma, the closing
        // bracket on a line of its own.
        Reader_Case{"indices_joined_by_commas", "OIV",
                    "#VRML V1.0 ascii\nCoordinate3 {\n  point [\n0 0 0,\n1 0 0,\n0 1 0,\n0 0 1,\n"
                    "  ]\n}\nDEF Surface1 IndexedFaceSet {\n  coordIndex [\n0,2,1,-1,\n0,1,3,-1,\n"
                    "  ]\n}\nDEF Surface2 IndexedFaceSet {\n  coordIndex [\n0,3,2,-1,\n1,2,3,-1,\n"
                    "  ]\n}\n",
                    1, "", tetra_nodes, tetra_triangles, tetra_two_groups},
        Reader_Case{"points_joined_by_commas", "OIV",
                    "Coordinate3 {\n point [ 0,0,0,1,0,0 , 0,1,0,\t0,0,1 ]\n}\n"
                    "IndexedFaceSet {\n coordIndex [ 0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1 ]\n}\n",
                    1, "", tetra_nodes, tetra_triangles, tetra_group},
        Reader_Case{"face_set_on_the_line_after_the_closing_one", "OIV",
                    tetra_points + "IndexedFaceSet {\n coordIndex [ 0, 2, 1, -1, 0, 1, 3, -1 ] }\n"
                                   "IndexedFaceSet {\n coordIndex [ 0, 3, 2, -1, 1, 2, 3, -1 ] }\n",
                    1, "", tetra_nodes, tetra_triangles, tetra_two_groups},
        Reader_Case{"items_after_closing_brackets_on_the_same_line", "OIV",
                    "Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ] } DEF a IndexedFaceSet "
                    "{ coordIndex [ 0 2 1 -1 0 1 3 -1 ] } } IndexedFaceSet {\n"
                    " coordIndex [ 0 3 2 -1 1 2 3 -1 ]\n}\n",
                    1, "", tetra_nodes, tetra_triangles, tetra_two_groups},
        // The list keyword is looked for on the item's line only right after
        // the keyword and its brace; otherwise first on the later lines.
        Reader_Case{"list_keyword_not_next_on_the_item_line", "OIV",
                    "Coordinate3 { # point [ 5 5 5 ]\n point [ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ]\n}\n"
                    "IndexedFaceSet {\n coordIndex [ 0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1 ]\n}\n",
                    1, "", tetra_nodes, tetra_triangles, tetra_group},
        Reader_Case{"list_keyword_without_a_brace_and_bracket_on_the_next_line", "OIV",
                    "Coordinate3 point\n[ 0 0 0, 1 0 0, 0 1 0, 0 0 1 ]\n"
                    "IndexedFaceSet coordIndex [ 0 2 1 -1 0 1 3 -1 0 3 2 -1 1 2 3 -1 ]\n",
                    1, "", tetra_nodes, tetra_triangles, tetra_group},
        // A "]" after a comma is a word of its own and ends the list; one
        // joined to a number is not, as before: "3]" is the index 3 and the
        // face goes on.
        Reader_Case{"bracket_after_a_comma_ends_the_list",
                    "OIV",
                    tetra_points + "IndexedFaceSet {\n coordIndex [ 0,2,1,-1,],\n}\n"
                                   "IndexedFaceSet {\n coordIndex [ 0,1,3]\n 2 -1 ]\n}\n",
                    1,
                    "",
                    tetra_nodes,
                    {{0, KIND_TRI, {0, 2, 1}}, {1, KIND_TRI, {0, 1, 3}}, {2, KIND_TRI, {0, 3, 2}}},
                    {{0, "group-0", {{ELEM, 0}}}, {1, "group-1", {{ELEM, 1}, {ELEM, 2}}}}},
        // An item after other words on its line, as tools nest it.
        Reader_Case{"item_after_other_words_on_its_line", "OIV",
                    "#Inventor V2.1 ascii\nSeparator { Coordinate3 { point [ 0 0 0, 1 0 0, 0 1 0, "
                    "0 0 1 ] }\nDEF s Separator { IndexedFaceSet { coordIndex [ 0 2 1 -1 0 1 3 -1 "
                    "0 3 2 -1 1 2 3 -1 ] } }\n}\n",
                    1, "", tetra_nodes, tetra_triangles, tetra_group},
        // Lines after a list that start no item are passed over, as before.
        Reader_Case{
            "other_nodes_between_items_are_passed_over", "OIV",
            "Separator {\n Material { diffuseColor [ 1 0 0 ] }\n" + tetra_points +
                " ShapeHints { vertexOrdering COUNTERCLOCKWISE }\n"
                " IndexedFaceSet { coordIndex [ 0 2 1 -1 0 1 3 -1 ] } Normal { vector [ 0 0 1 ] }\n"
                " Material { }\n IndexedFaceSet {\n  coordIndex [\n 0 3 2 -1 1 2 3 -1\n ]\n }\n"
                "}\n",
            1, "", tetra_nodes, tetra_triangles, tetra_two_groups}),
    gp_reader::Case_Name());

// A random surface: two coordinate lists, face sets of faces of 3 to 6
// distinct vertices over the latest list.
struct Random_Surface {
    std::vector<std::vector<std::string>> points; // per list, "x y z" words
    std::vector<std::vector<std::vector<int>>> face_sets;
};

Random_Surface random_surface(std::mt19937 &random) {
    std::uniform_int_distribution<int> count(1, 5), vertices(3, 6), digit(0, 999);
    Random_Surface s;
    for (int list = 0; list < 2; ++list) {
        s.points.emplace_back();
        for (int p = count(random) + 5; p > 0; --p)
            s.points.back().push_back(std::to_string(digit(random)) + "e-2");
    }
    const int points = static_cast<int>(s.points.back().size());
    for (int set = count(random); set > 0; --set) {
        s.face_sets.emplace_back();
        for (int f = count(random); f > 0; --f) {
            std::vector<int> face(static_cast<std::size_t>(points));
            for (int v = 0; v < points; ++v)
                face[static_cast<std::size_t>(v)] = v;
            std::shuffle(face.begin(), face.end(), random);
            face.resize(static_cast<std::size_t>(vertices(random)));
            s.face_sets.back().push_back(face);
        }
    }
    return s;
}

// Each point's three words (the same word three times, scaled apart).
std::string point_words(const std::string &w, const char *between) {
    return w + between + "-" + w + between + "2" + w;
}

// The layout read before: keywords, brackets and numbers on lines of their
// own, blank-separated.
std::string classic_layout(const Random_Surface &s) {
    std::string t = "#Inventor V2.1 ascii\n";
    for (const auto &list : s.points) {
        t += "Coordinate3 {\n point\n [\n";
        for (const std::string &w : list)
            t += point_words(w, " ") + "\n";
        t += " ]\n}\n";
    }
    for (const auto &set : s.face_sets) {
        t += "IndexedFaceSet {\n coordIndex [\n";
        for (const auto &face : set) {
            for (int v : face)
                t += std::to_string(v) + " ";
            t += "-1\n";
        }
        t += " ]\n}\n";
    }
    return t;
}

// Lines of at most 255 characters are read whole: a list runs on on the
// next line once its line passes 200.
void wrap_long_line(std::string &t) {
    if (t.size() - (t.rfind('\n') + 1) > 200) t += "\n";
}

// Tools' layout: each item on one line, its list on the keyword line, the
// next item right after "] }" on the same line or the next, every number
// followed by a comma.
std::string one_line_layout(const Random_Surface &s) {
    std::string t = "#Inventor V2.1 ascii\nSeparator {\n";
    for (const auto &list : s.points) {
        t += " Coordinate3 { point [ ";
        for (const std::string &w : list) {
            t += point_words(w, ",") + ",";
            wrap_long_line(t);
        }
        t += " ] }";
    }
    int n = 0;
    for (const auto &set : s.face_sets) {
        t += (n % 2 ? " IndexedFaceSet" : "\nDEF s" + std::to_string(n) + " IndexedFaceSet");
        t += " { coordIndex [ ";
        for (const auto &face : set) {
            for (int v : face)
                t += std::to_string(v) + ",";
            t += "-1, ";
            wrap_long_line(t);
        }
        t += "] }";
        ++n;
    }
    return t + " }\n";
}

TEST(Oiv_Layouts, ToolLayoutsReadAsTheClassicOne) {
    std::mt19937 random(26);
    for (int round = 0; round < 40; ++round) {
        const Random_Surface s = random_surface(random);
        Run_Options o;
        gp_reader::Reader_Run classic("OIV", classic_layout(s), o);
        gp_reader::Reader_Run tools("OIV", one_line_layout(s), o);
        ASSERT_EQ(classic.result, 1);
        ASSERT_EQ(tools.result, 1);
        EXPECT_EQ(classic.messages + tools.messages, "");
        int triangles = 0;
        for (const auto &set : s.face_sets)
            for (const auto &face : set)
                triangles += static_cast<int>(face.size()) - 2;
        ASSERT_EQ(classic.model.element_count(), triangles) << round;
        ASSERT_EQ(classic.model.node_count(),
                  static_cast<int>(s.points[0].size() + s.points[1].size()));
        EXPECT_EQ(gp_reader::node_rows(tools.model), gp_reader::node_rows(classic.model)) << round;
        EXPECT_EQ(gp_reader::element_rows(tools.model), gp_reader::element_rows(classic.model))
            << round;
        EXPECT_EQ(gp_reader::group_rows(tools.model), gp_reader::group_rows(classic.model))
            << round;
    }
}

} // namespace
