// The Open Inventor reader: coordinate lists, indexed face sets as fans of
// triangles in one group per face set, and lists cut short.
#include <gtest/gtest.h>

#include <string>

#include "gridport/tests/reader_case.h"

using namespace gridport;

namespace {

using gp_reader::Reader_Case;
using gp_reader::Reader_Cases;

constexpr int ELEM = MEMBER_ELEMENT;

const std::string square = "Coordinate3 {\n point [\n 0 0 0, 1 0 0, 1 1 0, 0 1 0 ]\n}\n";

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
                        std::string points, face;
                        for (int k = 0; k < 300; ++k) {
                            points += std::to_string(k) + " 0 0\n";
                            face += std::to_string(k) + (k % 10 == 9 ? "\n" : " ");
                        }
                        return "Coordinate3 {\n point [\n" + points +
                               "]\n}\nIndexedFaceSet {\n coordIndex [ " + face + "-1 ]\n}\n";
                    }(),
                    1,
                    "",
                    [] {
                        std::vector<gp_reader::Node_Row> rows;
                        for (int k = 0; k < 300; ++k)
                            rows.push_back({k, double(k), 0, 0});
                        return rows;
                    }(),
                    [] {
                        std::vector<gp_reader::Element_Row> rows;
                        for (int k = 2; k < 300; ++k)
                            rows.push_back({k - 2, KIND_TRI, {0, k - 1, k}});
                        return rows;
                    }(),
                    [] {
                        gp_reader::Group_Row g{0, "group-0", {}};
                        for (int k = 0; k < 298; ++k)
                            g.members.push_back({ELEM, k});
                        return std::vector<gp_reader::Group_Row>{g};
                    }()}),
    gp_reader::Case_Name());

} // namespace
