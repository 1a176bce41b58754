// Vertex numbering: the numbers of the corner-by-corner search over earlier
// elements, found through the grid, and the element lists of each vertex.
#include "converters/parallel/thread_count.h"
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>
#include <random>

using namespace vsk2kv_test;

namespace {

// The plain search: every corner against every corner of every earlier element.
std::vector<int> reference_numbers(const vsk2kv::Session &s) {
    int n = s.corners();
    int count = static_cast<int>(s.elements.size());
    std::vector<int> numbers(static_cast<std::size_t>(count * n), -1);
    int next = 0;
    for (int e = 1; e <= count; ++e)
        for (int j = 0; j < n; ++j) {
            int found = -1;
            for (int k = 1; k < e && found < 0; ++k)
                for (int m = 0; m < n && found < 0; ++m)
                    if (vsk2kv::corner_distance(s, e, j, k, m) < vsk2kv::match_tolerance(s, k))
                        found = numbers[static_cast<std::size_t>((k - 1) * n + m)];
            numbers[static_cast<std::size_t>((e - 1) * n + j)] = found >= 0 ? found : next++;
        }
    return numbers;
}

std::vector<int> grid_numbers(vsk2kv::Session &s) {
    vsk2kv::number_vertices(s);
    std::vector<int> numbers;
    for (const vsk2kv::Session_Element &e : s.elements)
        for (int j = 0; j < s.corners(); ++j)
            numbers.push_back(e.vertex[j]);
    return numbers;
}

vsk2kv::Session from_corners(int dimension,
                             const std::vector<std::vector<std::array<double, 3>>> &els) {
    vsk2kv::Session s;
    s.dimension = dimension;
    for (const auto &corners : els) {
        vsk2kv::Session_Element e;
        for (std::size_t c = 0; c < corners.size(); ++c) {
            e.x[c] = static_cast<float>(corners[c][0]);
            e.y[c] = static_cast<float>(corners[c][1]);
            e.z[c] = static_cast<float>(corners[c][2]);
        }
        s.elements.push_back(e);
    }
    return s;
}

TEST(Vertices, TwoElementsSharingAnEdge) {
    vsk2kv::Session s = from_corners(2, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                         {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}}});
    EXPECT_EQ(grid_numbers(s), (std::vector<int>{0, 1, 2, 3, 1, 4, 5, 2}));
    EXPECT_EQ(s.vertex_count, 6);
    // Shared vertices list both elements; each is represented by its last user.
    EXPECT_EQ(s.vertex_list_start[2] - s.vertex_list_start[1], 2);
    EXPECT_EQ(s.vertex_element[1], 2);
    EXPECT_EQ(s.vertex_corner[1], 0);
    EXPECT_EQ(s.vertex_element[2], 2);
    EXPECT_EQ(s.vertex_corner[2], 3);
    EXPECT_EQ(s.vertex_element[0], 1);
}

struct Tolerance_Case {
    double offset;
    bool same;
};

TEST(Vertices, RelativeTolerance) {
    const Tolerance_Case cases[] = {{1e-5, true}, {9e-5, true}, {2e-4, false}, {1e-3, false}};
    for (double size : {1.0, 1e-3, 250.0}) {
        for (const Tolerance_Case &c : cases) {
            double d = c.offset * size;
            vsk2kv::Session s = from_corners(
                2,
                {{{0, 0, 0}, {size, 0, 0}, {size, size, 0}, {0, size, 0}},
                 {{size + d, 0, 0}, {2 * size, 0, 0}, {2 * size, size, 0}, {size, size + d, 0}}});
            std::vector<int> v = grid_numbers(s);
            EXPECT_EQ(v[4] == v[1], c.same) << "offset " << c.offset << " size " << size;
            EXPECT_EQ(v[7] == v[2], c.same) << "offset " << c.offset << " size " << size;
        }
    }
}

