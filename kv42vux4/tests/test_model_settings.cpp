// The model settings section: the 42 blocks in both forms, the header caps
// and the values kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "kv42vux4/case_reader.h"
#include "kv42vux4/cell_zones.h"
#include "kv42vux4/messages.h"
#include "kv42vux4/model_settings.h"
#include "kv42vux4/tests/fixture_writer.h"

using namespace kv42vux4;
using namespace kv42vux4::fixtures;

namespace {

// Holds what one read leaves behind: the returned status, the messages captured while it ran and
// the filled model, so a test can show the messages when its status check fails.
struct Result {
    int status = 0;
    std::string messages;
    Structured_Model model;
};

// The fluid list holds one number per cell, so its length in these cases is this product, 12.
constexpr int cells = 4 * 3; // the 4 x 3 grid of every case below

// Keys 2, 74, 77 and 80 in use: four zones with per-zone values.
std::vector<std::int32_t> four_zone_flags() {
    // Entry k - 1 holds the flag of key k, hence the - 1 in each index. The vector ends at key 80,
    // the highest key set, and the ascending order of the set keys decides which key a per-zone
    // value belongs to.
    std::vector<std::int32_t> flags(80, 0);
    flags[2 - 1] = flags[74 - 1] = flags[77 - 1] = flags[80 - 1] = 1;
    return flags;
}

// Builds a case whose settings section is followed by a title. The title is the probe: its message
// appears only if the reader ended the settings body at the right place. With the zone list the
// settings stand at index 3 of d.sections, which later tests use to reach into them; without the
// list they move to index 2.
Case_Description settings_case(const Settings &st, std::vector<std::int32_t> flags,
                               bool with_zone_list = true) {
    Case_Description d;
    d.sections.push_back(file_information("CASE"));
    d.sections.push_back(grid_size(1, 1, 2, 3, 2, 1));
    if (with_zone_list)
        d.sections.push_back(zone_list(flags, static_cast<std::int32_t>(st.zone_count)));
    d.sections.push_back(model_settings(st));
    d.sections.push_back(title_section("AFTER THE SETTINGS"));
    return d;
}

// The four values of each list belong to keys 2, 74, 77 and 80 in that order: the 1 in third place
// of the pressure list is for key 77, the 1 in first place of the conducting list for key 2. The
// fluid list has 12 numbers, with the upper limit 35 at cell index 4 and a nonzero last entry, so
// a list that is cut short would show.
Settings four_zone_settings() {
    Settings st;
    st.zone_count = 4;
    st.cell_count = cells;
    st.temperature_active = 1;
    st.conducting_present = 1;
    st.pressure = {0, 0, 1, 0};
    st.conducting = {1, 0, 0, 0};
    st.fluid = {0, 1, 2, 3, 35, 0, 0, 0, 0, 0, 0, 7};
    return st;
}

// Renders the description in the given form and reads it back from memory, so writer and reader
// have to agree on the form for a status of 0.
Result read_case(const Case_Description &d, Form form) {
    Result r;
    Record_Reader reader;
    reader.open_memory(render(d, form), form, case_file_channel);
    set_message_capture(&r.messages);
    r.status = read_case_file("settings.cas", reader, r.model);
    // The capture pointer outlives this call, so it is cleared once the read is over. Left set,
    // later messages would go to a string that no longer exists.
    set_message_capture(nullptr);
    return r;
}

} // namespace

// Each test of this suite runs once per form, since the same settings must give the same model
// whether they arrive as text lines or as records.
class Model_Settings : public ::testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(BothForms, Model_Settings, ::testing::Values(formatted, unformatted),
                         [](const auto &info) { return std::string(form_name(info.param)); });

