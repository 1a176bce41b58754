// Cases for the readers that parse runs of numbers in pieces: a named text
// whose model must be the one written, and the helpers their tables share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "gridport/tests/reader_threads.h"

namespace gridport {

namespace gp_pieces {

// A text made when the test that reads it runs.
struct Text_Case {
    const char *name;
    std::function<std::string()> text;
};

inline void PrintTo(const Text_Case &c, std::ostream *os) {
    *os << c.name;
}

// The test name of a case of a table (Text_Case or gp_threads::Input_Case).
struct Case_Name {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
        return info.param.name;
    }
};

// The first lines of text, each with its line end.
inline std::string first_lines(const std::string &text, int lines) {
    std::size_t end = 0;
    for (int k = 0; k < lines; ++k)
        end = text.find('\n', end) + 1;
    return text.substr(0, end);
}

// Reads text in format for any threads: it must succeed without a message
// and give the nodes written.
inline gp_threads::Outcome expect_written_nodes(const char *format, const std::string &text,
                                                const std::vector<gp_reader::Node_Row> &nodes,
                                                const Run_Options &options = {}) {
    const gp_threads::Outcome outcome =
        gp_threads::expect_same_for_any_threads(format, text, options);
    EXPECT_EQ(outcome.result, 1) << outcome.messages;
    EXPECT_EQ(outcome.messages, "");
    EXPECT_EQ(outcome.nodes, nodes);
    return outcome;
}

} // namespace gp_pieces

} // namespace gridport
