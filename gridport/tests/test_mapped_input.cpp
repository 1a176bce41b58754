// Input mapped rather than read: a large plain file gives the same lines,
// bytes and positions either way (also from standard input that starts
// inside the file), and a file that shrinks while it is mapped ends the run
// with a read failure, never a bus error, on the parsing threads too.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "gridport/driver.h"
#include "gridport/readers/input.h"
#include "gridport/readers/mapped_file.h"
#include "gridport/readers/parallel_lines.h"
#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/reader_harness.h"

using namespace gridport;

namespace {

// Maps every file while it lives (or none).
class Mapping {
  public:
    explicit Mapping(bool on) { Mapped_File::set_least_size_for_tests(on ? 0 : SIZE_MAX); }
    ~Mapping() { Mapped_File::reset_least_size_for_tests(); }
    Mapping(const Mapping &) = delete;
    Mapping &operator=(const Mapping &) = delete;
};

// Lines of many lengths, some past the 255 characters of a piece, a NUL
// byte among them and no line end at the end.
std::string mixed_lines() {
    std::string text;
    for (int k = 0; k < 3000; ++k)
        text +=
            std::string(static_cast<std::size_t>(k * 37 % 400), static_cast<char>('a' + k % 26)) +
            (k % 500 == 7 ? std::string(1, '\0') : "") + "\n";
    return text + "the end";
}

// What the input hands out: its lines by both rules, then bytes after a
// rewind, with the positions and line numbers.
std::vector<std::string> walk(Reader_Input &in) {
    std::vector<std::string> seen;
    for (Line_Rule rule : {LINES_IN_PIECES, LINES_WHOLE}) {
        in.set_line_rule(rule);
        while (in.read_line())
            seen.push_back(std::to_string(in.line_number()) + ":" +
                           std::string(in.line(), static_cast<std::size_t>(in.line_length())));
        seen.push_back("at " + std::to_string(in.position()));
        EXPECT_TRUE(in.rewind());
    }
    char bytes[5000];
    while (std::size_t n = in.read_bytes(bytes, sizeof bytes))
        seen.emplace_back(bytes, n);
    seen.push_back(in.read_failed() ? "failed" : "whole");
    return seen;
}

std::vector<std::string> walk_file(const std::string &path, bool mapped) {
    const Mapping mapping(mapped);
    Reader_Input in;
    EXPECT_TRUE(in.open(path));
    return walk(in);
}

TEST(Mapped_Input, GivesTheLinesAndBytesOfTheReadFile) {
    gp_test::Scratch scratch;
    const std::string path = scratch.file("lines");
    gp_test::write_file(path, mixed_lines());
    const std::vector<std::string> read = walk_file(path, false);
    EXPECT_EQ(walk_file(path, true), read);
    EXPECT_EQ(read.back(), "whole");
}

// Standard input that is a regular file starting past its first byte (a
// shell's "< file" after a read): the bytes from there on, mapped from the
// page that holds them.
TEST(Mapped_Input, StandardInputFromWhereItStands) {
    gp_test::Scratch scratch;
    const std::string path = scratch.file("lines");
    const std::string text = mixed_lines();
    gp_test::write_file(path, text);
    const int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    std::vector<std::string> seen[2];
    for (int mapped = 0; mapped < 2; ++mapped) {
        const Mapping mapping(mapped != 0);
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, 5000, SEEK_SET), 5000);
        ASSERT_EQ(::dup2(fd, 0), 0);
        ::close(fd);
        Reader_Input in;
        in.open_stdin();
        in.set_line_rule(LINES_WHOLE);
        while (in.read_line())
            seen[mapped].emplace_back(in.line(), static_cast<std::size_t>(in.line_length()));
    }
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_EQ(seen[1], seen[0]);
    ASSERT_FALSE(seen[0].empty());
    EXPECT_EQ(seen[0].back(), "the end");
}