TEST_P(Model_Settings, KeepsFlagsAndFluidZoneNumbers) {
    Result r = read_case(settings_case(four_zone_settings(), four_zone_flags()), GetParam());
    ASSERT_EQ(r.status, 0) << r.messages;
    // The section after the settings is read: the body ended at its marker.
    EXPECT_NE(r.messages.find("TITLE:  AFTER THE SETTINGS\n"), std::string::npos);
    const Structured_Model &m = r.model;
    EXPECT_TRUE(m.temperature_active);
    EXPECT_TRUE(m.conducting_walls_present);
    // The per-zone lists go to the keys in use, in ascending order.
    EXPECT_TRUE(m.pressure[77]);
    // Key 80 took the fourth value and key 2 the first, both 0. A list spread one key too late
    // would put the 1 on key 80 and fail here.
    EXPECT_FALSE(m.pressure[80]);
    EXPECT_FALSE(m.pressure[2]);
    EXPECT_TRUE(m.conducting[1]); // key 2 is wall zone number 1
    // The two tables count differently: pressure is indexed by key, conducting by key - 1. Entry
    // 73 therefore belongs to key 74, whose value in the list is 0.
    EXPECT_FALSE(m.conducting[73]);
    // The comparison covers the first 12 entries, one per cell of this grid, and says nothing
    // about entries after them.
    std::vector<std::int32_t> fluid(m.fluid_zone_number.begin(),
                                    m.fluid_zone_number.begin() + cells);
    EXPECT_EQ(fluid, four_zone_settings().fluid);
    // Cell index 4 holds fluid zone number 35. Fluid zone keys follow the 132 keys that have
    // flags, so the key is 132 + 35 = 167.
    EXPECT_EQ(zone_key(m, 4), 167);
    EXPECT_EQ(zone_short_name(zone_key(m, 4)), "*Z");
}

// No zone list section is written, so the empty flag vector goes unused and the reader has to rely
// on its starting state of one zone. The single pressure value 1 then lands on key 74, the key
// that reset_zone_tables marks as in use.
TEST_P(Model_Settings, WithoutZoneListOneZoneIsAssumed) {
    Settings st;
    st.zone_count = 1;
    st.cell_count = cells;
    st.pressure = {1};
    Result r = read_case(settings_case(st, {}, false), GetParam());
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(r.model.pressure[74]); // key 74 is the only key in use
}

// The zone list marks four keys but gives a count of 0, so the per-zone lists are empty. A read of
// 0 values must still use up its line or record, or the reader would drift off the blocks that
// follow and miss the end marker.
TEST_P(Model_Settings, ZeroZonesStillTakeALinePerRead) {
    Settings st;
    st.zone_count = 0;
    st.cell_count = cells;
    st.temperature_active = 1;
    Result r = read_case(settings_case(st, four_zone_flags()), GetParam());
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(r.model.temperature_active);
    // Keys 1 to 132 are checked, the four marked ones included, since a marked key without a value
    // must not pick one up from a neighbouring read.
    for (int k = 1; k < 133; ++k)
        EXPECT_FALSE(r.model.pressure[static_cast<std::size_t>(k)]);
}

// One set of the six header counts, N1 to N6 in order, with its effect on the value for key 77.
struct Header_Case {
    const char *what;
    std::array<std::int32_t, 6> header;
    bool pressure_77; // whether key 77 gets its value (N5 >= 77)
};

// Googletest finds this overload by its name and argument type and prints the short text in
// failure output instead of the raw bytes of the struct.
void PrintTo(const Header_Case &c, std::ostream *os) {
    *os << c.what;
}

class Header_Caps : public ::testing::TestWithParam<std::tuple<Form, Header_Case>> {};

// N2, N3, N4 and N6 set the lengths of later reads. Used uncut, one of them would make a block too
// long or too short, and the status check would fail at the end marker. N5 changes no length; it
// limits the keys that get values, which is why the entry for key 77 is checked as well.
TEST_P(Header_Caps, CountsAreCutBeforeUse) {
    const auto &[form, c] = GetParam();
    Settings st = four_zone_settings();
    st.header = c.header;
    Result r = read_case(settings_case(st, four_zone_flags()), form);
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.messages;
    EXPECT_EQ(static_cast<bool>(r.model.pressure[77]), c.pressure_77) << c.what;
    EXPECT_TRUE(r.model.temperature_active) << c.what;
}

