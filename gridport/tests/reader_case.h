// A table row for reader tests: the format, the input bytes, the options,
// and what the read must give (result, error stream, nodes, elements,
// groups). Instantiate the Reader_Cases suite with a list of rows; the test
// itself is in test_reader_cases.cpp.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "reader_harness.h"

namespace gp_reader {

struct Reader_Case {
    const char *name;
    const char *format;
    std::string bytes;
    int result;
    std::string messages;
    std::vector<Node_Row> nodes;
    std::vector<Element_Row> elements;
    std::vector<Group_Row> groups;
    // options
    int dimension = 3;
    bool surface = false;
    int zoning = ZONING_GROUP;
    bool verbose = false;
};

inline Reader_Case with_options(Reader_Case c, int dimension, bool surface, int zoning,
                                bool verbose) {
    c.dimension = dimension;
    c.surface = surface;
    c.zoning = zoning;
    c.verbose = verbose;
    return c;
}

inline void PrintTo(const Reader_Case &c, std::ostream *os) {
    *os << c.format << " " << c.name;
}

class Reader_Cases : public ::testing::TestWithParam<Reader_Case> {};

// The test name of a row: its name.
struct Case_Name {
    std::string operator()(const ::testing::TestParamInfo<Reader_Case> &info) const {
        return info.param.name;
    }
};

} // namespace gp_reader
