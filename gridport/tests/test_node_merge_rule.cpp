// Node merging against a direct rendering of its rule over every pair of
// nodes: chains at distances just within and just beyond the tolerance
// mixed with exact copies, signed zeros, coordinates that are not finite,
// shared ids and odd tolerances; and the same merge with one thread and
// with several.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "converters/parallel/thread_count.h"
#include "gridport/core/fix_references.h"

using namespace gridport;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double inf_value = std::numeric_limits<double>::infinity();

struct Point {
    int id;
    double x, y, z;
};

// What merging should give: the index of the kept node each id maps to,
// the kept nodes in order and the counts of the message.
struct Merge_Result {
    std::map<int, int> index_of_id;
    std::vector<Point> kept;
    int merged = 0;
    std::string message;
};

bool finite_point(const Point &p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The rule, pair by pair: the last record of an id is the live one; for
// each live node i in index order that is not merged yet, every live,
// unmerged node c > i within the tolerance is merged into i. Nodes with a
// coordinate that is not finite take no part.
Merge_Result merge_by_rule(const std::vector<Point> &points, double r) {
    const int n = static_cast<int>(points.size());
    std::map<int, int> live_of_id;
    for (int i = 0; i < n; ++i)
        live_of_id[points[i].id] = i;
    std::vector<int> into(n, -1);
    for (const auto &[id, i] : live_of_id)
        into[i] = i;
    for (int i = 0; i < n; ++i) {
        if (into[i] != i || !finite_point(points[i])) continue;
        for (int c = i + 1; c < n; ++c) {
            if (into[c] != c || !finite_point(points[c])) continue;
            const double dx = points[c].x - points[i].x, dy = points[c].y - points[i].y,
                         dz = points[c].z - points[i].z;
            if (dx * dx + dy * dy + dz * dz <= r * r) into[c] = i;
        }
    }
    Merge_Result result;
    std::vector<int> kept_index(n, -1);
    for (int i = 0; i < n; ++i) {
        if (into[i] < 0) continue;
        if (into[i] == i) {
            kept_index[i] = static_cast<int>(result.kept.size());
            result.kept.push_back(points[i]);
        } else {
            ++result.merged;
        }
    }
    for (const auto &[id, i] : live_of_id)
        result.index_of_id[id] = kept_index[into[i]];
    result.message = " merged " + std::to_string(result.merged) + " nodes (" +
                     std::to_string(result.kept.size()) + " remain)";
    return result;
}

// Merge_Nodes itself, on a model and node map made as reference fixing
// makes them.
Merge_Result merge_by_program(const std::vector<Point> &points, double r) {
    Mesh_Model model;
    int largest = 0;
    std::vector<int> ids;
    for (const Point &p : points) {
        model.Add_Node(p.id, p.x, p.y, p.z);
        ids.push_back(p.id);
        largest = std::max(largest, p.id);
    }
    Id_Map map;
    EXPECT_TRUE(map.Build(ids, largest, -1));
    for (std::size_t i = 0; i < points.size(); ++i)
        map.At_Slot(map.Slot(points[i].id)) = static_cast<int>(i);
    CaptureStderr();
    const int status = Merge_Nodes(model, r, map);
    Merge_Result result;
    result.message = GetCapturedStderr();
    EXPECT_EQ(status, 1);
    for (const Point &p : points)
        result.index_of_id[p.id] = map.Get(p.id);
    for (const Node &node : model.nodes)
        result.kept.push_back({node.id, node.x, node.y, node.z});
    return result;
}

// Coordinates compared bit for bit (NaN equal to NaN, -0.0 apart from 0.0).
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_same_merge(const std::vector<Point> &points, double r, const std::string &name) {
    const Merge_Result want = merge_by_rule(points, r);
    const Merge_Result got = merge_by_program(points, r);
    EXPECT_EQ(got.message, want.message) << name;
    EXPECT_EQ(got.index_of_id, want.index_of_id) << name;
    ASSERT_EQ(got.kept.size(), want.kept.size()) << name;
    for (std::size_t k = 0; k < want.kept.size(); ++k) {
        EXPECT_EQ(got.kept[k].id, want.kept[k].id) << name << ", kept node " << k;
        EXPECT_TRUE(same_bits(got.kept[k].x, want.kept[k].x) &&
                    same_bits(got.kept[k].y, want.kept[k].y) &&
                    same_bits(got.kept[k].z, want.kept[k].z))
            << name << ", kept node " << k;
    }
}

// Points with ids 1, 2, ... in order.
std::vector<Point> numbered(const std::vector<std::array<double, 3>> &xyz) {
    std::vector<Point> points;
    for (const auto &p : xyz)
        points.push_back({static_cast<int>(points.size()) + 1, p[0], p[1], p[2]});
    return points;
}

struct Rule_Case {
    const char *name;
    double tolerance;
    std::vector<Point> points;
    const char *message;
};

void PrintTo(const Rule_Case &c, std::ostream *os) { *os << c.name; }

class Node_Merge_Rule : public testing::TestWithParam<Rule_Case> {};

TEST_P(Node_Merge_Rule, AgreesWithThePairwiseRule) {
    const Rule_Case &c = GetParam();
    expect_same_merge(c.points, c.tolerance, c.name);
    EXPECT_EQ(merge_by_program(c.points, c.tolerance).message, c.message);
}

// Just within and just beyond 1: the nearest doubles on each side.
const double under = std::nextafter(1.0, 0.0);
const double over = std::nextafter(1.0, 2.0);

const Rule_Case rule_cases[] = {
    {"chain_with_copies_of_its_links",
     1.0,
     numbered({{2 * under, 0, 0},
               {0, 0, 0},
               {under, 0, 0},
               {2 * under, 0, 0},
               {under, 0, 0},
               {0, 0, 0}}),
     " merged 4 nodes (2 remain)"},
    {"copy_of_a_node_merged_earlier_follows_it",
     1.0,
     numbered({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 0}}),
     " merged 4 nodes (2 remain)"},
    {"just_beyond_keeps_copies_apart_from_the_chain",
     1.0,
     numbered({{0, 0, 0}, {over, 0, 0}, {over, 0, 0}, {0, over, 0}, {0, 0, 0}}),
     " merged 2 nodes (3 remain)"},
    {"signed_zeros_are_one_position",
     0.0,
     numbered({{0.0, 0.0, 0.0}, {-0.0, 0.0, -0.0}, {-0.0, -0.0, -0.0}, {0.0, -0.0, 1.0}}),
     " merged 2 nodes (2 remain)"},
    {"zero_tolerance_keeps_the_nearest_other_double",
     0.0,
     numbered({{1, 1, 1}, {1, 1, over}, {1, 1, 1}, {1, 1, over}}),
     " merged 2 nodes (2 remain)"},
    {"negative_tolerance_counts_as_its_size",
     -1.0,
     numbered({{0, 0, 0}, {0, under, 0}, {0, 0, 0}, {0, 0, -over}}),
     " merged 2 nodes (2 remain)"},
    {"tolerance_not_a_number_merges_not_even_copies",
     nan_value,
     numbered({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}),
     " merged 0 nodes (3 remain)"},
    {"infinite_tolerance_merges_every_finite_node",
     inf_value,
     numbered({{-1e300, 0, 0}, {1e300, 5, 0}, {nan_value, 0, 0}, {0, 0, 0}}),
     " merged 2 nodes (2 remain)"},
    {"square_of_tolerance_beyond_the_doubles",
     1e300,
     numbered({{-1e300, 0, 0}, {1e300, 1e300, -1e300}, {0, 0, 0}}),
     " merged 2 nodes (1 remain)"},
    {"distances_beyond_the_doubles_but_copies_merge",
     1e-8,
     numbered({{1e300, 0, 0}, {-1e300, 0, 0}, {1e300, 0, 0}, {-1e300, 0, 0}}),
     " merged 2 nodes (2 remain)"},
    {"odd_coordinates_never_merge_even_alike",
     1.0,
     numbered({{nan_value, 0, 0},
               {nan_value, 0, 0},
               {inf_value, 0, 0},
               {inf_value, 0, 0},
               {0, -inf_value, 0},
               {0, 0, 0},
               {0, 0, 0}}),
     " merged 1 nodes (6 remain)"},
    {"earlier_record_of_a_shared_id_takes_no_part",
     1e-8,
     {{7, 0, 0, 0}, {8, 5, 0, 0}, {9, 0, 0, 0}, {7, 9, 0, 0}, {10, 0, 0, 0}},
     " merged 1 nodes (3 remain)"},
    {"only_the_last_records_of_shared_ids_merge",
     1e-8,
     {{3, 1, 1, 1}, {4, 1, 1, 1}, {3, 2, 2, 2}, {4, 2, 2, 2}, {5, 2, 2, 2}},
     " merged 2 nodes (1 remain)"},
};