// Two forms times eight headers make 16 tests. The ranges are 0 to 51 for N2, 0 to 50 for N4 and 0
// to 43 for N6, with N3 held at 0 or above, so {40, 3, 0, 90, 132, 99} is read with N4 = 50 and N6
// = 43. With N5 = 50 the spreading ends before key 77 and its value is dropped; N5 = 200 is cut to
// 132 and key 77 keeps its value.
INSTANTIATE_TEST_SUITE_P(
    Caps, Header_Caps,
    ::testing::Combine(
        ::testing::Values(formatted, unformatted),
        ::testing::Values(Header_Case{"plain", {16, 2, 0, 2, 132, 2}, true},
                          Header_Case{"h5_200_cut_to_132", {16, 2, 0, 2, 200, 2}, true},
                          Header_Case{"h5_50_stops_below_77", {16, 2, 0, 2, 50, 2}, false},
                          Header_Case{"h2_60_cut_to_51", {16, 60, 0, 2, 132, 2}, true},
                          Header_Case{"h2_1_no_block_22_values", {16, 1, 0, 2, 132, 2}, true},
                          Header_Case{"h1_h4_h6_cut", {40, 3, 0, 90, 132, 99}, true},
                          Header_Case{"h3_block_42", {16, 2, 25, 2, 132, 2}, true},
                          Header_Case{"negative_counts", {-5, -1, -7, -3, 132, -2}, true})),
    [](const auto &info) {
        // Googletest takes letters, digits and underscores in these names and needs each name to
        // be unique, so the case names are written with underscores.
        return std::string(form_name(std::get<0>(info.param))) + "_" + std::get<1>(info.param).what;
    });

// Losing the last record moves the marker forward by one: the reader takes the '#' record as part
// of the body and then meets the next section where the marker should be. That gives status 2, and
// the message names section 206, the one being read.
TEST(ModelSettingsRecords, OneRecordMissingFailsAtTheEndMarker) {
    Settings st = four_zone_settings();
    Case_Description d = settings_case(st, four_zone_flags());
    // Index 3 holds because the zone list is present; the check on the id stops the test if
    // settings_case changes the order. Popping from unformatted_body leaves the text form as it
    // was, so the test runs in the record form alone.
    Section &s = d.sections[3];
    ASSERT_EQ(s.id, 206);
    s.unformatted_body.pop_back();
    Result r = read_case(d, unformatted);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.messages.find("END-OF-SECTION MARKER NOT FOUND.\n"
                              "ERROR READING CASE FILE (IOSTAT =      2).\n"
                              "SECTION ID=   206, LABEL=\"MODEL SETTINGS\"\n"
                              "ABORTING READ.\n"),
              std::string::npos)
        << r.messages;
}

// The range is 0 to 35, and one entry lies above it and one below. The message checked is the one
// for 36, which comes first in cell order. Both bad numbers are stored as 0 while their good
// neighbours are kept, so even after this failed read the model holds neither of them.
TEST_P(Model_Settings, FluidZoneNumbersOutsideTheKeySpaceAreRejected) {
    Settings st = four_zone_settings();
    st.fluid[3] = 36;
    st.fluid[5] = -1;
    Result r = read_case(settings_case(st, four_zone_flags()), GetParam());
    EXPECT_EQ(r.status, status_bad_fluid_zone);
    EXPECT_NE(r.messages.find("ERROR: FLUID ZONE NUMBER  36 OUT OF RANGE (0 TO  35).\n"
                              "ERROR READING CASE FILE (IOSTAT =     17).\n"
                              "SECTION ID=   206, LABEL=\"MODEL SETTINGS\"\n"),
              std::string::npos)
        << r.messages;
    EXPECT_EQ(r.model.fluid_zone_number[3], 0);
    EXPECT_EQ(r.model.fluid_zone_number[5], 0);
    EXPECT_EQ(r.model.fluid_zone_number[2], 2); // valid numbers stay
}

