// vsk2kv on gzip-compressed session and field files: they convert as the
// plain files do, from files and from named pipes; a damaged one is named,
// the run fails and the old outputs stay.
#include "converters/fileio/tests/gzip_fixture.h"
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vsk2kv_test;
namespace fs = std::filesystem;

namespace {

using fileio::test::Fed_Fifo;
using fileio::test::gzip_member;
using fileio::test::gzip_members;

// The samples are found from the source folder compiled in as KV_SOURCE_DIR, so the tests do not
// depend on the folder they are started in.
fs::path samples() {
    return fs::path(KV_SOURCE_DIR) / ".." / "samples" / "vsk2kv";
}

// What a run left: its messages and status, the case and data files.
struct Outputs {
    Run_Result run;
    std::string case_file, data_file;
};

enum class Way { file, pipe };

// Converts the session (and field, when not empty) as in.rea and in.fld of
// a fresh folder, the bytes as they are, from files or named pipes.
Outputs convert(const std::string &session, const std::string &field, Way way,
                const std::vector<std::string> &options = {}) {
    // Each call has its own folder but uses the same file names, so the messages of two runs,
    // which name in.rea or in.fld, can be compared as they are.
    Temp_Dir dir;
    // Declared outside the branches so that the pipes live until the run is over, and after dir so
    // that they are destroyed before it.
    std::unique_ptr<Fed_Fifo> session_pipe, field_pipe;
    if (way == Way::file) {
        write_file(dir / "in.rea", session);
        // An empty field means a run on the session alone: no in.fld is made.
        if (!field.empty()) write_file(dir / "in.fld", field);
    } else {
        session_pipe = std::make_unique<Fed_Fifo>((dir / "in.rea").string(), session);
        if (!field.empty())
            field_pipe = std::make_unique<Fed_Fifo>((dir / "in.fld").string(), field);
    }
    std::vector<std::string> args = options;
    args.push_back("in.rea");
    // A braced list is evaluated from left to right, so the run has ended before its outputs are
    // read. Arguments in parentheses would not promise that order.
    Outputs o{run(dir.path, args), read_file(dir / "in.cas"), read_file(dir / "in.dat")};
    return o;
}

// The messages must agree as well as the status. The check for an empty case file keeps two runs
// that both wrote nothing from passing as equal. The files are compared inside EXPECT_TRUE, so a
// difference prints the label and not their whole contents.
void expect_same(const Outputs &got, const Outputs &expected, const std::string &label) {
    EXPECT_EQ(got.run.status, expected.run.status) << label << "\n" << got.run.error;
    EXPECT_EQ(got.run.error, expected.run.error) << label;
    EXPECT_FALSE(expected.case_file.empty()) << label;
    EXPECT_TRUE(got.case_file == expected.case_file) << label;
    EXPECT_TRUE(got.data_file == expected.data_file) << label;
}

struct Session_Case {
    const char *name; // name.rea and name.fld of the samples
    std::vector<std::string> options;
};

// googletest finds this by the argument's type and shows the name for a failing case instead of
// the raw bytes of the struct.
void PrintTo(const Session_Case &c, std::ostream *os) {
    *os << c.name;
}

class Compressed_Session : public ::testing::TestWithParam<Session_Case> {};

TEST_P(Compressed_Session, ConvertsAsThePlainFilesFromFilesAndPipes) {
    SKIP_WITHOUT_ZLIB();
    const Session_Case &c = GetParam();
    const std::string session = read_file(samples() / (std::string(c.name) + ".rea"));
    const std::string field = read_file(samples() / (std::string(c.name) + ".fld"));
    // An empty field would make the plain run leave out in.fld without a word, so unreadable
    // samples must stop the test here.
    ASSERT_FALSE(session.empty());
    ASSERT_FALSE(field.empty());
    for (Way way : {Way::file, Way::pipe}) {
        const std::string how = way == Way::file ? " files" : " pipes";
        // The plain run goes the same way as the compressed ones, so a pipe is compared with a
        // pipe and only the compression differs.
        const Outputs expected = convert(session, field, way, c.options);
        EXPECT_EQ(expected.run.status, 0) << expected.run.error;
        expect_same(convert(gzip_member(session), gzip_members(field, 2), way, c.options), expected,
                    c.name + how);
        // One compressed, the other plain.
        expect_same(convert(session, gzip_member(field), way, c.options), expected,
                    c.name + how + ", field compressed");
    }
}

INSTANTIATE_TEST_SUITE_P(Samples, Compressed_Session,
                         ::testing::Values(Session_Case{"ring", {}}, Session_Case{"ring", {"-c"}},
                                           Session_Case{"channel", {}}),
                         [](const auto &info) {
                             // Test names must be unique and may not hold a dash. The sample ring
                             // is used twice, so its run with -c becomes ring_cgs beside ring.
                             return std::string(info.param.name) +
                                    (info.param.options.empty() ? "" : "_cgs");
                         });

// A session larger than the ring of expanded blocks.
TEST(Compressed_Large_Session, ConvertsAsThePlainFile) {
    SKIP_WITHOUT_ZLIB();
    const std::string session = box(3, 24, 24, 24).text();
    // 8u << 20 is 8388608 bytes. The check fails if the box ever gives a smaller session, which
    // would no longer test what it is meant to.
    ASSERT_GT(session.size(), 8u << 20);
    expect_same(convert(gzip_member(session), "", Way::file), convert(session, "", Way::file),
                "large session");
}

// One of the two files is damaged in each case and the other is compressed but whole, so the
// message must name the right one.
struct Damage_Case {
    const char *what;
    bool field; // the field file is the damaged one, else the session file
    bool cut;   // cut short, else a wrong check sum
    Way way;
    const char *message;
};

void PrintTo(const Damage_Case &c, std::ostream *os) {
    *os << c.what;
}

std::string damaged(const std::string &plain, bool cut) {
    const std::string packed = gzip_member(plain);
    return cut ? fileio::test::cut_in_half(packed) : fileio::test::with_wrong_check_sum(packed);
}

class Damaged_Compressed_Input : public ::testing::TestWithParam<Damage_Case> {};

TEST_P(Damaged_Compressed_Input, IsNamedAndTheOldOutputsStay) {
    SKIP_WITHOUT_ZLIB();
    const Damage_Case &c = GetParam();
    const std::string session = read_file(samples() / "ring.rea");
    const std::string field = read_file(samples() / "ring.fld");
    Temp_Dir dir;
    // The old outputs bear the names a run on in.rea writes, so a run that replaced them before
    // noticing the damage would show.
    write_file(dir / "in.cas", "old case");
    write_file(dir / "in.dat", "old data");
    const std::string session_bytes = c.field ? gzip_member(session) : damaged(session, c.cut);
    const std::string field_bytes = c.field ? damaged(field, c.cut) : gzip_member(field);
    std::unique_ptr<Fed_Fifo> session_pipe, field_pipe;
    if (c.way == Way::file) {
        write_file(dir / "in.rea", session_bytes);
        write_file(dir / "in.fld", field_bytes);
    } else {
        session_pipe = std::make_unique<Fed_Fifo>((dir / "in.rea").string(), session_bytes);
        field_pipe = std::make_unique<Fed_Fifo>((dir / "in.fld").string(), field_bytes);
    }
    const Run_Result r = run(dir.path, {"in.rea"});
    EXPECT_EQ(r.status, 1);
    // The whole error output is compared, final newline included, so a second message would fail
    // the test too.
    EXPECT_EQ(r.error, c.message);
    EXPECT_EQ(read_file(dir / "in.cas"), "old case");
    EXPECT_EQ(read_file(dir / "in.dat"), "old data");
}

// The text in what becomes the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Damages, Damaged_Compressed_Input,
    ::testing::Values(
        Damage_Case{"session_cut_file", false, true, Way::file,
                    "Compressed session file in.rea is damaged (unexpected end of the compressed "
                    "data)\n"},
        Damage_Case{"session_cut_pipe", false, true, Way::pipe,
                    "Compressed session file in.rea is damaged (unexpected end of the compressed "
                    "data)\n"},
        Damage_Case{"field_check_sum_file", true, false, Way::file,
                    "Compressed field file in.fld is damaged (incorrect data check)\n"},
        Damage_Case{"field_check_sum_pipe", true, false, Way::pipe,
                    "Compressed field file in.fld is damaged (incorrect data check)\n"}),
    [](const auto &info) { return std::string(info.param.what); });

} // namespace