INSTANTIATE_TEST_SUITE_P(Cases, Node_Merge_Rule, testing::ValuesIn(rule_cases),
                         [](const testing::TestParamInfo<Rule_Case> &info) {
                             return std::string(info.param.name);
                         });

// Random clouds: lattice points, exact copies (some with signed zeros),
// points just within and just beyond the tolerance of another along an
// axis or a diagonal, odd coordinates and shared ids.
std::vector<Point> random_cloud(unsigned seed, int n, double r) {
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    std::uniform_int_distribution<int> cell(0, 6);
    std::vector<Point> points;
    for (int i = 0; i < n; ++i) {
        Point p{i + 1, cell(rng) * 0.5 * r, cell(rng) * 0.5 * r, cell(rng) * 0.5 * r};
        if (!points.empty() && chance(35)) {
            p = points[rng() % points.size()];
            p.id = i + 1;
            if (chance(40)) {
                if (p.x == 0) p.x = chance(50) ? -0.0 : 0.0;
                if (p.z == 0) p.z = chance(50) ? -0.0 : 0.0;
            }
        } else if (!points.empty() && chance(35)) {
            p = points[rng() % points.size()];
            p.id = i + 1;
            const double step = chance(50) ? std::nextafter(r, 0.0) : std::nextafter(r, 2 * r);
            if (chance(50)) {
                (chance(50) ? p.x : p.y) += step;
            } else {
                p.x += step / std::sqrt(3.0);
                p.y += step / std::sqrt(3.0);
                p.z += step / std::sqrt(3.0);
            }
        } else if (chance(5)) {
            (chance(50) ? p.x : p.z) = chance(50) ? nan_value : -inf_value;
        }
        if (i > 0 && chance(3)) p.id = static_cast<int>(rng() % static_cast<unsigned>(i)) + 1;
        points.push_back(p);
    }
    return points;
}