TEST_P(Model_Settings, TruncatedSectionEndsWithAStatus) {
    const std::string bytes =
        render(settings_case(four_zone_settings(), four_zone_flags()), GetParam());
    // Cut inside the settings body at a number of places.
    const std::size_t start = bytes.find(GetParam() == formatted ? "   206 " : "MODEL SETTINGS");
    // The search text depends on the form: a text section begins with its right-aligned id, while
    // a record holds the id as a binary word and the label is what can be searched for.
    ASSERT_NE(start, std::string::npos);
    // The step is odd, so successive cuts fall at different offsets within four-byte words (97 = 4
    // x 24 + 1) and within lines. The last 200 bytes are left out of the sweep, so that a cut
    // still removes something the reader needs.
    for (std::size_t n = start + 20; n < bytes.size() - 200; n += 97) {
        Record_Reader reader;
        reader.open_memory(bytes.substr(0, n), GetParam(), 10);
        Structured_Model m;
        std::string messages;
        set_message_capture(&messages);
        int status = read_case_file("cut.cas", reader, m);
        // Cleared before the checks: a failing ASSERT returns from the test at once, and the
        // capture would then point at the destroyed string of this pass.
        set_message_capture(nullptr);
        ASSERT_NE(status, 0) << n;
        ASSERT_NE(messages.find("ABORTING READ."), std::string::npos) << n;
    }
}

// The settings are written for one zone while the zone list claims 2,000,000,000, so reads that
// depend on the count run out of data. The count itself fits in 32 bits, but a length such as 51 x
// G, about 1.02e11, does not, so read lengths need 64 bits.
TEST_P(Model_Settings, HugeZoneCountMeetsTheEndOfTheFile) {
    Settings st;
    st.zone_count = 1;
    st.cell_count = cells;
    Case_Description d = settings_case(st, {1}, true);
    // Index 2 is the zone list. Replacing it after the settings were built makes the two sections
    // disagree about G.
    d.sections[2] = zone_list({1}, 2000000000); // G far beyond the file
    Result r = read_case(d, GetParam());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.messages.find("SECTION ID=   206"), std::string::npos) << r.messages;
}

// The codes are put straight into the statement of block 39 before rendering. It begins with one
// integer, followed by one code per cell and 608 more values, so cell c sits at index 1 + c and
// receives c + 1, which gives 1 to 12.
TEST(ModelSettingsFormatted, Block39FillsTheCellTypeCodes) {
    Settings st = four_zone_settings();
    Case_Description d = settings_case(st, four_zone_flags());
    // Block 39 is the 39th block; find its statement: 1 + C + 8 + 600 values.
    Section &s = d.sections[3];
    bool found = false;
    for (Statement &statement : s.formatted_body) {
        // The statement is recognised by its length alone, 1 + 12 + 608 = 621 values. This works
        // while no other statement of the body has that length, which a different cell count could
        // change.
        if (statement.values.size() != static_cast<std::size_t>(1 + cells + 608)) continue;
        for (int c = 0; c < cells; ++c)
            statement.values[static_cast<std::size_t>(1 + c)] = integer_value(c + 1);
        found = true;
    }
    // Without this check a change in the block's length would leave nothing patched, and the later
    // mismatch would point at the reader instead of the fixture.
    ASSERT_TRUE(found);
    Result r = read_case(d, formatted);
    ASSERT_EQ(r.status, 0) << r.messages;
    for (int c = 0; c < cells; ++c)
        EXPECT_EQ(r.model.cell_type[static_cast<std::size_t>(c)], c + 1);
}

