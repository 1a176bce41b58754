// Group members named by ranges of ids: a model that holds the ranges and
// one that holds the same members one by one give the same check messages,
// the same reference fixing (undefined ids counted alike, the same members
// as indices in the same order) and the same result, for dense and widely
// scattered ids, steps wider than the ids, overlapping ranges, mixed
// groups in volume and surface mode, node merging and no zoning.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "gridport/core/fix_references.h"
#include "gridport/core/stages.h"
#include "gridport/tests/reader_harness.h"

using namespace gridport;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// A range of a group, or (step 0) one plain member with the id first.
struct Selection {
    int group;
    Member_Range range;
};

struct Range_Case {
    const char *name;
    std::vector<int> node_ids;    // nodes at (id, 0, 0)
    std::vector<int> element_ids; // lines between the first two nodes
    std::vector<Selection> selections;
    bool surface = false;
    bool merge = false;
    int zoning = ZONING_GROUP;
};

void PrintTo(const Range_Case &c, std::ostream *os) {
    *os << c.name;
}

struct Stages {
    int added = 1, checked = 0, fixed = 0;
    std::string messages;
    std::vector<int> counts; // member counts after reading
    std::vector<gp_reader::Group_Row> groups;
};

int add_selection(Mesh_Model &model, const Selection &s, bool as_ranges) {
    const Member_Range &r = s.range;
    if (r.step == 0) return model.Add_Group_Member(s.group, r.member_kind, r.first) != 0;
    if (as_ranges) return model.Add_Group_Range(s.group, r);
    std::vector<Member> members;
    for (long long id = r.first; id <= r.last; id += r.step)
        members.push_back({r.member_kind, static_cast<int>(id), 0});
    return model.Add_Group_Members(s.group, std::move(members));
}

Stages run_stages(const Range_Case &c, bool as_ranges) {
    Run_Options options;
    options.dimension = 2;
    options.surface = c.surface;
    options.zoning_method = c.zoning;
    options.merge_nodes = c.merge;
    options.merge_tolerance = 0.5;
    Mesh_Model model(options);
    Stages out;
    CaptureStderr();
    for (int id : c.node_ids)
        model.Add_Node(id, id % 3, 0, 0);
    for (int id : c.element_ids) {
        int nodes[2] = {c.node_ids[0], c.node_ids[1]};
        model.Add_Element(id, KIND_LINE, nodes);
    }
    for (const Selection &s : c.selections)
        if (!add_selection(model, s, as_ranges)) out.added = 0;
    for (const Group &g : model.groups)
        out.counts.push_back(g.member_count());
    out.checked = model.Check_Mesh(options);
    out.fixed = Fix_References(model, options);
    out.messages = GetCapturedStderr();
    // Members of ids that no record has are ignored from here on: the ranges
    // do not keep them, the members one by one keep them as ignored ones.
    out.groups = gp_reader::group_rows(model);
    for (gp_reader::Group_Row &row : out.groups)
        std::erase_if(row.members, [](const auto &m) { return m.first == MEMBER_IGNORED; });
    return out;
}

Member_Range nodes(int first, int last, int step = 1) {
    return {MEMBER_NODE, first, last, step};
}
Member_Range elements(int first, int last, int step = 1) {
    return {MEMBER_ELEMENT, first, last, step};
}
Member_Range one_node(int id) {
    return {MEMBER_NODE, id, id, 0};
}

std::vector<int> ids_from(int first, int last, int skip_multiples_of = 0) {
    std::vector<int> ids;
    for (int id = first; id <= last; ++id)
        if (skip_multiples_of == 0 || id % skip_multiples_of != 0) ids.push_back(id);
    return ids;
}

class Member_Ranges : public ::testing::TestWithParam<Range_Case> {};