// An ANSYS node and element block of about a megabyte.
std::string ansys_blocks(int count) {
    std::string text = "/PREP7\nNBLOCK,6,SOLID\n(3i9,6e21.13e3)\n";
    char line[160];
    for (int k = 1; k <= count; ++k) {
        std::snprintf(line, sizeof line, "%9d%9d%9d%21.13e%21.13e%21.13e\n", k, 0, 0, k * 0.5,
                      k * 0.25, 1.0);
        text += line;
    }
    text += "N,R5.3,LOC,-1,\nEBLOCK,19,SOLID\n(19i10)\n";
    for (int k = 1; k + 8 <= count; k += 8) {
        std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d%10d", 1, 1, 1, 1,
                      0, 0, 0, 0, 8, 0, k);
        text += line;
        for (int j = 0; j < 8; ++j) {
            std::snprintf(line, sizeof line, "%10d", k + j);
            text += line;
        }
        text += "\n";
    }
    return text + "-1\n";
}

struct Shrunk_Case {
    const char *name;
    double keep; // the share of the file left (below 0: all but that many bytes)
};

// An ANSYS file opened mapped, its reader not yet run.
struct Mapped_Ansys {
    explicit Mapped_Ansys(const std::string &path) : options(options_for(path)), model(options) {
        opened = in.open(path);
    }
    static Run_Options options_for(const std::string &path) {
        Run_Options options;
        options.reader_index = gp_reader::reader_row("ANSYS");
        options.input_path = path;
        return options;
    }
    const Mapping mapping{true};
    const Run_Options options;
    Mesh_Model model;
    Reader_Input in;
    bool opened = false;
};

class Mapped_Shrunk : public ::testing::TestWithParam<Shrunk_Case> {};

// The file is cut after it was mapped, before and while the reader (and its
// parsing threads) read it: the read fails with its message, status 0.
TEST_P(Mapped_Shrunk, FileCutWhileMappedFailsTheRead) {
    gp_test::Scratch scratch;
    const std::string path = scratch.file("cut.ans");
    const std::string text = ansys_blocks(12000);
    gp_test::write_file(path, text);
    parallel_lines::set_parsing_for_tests(4, 4096);
    Mapped_Ansys run(path);
    ASSERT_TRUE(run.opened);
    const double share = GetParam().keep;
    const off_t keep = static_cast<off_t>(share < 0 ? static_cast<double>(text.size()) + share
                                                    : static_cast<double>(text.size()) * share);
    ASSERT_EQ(::truncate(path.c_str(), keep), 0);
    testing::internal::CaptureStderr();
    run_reader(run.in, run.model, run.options);
    const int whole = input_read_whole(run.in, run.options);
    const std::string messages = testing::internal::GetCapturedStderr();
    parallel_lines::set_parsing_for_tests(0, 0);
    EXPECT_EQ(whole, 0);
    EXPECT_TRUE(run.in.read_failed());
    const std::string expected =
        "Error: couldn't read input file '" + path + "': Input/output error.\n";
    ASSERT_GE(messages.size(), expected.size());
    EXPECT_EQ(messages.substr(messages.size() - expected.size()), expected) << messages;
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, Mapped_Shrunk,
    ::testing::Values(Shrunk_Case{"to_nothing", 0.0}, Shrunk_Case{"inside_the_first_page", 0.001},
                      Shrunk_Case{"among_the_nodes", 0.3}, Shrunk_Case{"among_the_elements", 0.8},
                      Shrunk_Case{"just_before_the_end", 0.9999},
                      Shrunk_Case{"inside_the_last_page", -3.0}),
    [](const ::testing::TestParamInfo<Shrunk_Case> &info) { return std::string(info.param.name); });

// A file read whole while mapped is no failure.
TEST(Mapped_Input, FileReadWholeIsNoFailure) {
    gp_test::Scratch scratch;
    const std::string path = scratch.file("whole.ans");
    gp_test::write_file(path, ansys_blocks(3000));
    Mapped_Ansys run(path);
    ASSERT_TRUE(run.opened);
    EXPECT_EQ(run_reader(run.in, run.model, run.options), 1);
    EXPECT_EQ(input_read_whole(run.in, run.options), 1);
    EXPECT_EQ(run.model.node_count(), 3000);
    EXPECT_EQ(run.model.element_count(), 374);
}

} // namespace