// Values go to the keys in use in ascending order, here 3, 74, 100 and 132, until the list, the
// keys or the limit runs out. {1, 0, 1, 1} gives key 74 its 0 and still moves on to key 100. A
// limit of 99 ends after key 74, a limit of 500 goes no further than key 132, and a limit of -4
// sets nothing.
TEST(PickZoneValues, SpreadsOverKeysInUseUpToTheLimit) {
    Structured_Model m;
    reset_zone_tables(m); // key 74 in use
    m.zone_in_use[3] = m.zone_in_use[100] = m.zone_in_use[132] = 1;
    struct Case {
        std::vector<std::int32_t> list;
        int limit;
        std::vector<int> set; // keys whose entry becomes 1
    };
    for (const Case &c :
         {Case{{1, 1, 1, 1}, 132, {3, 74, 100, 132}}, Case{{1, 0, 1, 1}, 132, {3, 100, 132}},
          Case{{1, 1}, 132, {3, 74}}, Case{{1, 1, 1, 1}, 99, {3, 74}},
          Case{{1, 1, 1, 1}, 500, {3, 74, 100, 132}}, Case{{}, 132, {}}, Case{{1, 1}, -4, {}}}) {
        // The key is the index, so 132 keys need 133 entries and entry 0 belongs to no key.
        std::uint8_t table[133] = {};
        pick_zone_values(m, c.list, c.limit, table);
        std::vector<int> set;
        // Starting at 0 also catches a write to the unused entry. The walk is ascending, so the
        // expected lists have to be ascending too.
        for (int k = 0; k < 133; ++k)
            if (table[k]) set.push_back(k);
        EXPECT_EQ(set, c.set) << c.limit;
    }
}

// Line counts of the text form change where a read crosses a multiple of
// its values per line: a sweep over zone counts and header counts finds a
// read of the wrong length in any block.
class Settings_Sweep
    : public ::testing::TestWithParam<std::tuple<Form, std::int64_t, std::int32_t>> {};

TEST_P(Settings_Sweep, BodyEndsAtItsMarkerAndKeepsItsValues) {
    const auto &[form, zones, h] = GetParam();
    Settings st;
    st.zone_count = zones;
    st.cell_count = cells;
    // One value h serves as N1 to N4 and N6, while N5 stays at 132 so that it holds back no
    // pressure value. With h = 52, N2 is cut to 51, N4 to 50 and N6 to 43.
    st.header = {h, h, h, h, 132, h};
    st.temperature_active = 1;
    st.conducting_present = 1;
    // Keys 1..zones in use (at most the 132 keys with flags); key 74 only
    // when it is among them.
    const std::int64_t listed = std::min<std::int64_t>(zones, 132);
    // Key 74 is in use in a fresh model, so the vector is long enough to carry its flag even for
    // few zones: with 3 zones it has 74 entries, the first three are 1, and key 74 gets an
    // explicit 0.
    std::vector<std::int32_t> flags(static_cast<std::size_t>(std::max<std::int64_t>(listed, 74)),
                                    0);
    for (std::int64_t k = 1; k <= listed; ++k)
        flags[static_cast<std::size_t>(k - 1)] = 1;
    // Both lists are written in full length even past the keys: with 140 zones the last 8 values
    // have no key to go to but must still be read. Periods of 2 and 3 make a list shifted by one
    // visible: pressure is 1 for keys 2, 4, 6 and conducting for keys 1, 4, 7.
    for (std::int64_t k = 0; k < zones; ++k) {
        st.pressure.push_back(k % 2 == 1);
        st.conducting.push_back(k % 3 == 0);
    }
    st.fluid.assign(cells, 0);
    // The remainder keeps the number within 0 to 35: 40 zones give 4, 140 zones give 32.
    st.fluid[7] = static_cast<std::int32_t>(zones % 36);
    Result r = read_case(settings_case(st, flags), form);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_NE(r.messages.find("TITLE:  AFTER THE SETTINGS\n"), std::string::npos);
    EXPECT_TRUE(r.model.temperature_active);
    EXPECT_TRUE(r.model.conducting_walls_present);
    // Keys 1 to zones are in use without gaps, so value k - 1 of a list belongs to key k.
    for (std::int64_t k = 1; k <= std::min<std::int64_t>(zones, 132); ++k) {
        EXPECT_EQ(static_cast<bool>(r.model.pressure[static_cast<std::size_t>(k)]),
                  (k - 1) % 2 == 1)
            << k;
        EXPECT_EQ(static_cast<bool>(r.model.conducting[static_cast<std::size_t>(k - 1)]),
                  (k - 1) % 3 == 0)
            << k;
    }
    EXPECT_EQ(r.model.fluid_zone_number[7], zones % 36);
}

