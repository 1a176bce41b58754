// The model settings section: the 42 blocks in both forms, the header caps
// and the values kept.
#include <gtest/gtest.h>

#include "case_reader.h"
#include "cell_zones.h"
#include "fixture_writer.h"
#include "messages.h"
#include "model_settings.h"

using namespace kv42vux4;
using namespace kv42vux4::fixtures;

namespace {

struct Result {
    int status = 0;
    std::string messages;
    Structured_Model model;
};

constexpr int cells = 4 * 3; // the 4 x 3 grid of every case below

// Keys 2, 74, 77 and 80 in use: four zones with per-zone values.
std::vector<std::int32_t> four_zone_flags() {
    std::vector<std::int32_t> flags(80, 0);
    flags[2 - 1] = flags[74 - 1] = flags[77 - 1] = flags[80 - 1] = 1;
    return flags;
}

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

Result read_case(const Case_Description &d, Form form) {
    Result r;
    Record_Reader reader;
    reader.open_memory(render(d, form), form, case_file_channel);
    set_message_capture(&r.messages);
    r.status = read_case_file("settings.cas", reader, r.model);
    set_message_capture(nullptr);
    return r;
}

} // namespace

class Model_Settings : public ::testing::TestWithParam<Form> {};

INSTANTIATE_TEST_SUITE_P(BothForms, Model_Settings, ::testing::Values(formatted, unformatted),
                         [](const auto &info) {
                             return info.param == formatted ? "formatted" : "unformatted";
                         });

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
    EXPECT_FALSE(m.pressure[80]);
    EXPECT_FALSE(m.pressure[2]);
    EXPECT_TRUE(m.conducting[1]); // key 2 is wall zone number 1
    EXPECT_FALSE(m.conducting[73]);
    std::vector<std::int32_t> fluid(m.fluid_zone_number.begin(),
                                    m.fluid_zone_number.begin() + cells);
    EXPECT_EQ(fluid, four_zone_settings().fluid);
    EXPECT_EQ(zone_key(m, 4), 167);
    EXPECT_EQ(zone_short_name(zone_key(m, 4)), "*Z");
}

TEST_P(Model_Settings, WithoutZoneListOneZoneIsAssumed) {
    Settings st;
    st.zone_count = 1;
    st.cell_count = cells;
    st.pressure = {1};
    Result r = read_case(settings_case(st, {}, false), GetParam());
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(r.model.pressure[74]); // key 74 is the only key in use
}

TEST_P(Model_Settings, ZeroZonesStillTakeALinePerRead) {
    Settings st;
    st.zone_count = 0;
    st.cell_count = cells;
    st.temperature_active = 1;
    Result r = read_case(settings_case(st, four_zone_flags()), GetParam());
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_TRUE(r.model.temperature_active);
    for (int k = 1; k < 133; ++k)
        EXPECT_FALSE(r.model.pressure[static_cast<std::size_t>(k)]);
}

struct Header_Case {
    const char *what;
    std::array<std::int32_t, 6> header;
    bool pressure_77; // whether key 77 gets its value (N5 >= 77)
};

class Header_Caps : public ::testing::TestWithParam<std::tuple<Form, Header_Case>> {};

TEST_P(Header_Caps, CountsAreCutBeforeUse) {
    const auto &[form, c] = GetParam();
    Settings st = four_zone_settings();
    st.header = c.header;
    Result r = read_case(settings_case(st, four_zone_flags()), form);
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.messages;
    EXPECT_EQ(static_cast<bool>(r.model.pressure[77]), c.pressure_77) << c.what;
    EXPECT_TRUE(r.model.temperature_active) << c.what;
}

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
        return std::string(std::get<0>(info.param) == formatted ? "formatted_" : "unformatted_") +
               std::get<1>(info.param).what;
    });

