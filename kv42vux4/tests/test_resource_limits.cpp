// The program under resource limits: an address space too small for the
// conversion ends with the program's own memory message and status 1, never
// a signal, the old outputs kept and no temporary file left; an input that
// cannot be held in memory is refused; a disk that fills part-way names the
// file that could not be written and the reason.
#include "converters/fileio/tests/limited_run.h"
#include "kv42vux4/tests/write_cli_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

namespace kv42vux4::test {
namespace {

using fileio::test::describe;
using fileio::test::hidden_files;
using fileio::test::last_line;
using fileio::test::Limited_Result;
using fileio::test::megabyte;
using fileio::test::run_limited;

std::string bin_dir() {
    const std::string path = program();
    return path.substr(0, path.rfind('/'));
}

// The program for runs under an address-space limit.
std::string limited_program() {
    return fileio::test::limited_program(bin_dir(), "kv42vux4");
}

// A three-dimensional grid of n^3 cells, walls around fluid, and a data file
// with the solution sections 252 to 256.
fixtures::Case_Description walled_box(int n) {
    fixtures::Case_Grid g;
    g.dimensions = 3;
    g.ni = g.nj = g.nk = n;
    for (int k = 1; k <= n; ++k)
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) {
                bool outer = i == 1 || j == 1 || k == 1 || i == n || j == n || k == n;
                g.keys.push_back(outer ? 2 : 74);
            }
    return fixtures::structured_case(g);
}

fixtures::Case_Description box_data(int n) {
    fixtures::Case_Description d;
    d.sections.push_back(fixtures::file_information("DATA"));
    const std::size_t cells = static_cast<std::size_t>(n) * n * n;
    auto arrays = [&](int count, float base) {
        std::vector<std::vector<float>> result;
        for (int a = 0; a < count; ++a) {
            std::vector<float> values(cells);
            for (std::size_t c = 0; c < cells; ++c)
                values[c] = base + static_cast<float>(a) + 0.001f * static_cast<float>(c % 997);
            result.push_back(values);
        }
        return result;
    };
    d.sections.push_back(fixtures::real_arrays(252, "PRESSURE AND FACES", arrays(5, 1.0f)));
    d.sections.push_back(fixtures::real_arrays(253, "U", arrays(3, 2.0f)));
    d.sections.push_back(fixtures::real_arrays(254, "V", arrays(3, 3.0f)));
    d.sections.push_back(fixtures::real_arrays(255, "W", arrays(3, 4.0f)));
    d.sections.push_back(fixtures::real_arrays(256, "TEMPERATURE", arrays(2, 300.0f)));
    return d;
}

// The error stream ends with the writer's memory message, or with the
// reader's, which the driver's refusal of the grid it could not keep may
// follow.
bool ends_with_a_memory_message(const std::string &err) {
    const std::string reader = "ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.";
    const std::string last = last_line(err);
    if (last == "Error: couldn't allocate mesh memory." || last == reader) return true;
    return last == "ERROR:  INVALID MESH" && err.find(reader + "\n") != std::string::npos;
}

// ---------------------------------------------------------------------------
// Address-space limits from 20 MB up: every run ends by itself, with the
// conversion or with a memory message.

class Address_Space_Limits : public ::testing::TestWithParam<Form> {};

TEST_P(Address_Space_Limits, EndWithTheConversionOrTheMemoryMessage) {
#if defined(__SANITIZE_THREAD__)
    // The sweep needs a build whose programs run out of memory at the lower
    // limits; without the address checker's runtime the whole box fits in
    // 20 MB. The address-checked build (make test) runs it.
    GTEST_SKIP() << "memory sweep is for the address-checked build";
#endif
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(folder / "box.cas", walled_box(30), GetParam()));
    ASSERT_TRUE(fixtures::write_file(folder / "box.dat", box_data(30), GetParam()));
    fileio::test::expect_conversion_or_memory_message(
        limited_program(), {"-d", "box.dat", "box.cas", "out"}, folder.path(),
        {"out.cas", "out.dat"}, ends_with_a_memory_message);
}

INSTANTIATE_TEST_SUITE_P(Forms, Address_Space_Limits, ::testing::Values(formatted, unformatted),
                         [](const auto &info) { return std::string(form_name(info.param)); });

// ---------------------------------------------------------------------------
// An input read into memory whole (anything but a regular file) stops with
// the memory message once it passes the memory the program may use.

