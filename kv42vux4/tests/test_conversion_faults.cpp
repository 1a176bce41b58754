// Whole conversions that once went wrong: a case without node coordinates,
// inputs that can be read only once (named pipes, process substitutions),
// device outputs, and grids whose mesh tables would not fit in memory.
#include "converters/fileio/tests/signalled_run.h"
#include "kv42vux4/case_reader.h"
#include "kv42vux4/memory_budget.h"
#include "kv42vux4/mesh_construction.h"
#include "kv42vux4/tests/write_cli_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv42vux4::test {
namespace {

using fileio::test::hidden_files;

// ---------------------------------------------------------------------------
// A case whose grid has no coordinates would put every node at the origin.

struct Missing_Coordinates_Case {
    const char *name;
    bool with_cell_types;
    Form form;
};

void PrintTo(const Missing_Coordinates_Case &c, std::ostream *os) {
    *os << c.name;
}

class Missing_Coordinates : public ::testing::TestWithParam<Missing_Coordinates_Case> {};

TEST_P(Missing_Coordinates, IsAnErrorAndNothingIsWritten) {
    Work_Folder folder;
    fixtures::Case_Description d;
    d.sections.push_back(fixtures::file_information("CASE"));
    d.sections.push_back(fixtures::grid_size(1, 1, 2, 40, 30, 1));
    if (GetParam().with_cell_types) {
        fixtures::Case_Grid g = fixtures::walled_grid(41, 31);
        d.sections.push_back(fixtures::cell_keys(g.keys));
    }
    ASSERT_TRUE(fixtures::write_file(folder / "bare.cas", d, GetParam().form));
    Program_Run r = run_program(folder, {"bare.cas", "out"});
    EXPECT_EQ(r.status, 1);
    const std::string tail =
        "CASE FILE READ.\nERROR:  NO GRID COORDINATES (SECTION 8 OR 9) IN FILE.\n";
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    EXPECT_FALSE(file_exists(folder / "out.cas"));
    EXPECT_EQ(hidden_files(folder.path()), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Missing_Coordinates,
    ::testing::Values(Missing_Coordinates_Case{"GridSizeOnlyText", false, formatted},
                      Missing_Coordinates_Case{"GridSizeOnlyBinary", false, unformatted},
                      Missing_Coordinates_Case{"KeysWithoutCoordinatesText", true, formatted},
                      Missing_Coordinates_Case{"KeysWithoutCoordinatesBinary", true, unformatted}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Inputs that can be read only once convert like the file they carry.

class Read_Once_Input : public ::testing::TestWithParam<Form> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(fixtures::write_file(folder / "run.cas",
                                         fixtures::structured_case(fixtures::walled_grid(7, 6)),
                                         GetParam()));
        Program_Run r = run_program(folder, {"run.cas", "expected"});
        ASSERT_EQ(r.status, 0) << r.err;
        expected = read_file(folder / "expected.cas");
        ASSERT_FALSE(expected.empty());
    }
    Work_Folder folder;
    std::string expected;
};

TEST_P(Read_Once_Input, NamedPipeIsReadOnce) {
    ASSERT_EQ(::mkfifo((folder / "pipe.cas").c_str(), 0600), 0);
    // The case waits in the pipe (it fits its buffer) with the writer gone,
    // kept there by a reader of the test that reads nothing.
    int keeper = ::open((folder / "pipe.cas").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    int writer = ::open((folder / "pipe.cas").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::string bytes = read_file(folder / "run.cas");
    ASSERT_EQ(::write(writer, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(writer);
    Program_Run r = run_program(folder, {"pipe.cas", "from_pipe"});
    ::close(keeper);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(folder / "from_pipe.cas"), expected);
}

TEST_P(Read_Once_Input, ProcessSubstitutionIsReadOnce) {
    const std::string command = "cd " + quoted(folder.path()) + " && bash -c " +
                                quoted(quoted(program()) + " <(cat run.cas) from_fd") +
                                " 2>/dev/null";
    int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    EXPECT_EQ(read_file(folder / "from_fd.cas"), expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, Read_Once_Input, ::testing::Values(formatted, unformatted),
                         [](const auto &info) { return std::string(form_name(info.param)); });

// ---------------------------------------------------------------------------
// An output name of a device is written as named, without an extension.

TEST(Device_Output, IsWrittenWithoutAnExtension) {
    struct Case {
        const char *device;
        int status;
    };
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(
        folder / "run.cas", fixtures::structured_case(fixtures::walled_grid(7, 6)), formatted));
    for (const Case &c : {Case{"/dev/null", 0}, Case{"/dev/full", 1}}) {
        if (::access(c.device, W_OK) != 0) continue;
        const std::string beside = std::string(c.device) + ".cas";
        const bool was_there = file_exists(beside);
        Program_Run r = run_program(folder, {"run.cas", c.device});
        EXPECT_EQ(r.status, c.status) << c.device << ": " << r.err;
        EXPECT_NE(r.err.find(std::string("Writing Trellon/VUX case file ") + c.device + " ..."),
                  std::string::npos)
            << r.err;
        if (!was_there) {
            EXPECT_FALSE(file_exists(beside)) << beside;
            ::unlink(beside.c_str());
        }
    }
}

// ---------------------------------------------------------------------------
// The memory check covers the writer's tables as well as the reader's.

struct Grid_Size {
    int dimensions, ni, nj, nk;
    bool data;
};

void PrintTo(const Grid_Size &g, std::ostream *os) {
    *os << g.dimensions << "d " << g.ni << "x" << g.nj << "x" << g.nk << (g.data ? " data" : "");
}

class Mesh_Memory : public ::testing::TestWithParam<Grid_Size> {};

// The bytes counted are what the tables really take.
TEST_P(Mesh_Memory, CountsEveryTableOfTheMesh) {
    const Grid_Size g = GetParam();
    Unstructured_Mesh mesh;
    ASSERT_TRUE(allocate_mesh(mesh, g.dimensions, g.ni, g.nj, g.nk, g.data));
    std::int64_t held = static_cast<std::int64_t>(
        mesh.key.size() + mesh.live.size() +
        4 * (mesh.cell_number.size() + mesh.node_number.size() + mesh.periodic_partner.size() +
             mesh.node_list.capacity()) +
        sizeof(Face_Record) * mesh.faces.size() + sizeof(Face_Values) * mesh.face_values.size());
    for (int d = 0; d < g.dimensions; ++d)
        held += static_cast<std::int64_t>(4 * mesh.face_slot[d].size());
    // The writing order of the faces: one number per face.
    held += 4 * mesh.face_capacity;
    EXPECT_EQ(mesh_table_bytes(g.dimensions, g.ni, g.nj, g.nk, g.data), held);
}

INSTANTIATE_TEST_SUITE_P(Grids, Mesh_Memory,
                         ::testing::Values(Grid_Size{2, 5, 4, 1, false},
                                           Grid_Size{2, 5, 4, 1, true},
                                           Grid_Size{3, 4, 3, 5, false},
                                           Grid_Size{3, 4, 3, 5, true}));

// A grid whose reader tables would fit in the memory available but whose
// whole conversion would not is refused before anything is allocated.
TEST(Conversion_Memory, GridWhoseMeshTablesWouldNotFitIsRefused) {
    const std::int64_t available = available_memory();
    int n = 3;
    while (n < max_grid_nodes) {
        const std::int64_t mesh = mesh_table_bytes(3, n + 1, n + 1, n + 1, false);
        if (mesh < 0 || mesh > available) break;
        ++n;
    }
    const std::int64_t cells = static_cast<std::int64_t>(n + 1) * (n + 1) * (n + 1);
    if (cells * 7 * 4 > available / 2) GTEST_SKIP() << "the reader's tables alone do not fit";
    Structured_Model model;
    model.dimensions = 3;
    model.ni = model.nj = model.nk = n + 1;
    EXPECT_FALSE(allocate_cell_tables(model));
    EXPECT_TRUE(model.x.empty());
}

} // namespace
} // namespace kv42vux4::test
