// Binary STL files of more facets than the reader takes in one batch, in
// one solid or several: every facet arrives, in order, and a header count
// beyond the file adds nothing before the text retry.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gridport/readers/input.h"
#include "gridport/readers/readers.h"
#include "gridport/tests/gridport_test_support.h"

using namespace gridport;

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct Read {
    int status;
    std::string err;
    Mesh_Model model;
};

void read(const std::string &bytes, Read &r) {
    Reader_Input in;
    in.open_text(bytes);
    Run_Options options;
    CaptureStderr();
    r.status = read_stl(in, r.model, options);
    r.err = GetCapturedStderr();
}

// Facet k of a read: (k, 0, 0.5), (k + 1, 0, 0.5), (k, -1, 0.5), triangle
// k + 1 of nodes 3k to 3k + 2.
void expect_facets_in_order(const Read &r, int facets) {
    ASSERT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.model.node_count(), 3 * facets);
    ASSERT_EQ(r.model.element_count(), facets);
    for (int k = 0; k < facets; ++k) {
        const Node *n = &r.model.nodes[static_cast<std::size_t>(3 * k)];
        ASSERT_EQ(n[0].x, k) << "facet " << k;
        ASSERT_EQ(n[1].x, k + 1) << "facet " << k;
        ASSERT_EQ(n[2].y, -1) << "facet " << k;
        ASSERT_EQ(n[2].z, 0.5) << "facet " << k;
        ASSERT_EQ(n[2].id, 3 * k + 2) << "facet " << k;
        const Element &e = r.model.elements[static_cast<std::size_t>(k)];
        ASSERT_EQ(e.id, k + 1);
        ASSERT_EQ(e.nodes[0], 3 * k);
        ASSERT_EQ(e.nodes[2], 3 * k + 2);
    }
}

TEST(Stl_Blocks, EveryFacetOfSeveralBlocksArrivesInOrder) {
    const int facets = 45001;
    Read r;
    read(gp_test::binary_facets(facets, facets), r);
    expect_facets_in_order(r, facets);
}

// Solids one after another, each of several batches or of none.
TEST(Stl_Blocks, EveryFacetOfSeveralSolidsArrivesInOrder) {
    const int solids[] = {25000, 0, 1, 40001, 7};
    std::string bytes;
    int facets = 0;
    for (int count : solids) {
        bytes += gp_test::binary_facets(count, count, facets);
        facets += count;
    }
    Read r;
    read(bytes, r);
    expect_facets_in_order(r, facets);
}

TEST(Stl_Blocks, CountBeyondTheFileAddsNothingBeforeTheTextRetry) {
    const int facets = 45000;
    Read r;
    read(gp_test::binary_facets(facets + 1, facets), r);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err.substr(0, r.err.find("Trying")),
              "Warning: Abiguous facet number.\nError: binary file ends before facet 45001.\n"
              "Error at line 1: Binary file has wrong size..\n\n");
    EXPECT_EQ(r.model.node_count(), 0);
    EXPECT_EQ(r.model.element_count(), 0);
}

} // namespace