TEST(ModelSettingsRecords, OneRecordMissingFailsAtTheEndMarker) {
    Settings st = four_zone_settings();
    Case_Description d = settings_case(st, four_zone_flags());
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
    ASSERT_NE(start, std::string::npos);
    for (std::size_t n = start + 20; n < bytes.size() - 200; n += 97) {
        Record_Reader reader;
        reader.open_memory(bytes.substr(0, n), GetParam(), 10);
        Structured_Model m;
        std::string messages;
        set_message_capture(&messages);
        int status = read_case_file("cut.cas", reader, m);
        set_message_capture(nullptr);
        ASSERT_NE(status, 0) << n;
        ASSERT_NE(messages.find("ABORTING READ."), std::string::npos) << n;
    }
}

TEST_P(Model_Settings, HugeZoneCountMeetsTheEndOfTheFile) {
    Settings st;
    st.zone_count = 1;
    st.cell_count = cells;
    Case_Description d = settings_case(st, {1}, true);
    d.sections[2] = zone_list({1}, 2000000000); // G far beyond the file
    Result r = read_case(d, GetParam());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.messages.find("SECTION ID=   206"), std::string::npos) << r.messages;
}

TEST(ModelSettingsFormatted, Block39FillsTheCellTypeCodes) {
    Settings st = four_zone_settings();
    Case_Description d = settings_case(st, four_zone_flags());
    // Block 39 is the 39th block; find its statement: 1 + C + 8 + 600 values.
    Section &s = d.sections[3];
    bool found = false;
    for (Statement &statement : s.formatted_body) {
        if (statement.values.size() != static_cast<std::size_t>(1 + cells + 608)) continue;
        for (int c = 0; c < cells; ++c)
            statement.values[static_cast<std::size_t>(1 + c)] = integer_value(c + 1);
        found = true;
    }
    ASSERT_TRUE(found);
    Result r = read_case(d, formatted);
    ASSERT_EQ(r.status, 0) << r.messages;
    for (int c = 0; c < cells; ++c)
        EXPECT_EQ(r.model.cell_type[static_cast<std::size_t>(c)], c + 1);
}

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
        std::uint8_t table[133] = {};
        pick_zone_values(m, c.list, c.limit, table);
        std::vector<int> set;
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
    st.header = {h, h, h, h, 132, h};
    st.temperature_active = 1;
    st.conducting_present = 1;
    // Keys 1..zones in use (at most the 132 keys with flags); key 74 only
    // when it is among them.
    const std::int64_t listed = std::min<std::int64_t>(zones, 132);
    std::vector<std::int32_t> flags(static_cast<std::size_t>(std::max<std::int64_t>(listed, 74)),
                                    0);
    for (std::int64_t k = 1; k <= listed; ++k)
        flags[static_cast<std::size_t>(k - 1)] = 1;
    for (std::int64_t k = 0; k < zones; ++k) {
        st.pressure.push_back(k % 2 == 1);
        st.conducting.push_back(k % 3 == 0);
    }
    st.fluid.assign(cells, 0);
    st.fluid[7] = static_cast<std::int32_t>(zones % 36);
    Result r = read_case(settings_case(st, flags), form);
    ASSERT_EQ(r.status, 0) << r.messages;
    EXPECT_NE(r.messages.find("TITLE:  AFTER THE SETTINGS\n"), std::string::npos);
    EXPECT_TRUE(r.model.temperature_active);
    EXPECT_TRUE(r.model.conducting_walls_present);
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

INSTANTIATE_TEST_SUITE_P(
    Counts, Settings_Sweep,
    ::testing::Combine(::testing::Values(formatted, unformatted),
                       ::testing::Values(0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 19, 20, 21, 40, 140),
                       ::testing::Values(0, 1, 2, 3, 9, 17, 52)),
    [](const auto &info) {
        return std::string(std::get<0>(info.param) == formatted ? "formatted" : "unformatted") +
               "_G" + std::to_string(std::get<1>(info.param)) + "_h" +
               std::to_string(std::get<2>(info.param));
    });