TEST(Endless_Input, IsRefusedWithTheMemoryMessage) {
    if (::access("/dev/zero", R_OK) != 0) GTEST_SKIP() << "no /dev/zero";
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        const char *error; // the whole error stream, after the case file's lines
    };
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(
        folder / "run.cas", fixtures::structured_case(fixtures::walled_grid(7, 6)), formatted));
    ASSERT_EQ(::symlink("/dev/zero", (folder / "zero.dat").c_str()), 0);
    const Case cases[] = {
        {"case file",
         {"/dev/zero", "out"},
         "ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.\n"
         "ERROR OPENING INPUT CASE FILE:  /dev/zero\n"},
        {"data file",
         {"-d", "zero.dat", "run.cas", "out"},
         "ERROR: COULDN'T ALLOCATE ENOUGH MEMORY.\n"
         "ERROR OPENING INPUT DATA FILE:  zero.dat\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(folder / "out.cas", "old case\n");
        Limited_Result r =
            run_limited(limited_program(), c.arguments, folder.path(), {100 * megabyte, 0});
        EXPECT_EQ(r.status, 1) << describe(r);
        const std::string tail = c.error;
        ASSERT_GE(r.err.size(), tail.size()) << describe(r);
        EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << describe(r);
        EXPECT_EQ(read_file(folder / "out.cas"), "old case\n");
        EXPECT_FALSE(file_exists(folder / "out.dat"));
        EXPECT_EQ(hidden_files(folder.path()), "");
    }
}

// ---------------------------------------------------------------------------
// A disk that fills part-way (a file size limit): the output that could not
// be written is named with the reason, the old outputs stay.

struct Written_Sizes {
    std::uint64_t case_size = 0, data_size = 0;
};

// A two-dimensional walled grid of n x n cells and its data file in the
// folder, and the sizes of its outputs.
Written_Sizes place_wide_case(const Work_Folder &folder, int n) {
    Written_Sizes sizes;
    EXPECT_TRUE(fixtures::write_file(
        folder / "wide.cas", fixtures::structured_case(fixtures::walled_grid(n, n)), unformatted));
    fixtures::Case_Description data;
    data.sections.push_back(fixtures::file_information("DATA"));
    std::vector<float> values(static_cast<std::size_t>(n) * n);
    for (std::size_t c = 0; c < values.size(); ++c)
        values[c] = 0.5f + static_cast<float>(c);
    data.sections.push_back(
        fixtures::real_arrays(252, "ARRAYS", {values, values, values, values, values}));
    EXPECT_TRUE(fixtures::write_file(folder / "wide.dat", data, unformatted));
    Limited_Result r =
        run_limited(program(), {"-d", "wide.dat", "wide.cas", "out"}, folder.path(), {});
    EXPECT_EQ(r.status, 0) << describe(r);
    sizes.case_size = read_file(folder / "out.cas").size();
    sizes.data_size = read_file(folder / "out.dat").size();
    return sizes;
}

TEST(Disk_Fills, NamesTheOutputAndTheReason) {
    constexpr std::uint64_t buffer = 1u << 20; // what an output writes at a time
    struct Case {
        const char *name;
        int n;                                             // grid size
        std::uint64_t (*file_size)(const Written_Sizes &); // the limit
        bool (*fits)(const Written_Sizes &);               // the case shows what it names
        const char *error;
    };
    const Case cases[] = {
        {"the data file fails in its first block", 80,
         [](const Written_Sizes &w) { return (w.case_size + w.data_size) / 2; },
         [](const Written_Sizes &w) {
             return w.case_size < w.data_size && (w.case_size + w.data_size) / 2 < buffer;
         },
         "Error: write error couldn't write data file out.dat (File too large).\n"},
        {"the data file fails after whole blocks", 250,
         [](const Written_Sizes &w) { return (w.case_size + w.data_size) / 2; },
         [](const Written_Sizes &w) { return w.case_size + buffer < w.data_size; },
         "Error: write error couldn't write data file out.dat (File too large).\n"},
        {"the case file fails after whole blocks", 250,
         [](const Written_Sizes &w) { return w.case_size / 2; },
         [](const Written_Sizes &w) { return w.case_size / 2 > buffer; },
         "Error: write error couldn't write case file out.cas (File too large).\n"},
        {"the case file's first block fails", 80,
         [](const Written_Sizes &) -> std::uint64_t { return 10; },
         [](const Written_Sizes &) { return true; },
         "Error: write error couldn't write comment.\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Work_Folder folder;
        const Written_Sizes sizes = place_wide_case(folder, c.n);
        ASSERT_TRUE(c.fits(sizes)) << sizes.case_size << " and " << sizes.data_size;
        write_file(folder / "out.cas", "old case\n");
        write_file(folder / "out.dat", "old data\n");
        Limited_Result r = run_limited(program(), {"-d", "wide.dat", "wide.cas", "out"},
                                       folder.path(), {0, c.file_size(sizes)});
        EXPECT_EQ(r.status, 1) << describe(r);
        const std::string error = c.error;
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), error.size())), error)
            << describe(r);
        EXPECT_EQ(read_file(folder / "out.cas"), "old case\n");
        EXPECT_EQ(read_file(folder / "out.dat"), "old data\n");
        EXPECT_EQ(hidden_files(folder.path()), "");
    }
}

} // namespace
} // namespace kv42vux4::test
