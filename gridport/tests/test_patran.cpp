// The PATRAN neutral file reader: node and element packets with their shape
// codes and reductions, groups by property ids, pressures, temperatures and
// named components, packets skipped by their card count, files cut short.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "gridport/tests/reader_cases.h"

using namespace gridport;

namespace {

using gp_reader::count_up;
using gp_reader::Reader_Case;

// These aliases keep the expected member lists in the case tables short.
constexpr int NODE = MEMBER_NODE;
constexpr int ELEM = MEMBER_ELEMENT;
constexpr int IGNORED = MEMBER_IGNORED;

// A packet header card: type, ID, IV, KC.
std::string header(int type, int id, int iv, int kc) {
    // The widths in the format are minimums. A usual header fills 2 + 3 * 8 = 26 columns, and four
    // ints of 11 characters with the newline and the terminator take 46, so 64 bytes hold whatever
    // the arguments are.
    char line[64];
    // A one-digit type gets a leading blank, which keeps the type in its two columns: header(1, 8,
    // 0, 2) starts with " 1". KC is the number of cards a skipping reader passes over after this
    // one, so a caller has to keep it in step with the cards it appends.
    std::snprintf(line, sizeof line, "%2d%8d%8d%8d\n", type, id, iv, kc);
    return line;
}

// One card of 8-column integer fields.
std::string i8(std::vector<int> values) {
    // The size of the list is passed as the number of values per line, so the whole list stays on
    // a single card however long it is.
    return gp_reader::int_lines(8, values.size(), values);
}

// Builds a complete node packet: the header, the coordinate card and a fixed second card, which
// together match the KC of 2.
std::string node(int id, double x, double y, double z) {
    char line[64];
    // A negative value with a two-digit exponent fills its field exactly: -2.0 becomes
    // -2.000000000E+00, 16 characters. A negative value with a three-digit exponent would push the
    // following fields out of their columns.
    std::snprintf(line, sizeof line, "%16.9E%16.9E%16.9E\n", x, y, z);
    return header(1, id, 0, 2) + line + "1G       6       0       0  000000\n";
}

// An element packet: shape, node count, property id and the ids, 10 a card.
std::string element(int id, int shape, int count, int property_id, std::vector<int> ids) {
    // The shape code travels in IV. KC stays 2 even when the ids need a second card, as with 20
    // nodes, so the cases depend on the reader taking id cards by node count and not by KC.
    return header(2, id, shape, 2) + i8({count, 0, property_id, 0}) +
           gp_reader::int_lines(8, 10, ids);
}

// A distributed load on an element: node flags (columns 10-17), pressure.
std::string load(int element_id, const char *flags, const char *pressure) {
    // Nine zeros come first, which puts the flags at column 10, one character per node of the
    // element. Both cards are counted in the KC of 2.
    char lines[128];
    std::snprintf(lines, sizeof lines, "000000000%-8s\n%16s\n", flags, pressure);
    return header(6, element_id, 1, 2) + lines;
}

// The value is passed as text and not as a double, so a case controls the exact spelling in the
// 16-column field, for instance "1e300".
std::string temperature(int node_id, const char *value) {
    char line[64];
    std::snprintf(line, sizeof line, "%16s\n", value);
    return header(10, node_id, 1, 1) + line;
}

// Shared by the pressure cases. Its node ids start at 11, so an expected member {NODE, 11} cannot
// be confused with the element id 4 or with a corner position.
const std::string quad = element(4, 4, 4, 0, {11, 12, 13, 14});

// Holds no state of its own. The three suites below run the same test body, and a case differs
// from its neighbours only by its Reader_Case: file text, result, messages, then the expected
// nodes, elements and groups.
class Patran : public ::testing::TestWithParam<Reader_Case> {};

TEST_P(Patran, Reads) {
    gp_reader::expect_read(GetParam());
}

// These files all read with result 1. Higher-order shapes keep their leading corner nodes: 8
// quadrilateral ids reduce to 1..4 and 20 hexahedron ids to 1..8. The title card looks like a
// header of node 5, so a reader that ignored KC would store that node. Cards missing at the end of
// the input count as zeros: node 8 lands at the origin, and the tetrahedron gets four ids of 0,
// which earns a warning but no failure.
INSTANTIATE_TEST_SUITE_P(
    Packets, Patran,
    ::testing::Values(
        Reader_Case{
            "node_packet", "PATRAN", node(3, 1.5, -2.0, 3.25e-3), 1, "", {{3, 1.5, -2.0, 3.25e-3}}, {}, {}},
        Reader_Case{"shapes_and_reductions", "PATRAN",
                    element(1, 2, 2, 0, {1, 2}) + element(2, 3, 3, 0, {1, 2, 3}) +
                        element(3, 4, 8, 0, count_up(8)) + element(4, 5, 4, 0, count_up(4)) +
                        element(5, 7, 6, 0, count_up(6)) + element(6, 8, 20, 0, count_up(20)),
                    1,
                    "",
                    {},
                    {{1, KIND_LINE, {1, 2}},
                     {2, KIND_TRI, {1, 2, 3}},
                     {3, KIND_QUAD, {1, 2, 3, 4}},
                     {4, KIND_TET, {1, 2, 3, 4}},
                     {5, KIND_WEDGE, {1, 2, 3, 4, 5, 6}},
                     {6, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                    {}},
        Reader_Case{"title_summary_and_end_skipped_by_kc", "PATRAN",
                    header(25, 0, 0, 1) + " 1       5       0       2 a title like a header\n" +
                        header(26, 0, 0, 1) + "       1       1\n" + node(1, 0, 0, 0) +
                        header(99, 0, 0, 1) + "\n",
                    1,
                    "",
                    {{1, 0, 0, 0}},
                    {},
                    {}},
        Reader_Case{"node_cards_missing", "PATRAN", header(1, 8, 0, 2), 1, "", {{8, 0, 0, 0}}, {}, {}},
        Reader_Case{"element_id_card_missing", "PATRAN",
                    header(2, 5, 5, 2) + i8({4, 0, 0, 0}),
                    1,
                    "Warning: degenerate tet element 5: node 0 == node 1 (0).\n",
                    {},
                    {{5, KIND_TET, {0, 0, 0, 0}}},
                    {}}),
    gp_reader::Case_Name());

INSTANTIATE_TEST_SUITE_P(
    Failures, Patran,
    ::testing::Values(
        Reader_Case{"ten_node_tetrahedron", "PATRAN",
                    element(1, 5, 10, 0, count_up(10)),
                    0,
                    "Error at line 3: Unrecognized element type (only linear elements are "
                    "supported).\n",
                    {},
                    {},
                    {}},
        Reader_Case{"shape_6", "PATRAN",
                    element(1, 6, 6, 0, count_up(6)),
                    0,
                    "Error at line 3: Unrecognized element type.\n",
                    {},
                    {},
                    {}},
        // 20 ids at the most are read; a count beyond them is rejected.
        Reader_Case{"twenty_seven_node_hexahedron", "PATRAN",
                    element(1, 8, 27, 0, count_up(27)),
                    0,
                    "Error at line 4: Unrecognized element type (only linear elements are "
                    "supported).\n",
                    {},
                    {},
                    {}},
        Reader_Case{"huge_node_count", "PATRAN",
                    header(2, 1, 8, 2) + i8({2000000000, 0, 0, 0}),
                    0,
                    "Error at line 4: Unrecognized element type (only linear elements are "
                    "supported).\n",
                    {},
                    {},
                    {}},
        Reader_Case{"negative_node_count", "PATRAN",
                    header(2, 1, 3, 2) + i8({-3, 0, 0, 0}) + i8({1, 2, 3}),
                    0,
                    "Error at line 2: Unrecognized element type (only linear elements are "
                    "supported).\n",
                    {},
                    {},
                    {}},
        Reader_Case{"zero_node_count", "PATRAN",
                    header(2, 1, 3, 2) + i8({0, 0, 0, 0}),
                    0,
                    "Error at line 2: Unrecognized element type (only linear elements are "
                    "supported).\n",
                    {},
                    {},
                    {}},
        Reader_Case{"negative_component_count", "PATRAN",
                    header(21, 1, -4, 1) + "name\n",
                    0,
                    "Error: Couldn't allocate group.\n",
                    {},
                    {},
                    {}},
        Reader_Case{
            "negative_node_id", "PATRAN", node(-1, 0, 0, 0), 0, "Error: negative node id -1.\n", {}, {}, {}}),
    gp_reader::Case_Name());

INSTANTIATE_TEST_SUITE_P(
    Zoning, Patran,
    ::testing::Values(
        gp_reader::with_options(Reader_Case{"pressure_marks_flagged_nodes", "PATRAN",
                                            quad + load(4, "11000000", "101.7") +
                                                load(9, "11110000", "5.0"),
                                            1,
                                            "",
                                            {},
                                            {{4, KIND_QUAD, {11, 12, 13, 14}}},
                                            {{101, "group-101", {{NODE, 11}, {NODE, 12}}}}},
                                3, false, ZONING_PRESSURE, false),
        Reader_Case{"pressure_skipped_by_kc_under_groups", "PATRAN",
                    quad + load(4, "11000000", "101.7"),
                    1,
                    "",
                    {},
                    {{4, KIND_QUAD, {11, 12, 13, 14}}},
                    {}},
        gp_reader::with_options(Reader_Case{"temperatures", "PATRAN",
                                            temperature(5, "300.0") + temperature(6, "-0.5") +
                                                temperature(7, "1e300"),
                                            1,
                                            "",
                                            {},
                                            {},
                                            {{300, "group-300", {{NODE, 5}}},
                                             {0, "group-0", {{NODE, 6}}},
                                             {2147483647, "group-2147483647", {{NODE, 7}}}}},
                                3, false, ZONING_TEMPERATURE, false),
        Reader_Case{"named_component", "PATRAN",
                    header(21, 4, 7, 2) + "inlet  side\n" + i8({5, 11, 1, 12, 7, 3}),
                    1,
                    "",
                    {},
                    {},
                    {{4, "inlet--side", {{NODE, 11}, {IGNORED, 12}, {ELEM, 3}}}}},
        Reader_Case{"named_component_five_pairs_a_card", "PATRAN",
                    header(21, 2, 12, 3) + "g\n" + i8({2, 1, 7, 2, 8, 3, 9, 4, 11, 5}) +
                        i8({12, 6}),
                    1,
                    "",
                    {},
                    {},
                    {{2, "g", {{ELEM, 1}, {ELEM, 2}, {ELEM, 3}, {ELEM, 4}, {ELEM, 5}, {ELEM, 6}}}}},
        Reader_Case{"empty_named_component", "PATRAN",
                    header(21, 3, 0, 1) + "empty\n",
                    1,
                    "",
                    {},
                    {},
                    {{3, "empty", {}}}},
        // The members end with the input: a count beyond the file costs
        // nothing.
        Reader_Case{"named_component_cut_short", "PATRAN",
                    header(21, 3, 2000000000, 1) + "big\n" + i8({7, 1, 7}),
                    1,
                    "",
                    {},
                    {},
                    {{3, "big", {{ELEM, 1}, {ELEM, 0}, {IGNORED, 0}, {IGNORED, 0}, {IGNORED, 0}}}}},
        gp_reader::with_options(
            Reader_Case{"property_ids", "PATRAN",
                        element(1, 8, 8, 10, count_up(8)) + element(2, 4, 4, 3, {1, 2, 3, 4}),
                        1,
                        "",
                        {},
                        {{1, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, KIND_QUAD, {1, 2, 3, 4}}},
                        {{10, "group-10", {{ELEM, 1}}},
                         {3, "group-3", {{NODE, 1}, {NODE, 2}, {NODE, 3}, {NODE, 4}}}}},
            3, false, ZONING_ID, false),
        Reader_Case{"property_ids_unused_under_groups", "PATRAN",
                    element(1, 8, 8, 10, count_up(8)),
                    1,
                    "",
                    {},
                    {{1, KIND_HEX, {1, 2, 3, 4, 5, 6, 7, 8}}},
                    {}}),
    gp_reader::Case_Name());

// samples/gridport/block.neu (make_block_neu.py): two hexahedra with boundary
// quadrilaterals in named components, converted end to end.
TEST(Patran_Block, NamedComponentsBecomeTypedZones) {
    // The comparison with the golden file pins the exact text. The checks below look at its
    // meaning, so they still hold the zones to their types and sizes after the golden file has
    // been regenerated.
    const std::string text = gp_reader::expect_golden({"-tPATRAN", "../samples/gridport/block.neu"},
                                                      "tests/golden/block-patran.cas");
    // Filled by the call below through the pointer: the number of faces under each zone name.
    std::map<std::string, int> faces;
    auto zones = gp_reader::checked_volume_zones(text, &faces);
    // Turns the map from zone id to (type, name) around, so the checks can go by name and do not
    // depend on how ids are handed out.
    std::map<std::string, std::string> type_of;
    for (const auto &[id, zone] : zones)
        type_of[zone.second] = zone.first;
    // A missing name makes operator[] return an empty string, or 0 in the face counts, so an
    // absent zone shows up as a failed comparison and not as a crash.
    EXPECT_EQ(type_of["inlet"], "velocity-inlet");
    EXPECT_EQ(type_of["outlet"], "outflow");
    EXPECT_EQ(type_of["fluid"], "fluid");
    // The four counts fit together: two hexahedra have 2 * 6 = 12 sides, and 1 inlet + 1 outlet +
    // 8 other exterior faces + 2 sides of the one shared face make 12.
    EXPECT_EQ(faces["inlet"], 1);
    EXPECT_EQ(faces["outlet"], 1);
    EXPECT_EQ(faces["default-exterior"], 8);
    EXPECT_EQ(faces["default-interior two-sided"], 1);
}

// Packets made of random headers and cards: every file ends with 1, or 0 after a message
// (the sanitizers watch the reads).
TEST(Patran_Robustness, RandomFilesEndCleanly) {
    // The pieces follow the field widths of the format, two columns for a type and eight for an
    // integer, so that random text often forms real headers. Counts such as 27, -40 and 99999999
    // lie outside what an element may have. The newline is listed twice to raise its share.
    const std::vector<const char *> pieces = {
        " 1",       " 2",       " 6",       "10",       "21",       "25",       "99",
        "       1", "       8", "      20", "      27", "     -40", "99999999", "   101.7",
        "1",        "0",        "\n",       "\n",       " ",        "x"};
    // The loop picks with round % 5, so a method added here needs that divisor changed too. 2000
    // rounds give each method 400 files.
    const int zonings[] = {ZONING_NONE, ZONING_GROUP, ZONING_ID, ZONING_PRESSURE,
                           ZONING_TEMPERATURE};
    // Created once, outside the loop: the text of a round depends on the draws before it, so a
    // failing round is reproduced by running from round 0.
    gp_reader::Random_Text random(99);
    for (int round = 0; round < 2000; ++round) {
        const std::string text = random.next(pieces, 300);
        Run_Options o;
        o.zoning_method = zonings[round % 5];
        gp_reader::Reader_Run run("PATRAN", text, o);
        EXPECT_TRUE(run.result == 0 || run.result == 1) << round;
        // A failure has to explain itself. Being cut short is not an error for this format, as the
        // cases with missing cards show, so a 0 without a message would point to a path that gives
        // up silently.
        if (run.result == 0) {
            EXPECT_NE(run.messages, "") << round;
        }
    }
}

} // namespace
