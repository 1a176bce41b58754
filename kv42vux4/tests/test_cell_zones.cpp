// Zone keys: short names, zone names and types, and the conversion of
// cell-type codes with its limits, clash checks and renumbering.
#include <gtest/gtest.h>

#include "kv42vux4/case_reader.h"
#include "kv42vux4/cell_zones.h"
#include "kv42vux4/messages.h"

using namespace kv42vux4;

namespace {

// Collects the library's messages in a string while the object is in scope. The tests mostly build
// a one-row model with row_model, put a Capture in place, run assign_cell_zones, and then compare
// the keys, zone numbers and complete message text. The name and liveness tests skip the
// assignment and set the model's tables by hand.
struct Capture {
    std::string text;
    // The registered pointer refers to this object's own text member, so a Capture has to stay
    // where it was created. A copy would leave the pointer on the original's string.
    Capture() { set_message_capture(&text); }
    // Passing null withdraws the pointer before text is destroyed. It does not put back an earlier
    // target, so a nested Capture would end the outer one too.
    ~Capture() { set_message_capture(nullptr); }
};

// A model of one row of cells with the given codes and zone numbers.
Structured_Model row_model(const std::vector<std::int32_t> &codes,
                           const std::vector<std::int32_t> &numbers) {
    // With nj and nk at 1, the cell index equals the position in the two input vectors. Both
    // vectors need the same length, because numbers is indexed up to codes.size().
    Structured_Model m;
    reset_zone_tables(m);
    m.dimensions = 2;
    m.ni = static_cast<int>(codes.size());
    m.nj = 1;
    m.nk = 1;
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // model, hence EXPECT here.
    EXPECT_TRUE(allocate_cell_tables(m));
    for (std::size_t c = 0; c < codes.size(); ++c) {
        m.cell_type[c] = codes[c];
        m.zone_number[c] = numbers[c];
    }
    return m;
}

// Goes through zone_key instead of copying m.zone, because the two differ for numbered fluid
// zones: such a cell holds 74 in m.zone while its key is 133 or above.
std::vector<std::int32_t> keys_of(const Structured_Model &m) {
    std::vector<std::int32_t> keys;
    for (std::int64_t c = 0; c < m.cell_count(); ++c)
        keys.push_back(zone_key(m, c));
    return keys;
}

std::vector<std::int32_t> numbers_of(const Structured_Model &m) {
    // Copies exactly cell_count entries, so the comparison with an expected vector does not depend
    // on the table having that exact size.
    return std::vector<std::int32_t>(m.zone_number.begin(), m.zone_number.begin() + m.cell_count());
}

} // namespace