TEST(Node_Merge_Rule_Random, AgreesWithThePairwiseRule) {
    for (const double r : {1.0, 1e-8, 0.3}) {
        for (unsigned seed = 1; seed <= 6; ++seed) {
            const std::vector<Point> points = random_cloud(seed, 1500, r);
            expect_same_merge(points, r,
                              "tolerance " + std::to_string(r) + " seed " + std::to_string(seed));
        }
    }
}

// Large enough for the tree to be built and searched on several threads.
class Node_Merge_Threads : public testing::Test {
  protected:
    void TearDown() override { parallel::set_formatting_threads_for_tests(0); }
};

TEST_F(Node_Merge_Threads, OneThreadAndSeveralMergeAlike) {
    for (const double r : {1e-8, 0.3}) {
        const std::vector<Point> points = random_cloud(11, 120000, r);
        parallel::set_formatting_threads_for_tests(1);
        const Merge_Result one = merge_by_program(points, r);
        for (const int threads : {2, 3, 4}) {
            parallel::set_formatting_threads_for_tests(threads);
            const Merge_Result several = merge_by_program(points, r);
            EXPECT_EQ(several.message, one.message) << threads << " threads, r " << r;
            EXPECT_EQ(several.index_of_id, one.index_of_id) << threads << " threads, r " << r;
            ASSERT_EQ(several.kept.size(), one.kept.size());
            for (std::size_t k = 0; k < one.kept.size(); ++k)
                ASSERT_EQ(several.kept[k].id, one.kept[k].id) << threads << " threads, r " << r;
        }
    }
}

} // namespace
