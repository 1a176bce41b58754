// Input mapped rather than read: a large plain file gives the same lines,
// bytes and positions either way (also from standard input that starts
// inside the file), and a file that shrinks while it is mapped ends the run
// with a read failure, never a bus error, on the parsing threads too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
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

// A file opened mapped, the reader of format not yet run.
struct Mapped_Input {
    Mapped_Input(const std::string &path, const char *format)
        : options(options_for(path, format)), model(options) {
        opened = in.open(path);
    }
    static Run_Options options_for(const std::string &path, const char *format) {
        Run_Options options;
        options.reader_index = gp_reader::reader_row(format);
        options.input_path = path;
        return options;
    }
    const Mapping mapping{true};
    const Run_Options options;
    Mesh_Model model;
    Reader_Input in;
    bool opened = false;
};

// An I-DEAS universal file of count nodes and hexahedra over them (records
// of two lines).
std::string ideas_mesh(int count) {
    std::string text = "    -1\n  2411\n";
    char line[160];
    for (int k = 1; k <= count; ++k) {
        std::snprintf(line, sizeof line, "%10d%10d%10d%10d\n%25.16E%25.16E%25.16E\n", k, 1, 1, 11,
                      k * 0.5, k * 0.25, 1.0);
        text += line;
    }
    text += "    -1\n    -1\n  2412\n";
    for (int k = 1; k + 8 <= count; k += 8) {
        std::snprintf(line, sizeof line, "%10d%10d%10d%10d%10d%10d\n", k, 115, 1, 1, 7, 8);
        text += line;
        for (int j = 0; j < 8; ++j) {
            std::snprintf(line, sizeof line, "%10d", k + j);
            text += line;
        }
        text += "\n";
    }
    return text + "    -1\n";
}

// A NASTRAN bulk data file of count grid points and hexahedra over them
// (cards with a continuation).
std::string nastran_mesh(int count) {
    std::string text = "$ cut test\nBEGIN BULK\n";
    char line[160];
    for (int k = 1; k <= count; ++k) {
        std::snprintf(line, sizeof line, "GRID    %-8d0       %-8.3f%-8.3f%-8.1f\n", k,
                      k % 1000 * 0.5, k % 1000 * 0.25, 1.0);
        text += line;
    }
    for (int k = 1; k + 8 <= count; k += 8) {
        std::snprintf(line, sizeof line,
                      "CHEXA   %-8d%-8d%-8d%-8d%-8d%-8d%-8d%-8d+C\n+C      %-8d%-8d\n", k, 1, k,
                      k + 1, k + 2, k + 3, k + 4, k + 5, k + 6, k + 7);
        text += line;
    }
    return text + "ENDDATA\n";
}

struct Cut_Format {
    const char *format;
    std::string (*text)();
};

const Cut_Format CUT_FORMATS[] = {
    {"ANSYS", [] { return ansys_blocks(14000); }},
    {"IDEAS", [] { return ideas_mesh(14000); }},
    {"NASTRAN", [] { return nastran_mesh(24000); }},
};

struct Shrunk_Case {
    const char *name;
    double keep;            // the share of the file left (below 0: all but that many bytes)
    bool on_a_page = false; // the cut moved back to the page boundary before it
};

const Shrunk_Case SHRUNK_CASES[] = {{"to_nothing", 0.0},
                                    {"inside_the_first_page", 0.001},
                                    {"among_the_nodes", 0.3},
                                    {"at_a_page_among_the_nodes", 0.4, true},
                                    {"among_the_elements", 0.8},
                                    {"at_a_page_among_the_elements", 0.85, true},
                                    {"just_before_the_end", 0.9999},
                                    {"inside_the_last_page", -3.0}};

std::size_t kept_bytes(const Shrunk_Case &cut, std::size_t size) {
    const double share = cut.keep;
    std::size_t keep = static_cast<std::size_t>(share < 0 ? static_cast<double>(size) + share
                                                          : static_cast<double>(size) * share);
    if (cut.on_a_page) keep &= ~std::size_t{4095};
    return keep;
}