// 16 zone counts, 7 header counts and 2 forms make 224 tests. A text line holds 10 integers or 5
// reals, and the counts lie around those edges: G + 1 integers fill one line at G = 9 and need two
// at G = 10. 140 goes past the 132 keys, and 52 past the limits of N2, N4 and N6.
INSTANTIATE_TEST_SUITE_P(Counts, Settings_Sweep,
                         ::testing::Combine(::testing::Values(formatted, unformatted),
                                            ::testing::Values(0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 19,
                                                              20, 21, 40, 140),
                                            ::testing::Values(0, 1, 2, 3, 9, 17, 52)),
                         [](const auto &info) {
                             return std::string(form_name(std::get<0>(info.param))) + "_G" +
                                    std::to_string(std::get<1>(info.param)) + "_h" +
                                    std::to_string(std::get<2>(info.param));
                         });

// ---------------------------------------------------------------------------
// The size of the section body counted from the block table itself, apart
// from the fixture writer: in the text form each read takes
// max(1, ceil(n / values per line)) lines (text reads one line per value),
// in the record form each block a fixed number of records. A body of
// exactly that size, with blank lines (every field 0) or zero records after
// the header counts, must end at its marker; one line or record more or less
// must not.

namespace {

// One read statement of the text form: kind sets how many values fit on a line, n how many are
// read. An n of 0 stays in the list because it still takes a line.
struct Read {
    char kind; // I, R, L or A
    std::int64_t n;
};

// h holds the header counts as written in the file, before any cut; G is the number of zones and C
// the number of cells.
struct Body_Counts {
    std::array<std::int32_t, 6> h;
    std::int64_t G, C;
};

void PrintTo(const Body_Counts &b, std::ostream *os) {
    *os << "G " << b.G << ", h";
    for (std::int32_t v : b.h)
        *os << ' ' << v;
}

// Lists the reads of the body in file order, one entry per statement, after cutting the header
// counts as the reader must. The limits 51, 50 and 43 are repeated here, so a change to the
// reader's limits has to be made in this place too.
std::vector<Read> formatted_reads(const Body_Counts &b) {
    // Text reads take one line per value whatever their width, so the text
    // length h1 changes no count.
    const std::int64_t N2 = std::clamp(b.h[1], 0, 51), N3 = std::max(b.h[2], 0),
                       N4 = std::clamp(b.h[3], 0, 50), N6 = std::clamp(b.h[5], 0, 43), G = b.G,
                       C = b.C, GN2 = G * N2;
    // The first entry is the line of header counts itself, which counted_case allows for when it
    // adds blank lines.
    std::vector<Read> r = {
        {'I', 6},                                     // 1
        {'R', N6},    {'A', N6},  {'I', 2}, {'R', 2}, // 2
        {'I', 6},     {'R', 4},                       // 3
        {'I', G + 1}, {'R', GN2},                     // 4
    };
    // These three blocks share one pattern: four reads in text, yet two records each in
    // block_records. Counting reads therefore does not give the number of records, and each form
    // needs its own table.
    for (int block = 5; block <= 7; ++block)
        r.insert(r.end(), {{'I', 3}, {'R', 4}, {'I', G}, {'R', GN2}});
    // Some lengths follow the header and some do not: block 8 takes 51 * G whatever N2 is, block
    // 13 takes G * N2. In block 22, N2 = 11 gives 120 * 10 = 1200 reals or 240 lines, while N2 = 0
    // or 1 gives no reals and one line.
    r.insert(r.end(), {{'R', 51 * G},
                       {'R', 51 * G},
                       {'R', 51 * G}, // 8
                       {'I', 2},
                       {'R', 1}, // 9
                       {'I', 2},
                       {'R', 2}, // 10
                       {'I', 4},
                       {'R', 5}, // 11
                       {'L', 2}, // 12
                       {'I', 3},
                       {'R', 5},
                       {'I', G},
                       {'R', GN2}, // 13
                       {'I', 2},
                       {'R', 4},
                       {'R', GN2}, // 14
                       {'I', 5},
                       {'R', 2},
                       {'I', G},
                       {'R', G}, // 15
                       {'R', 2},
                       {'I', 5},
                       {'R', 4},     // 16
                       {'I', 1 + G}, // 17
                       {'I', 1 + G},
                       {'R', G},
                       {'R', G}, // 18
                       {'R', G + 72 * N4},
                       {'I', 72},
                       {'R', 1}, // 18
                       {'I', 1},
                       {'I', G},
                       {'R', G}, // 19
                       {'I', 1},
                       {'R', G},
                       {'R', G},
                       {'I', G}, // 20
                       {'I', 2 + G},
                       {'R', 1 + N4},
                       {'I', 2},
                       {'R', 4}, // 21
                       {'I', 1},
                       {'A', 20},
                       {'R', N2 > 1 ? 120 * (N2 - 1) : 0},
                       {'I', 120}, // 22
                       {'I', 1},
                       {'R', 2}, // 23
                       {'L', 9}, // 24
                       {'I', 1},
                       {'R', 4}, // 25
                       {'I', 1},
                       {'R', 144}, // 26
                       {'R', 3}}); // 27
    // Each of these blocks takes 1 line of integers and 3 x 10 lines of reals, 31 in all.
    for (int block = 28; block <= 29; ++block)
        r.insert(r.end(), {{'I', 4}, {'R', 50}, {'R', 50}, {'R', 50}});
    r.insert(r.end(), {{'I', 1},
                       {'R', 2}, // 30
                       {'I', 18},
                       {'R', 2}, // 31
                       {'I', 3},
                       {'R', 1}, // 32
                       {'I', 1},
                       {'R', 2}, // 33
                       {'I', 4}, // 34
                       {'I', 5}, // 35
                       {'R', 3}, // 36
                       {'I', 1},
                       {'R', 2}, // 37
                       {'I', 1},
                       {'R', 252},
                       {'I', C},               // 38
                       {'I', 1 + C + 8 + 600}, // 39
                       {'I', 72},
                       {'R', 20}, // 40
                       {'I', 3},
                       {'R', 101},
                       {'I', 100 + G},
                       {'I', G}, // 41
                       {'I', 103},
                       {'I', 16},
                       {'I', N3 > 0 ? N3 : 0}}); // 42
    return r;
}

// Rounds up to whole lines: 10 integers take 1 line, 12 take 2 and 0 still take 1. Kind A falls to
// the last branch with one value per line, so 20 texts take 20 lines.
std::int64_t line_count(const Read &read) {
    const std::int64_t per_line = read.kind == 'I'   ? 10
                                  : read.kind == 'R' ? 5
                                  : read.kind == 'L' ? 20
                                                     : 1;
    return std::max<std::int64_t>(1, (read.n + per_line - 1) / per_line);
}

// Records per block, blocks 1 to 42.
constexpr int block_records[42] = {1, 1, 2, 1, 2, 2, 2, 3, 1, 1, 1, 1, 2, 3, 2, 2, 1, 4, 3, 3, 1,
                                   2, 1, 1, 2, 1, 1, 4, 4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3};

std::string header_counts_line(const std::array<std::int32_t, 6> &h) {
    std::string line;
    for (std::int32_t v : h)
        line += right_aligned(v, 8);
    return line + "\n";
}

// The whole case: grid 4 x 3, a zone list with G zones, the settings body
// of `extra` lines or records more (or fewer) than counted, a title after it.
Case_Description counted_case(const Body_Counts &b, Form form, int extra) {
    Case_Description d;
    d.sections.push_back(file_information("CASE"));
    d.sections.push_back(grid_size(1, 1, 2, 3, 2, 1));
    // The flags stay the same whatever G is. The body holds nothing but zeros after the header, so
    // no value has to reach a particular key.
    d.sections.push_back(zone_list(four_zone_flags(), static_cast<std::int32_t>(b.G)));
    Section s;
    s.id = 206;
    s.label = "MODEL SETTINGS";
    if (form == formatted) {
        std::int64_t lines = 0;
        for (const Read &read : formatted_reads(b))
            lines += line_count(read);
        s.raw_formatted = "   206 MODEL SETTINGS\n" + header_counts_line(b.h);
        // Counting starts at 1 because the header counts, the first read in the list, are already
        // written. An extra of -1 leaves out one blank line, an extra of 1 adds one.
        for (std::int64_t l = 1; l < lines + extra; ++l)
            s.raw_formatted += "\n";
        s.raw_formatted += "#\n";
    } else {
        int records = 0;
        // The table adds up to 71 records. The header counts are the first of them, so 70 records
        // of zeros follow when extra is 0.
        for (int n : block_records)
            records += n;
        s.unformatted_body.push_back(integer_statement({b.h.begin(), b.h.end()}));
        // Every record long enough for the values any block keeps.
        const std::vector<std::int32_t> zeros(static_cast<std::size_t>(260 + b.C + b.G), 0);
        for (int n = 1; n < records + extra; ++n)
            s.unformatted_body.push_back(integer_statement(zeros));
    }
    d.sections.push_back(s);
    d.sections.push_back(title_section("AFTER THE SETTINGS"));
    return d;
}

} // namespace