TEST(Vertices, ToleranceOfTheEarlierElementDecides) {
    // A small element first, a large one after: the large one's corner lies
    // within its own tolerance but not within the small element's.
    vsk2kv::Session s =
        from_corners(2, {{{0, 0, 0}, {1e-2, 0, 0}, {1e-2, 1e-2, 0}, {0, 1e-2, 0}},
                         {{1e-2 + 1e-5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}});
    std::vector<int> v = grid_numbers(s);
    EXPECT_NE(v[4], v[1]);
    vsk2kv::Session t = from_corners(2, {{{1e-2 + 1e-5, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}},
                                         {{0, 0, 0}, {1e-2, 0, 0}, {1e-2, 1e-2, 0}, {0, 1e-2, 0}}});
    v = grid_numbers(t);
    EXPECT_EQ(v[5], v[0]);
}

TEST(Vertices, FirstMatchInElementAndCornerOrder) {
    // Element 1 has two corners within tolerance of one corner of element 3;
    // element 2 has one too: the first corner of element 1 wins.
    vsk2kv::Session s = from_corners(2, {{{0, 0, 0}, {1, 0, 0}, {1.00002, 0, 0}, {0, 1, 0}},
                                         {{1.00001, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}},
                                         {{1.000015, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 2, 0}}});
    std::vector<int> v = grid_numbers(s);
    EXPECT_EQ(v, reference_numbers(s));
    EXPECT_EQ(v[8], v[1]);
    EXPECT_NE(v[1], v[2]); // corners of one element never merge with each other
}

TEST(Vertices, DegenerateFirstEdgeNeverMatches) {
    vsk2kv::Session s = from_corners(2, {{{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {0, 1, 0}},
                                         {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}});
    std::vector<int> v = grid_numbers(s);
    EXPECT_EQ(v, reference_numbers(s));
    EXPECT_EQ(s.vertex_count, 8);
}

TEST(Vertices, ListGrowsPastThirtyElements) {
    // 48 quadrilaterals round one centre vertex.
    std::vector<std::vector<std::array<double, 3>>> fan;
    int n = 48;
    for (int k = 0; k < n; ++k) {
        double a0 = 2 * M_PI * k / n, a1 = 2 * M_PI * (k + 1) / n, am = (a0 + a1) / 2;
        fan.push_back({{0, 0, 0},
                       {std::cos(a0), std::sin(a0), 0},
                       {1.2 * std::cos(am), 1.2 * std::sin(am), 0},
                       {std::cos(a1), std::sin(a1), 0}});
    }
    vsk2kv::Session s = from_corners(2, fan);
    std::vector<int> v = grid_numbers(s);
    EXPECT_EQ(v, reference_numbers(s));
    EXPECT_EQ(s.vertex_count, 1 + n + n);
    EXPECT_EQ(s.vertex_list_start[1] - s.vertex_list_start[0], n);
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(s.vertex_elements[static_cast<std::size_t>(k)], k + 1);
    EXPECT_EQ(s.vertex_element[0], n);
}

struct Random_Case {
    int dimension;
    int elements;
    unsigned seed;
    double size_spread; // element sizes vary by factors of ten up to this
};

// Random elements on a coarse lattice with jitter around the tolerance, so
// that many corners are near each other, some just inside and some just
// outside the tolerance, with element sizes of several magnitudes.
TEST(Vertices, SameNumbersAsThePlainSearch) {
    const Random_Case cases[] = {{2, 300, 1, 1},   {2, 400, 2, 1000}, {3, 250, 3, 1},
                                 {3, 300, 4, 100}, {3, 200, 5, 1e5},  {2, 500, 6, 10}};
    for (const Random_Case &c : cases) {
        std::mt19937 rng(c.seed);
        std::uniform_int_distribution<int> lattice(0, 6);
        std::uniform_real_distribution<double> unit(0, 1);
        vsk2kv::Session s;
        s.dimension = c.dimension;
        for (int i = 0; i < c.elements; ++i) {
            vsk2kv::Session_Element e;
            double size = std::pow(10.0, std::floor(unit(rng) * std::log10(c.size_spread) + 0.5));
            for (int j = 0; j < s.corners(); ++j) {
                double jitter = size * 1e-4 * (unit(rng) * 3 - 1.5);
                e.x[j] = static_cast<float>(lattice(rng) * 0.5 + jitter);
                e.y[j] = static_cast<float>(lattice(rng) * 0.5 + (unit(rng) < 0.5 ? 0 : jitter));
                e.z[j] = c.dimension == 3 ? static_cast<float>(lattice(rng) * 0.5) : 0.0f;
            }
            // Corner 2 at distance size from corner 1 sets the tolerance.
            e.x[1] = static_cast<float>(e.x[0] + size);
            e.y[1] = e.y[0];
            e.z[1] = e.z[0];
            s.elements.push_back(e);
        }
        std::vector<int> expected = reference_numbers(s);
        EXPECT_EQ(grid_numbers(s), expected) << "seed " << c.seed;
        int distinct = *std::max_element(expected.begin(), expected.end()) + 1;
        EXPECT_EQ(s.vertex_count, distinct);
        EXPECT_LT(distinct, c.elements * s.corners()) << "the case must merge some corners";
    }
}

// Elements whose corners lie just inside and just outside the tolerance of
// each other on both sides of the borders of the search cells (cells of a
// power of two, 32 to 64 tolerances wide, centred on its multiples), in two
// cell sizes; the corners are near the borders of spread cells on each axis.
vsk2kv::Session near_cell_borders(int dimension, int elements, int spread) {
    const double offsets[] = {-1.5e-4, -1.01e-4, -0.99e-4, -5e-5,   -1e-6, 0,
                              1e-6,    5e-5,     0.99e-4,  1.01e-4, 1.5e-4};
    std::mt19937 rng(static_cast<unsigned>(dimension));
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    vsk2kv::Session s;
    s.dimension = dimension;
    for (int i = 0; i < elements; ++i) {
        // Elements of edge 1 (tolerance 1e-4, cells of 2^-8) and of edge
        // 0.3 (cells of 2^-10).
        double edge = pick(2) == 0 ? 1.0 : 0.3;
        double cell = edge == 1.0 ? std::ldexp(1.0, -8) : std::ldexp(1.0, -10);
        auto near_border = [&] { return (pick(spread) + 0.5) * cell + offsets[pick(11)] * edge; };
        vsk2kv::Session_Element e;
        for (int j = 0; j < s.corners(); ++j) {
            e.x[j] = static_cast<float>(near_border());
            e.y[j] = static_cast<float>(near_border());
            e.z[j] = dimension == 3 ? static_cast<float>(near_border()) : 0.0f;
        }
        e.x[1] = static_cast<float>(e.x[0] + edge);
        e.y[1] = e.y[0];
        e.z[1] = e.z[0];
        s.elements.push_back(e);
    }
    return s;
}

std::vector<int> numbers_on(int threads, const vsk2kv::Session &s) {
    parallel::set_formatting_threads_for_tests(threads);
    vsk2kv::Session t = s;
    std::vector<int> numbers = grid_numbers(t);
    parallel::set_formatting_threads_for_tests(0);
    return numbers;
}

TEST(Vertices, MatchesAcrossCellBorders) {
    for (int dimension : {2, 3}) {
        vsk2kv::Session s = near_cell_borders(dimension, 3000 / dimension, 4);
        EXPECT_EQ(numbers_on(1, s), reference_numbers(s)) << dimension << "-D";
    }
}

// Enough elements for several pieces and tables: the numbers of one thread.
TEST(Vertices, SameNumbersOnAnyNumberOfThreads) {
    for (int dimension : {2, 3}) {
        vsk2kv::Session s = near_cell_borders(dimension, 12000, dimension == 2 ? 40 : 12);
        const std::vector<int> one = numbers_on(1, s);
        EXPECT_LT(*std::max_element(one.begin(), one.end()) + 1, 12000 * s.corners() * 9 / 10)
            << "the case must merge many corners";
        for (int threads : {2, 3, 4})
            EXPECT_EQ(numbers_on(threads, s), one) << dimension << "-D, " << threads << " threads";
    }
}

TEST(Vertices, StructuredBlockNumbers) {
    for (int dimension : {2, 3}) {
        Session_Builder b = box(dimension, 4, 3, 2);
        vsk2kv::Session s;
        ASSERT_TRUE(convert(b.text(), s));
        int expected = dimension == 3 ? 5 * 4 * 3 : 5 * 4;
        EXPECT_EQ(s.vertex_count, expected);
        std::vector<int> numbers;
        for (const vsk2kv::Session_Element &e : s.elements)
            for (int j = 0; j < s.corners(); ++j)
                numbers.push_back(e.vertex[j]);
        EXPECT_EQ(numbers, reference_numbers(s));
    }
}

TEST(Vertices, FaceCheckWarnsForUnmatchedConnectedFaces) {
    // A periodic pair: element 1 face 4 to element 2 face 2 across the domain.
    Session_Builder b = box(2, 2, 1, 1);
    b.fluid[0][3] = {"P", {2, 2, 0, 0, 0}, "", {}};
    b.fluid[1][1] = {"P", {1, 4, 0, 0, 0}, "", {}};
    vsk2kv::Session s;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(convert(b.text(), s));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "error; no matching face for: element 1 face 4 \n"
              "error; no matching face for: element 2 face 2 \n");
    testing::internal::CaptureStderr();
    vsk2kv::Session t;
    ASSERT_TRUE(convert(box(3, 2, 2, 2).text(), t));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

} // namespace

namespace {

// Stacks of coincident elements: copies of a few prototypes that share
// corner places but differ in the length of their first edge (and so in
// tolerance) and in near misses of about the tolerance, in random order.
TEST(Vertices, CoincidentStacksKeepThePlainSearchNumbers) {
    struct Stack_Case {
        const char *what;
        int elements;
        int prototypes;
    };
    const std::vector<std::vector<std::array<double, 3>>> prototypes = {
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1.5, 0, 0}, {1, 1, 0}, {0, 1.00012, 0}},
        {{0, 0, 0}, {0.7, 0, 0}, {1, 1.00005, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1.00008, 0}},
    };
    const Stack_Case cases[] = {{"identical elements", 300, 1},
                                {"two tolerances", 300, 2},
                                {"tolerances and near misses", 400, 4}};
    for (const Stack_Case &c : cases) {
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> pick(0, c.prototypes - 1);
        std::vector<std::vector<std::array<double, 3>>> els;
        for (int i = 0; i < c.elements; ++i)
            els.push_back(prototypes[static_cast<std::size_t>(pick(rng))]);
        vsk2kv::Session s = from_corners(2, els);
        std::vector<int> expected = reference_numbers(s);
        EXPECT_EQ(grid_numbers(s), expected) << c.what;
        EXPECT_EQ(s.vertex_list_start[1] - s.vertex_list_start[0], c.elements) << c.what;
    }
}

} // namespace
