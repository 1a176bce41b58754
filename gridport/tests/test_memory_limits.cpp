// gridport under an address-space limit: an input that must be held in
// memory whole (a binary STL from a stream) and never ends is refused with a
// message once it passes the memory a stream may take, instead of growing
// until the system kills the program; a whole-line text reader stops the
// same way on a stream without line ends.
#include "converters/fileio/tests/limited_run.h"
#include "gridport/tests/gridport_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gridport;

namespace {

using fileio::test::describe;
using fileio::test::megabyte;
using fileio::test::run_limited;

struct Endless_Case {
    const char *name;
    std::vector<std::string> arguments;
    const char *message; // a part of the error stream
};

void PrintTo(const Endless_Case &c, std::ostream *os) { *os << c.name; }

class Endless_Streams : public ::testing::TestWithParam<Endless_Case> {};

TEST_P(Endless_Streams, EndWithAMessageWithinTheLimit) {
    const Endless_Case &c = GetParam();
    gp_test::Scratch dir;
    const std::string program = fileio::test::limited_program(gp_test::bin_dir(), "gridport");
    fileio::test::Limited_Result r =
        run_limited(program, c.arguments, dir.path(), {400 * megabyte, 0});
    ASSERT_EQ(r.signal, 0) << describe(r);
    EXPECT_EQ(r.status, 1) << describe(r);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << describe(r);
    EXPECT_NE(r.err.find("Error: couldn't filter input file."), std::string::npos)
        << describe(r);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, Endless_Streams,
    ::testing::Values(Endless_Case{"binary_stl", {"-surface", "-tSTL", "/dev/zero", "out.cas"},
                                   "from a stream does not fit in memory."},
                      Endless_Case{"text_without_line_ends", {"-surface", "-tOIV", "/dev/zero", "out.cas"},
                                   "from a stream"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