class Counted_Body : public ::testing::TestWithParam<std::tuple<Form, Body_Counts>> {};

// An exact body must lead to the marker and on to the title. With one line or record missing, the
// '#' is met while the body is still being read; with one too many, a blank line or a zero record
// stands where the '#' must be. Both have to fail in section 206, which catches a reader that
// searches for the marker instead of counting.
TEST_P(Counted_Body, EndsExactlyAtItsMarker) {
    const auto &[form, counts] = GetParam();
    Result exact = read_case(counted_case(counts, form, 0), form);
    EXPECT_EQ(exact.status, 0) << exact.messages;
    EXPECT_NE(exact.messages.find("TITLE:  AFTER THE SETTINGS\n"), std::string::npos)
        << exact.messages;
    for (int extra : {-1, 1}) {
        Result off = read_case(counted_case(counts, form, extra), form);
        EXPECT_NE(off.status, 0) << "extra " << extra << "\n" << off.messages;
        EXPECT_NE(off.messages.find("SECTION ID=   206"), std::string::npos) << off.messages;
    }
}

// The headers lie on both sides of the cuts: {3, 60, 7, 70, 5, 50} is read with N2 = 51, N4 = 50
// and N6 = 43, and -3 counts as N3 = 0. N3 = 25 makes the last read three lines long, N3 = 7 one
// line. The row of zeros covers reads of length 0, which still take a line each.
INSTANTIATE_TEST_SUITE_P(
    Table, Counted_Body,
    ::testing::Combine(::testing::Values(formatted, unformatted),
                       ::testing::Values(Body_Counts{{16, 2, 0, 2, 132, 2}, 4, cells},
                                         Body_Counts{{0, 0, 0, 0, 0, 0}, 0, cells},
                                         Body_Counts{{20, 1, -3, 1, 200, 1}, 1, cells},
                                         Body_Counts{{3, 60, 7, 70, 5, 50}, 7, cells},
                                         Body_Counts{{16, 11, 25, 50, 132, 43}, 13, cells})),
    [](const auto &info) {
        const Body_Counts &b = std::get<1>(info.param);
        // A minus sign is not allowed in a test name, so N3 = -3 is written as minus3. G, h2 and
        // h3 are enough to keep the five rows apart.
        return std::string(form_name(std::get<0>(info.param))) + "_G" + std::to_string(b.G) +
               "_h2_" + std::to_string(b.h[1]) + "_h3_" +
               (b.h[2] < 0 ? "minus" + std::to_string(-b.h[2]) : std::to_string(b.h[2]));
    });