TEST_P(Member_Ranges, GiveWhatTheirMembersOneByOneGive) {
    const Range_Case &c = GetParam();
    const Stages ranges = run_stages(c, true);
    const Stages members = run_stages(c, false);
    EXPECT_EQ(ranges.added, members.added);
    EXPECT_EQ(ranges.counts, members.counts);
    EXPECT_EQ(ranges.checked, members.checked);
    EXPECT_EQ(ranges.fixed, members.fixed);
    EXPECT_EQ(ranges.messages, members.messages);
    EXPECT_EQ(ranges.groups, members.groups);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Member_Ranges,
    ::testing::Values(
        Range_Case{"dense_ids_with_gaps",
                   ids_from(1, 40, 7),
                   {1, 2},
                   {{0, nodes(1, 50, 3)}, {0, nodes(5, 5)}, {1, elements(0, 9)}}},
        // Ids spread so widely that the map holds the ids present only: a
        // long range walks the ids, a range of a wide step its own ids.
        Range_Case{"scattered_ids",
                   {3, 1000000, 2000000, 2000003, 2999999},
                   {7},
                   {{0, nodes(0, 3000000)},
                    {1, nodes(1000000, 2000003, 3)},
                    {2, nodes(3, 2999999, 999999)},
                    {3, elements(7, 3000000, 1000000)}}},
        Range_Case{"step_wider_than_the_ids",
                   ids_from(1, 1000),
                   {1},
                   {{0, nodes(1, 1000, 250)}, {0, nodes(2, 1000000, 400000)}}},
        // Overlapping ranges name their common ids twice; of two nodes with
        // one id the later counts.
        Range_Case{"overlaps_and_repeated_ids",
                   {1, 2, 3, 3, 4},
                   {1},
                   {{0, nodes(1, 4)}, {0, nodes(2, 8, 2)}, {0, nodes(3, 3)}, {0, nodes(3, 3)}}},
        Range_Case{"plain_members_in_other_groups",
                   ids_from(1, 9),
                   {1},
                   {{0, one_node(9)}, {1, nodes(1, 5)}, {0, one_node(12)}, {1, nodes(7, 17, 5)}}},
        Range_Case{"mixed_group_in_volume_mode",
                   ids_from(1, 9),
                   {1, 2},
                   {{0, nodes(1, 20)}, {0, elements(1, 3)}, {1, nodes(4, 6)}}},
        Range_Case{"mixed_group_in_surface_mode",
                   ids_from(1, 9),
                   {1, 2},
                   {{0, nodes(1, 20)}, {0, elements(1, 3)}, {0, one_node(2)}, {1, nodes(4, 6)}},
                   true},
        Range_Case{"merged_nodes",
                   ids_from(1, 12),
                   {1},
                   {{0, nodes(1, 12, 2)}, {1, nodes(2, 30, 3)}},
                   false,
                   true},
        Range_Case{"no_zoning",
                   ids_from(1, 9),
                   {1},
                   {{0, nodes(1, 5)}, {1, elements(1, 1000)}},
                   false,
                   false,
                   ZONING_NONE},
        Range_Case{"negative_first_id", ids_from(1, 9), {1}, {{0, nodes(-3, 5)}}}),
    [](const ::testing::TestParamInfo<Range_Case> &info) { return std::string(info.param.name); });

Run_Options zoned_by_groups() {
    Run_Options options;
    options.zoning_method = ZONING_GROUP;
    return options;
}

// A model zoned by groups, with nodes of the given ids.
struct Zoned_Model {
    Run_Options options = zoned_by_groups();
    Mesh_Model model{options};
    explicit Zoned_Model(const std::vector<int> &node_ids = {}) {
        for (int id : node_ids)
            model.Add_Node(id, 0, 0, 0);
    }
};

// A range costs no member until reference fixing, which keeps only the
// members of ids that exist.
TEST(Member_Ranges_Memory, ARangeOfTheCapHoldsNoMemberUntilFixed) {
    Zoned_Model zoned(ids_from(1, 8));
    Mesh_Model &model = zoned.model;
    const Run_Options &options = zoned.options;
    ASSERT_EQ(model.Add_Group_Range(0, nodes(1, 50000000)), 1);
    ASSERT_EQ(model.group_count(), 1);
    EXPECT_EQ(model.groups[0].member_count(), 50000000);
    EXPECT_TRUE(model.groups[0].members.empty());
    CaptureStderr();
    EXPECT_EQ(Fix_References(model, options), 1);
    EXPECT_EQ(GetCapturedStderr(), "Warning: ignoring 49999992 items of group group-0 that refer "
                                   "to undefined nodes or elements.\n");
    EXPECT_EQ(model.groups[0].members.size(), 8u);
    EXPECT_TRUE(model.groups[0].member_ranges.empty());
    EXPECT_EQ(model.groups[0].member_count(), 8);
}

