// gridport on gzip-compressed input: every sample, compressed, converts as
// the plain file does, from a file and from standard input as a pipe, with
// the same messages and line numbers; large inputs that the readers take a
// window at a time or read twice (binary STL) as well; damaged compressed
// input fails with its own message and keeps the old output.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "converters/fileio/tests/gzip_fixture.h"
#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/mesh_builders.h"

using namespace gridport;

namespace {

using fileio::test::Fed_Fifo;
using fileio::test::gzip_member;
using fileio::test::gzip_members;
using gp_test::Run_Result;
using gp_test::Scratch;

const std::string samples = std::string(KV_SOURCE_DIR) + "/../samples/gridport/";

// How the input reaches gridport: a named file, or standard input as a pipe.
enum class Way { file, pipe };

// Runs gridport with the options on the input bytes; the case file on
// standard output.
Run_Result convert(const std::vector<std::string> &options, const std::string &bytes, Way way,
                   const std::string &name = "input") {
    Scratch scratch;
    const std::string path = scratch.file(name);
    std::vector<std::string> args = options;
    if (way == Way::file) {
        gp_test::write_file(path, bytes);
        args.push_back(path);
        return gp_test::run_gridport(args);
    }
    const Fed_Fifo fifo(path, bytes);
    return gp_test::run_gridport(args, path);
}

// A VEDRA neutral file's fourth line holds the date and time of the run:
// two runs that straddle a second differ there alone, so it is left out of
// the comparison.
std::string without_run_time(std::string out) {
    if (out.rfind("** VEDRA NEUTRAL FILE\n", 0) != 0) return out;
    std::size_t at = 0;
    for (int line = 0; line < 3 && at != std::string::npos; ++line) {
        at = out.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    if (at == std::string::npos) return out;
    const std::size_t end = out.find('\n', at);
    out.erase(at, end == std::string::npos ? std::string::npos : end - at);
    return out;
}

// The plain and the compressed run give the same status, case file and
// messages.
void expect_same_runs(const std::vector<std::string> &options, const std::string &plain,
                      const std::string &packed, const std::string &label) {
    for (Way way : {Way::file, Way::pipe}) {
        const char *how = way == Way::file ? " (file)" : " (pipe)";
        const Run_Result expected = convert(options, plain, way);
        const Run_Result got = convert(options, packed, way);
        EXPECT_EQ(got.status, expected.status) << label << how << "\n" << got.err;
        EXPECT_TRUE(without_run_time(got.out) == without_run_time(expected.out)) << label << how;
        EXPECT_EQ(got.err, expected.err) << label << how;
    }
}

struct Sample {
    const char *file;
    std::vector<std::string> options;
};

void PrintTo(const Sample &s, std::ostream *os) {
    *os << s.file;
}

class Compressed_Sample : public ::testing::TestWithParam<Sample> {};

TEST_P(Compressed_Sample, ConvertsAsThePlainFile) {
    SKIP_WITHOUT_ZLIB();
    const Sample &s = GetParam();
    const std::string plain = gp_test::read_file(samples + s.file);
    ASSERT_FALSE(plain.empty()) << s.file;
    expect_same_runs(s.options, plain, gzip_member(plain), s.file);
}

// A sample of every read format, with the options of the demo.
INSTANTIATE_TEST_SUITE_P(
    Samples, Compressed_Sample,
    ::testing::Values(Sample{"mixed.ans", {"-tANSYS"}}, Sample{"three_blocks.ans", {"-tANSYS"}},
                      Sample{"glued.geo", {"-tCFX"}}, Sample{"mixed.VDNEUT", {"-tVEDRA7"}},
                      Sample{"coupled.neu", {"-tPELVAN"}},
                      Sample{"coupled.neu", {"-tPELVAN", "-oVEDRA7"}},
                      Sample{"duct.hma", {"-tHYPER"}}, Sample{"box.unv", {"-tIDEAS"}},
                      Sample{"box_large.nas", {"-tNASTRAN"}},
                      Sample{"cube.oiv", {"-surface", "-tOIV"}}, Sample{"block.neu", {"-tPATRAN"}},
                      Sample{"blocks_b.unf", {"-tPLOT3DB"}}, Sample{"blocks_f.unf", {"-tPLOT3DF"}},
                      Sample{"bricks.fnf", {"-tPROE"}}, Sample{"coupled.16", {"-tSTAR16"}},
                      Sample{"gmsh/sphere.txt.stl", {"-surface", "-m", "-tSTL"}},
                      Sample{"gmsh/sphere.bin.stl", {"-surface", "-m", "-tSTL"}},
                      Sample{"tetra.ktl", {"-surface", "-m", "-tKTL"}},
                      Sample{"tets.tec", {"-tTECPLOT"}}),
    [](const auto &info) {
        std::string name = std::to_string(info.index) + "_";
        for (char c : std::string(info.param.file))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// A text STL strip of facets.
std::string text_stl_strip(int facets) {
    std::string text = "solid strip\n";
    for (int k = 0; k < facets; ++k)
        text += gp_test::text_format("facet normal 0 0 1\nouter loop\nvertex %d 0 0\nvertex %d 0 "
                                     "0\nvertex %d 1 0\nendloop\nendfacet\n",
                                     k, k + 1, k);
    return text + "endsolid strip\n";
}

// Inputs larger than the reader's buffer: ANSYS commands parsed a window at
// a time on several threads (more than the ring of expanded blocks holds,
// in three members), and STL, whose reader measures the input and reads it
// again from its start (a compressed file is then expanded again): in its
// binary form; a binary file that holds fewer facets than it counts, read
// again as text; a text file with a bad last facet, read again as binary.
struct Large_Input {
    const char *name;
    std::vector<std::string> options;
    std::string (*make)();
    int members;
};

void PrintTo(const Large_Input &c, std::ostream *os) {
    *os << c.name;
}

std::string large_archive() {
    gp_mesh::Block block;
    block.nx = block.ny = block.nz = 50;
    return gp_mesh::block_archive(block);
}

const Large_Input large_inputs[] = {
    {"ansys_commands", {"-tANSYS"}, large_archive, 3},
    {"binary_stl", {"-surface", "-tSTL"}, [] { return gp_test::binary_facets(40000, 40000); }, 1},
    {"binary_stl_counting_more_facets",
     {"-surface", "-tSTL"},
     [] { return gp_test::binary_facets(40001, 40000); },
     1},
    {"text_stl", {"-surface", "-tSTL"}, [] { return text_stl_strip(12000); }, 1},
    {"text_stl_with_a_bad_last_facet",
     {"-surface", "-tSTL"},
     [] { return text_stl_strip(12000) + "facet normal 0 0 1\nouter loop\nvertex 1 x 2\n"; },
     1},
};

class Compressed_Large_Input : public ::testing::TestWithParam<Large_Input> {};

TEST_P(Compressed_Large_Input, ConvertsAsThePlainFile) {
    SKIP_WITHOUT_ZLIB();
    const Large_Input &c = GetParam();
    const std::string plain = c.make();
    ASSERT_GT(plain.size(), 1u << 20); // more than the reader's buffer
    expect_same_runs(c.options, plain, gzip_members(plain, c.members), c.name);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Compressed_Large_Input, ::testing::ValuesIn(large_inputs),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- damaged compressed input ----

struct Damage {
    const char *name;
    std::string (*damage)(std::string packed);
    const char *reason;
};

void PrintTo(const Damage &d, std::ostream *os) {
    *os << d.name;
}

const Damage damages[] = {
    {"cut_short", fileio::test::cut_in_half, "unexpected end of the compressed data"},
    {"wrong_check_sum", fileio::test::with_wrong_check_sum, "incorrect data check"},
    {"bytes_after_the_data", [](std::string p) { return p + "more"; },
     "unexpected bytes after the compressed data"},
};

class Damaged_Compressed_Input : public ::testing::TestWithParam<std::tuple<Damage, Way>> {};

// The run fails with the damage named, never passes off what it read, and
// leaves the old case file as it was.
TEST_P(Damaged_Compressed_Input, FailsAndKeepsTheOldCaseFile) {
    SKIP_WITHOUT_ZLIB();
    const auto &[d, way] = GetParam();
    gp_mesh::Block block;
    block.nx = block.ny = block.nz = 12;
    const std::string packed = d.damage(gzip_member(gp_mesh::block_archive(block)));
    Scratch scratch;
    const std::string input = scratch.file("mesh.ans.gz");
    const std::string output = scratch.file("mesh.cas");
    gp_test::write_file(output, "old case file");
    Run_Result r;
    std::string name = "standard input";
    if (way == Way::file) {
        gp_test::write_file(input, packed);
        r = gp_test::run_gridport({"-tANSYS", input, output});
        name = input;
    } else {
        const Fed_Fifo fifo(input, packed);
        r = gp_test::run_gridport({"-tANSYS"}, input);
    }
    EXPECT_EQ(r.status, 1);
    const std::string message =
        "Error: compressed input '" + name + "' is damaged (" + d.reason + ").\n";
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    const std::string last = "Error: couldn't filter input file.\n";
    EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), last.size())), last) << r.err;
    EXPECT_EQ(gp_test::read_file(output), "old case file");
    EXPECT_EQ(r.out, "");
}

INSTANTIATE_TEST_SUITE_P(Damages, Damaged_Compressed_Input,
                         ::testing::Combine(::testing::ValuesIn(damages),
                                            ::testing::Values(Way::file, Way::pipe)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Way::file ? "_file" : "_pipe");
                         });

// A binary STL whose compressed file is damaged has no size to measure: it
// is read into memory as a stream is, and the damage is found there.
TEST(Damaged_Compressed_Stl, FailsWithTheDamageNamed) {
    SKIP_WITHOUT_ZLIB();
    const std::string packed =
        fileio::test::with_wrong_check_sum(gzip_member(gp_test::binary_facets(30000, 30000)));
    Scratch scratch;
    gp_test::write_file(scratch.file("strip.stl"), packed);
    const Run_Result r = gp_test::run_gridport({"-surface", "-tSTL", scratch.file("strip.stl")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: compressed input '" + scratch.file("strip.stl") +
                         "' is damaged (incorrect data check).\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