// A run (not mapped) on the lines of text that end before byte bytes.
struct Lines_Before {
    Lines_Before(const char *format, const std::string &text, std::size_t bytes)
        : run(format, text.substr(0, line_end_before(text, bytes)), Run_Options()) {}
    static std::size_t line_end_before(const std::string &text, std::size_t bytes) {
        if (bytes == 0) return 0;
        const std::size_t nl = text.rfind('\n', bytes - 1);
        return nl == std::string::npos ? 0 : nl + 1;
    }
    gp_reader::Reader_Run run;
};

// The records of a run on a file cut short: the first ones of the whole
// file, as many as the lines before the cut hold.
template <class Row>
void expect_first_records(const std::vector<Row> &got, const std::vector<Row> &whole, int before) {
    EXPECT_EQ(got.size(), static_cast<std::size_t>(before));
    ASSERT_LE(got.size(), whole.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), whole.begin()))
        << got.size() << " records, not the first ones of the file";
}

class Mapped_Shrunk : public ::testing::TestWithParam<std::tuple<Cut_Format, Shrunk_Case>> {};

// The file is cut after it was mapped, before the reader (and its parsing
// threads) read it: the read goes on to the cut and fails there with its
// message alone, status 0; the model holds the records of the lines before
// the cut, none made of the zero bytes its lost pages read as.
TEST_P(Mapped_Shrunk, FileCutWhileMappedFailsTheReadThere) {
    const auto &[format, cut] = GetParam();
    gp_test::Scratch scratch;
    const std::string path = scratch.file("cut.mesh");
    const std::string text = format.text();
    gp_test::write_file(path, text);
    const gp_reader::Reader_Run whole(format.format, text, Run_Options());
    ASSERT_EQ(whole.result, 1) << whole.messages;
    const std::size_t keep = kept_bytes(cut, text.size());
    const Lines_Before before(format.format, text, keep);
    parallel_lines::set_parsing_for_tests(4, 4096);
    Mapped_Input run(path, format.format);
    ASSERT_TRUE(run.opened);
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(keep)), 0);
    testing::internal::CaptureStderr();
    run_reader(run.in, run.model, run.options);
    const int read_whole = input_read_whole(run.in, run.options);
    const std::string messages = testing::internal::GetCapturedStderr();
    parallel_lines::set_parsing_for_tests(0, 0);
    EXPECT_EQ(read_whole, 0);
    EXPECT_TRUE(run.in.read_failed());
    EXPECT_EQ(messages, "Error: couldn't read input file '" + path + "': Input/output error.\n");
    expect_first_records(gp_reader::node_rows(run.model), gp_reader::node_rows(whole.model),
                         before.run.model.node_count());
    expect_first_records(gp_reader::element_rows(run.model), gp_reader::element_rows(whole.model),
                         before.run.model.element_count());
}

INSTANTIATE_TEST_SUITE_P(Cuts, Mapped_Shrunk,
                         ::testing::Combine(::testing::ValuesIn(CUT_FORMATS),
                                            ::testing::ValuesIn(SHRUNK_CASES)),
                         [](const ::testing::TestParamInfo<Mapped_Shrunk::ParamType> &info) {
                             return std::string(std::get<0>(info.param).format) + "_" +
                                    std::get<1>(info.param).name;
                         });

// Lines of numbers from 1 on, count of them.
std::string number_lines(int count) {
    std::string text;
    for (int k = 1; k <= count; ++k)
        text += std::to_string(k) + "\n";
    return text;
}

// The file is cut to nothing while its first line is parsed, after the
// line was found whole: the parsers read zero bytes from there on, and
// none of what they made of them, nor of the lines parsed before the cut,
// is handed over; the next read_line finds the input ended by a read error.
TEST(Mapped_Input, RecordsParsedAcrossACutAreNotHandedOver) {
    gp_test::Scratch scratch;
    const std::string path = scratch.file("numbers");
    gp_test::write_file(path, number_lines(200000));
    parallel_lines::set_parsing_for_tests(4, 4096);
    const Mapping mapping(true);
    Reader_Input in;
    ASSERT_TRUE(in.open(path));
    std::atomic<bool> cut{false};
    std::vector<long> delivered;
    parallel_lines::Parallel_Lines<long> lines(
        [&](const char *begin, const char *end, parallel_lines::Piece<long> &piece) {
            parallel_lines::parse_lines(
                begin, end, piece, [&](const char *line, const char *line_end, auto &p) {
                    if (!cut.exchange(true)) {
                        EXPECT_EQ(::truncate(path.c_str(), 0), 0);
                    }
                    p.records.push_back(
                        std::strtol(std::string(line, line_end).c_str(), nullptr, 10));
                    return true;
                });
        },
        [&](parallel_lines::Piece<long> &piece, const char *) {
            delivered.insert(delivered.end(), piece.records.begin(), piece.records.end());
            return true;
        });
    EXPECT_TRUE(lines.take(in));
    parallel_lines::set_parsing_for_tests(0, 0);
    EXPECT_TRUE(delivered.empty()) << delivered.size() << " records, the first " << delivered[0];
    EXPECT_EQ(in.read_line(), nullptr);
    EXPECT_TRUE(in.read_failed());
    EXPECT_EQ(in.read_errno(), EIO);
}