struct Short_Name_Case {
    int key;
    const char *name;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case would be shown as raw bytes.
void PrintTo(const Short_Name_Case &c, std::ostream *os) {
    *os << "key " << c.key;
}

class Short_Names : public ::testing::TestWithParam<Short_Name_Case> {};

TEST_P(Short_Names, EncodeTheKey) {
    EXPECT_EQ(zone_short_name(GetParam().key), GetParam().name) << GetParam().key;
}

// The values sit at the edges of each block of keys. Within a block the second character counts 0
// to 9 and then A to Z: key 10 is offset 9 from key 1 and gives W9, key 11 is offset 10 and gives
// WA, key 36 is offset 35 and gives WZ. Keys 73 to 76 have a single character padded with a blank
// to keep the width at two. The R block stops at R8 because key 132 already starts the next block.
INSTANTIATE_TEST_SUITE_P(KeySpace, Short_Names,
                         ::testing::Values(Short_Name_Case{1, "W0"}, Short_Name_Case{2, "W1"},
                                           Short_Name_Case{10, "W9"}, Short_Name_Case{11, "WA"},
                                           Short_Name_Case{36, "WZ"}, Short_Name_Case{37, "Z0"},
                                           Short_Name_Case{71, "ZY"}, Short_Name_Case{72, "ZZ"},
                                           Short_Name_Case{73, "S "}, Short_Name_Case{74, ". "},
                                           Short_Name_Case{75, "C "}, Short_Name_Case{76, "O "},
                                           Short_Name_Case{77, "I0"}, Short_Name_Case{112, "IZ"},
                                           Short_Name_Case{113, "F0"}, Short_Name_Case{122, "F9"},
                                           Short_Name_Case{123, "R0"}, Short_Name_Case{131, "R8"},
                                           Short_Name_Case{132, "*0"}, Short_Name_Case{133, "*1"},
                                           Short_Name_Case{167, "*Z"}, Short_Name_Case{168, "??"},
                                           Short_Name_Case{-1, "??"}));

// Names and type numbers are listed separately because one does not determine the other:
// "interior" goes with face type 2 for fluid but 3 for solid, and "solid" with cell type 17 or 1.
struct Zone_Name_Case {
    const char *what;
    int key;
    bool conducting;  // zone number key - 1 marked conducting
    bool temperature; // energy equation active
    bool pressure;    // key marked pressure
    const char *cell_name;
    int cell_type;
    const char *face_name;
    int face_type;
};

void PrintTo(const Zone_Name_Case &c, std::ostream *os) {
    *os << c.what;
}

class Zone_Names : public ::testing::TestWithParam<Zone_Name_Case> {};

// Only the zone tables and the temperature flag are filled in. No cells are allocated, so the four
// lookups must work from the key and these tables alone.
TEST_P(Zone_Names, FollowTheFirstRowThatApplies) {
    const Zone_Name_Case &c = GetParam();
    Structured_Model m;
    reset_zone_tables(m);
    m.temperature_active = c.temperature;
    // The conducting table is indexed by zone number, one less than the wall key: key 5 marks
    // entry 4. The range test keeps keys such as 140 from indexing the table.
    if (c.conducting && c.key >= 1 && c.key <= 132)
        m.conducting[static_cast<std::size_t>(c.key - 1)] = 1;
    // Unlike conducting, the pressure table is indexed by the key itself, so key 80 marks entry
    // 80.
    if (c.pressure && c.key >= 1 && c.key <= 132) m.pressure[static_cast<std::size_t>(c.key)] = 1;
    EXPECT_STREQ(cell_zone_name(m, c.key), c.cell_name) << c.what;
    EXPECT_EQ(cell_zone_type(m, c.key), c.cell_type) << c.what;
    EXPECT_STREQ(face_zone_name(m, c.key), c.face_name) << c.what;
    EXPECT_EQ(face_zone_type(m, c.key), c.face_type) << c.what;
}

// Two pairs of cases differ in a single flag to show what decides the row: key 5 is solid with the
// energy equation on and a wall with it off, and key 80 is a pressure inlet or a velocity inlet
// depending on its pressure mark.
INSTANTIATE_TEST_SUITE_P(
    Table, Zone_Names,
    ::testing::Values(
        Zone_Name_Case{"conducting wall", 5, true, true, false, "solid", 17, "interior", 3},
        Zone_Name_Case{"conducting wall, energy off", 5, true, false, false, "wall", 1, "wall", 3},
        Zone_Name_Case{"wall zone 36-71", 50, false, true, false, "wall", 1, "wall", 3},
        Zone_Name_Case{"type 1", 1, false, false, false, "wall", 1, "wall", 3},
        Zone_Name_Case{"fluid zone", 140, false, false, false, "fluid", 1, "interior", 2},
        Zone_Name_Case{"fluid", 74, false, false, false, "fluid", 1, "interior", 2},
        Zone_Name_Case{"pressure inlet", 80, false, false, true, "pressure-inlet", 1,
                       "pressure-inlet", 4},
        Zone_Name_Case{"velocity inlet", 80, false, false, false, "velocity-inlet", 1,
                       "velocity-inlet", 10},
        Zone_Name_Case{"outlet", 76, false, false, false, "pressure-outlet", 1, "pressure-outlet",
                       5},
        Zone_Name_Case{"symmetry", 73, false, false, false, "symmetry", 1, "symmetry", 7},
        Zone_Name_Case{"cyclic", 75, false, false, false, "periodic", 1, "periodic", 6},
        Zone_Name_Case{"F and R keys", 120, false, false, false, "solid", 1, "interior", 3}),
    [](const auto &info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, so "wall zone 36-71" becomes wall_zone_36_71. Two descriptions that differ only
        // in punctuation would collide.
        std::string n = info.param.what;
        // The cast is needed because std::isalnum is undefined for negative values, which a plain
        // char can hold.
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// One row of cells before and after assignment. The four vectors run in parallel, one entry per
// cell.
struct Assign_Case {
    const char *what;
    // Codes 1, 3, 4, 5, 6 and 8 lead straight to keys 1, 73, 74, 75, 76 and 75, whatever the zone
    // number. Codes 2 (wall), 7 (inlet), 9 (conducting wall), 10 (fluid zone) and 11 (pressure)
    // combine with the number.
    std::vector<std::int32_t> codes, numbers;
    // Walls of both kinds get number + 1, inlets and pressure cells number + 77, and fluid zones
    // number + 133. So wall 3 gives 4, inlet 4 gives 81, pressure 6 gives 83 and fluid zone 0
    // gives 133.
    std::vector<std::int32_t> keys;        // effective keys afterwards
    // Numbers above the limit drop to it: 70 for walls, 35 for conducting walls, inlets and
    // pressure cells. Negative ones rise to the first zone, 1 for a wall and 0 for an inlet. A
    // direct or unsupported code leaves the number as it was.
    std::vector<std::int32_t> new_numbers; // zone numbers afterwards
    // Complete text in order, compared exactly, so an extra or repeated message fails the case. A
    // renumbering is reported once per old number even when several cells share it, while an
    // unsupported code is reported for each cell.
    std::string messages;
};

void PrintTo(const Assign_Case &c, std::ostream *os) {
    *os << c.what;
}

class Assign_Cell_Zones : public ::testing::TestWithParam<Assign_Case> {};

TEST_P(Assign_Cell_Zones, KeysNumbersAndMessages) {
    const Assign_Case &c = GetParam();
    Structured_Model m = row_model(c.codes, c.numbers);
    // Created after the model is built, so only messages from the assignment are compared.
    Capture capture;
    // Clashes, limits and unsupported codes are repaired with a warning and still return 0.
    EXPECT_EQ(assign_cell_zones(m), 0);
    EXPECT_EQ(keys_of(m), c.keys) << c.what;
    EXPECT_EQ(numbers_of(m), c.new_numbers) << c.what;
    EXPECT_EQ(capture.text, c.messages) << c.what;
    // Checks the in-use marks only for keys 1 to 132. Fluid zone keys from 133 up are left out.
    for (std::int32_t key : c.keys)
        if (key >= 1 && key <= 132) {
            EXPECT_TRUE(m.zone_in_use[static_cast<std::size_t>(key)]) << key;
        }
}

// In a clash the kind met first keeps the number, and all cells of the later kind with that number
// move. The search for a free number runs down from 35: with walls at 35, 34 and 4, a conducting
// wall numbered 4 finds keys 36 and 35 taken and settles on 33, key 34. It ends at the clashing
// number itself, so with both kinds at 35 nothing moves and no CHANGING line follows the warning.
INSTANTIATE_TEST_SUITE_P(
    Codes, Assign_Cell_Zones,
    ::testing::Values(Assign_Case{"direct codes",
                                  {1, 3, 4, 5, 6, 8},
                                  {9, 9, 9, 9, 9, 9},
                                  {1, 73, 74, 75, 76, 75},
                                  {9, 9, 9, 9, 9, 9},
                                  ""},
                      Assign_Case{"numbered zones",
                                  {2, 7, 9, 11, 10},
                                  {3, 4, 5, 6, 0},
                                  {4, 81, 6, 83, 133},
                                  {3, 4, 5, 6, 0},
                                  ""},
                      Assign_Case{"wall number too large, all such cells move",
                                  {2, 4, 2},
                                  {75, 0, 75},
                                  {71, 74, 71},
                                  {70, 0, 70},
                                  " (*)-WARNING: ZONE NUMBER  75 TOO LARGE.\n"
                                  " (*)-THERE ARE  70 WALL            CELL ZONES.\n"
                                  " (*)- CHANGING BFC ZONE  75 TO  70\n"},
                      Assign_Case{"inlet number 36",
                                  {7},
                                  {36},
                                  {112},
                                  {35},
                                  " (*)-WARNING: ZONE NUMBER  36 TOO LARGE.\n"
                                  " (*)-THERE ARE  35 INLET           CELL ZONES.\n"
                                  " (*)- CHANGING BFC ZONE  36 TO  35\n"},
                      Assign_Case{"conducting wall and pressure limits",
                                  {9, 11},
                                  {40, 99},
                                  {36, 112},
                                  {35, 35},
                                  " (*)-WARNING: ZONE NUMBER  40 TOO LARGE.\n"
                                  " (*)-THERE ARE  35 CONDUCTING WALL CELL ZONES.\n"
                                  " (*)- CHANGING BFC ZONE  40 TO  35\n"
                                  " (*)-WARNING: ZONE NUMBER  99 TOO LARGE.\n"
                                  " (*)-THERE ARE  35 PRESSURE        CELL ZONES.\n"
                                  " (*)- CHANGING BFC ZONE  99 TO  35\n"},
                      Assign_Case{"wall then conducting wall with the same number",
                                  {2, 9, 9},
                                  {4, 4, 4},
                                  {5, 36, 36},
                                  {4, 35, 35},
                                  "WARNING: WALL WITH SAME ZONE NUMBER ALREADY EXISTS.\n"
                                  " (*)- BFC ZONE NUMBER   4\n"
                                  " (*)- CHANGING BFC ZONE   4 TO  35\n"},
                      Assign_Case{"conducting wall then wall with the same number",
                                  {9, 2},
                                  {4, 4},
                                  {5, 36},
                                  {4, 35},
                                  "WARNING: CONDUCTING WALL WITH SAME ZONE NUMBER ALREADY EXISTS\n"
                                  " (*)- BFC ZONE NUMBER   4\n"
                                  " (*)- CHANGING BFC ZONE   4 TO  35\n"},
                      Assign_Case{
                          "pressure then inlet with the same number",
                          {11, 7},
                          {3, 3},
                          {80, 112},
                          {3, 35},
                          "WARNING: PRESSURE BOUNDARY WITH SAME ZONE NUMBER ALREADY EXISTS.\n"
                          " (*)- BFC ZONE NUMBER   3\n"
                          " (*)- CHANGING BFC ZONE   3 TO  35\n"},
                      Assign_Case{"inlet then pressure with the same number",
                                  {7, 11},
                                  {3, 3},
                                  {80, 112},
                                  {3, 35},
                                  "WARNING: INLET WITH SAME ZONE NUMBER ALREADY EXISTS.\n"
                                  " (*)- BFC ZONE NUMBER   3\n"
                                  " (*)- CHANGING BFC ZONE   3 TO  35\n"},
                      Assign_Case{"free number search skips keys in use",
                                  {2, 2, 2, 9},
                                  {35, 34, 4, 4},
                                  {36, 35, 5, 34},
                                  {35, 34, 4, 33},
                                  "WARNING: WALL WITH SAME ZONE NUMBER ALREADY EXISTS.\n"
                                  " (*)- BFC ZONE NUMBER   4\n"
                                  " (*)- CHANGING BFC ZONE   4 TO  33\n"},
                      Assign_Case{"free number search stops at the number itself",
                                  {2, 9},
                                  {35, 35},
                                  {36, 36},
                                  {35, 35},
                                  "WARNING: WALL WITH SAME ZONE NUMBER ALREADY EXISTS.\n"
                                  " (*)- BFC ZONE NUMBER  35\n"},
                      Assign_Case{"unsupported code, message per cell",
                                  {12, 0},
                                  {0, 0},
                                  {36, 36},
                                  {0, 0},
                                  "CELL TYPE FOUND WHICH IS NOT SUPPORTED,\n"
                                  "CELL CONVERTED TO A WALL WZ\n"
                                  "CELL TYPE FOUND WHICH IS NOT SUPPORTED,\n"
                                  "CELL CONVERTED TO A WALL WZ\n"},
                      Assign_Case{"negative numbers move to the first zone",
                                  {2, 7},
                                  {-3, -1},
                                  {2, 77},
                                  {1, 0},
                                  " (*)-WARNING: ZONE NUMBER  -3 IS NEGATIVE.\n"
                                  " (*)- CHANGING BFC ZONE  -3 TO   1\n"
                                  " (*)-WARNING: ZONE NUMBER  -1 IS NEGATIVE.\n"
                                  " (*)- CHANGING BFC ZONE  -1 TO   0\n"},
                      Assign_Case{"renumbered cells meet the number of other cells",
                                  {2, 2, 2},
                                  {80, 70, 90},
                                  {71, 71, 71},
                                  {70, 70, 70},
                                  " (*)-WARNING: ZONE NUMBER  80 TOO LARGE.\n"
                                  " (*)-THERE ARE  70 WALL            CELL ZONES.\n"
                                  " (*)- CHANGING BFC ZONE  80 TO  70\n"
                                  " (*)-WARNING: ZONE NUMBER  90 TOO LARGE.\n"
                                  " (*)-THERE ARE  70 WALL            CELL ZONES.\n"
                                  " (*)- CHANGING BFC ZONE  90 TO  70\n"}),
    [](const auto &info) {
        // Same conversion as for the zone names. Here a comma followed by a blank gives two
        // underscores.
        std::string n = info.param.what;
        for (char &ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The stored fluid zone number is the file's number plus one, which leaves 0 to mean plain fluid.
// Number 0 is stored as 1 and gives key 133, and 34 is stored as 35 and gives 167, the last key
// with a short name.
TEST(AssignCellZones, FluidZoneNumberGivesKeyAndShortName) {
    Structured_Model m = row_model({10, 10}, {0, 34});
    Capture capture;
    ASSERT_EQ(assign_cell_zones(m), 0);
    // The cell's zone stays at plain fluid, 74; the separate fluid zone number is what raises the
    // key.
    EXPECT_EQ(m.zone[0], 74);
    EXPECT_EQ(m.fluid_zone_number[0], 1);
    EXPECT_EQ(zone_key(m, 0), 133);
    EXPECT_EQ(zone_short_name(zone_key(m, 0)), "*1");
    EXPECT_EQ(zone_key(m, 1), 167);
    EXPECT_TRUE(is_live_cell(m, 0));
    EXPECT_EQ(capture.text, "");
}

// Covers the first number past the limit, a far larger one and a negative one. Wall and inlet
// numbers out of range are moved with a warning, but here the assignment returns an error status.
TEST(AssignCellZones, FluidZoneNumbersBeyondTheKeySpaceAreRejected) {
    for (std::int32_t bad : {35, 200, -2}) {
        Structured_Model m = row_model({4, 10}, {0, bad});
        Capture capture;
        EXPECT_EQ(assign_cell_zones(m), status_bad_fluid_zone) << bad;
        EXPECT_EQ(capture.text, "ERROR: FLUID ZONE NUMBER " + right_aligned(bad, 3) +
                                    " OUT OF RANGE (0 TO  34).\n");
        // The rejected number is not stored, so the cell still reads as plain fluid with key 74
        // rather than a key past 167.
        EXPECT_EQ(m.fluid_zone_number[1], 0);
        EXPECT_EQ(zone_key(m, 1), 74);
    }
}

TEST(AssignCellZones, PressureFlagsAreClearedFirst) {
    Structured_Model m = row_model({4, 11}, {0, 2});
    // A leftover mark from earlier use, on a key that no cell in this model has.
    m.pressure[90] = 1;
    m.zone_in_use[90] = 1;
    Capture capture;
    ASSERT_EQ(assign_cell_zones(m), 0);
    EXPECT_FALSE(m.pressure[90]);
    // Pressure cell number 2 gives key 2 + 77 = 79, so this mark comes from the assignment itself.
    EXPECT_TRUE(m.pressure[79]);
    // With its old mark gone, key 90 falls back to the velocity inlet name.
    EXPECT_STREQ(face_zone_name(m, 90), "velocity-inlet");
    EXPECT_STREQ(face_zone_name(m, 79), "pressure-inlet");
}

// In contrast to the pressure marks, conducting marks set beforehand must survive the assignment,
// since they can come from settings and not from cell codes. Entry 3 matches no cell here, and
// entry 7 is added by the cell with code 9.
TEST(AssignCellZones, ConductingFlagsFromSettingsStayAndAreAddedTo) {
    Structured_Model m = row_model({9}, {7});
    m.conducting[3] = 1;
    m.conducting_walls_present = true;
    Capture capture;
    ASSERT_EQ(assign_cell_zones(m), 0);
    EXPECT_TRUE(m.conducting[3]);
    EXPECT_TRUE(m.conducting[7]);
    // The flag is changed after assignment and the same cell changes with it, so liveness of a
    // conducting wall is worked out at each call and not stored.
    m.temperature_active = true;
    EXPECT_TRUE(is_live_cell(m, 0));
    m.temperature_active = false;
    EXPECT_FALSE(is_live_cell(m, 0));
}

// Wall number 40 is within the wall limit of 70, so only the clash with a conducting wall matters
// here. No free number can be found, so the cell keeps number 40 and key 41, and the warning has
// no CHANGING line.
TEST(AssignCellZones, WallAboveThirtyFiveWithEveryKeyTakenKeepsItsNumber) {
    Structured_Model m = row_model({2}, {40});
    // Fills keys 1 to 41, which includes the wall's own key, 40 + 1.
    for (int k = 1; k <= 41; ++k)
        m.zone_in_use[static_cast<std::size_t>(k)] = 1;
    // Indexed by zone number, so this marks the wall with key 41 as conducting and sets up the
    // clash with the code 2 cell.
    m.conducting[40] = 1;
    m.conducting_walls_present = true;
    Capture capture;
    ASSERT_EQ(assign_cell_zones(m), 0);
    EXPECT_EQ(m.zone[0], 41);
    EXPECT_EQ(m.zone_number[0], 40);
    EXPECT_EQ(capture.text, "WARNING: CONDUCTING WALL WITH SAME ZONE NUMBER ALREADY EXISTS\n"
                            " (*)- BFC ZONE NUMBER  40\n");
}

// Scanning the whole row again for each distinct number would mean 20000 x 20000, or 400 million,
// cell visits, which would show in the run time.
TEST(AssignCellZones, ManyDistinctLargeNumbersStayLinear) {
    // Every cell a wall with its own too-large number: each is reported and
    // moved to zone 70 once.
    const int n = 20000;
    std::vector<std::int32_t> codes(n, 2), numbers(n);
    for (int c = 0; c < n; ++c)
        numbers[static_cast<std::size_t>(c)] = 100 + c;
    Structured_Model m = row_model(codes, numbers);
    Capture capture;
    ASSERT_EQ(assign_cell_zones(m), 0);
    // ASSERT stops at the first wrong cell, where EXPECT could print up to 20000 failures.
    for (int c = 0; c < n; ++c)
        ASSERT_EQ(m.zone[static_cast<std::size_t>(c)], 71);
    // Each report has three lines: the warning, the count of zones and the change. That makes
    // 60000 lines, and a second report of any number would raise the count.
    EXPECT_EQ(std::count(capture.text.begin(), capture.text.end(), '\n'), 3 * n);
}

// Zones are written straight into the table without an assignment, so the result depends on the
// zone value and not on the cell codes. Keys 74, 115 and 140 are live, while the walls 1 and 2 and
// the symmetry zone 73 are not.
TEST(LiveCells, FollowTheZoneOfTheCell) {
    Structured_Model m = row_model({4, 4, 4, 4, 4, 4}, {0, 0, 0, 0, 0, 0});
    const std::int32_t zones[] = {74, 115, 140, 2, 73, 1};
    for (int c = 0; c < 6; ++c)
        m.zone[static_cast<std::size_t>(c)] = zones[c];
    const bool live[] = {true, true, true, false, false, false};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(is_live_cell(m, c), live[c]) << zones[c];
    // Indices outside the six cells must give false, so callers may ask about a neighbour beyond
    // the edge of the grid.
    EXPECT_FALSE(is_live_cell(m, -1));
    EXPECT_FALSE(is_live_cell(m, 100));
}
