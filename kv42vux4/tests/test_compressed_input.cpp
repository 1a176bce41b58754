// kv42vux4 on gzip-compressed input: the samples, compressed, convert as the
// plain files do (text and binary records told from the expanded bytes),
// from files, named pipes and standard input; the data file's name comes
// from a compressed case name without its ".gz", and the ".gz" forms of the
// names looked for are found; damaged compressed input is reported and
// nothing is written.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "converters/fileio/tests/gzip_fixture.h"
#include "kv42vux4/driver.h"
#include "kv42vux4/tests/write_cli_support.h"

using namespace kv42vux4;
using namespace kv42vux4::test;

namespace {

using fileio::test::Fed_Fifo;
using fileio::test::gzip_member;
using fileio::test::gzip_members;

const std::string samples = std::string(KV_SOURCE_DIR) + "/../samples/kv42vux4/";

std::string sample(const std::string &name) {
    return read_file(samples + name);
}

void put(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The outputs of one run in its folder: messages, status and the files
// written (out.cas, out.dat).
struct Outputs {
    Program_Run run;
    std::string case_file, data_file;
};

Outputs outputs_of(const Work_Folder &folder, const Program_Run &run) {
    return {run, read_file(folder / "out.cas"), read_file(folder / "out.dat")};
}

void expect_same(const Outputs &got, const Outputs &expected, const std::string &label) {
    EXPECT_EQ(got.run.status, expected.run.status) << label << "\n" << got.run.err;
    EXPECT_EQ(got.run.err, expected.run.err) << label;
    EXPECT_TRUE(got.run.out == expected.run.out) << label;
    EXPECT_FALSE(expected.case_file.empty()) << label;
    EXPECT_TRUE(got.case_file == expected.case_file) << label;
    EXPECT_TRUE(got.data_file == expected.data_file) << label;
}

// Converts case (and data, when not empty) under the names in.cas and
// in.dat of a fresh folder, the bytes given as they are.
Outputs convert_files(const std::string &case_bytes, const std::string &data_bytes) {
    Work_Folder folder;
    put(folder / "in.cas", case_bytes);
    std::vector<std::string> arguments = {"in.cas", "out"};
    if (!data_bytes.empty()) {
        put(folder / "in.dat", data_bytes);
        arguments.insert(arguments.begin(), {"-d", "in.dat"});
    }
    return outputs_of(folder, run_program(folder, arguments));
}

// The same through named pipes in.cas and in.dat.
Outputs convert_pipes(const std::string &case_bytes, const std::string &data_bytes) {
    Work_Folder folder;
    const Fed_Fifo case_pipe(folder / "in.cas", case_bytes);
    std::unique_ptr<Fed_Fifo> data_pipe;
    std::vector<std::string> arguments = {"in.cas", "out"};
    if (!data_bytes.empty()) {
        data_pipe = std::make_unique<Fed_Fifo>(folder / "in.dat", data_bytes);
        arguments.insert(arguments.begin(), {"-d", "in.dat"});
    }
    return outputs_of(folder, run_program(folder, arguments));
}

struct Sample_Case {
    const char *name; // name.cas and name.dat of the samples
};

void PrintTo(const Sample_Case &c, std::ostream *os) {
    *os << c.name;
}

class Compressed_Sample : public ::testing::TestWithParam<Sample_Case> {};

TEST_P(Compressed_Sample, ConvertsAsThePlainFilesFromFilesAndPipes) {
    SKIP_WITHOUT_ZLIB();
    const std::string name = GetParam().name;
    const std::string cas = sample(name + ".cas"), dat = sample(name + ".dat");
    ASSERT_FALSE(cas.empty());
    ASSERT_FALSE(dat.empty());
    const Outputs expected = convert_files(cas, dat);
    EXPECT_EQ(expected.run.status, 0) << expected.run.err;
    expect_same(convert_files(gzip_member(cas), gzip_member(dat)), expected, name + " files");
    expect_same(convert_pipes(gzip_member(cas), gzip_members(dat, 2)), expected, name + " pipes");
    // A case file alone, as well.
    expect_same(convert_files(gzip_members(cas, 3), ""), convert_files(cas, ""), name + " alone");
}

INSTANTIATE_TEST_SUITE_P(Samples, Compressed_Sample,
                         ::testing::Values(Sample_Case{"channel"}, Sample_Case{"channel_binary"},
                                           Sample_Case{"duct"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Standard input is read as text, compressed or not.
TEST(Compressed_Standard_Input, ConvertsAsThePlainText) {
    SKIP_WITHOUT_ZLIB();
    const std::string cas = sample("channel.cas");
    Work_Folder folder;
    put(folder / "plain", cas);
    const Program_Run expected = run_program(folder, {}, folder / "plain");
    ASSERT_EQ(expected.status, 0) << expected.err;
    const Fed_Fifo pipe(folder / "packed", gzip_member(cas));
    const Program_Run got = run_program(folder, {}, folder / "packed");
    EXPECT_EQ(got.status, 0);
    EXPECT_EQ(got.err, expected.err);
    EXPECT_TRUE(got.out == expected.out);
}

// Larger than the reader's buffer and the ring of expanded blocks, in both
// forms.
TEST(Compressed_Large_Case, ConvertsAsThePlainFile) {
    SKIP_WITHOUT_ZLIB();
    const fixtures::Case_Description d = fixtures::structured_case(fixtures::walled_grid(700, 700));
    for (Form form : {formatted, unformatted}) {
        const std::string cas = fixtures::render(d, form);
        ASSERT_GT(cas.size(), 1u << 20);
        expect_same(convert_files(gzip_member(cas), ""), convert_files(cas, ""), form_name(form));
    }
}

// ---- names ----

struct Name_Case {
    const char *what;
    std::vector<std::string> files; // present in the folder
    std::string given;              // the input name, or the data name
    std::string case_file;          // the case file opened (for a data name)
    std::string found;
};

void PrintTo(const Name_Case &c, std::ostream *os) {
    *os << c.what;
}

class Compressed_Names : public ::testing::TestWithParam<Name_Case> {};

TEST_P(Compressed_Names, FindTheGzFormsAfterThePlainOnes) {
    const Name_Case &c = GetParam();
    Work_Folder folder;
    for (const std::string &file : c.files)
        put(folder / file, "x");
    const std::string dir = folder.path() + "/";
    const std::string found =
        c.case_file.empty()
            ? input_case_name(dir + c.given)
            : input_data_name(c.given.empty() ? "" : dir + c.given, dir + c.case_file);
    EXPECT_EQ(found, dir + c.found);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Compressed_Names,
    ::testing::Values(
        Name_Case{"case_gz_only", {"run.cas.gz"}, "run", "", "run.cas.gz"},
        Name_Case{"case_upper_gz", {"RUN.CAS.gz"}, "RUN", "", "RUN.CAS.gz"},
        Name_Case{"case_with_extension_gz", {"run.cas.gz"}, "run.cas", "", "run.cas.gz"},
        Name_Case{"case_plain_first", {"run.cas", "run.cas.gz"}, "run", "", "run.cas"},
        Name_Case{"case_name_as_given_first", {"run", "run.cas.gz"}, "run", "", "run"},
        Name_Case{
            "case_name_gz_before_extension_gz", {"run.gz", "run.cas.gz"}, "run", "", "run.gz"},
        Name_Case{"case_none", {}, "run", "", "run.cas"},
        Name_Case{"data_from_gz_case", {"run.dat.gz"}, "", "run.cas.gz", "run.dat.gz"},
        Name_Case{
            "data_plain_from_gz_case", {"run.dat", "run.dat.gz"}, "", "run.cas.gz", "run.dat"},
        Name_Case{"data_none_from_gz_case", {}, "", "RUN.CAS.GZ", "RUN.DAT"},
        Name_Case{"data_from_gz_name_alone", {}, "", "run.gz", "run.dat"},
        Name_Case{"data_given_gz_form", {"run7.dat.gz"}, "run7", "x.cas", "run7.dat.gz"},
        Name_Case{"data_given_with_gz", {"run7.dat.gz"}, "run7.dat.gz", "x.cas", "run7.dat.gz"}),
    [](const auto &info) { return std::string(info.param.what); });

// A whole run on compressed files found by their names: run stands for
// run.cas.gz, whose data file is run.dat.gz.
TEST(Compressed_Names_Run, CaseAndDerivedDataFileAreFound) {
    SKIP_WITHOUT_ZLIB();
    Work_Folder folder;
    put(folder / "run.cas.gz", gzip_member(sample("channel.cas")));
    put(folder / "run.dat.gz", gzip_member(sample("channel.dat")));
    const Program_Run r = run_program(folder, {"run", "out", "-d"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("READING CASE FILE: run.cas.gz\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("READING DATA FILE run.dat.gz\n"), std::string::npos) << r.err;
    const Outputs plain = convert_files(sample("channel.cas"), sample("channel.dat"));
    EXPECT_TRUE(read_file(folder / "out.cas") == plain.case_file);
    EXPECT_TRUE(read_file(folder / "out.dat") == plain.data_file);
}

// ---- damaged compressed input ----

struct Damaged_Case {
    const char *what;
    bool data; // the data file is the damaged one, else the case file
    bool cut;  // cut short, else a wrong check sum
    const char *reason;
};

void PrintTo(const Damaged_Case &c, std::ostream *os) {
    *os << c.what;
}

std::string damaged(const std::string &plain, bool cut) {
    const std::string packed = gzip_member(plain);
    return cut ? fileio::test::cut_in_half(packed) : fileio::test::with_wrong_check_sum(packed);
}

class Damaged_Compressed_Input : public ::testing::TestWithParam<Damaged_Case> {};

// The damage is named, the run fails and the old outputs stay.
TEST_P(Damaged_Compressed_Input, IsReportedAndNothingIsWritten) {
    SKIP_WITHOUT_ZLIB();
    const Damaged_Case &c = GetParam();
    Work_Folder folder;
    const std::string cas = sample("channel_binary.cas"), dat = sample("channel_binary.dat");
    put(folder / "in.cas", c.data ? gzip_member(cas) : damaged(cas, c.cut));
    put(folder / "in.dat", c.data ? damaged(dat, c.cut) : gzip_member(dat));
    put(folder / "out.cas", "old case");
    put(folder / "out.dat", "old data");
    const Program_Run r = run_program(folder, {"-d", "in.dat", "in.cas", "out"});
    EXPECT_EQ(r.status, 1);
    const std::string line = std::string("ERROR: COMPRESSED INPUT IS DAMAGED (") + c.reason +
                             "):  " + (c.data ? "in.dat" : "in.cas") + "\n";
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
    EXPECT_EQ(read_file(folder / "out.cas"), "old case");
    EXPECT_EQ(read_file(folder / "out.dat"), "old data");
}

INSTANTIATE_TEST_SUITE_P(
    Damages, Damaged_Compressed_Input,
    ::testing::Values(Damaged_Case{"case_cut", false, true,
                                   "UNEXPECTED END OF THE COMPRESSED DATA"},
                      Damaged_Case{"case_check_sum", false, false, "INCORRECT DATA CHECK"},
                      Damaged_Case{"data_cut", true, true, "UNEXPECTED END OF THE COMPRESSED DATA"},
                      Damaged_Case{"data_check_sum", true, false, "INCORRECT DATA CHECK"}),
    [](const auto &info) { return std::string(info.param.what); });

TEST(Damaged_Standard_Input, IsReportedAndNothingIsWritten) {
    SKIP_WITHOUT_ZLIB();
    Work_Folder folder;
    const Fed_Fifo pipe(folder / "packed", damaged(sample("channel.cas"), true));
    const Program_Run r = run_program(folder, {}, folder / "packed");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("ERROR: COMPRESSED INPUT IS DAMAGED (UNEXPECTED END OF THE COMPRESSED "
                         "DATA):  -\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

} // namespace