// The lines of text up to its last line end before byte bytes.
std::vector<std::string> lines_before(const std::string &text, std::size_t bytes) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, nl; (nl = text.find('\n', at)) < bytes; at = nl + 1)
        lines.push_back(text.substr(at, nl + 1 - at));
    return lines;
}

// Lines read one at a time while the file is cut ahead of them: those
// before the cut are the file's, the one the cut goes through and all
// after it are not handed out, and the input ends with a read error.
TEST(Mapped_Input, LinesReadAcrossACutStopBeforeIt) {
    gp_test::Scratch scratch;
    const std::string path = scratch.file("numbers");
    const std::string text = number_lines(300000);
    const std::size_t half = text.size() / 2;
    for (const std::size_t keep : {half + 3, (half + 4095) & ~std::size_t{4095}, text.size() - 1}) {
        for (Line_Rule rule : {LINES_IN_PIECES, LINES_WHOLE}) {
            gp_test::write_file(path, text);
            const Mapping mapping(true);
            Reader_Input in;
            ASSERT_TRUE(in.open(path));
            in.set_line_rule(rule);
            std::vector<std::string> read;
            for (int k = 0; k < 1000 && in.read_line(); ++k)
                read.emplace_back(in.line(), static_cast<std::size_t>(in.line_length()));
            ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(keep)), 0);
            while (in.read_line())
                read.emplace_back(in.line(), static_cast<std::size_t>(in.line_length()));
            const std::vector<std::string> expected = lines_before(text, keep);
            const auto differ =
                std::mismatch(read.begin(), read.end(), expected.begin(), expected.end());
            EXPECT_TRUE(read == expected)
                << "cut at " << keep << ": " << read.size() << " lines of " << expected.size()
                << ", the first that differs: "
                << (differ.first == read.end() ? "none" : testing::PrintToString(*differ.first));
            EXPECT_TRUE(in.read_failed());
        }
    }
}

// A file cut and written again while mapped (a copy over it): the pages
// that were read while it was short stay zero pages in the mapping, and
// the lines read from them are not handed out although the file is as
// long as before.
TEST(Mapped_Input, ZeroPagesOfAFileWrittenAgainAreNotRead) {
    gp_test::Scratch scratch;
    const std::string path = scratch.file("numbers");
    const std::string text = number_lines(300000);
    gp_test::write_file(path, text);
    const Mapping mapping(true);
    Reader_Input in;
    ASSERT_TRUE(in.open(path));
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    const std::string_view bytes = in.buffered();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes[10000], '\0'); // the page read while the file was empty
    gp_test::write_file(path, text);
    std::vector<std::string> read;
    while (in.read_line())
        read.emplace_back(in.line(), static_cast<std::size_t>(in.line_length()));
    EXPECT_TRUE(read == lines_before(text, 8192)) << read.size() << " lines";
    EXPECT_TRUE(in.read_failed());
}

// A file read whole while mapped is no failure.
TEST(Mapped_Input, FileReadWholeIsNoFailure) {
    gp_test::Scratch scratch;
    const std::string path = scratch.file("whole.ans");
    gp_test::write_file(path, ansys_blocks(3000));
    Mapped_Input run(path, "ANSYS");
    ASSERT_TRUE(run.opened);
    EXPECT_EQ(run_reader(run.in, run.model, run.options), 1);
    EXPECT_EQ(input_read_whole(run.in, run.options), 1);
    EXPECT_EQ(run.model.node_count(), 3000);
    EXPECT_EQ(run.model.element_count(), 374);
}

} // namespace
