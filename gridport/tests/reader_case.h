// The table row of every reader test: the format, the input bytes (text or
// binary), the options of the run, and what the read must give (result,
// error stream, nodes, elements, groups); and the run that compares it.
//
//   class Ansys : public ::testing::TestWithParam<gp_reader::Reader_Case> {};
//   TEST_P(Ansys, Reads) { gp_reader::expect_read(GetParam()); }
//   INSTANTIATE_TEST_SUITE_P(Commands, Ansys, ::testing::Values(
//       gp_reader::Reader_Case{"node_short", "ANSYS", "N,5,1,2,3\n", 1, "", {{5, 1, 2, 3}}, {}, {}}),
//       gp_reader::Case_Name());
//
// A table with no fixture of its own instantiates Reader_Cases (its test is
// in test_reader_cases.cpp).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gridport/tests/reader_harness.h"

namespace gridport {

namespace gp_reader {

// Written in a row where the read's rows of that sort are not looked at.
struct Not_Checked {};
inline constexpr Not_Checked not_checked{};

// The rows a read must store. Written in a row ({} included) they are
// compared; left out of a row, or given as not_checked, they are not.
template <class Row> struct Expected_Rows {
    std::vector<Row> rows;
    bool checked = true;

    Expected_Rows() = default;
    Expected_Rows(Not_Checked) : checked(false) {}
    Expected_Rows(std::initializer_list<Row> r) : rows(r) {}
    Expected_Rows(std::vector<Row> r) : rows(std::move(r)) {}
};

struct Reader_Case {
    const char *name;
    const char *format;
    std::string bytes;
    int result;
    std::string messages;
    Expected_Rows<Node_Row> nodes = not_checked;
    Expected_Rows<Element_Row> elements = not_checked;
    Expected_Rows<Group_Row> groups = not_checked;
    // options
    int dimension = 3;
    bool surface = false;
    int zoning = ZONING_GROUP;
    bool verbose = false;
    bool couplings = true;
    // the zone types of the groups, in order
    Expected_Rows<int> group_types = not_checked;
    // the number of nodes read, where the node rows are not compared; -1: not looked at
    int node_count = -1;
};

inline Reader_Case with_options(Reader_Case c, int dimension, bool surface, int zoning,
                                bool verbose) {
    c.dimension = dimension;
    c.surface = surface;
    c.zoning = zoning;
    c.verbose = verbose;
    return c;
}

// The case expecting these zone types of its groups.
inline Reader_Case typed(Reader_Case c, std::vector<int> types) {
    c.group_types = std::move(types);
    return c;
}

// The case expecting that many nodes.
inline Reader_Case with_node_count(Reader_Case c, int node_count) {
    c.node_count = node_count;
    return c;
}

inline void PrintTo(const Reader_Case &c, std::ostream *os) {
    *os << c.format << " " << c.name;
}

// Reads the row's bytes through its format's reader with its options and
// compares what the row expects.
inline void expect_read(const Reader_Case &c) {
    Run_Options o;
    o.dimension = c.dimension;
    o.surface = c.surface;
    o.zoning_method = c.zoning;
    o.verbose = c.verbose;
    o.couplings = c.couplings;
    Reader_Run run(c.format, c.bytes, o);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(run.messages, c.messages);
    if (c.nodes.checked) {
        EXPECT_EQ(node_rows(run.model), c.nodes.rows);
    }
    if (c.node_count >= 0) {
        EXPECT_EQ(run.model.node_count(), c.node_count);
    }
    if (c.elements.checked) {
        EXPECT_EQ(element_rows(run.model), c.elements.rows);
    }
    if (c.groups.checked) {
        EXPECT_EQ(group_rows(run.model), c.groups.rows);
    }
    if (c.group_types.checked) {
        std::vector<int> types;
        for (const Group &g : run.model.groups)
            types.push_back(g.type);
        EXPECT_EQ(types, c.group_types.rows);
    }
}

class Reader_Cases : public ::testing::TestWithParam<Reader_Case> {};

// The test name of a row: its name.
struct Case_Name {
    std::string operator()(const ::testing::TestParamInfo<Reader_Case> &info) const {
        return info.param.name;
    }
};

} // namespace gp_reader

} // namespace gridport