// In a group of plain members and ranges, the members of the ranges come
// after the plain ones (the order in a group changes no zone).
TEST(Member_Ranges_Order, RangesComeAfterThePlainMembersOfTheirGroup) {
    Zoned_Model zoned(ids_from(1, 9));
    Mesh_Model &model = zoned.model;
    const Run_Options &options = zoned.options;
    model.Add_Group_Member(0, MEMBER_NODE, 9);
    model.Add_Group_Range(0, nodes(1, 5, 2));
    model.Add_Group_Member(0, MEMBER_NODE, 8);
    EXPECT_EQ(gp_reader::group_rows(model),
              (std::vector<gp_reader::Group_Row>{{0,
                                                  "group-0",
                                                  {{MEMBER_NODE, 9},
                                                   {MEMBER_NODE, 8},
                                                   {MEMBER_NODE, 1},
                                                   {MEMBER_NODE, 3},
                                                   {MEMBER_NODE, 5}}}}));
    ASSERT_EQ(Fix_References(model, options), 1);
    EXPECT_EQ(gp_reader::group_rows(model),
              (std::vector<gp_reader::Group_Row>{{0,
                                                  "group-0",
                                                  {{MEMBER_NODE, 8},
                                                   {MEMBER_NODE, 7},
                                                   {MEMBER_NODE, 0},
                                                   {MEMBER_NODE, 2},
                                                   {MEMBER_NODE, 4}}}}));
}

// Ranges over the whole int range, on ids the map holds one by one.
TEST(Member_Ranges_Memory, RangesOverTheIntRangeFindTheIdsThatExist) {
    Zoned_Model zoned({2147483647, 5, 2000000000, 1000000005});
    Mesh_Model &model = zoned.model;
    const Run_Options &options = zoned.options;
    ASSERT_EQ(model.Add_Group_Range(0, nodes(1, 2147483647)), 1);
    ASSERT_EQ(model.Add_Group_Range(1, nodes(5, 2147483647, 1000000000)), 1);
    CaptureStderr();
    EXPECT_EQ(Fix_References(model, options), 1);
    EXPECT_EQ(GetCapturedStderr(),
              "Warning: ignoring 2147483643 items of group group-0 that refer to undefined nodes "
              "or elements.\nWarning: ignoring 1 items of group group-1 that refer to undefined "
              "nodes or elements.\n");
    EXPECT_EQ(gp_reader::group_rows(model),
              (std::vector<gp_reader::Group_Row>{
                  {0,
                   "group-0",
                   {{MEMBER_NODE, 1}, {MEMBER_NODE, 3}, {MEMBER_NODE, 2}, {MEMBER_NODE, 0}}},
                  {1, "group-1", {{MEMBER_NODE, 1}, {MEMBER_NODE, 3}}}}));
}

// Member counts stay within the int range.
TEST(Member_Ranges_Memory, ACountPastTheIntRangeIsRefused) {
    Zoned_Model zoned;
    Mesh_Model &model = zoned.model;
    CaptureStderr();
    EXPECT_EQ(model.Add_Group_Range(0, nodes(0, 2147483647)), 0);
    ASSERT_EQ(model.Add_Group_Range(0, nodes(0, 2147483646)), 1);
    EXPECT_EQ(model.Add_Group_Range(0, nodes(5, 5)), 0);
    EXPECT_EQ(GetCapturedStderr(),
              "Error: Couldn't allocate member.\nError: Couldn't allocate member.\n");
    EXPECT_EQ(model.groups[0].member_count(), 2147483647);
}

TEST(Member_Ranges_Memory, EmptyRangesAddNothingAndAStepBelowOneIsRefused) {
    Zoned_Model zoned;
    Mesh_Model &model = zoned.model;
    CaptureStderr();
    EXPECT_EQ(model.Add_Group_Range(0, nodes(9, 3)), 1);
    EXPECT_EQ(model.group_count(), 0);
    EXPECT_EQ(model.Add_Group_Range(0, nodes(3, 9, 0)), 0);
    EXPECT_EQ(GetCapturedStderr(), "Error: member range of step 0 in group 0.\n");
}

} // namespace
