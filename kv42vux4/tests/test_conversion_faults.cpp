// Whole conversions that once went wrong: a case without node coordinates or
// with a coordinate section cut short, inputs that can be read only once (named pipes, process
// substitutions), device outputs, and grids whose mesh tables would not fit in memory.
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
// A section of node coordinates cut short leaves most nodes at the origin:
// the run ends after the read's error lines, as for a case without any.

// The bytes of a section's rendering up to and including the first value of
// its statement `statement` (formatted: the rest of that line is dropped and
// the line ended; unformatted: the record is cut after that value).
std::string up_to_first_value(const fixtures::Section &s, std::size_t statement, Form form) {
    const std::string whole = fixtures::render_section(s, form);
    if (form == unformatted) {
        // Header record (4 + 74 + 4 bytes), count record (4 + 4 + 4), the
        // records of the statements before, the length and one value.
        std::size_t at = 82 + 12;
        for (std::size_t k = 0; k < statement; ++k)
            at += 8 + 4 * s.unformatted_body[k].values.size();
        return whole.substr(0, at + 8);
    }
    std::size_t lines = 1; // the header line
    for (std::size_t k = 0; k < statement; ++k)
        lines += std::max<std::size_t>(1, (s.formatted_body[k].values.size() + 4) / 5);
    std::size_t at = 0;
    for (std::size_t n = 0; n < lines; ++n)
        at = whole.find('\n', at) + 1;
    return whole.substr(0, at + 15) + "\n";
}

// The whole file up to (without) section `index`, then `tail`.
std::string file_with_tail(const fixtures::Case_Description &d, std::size_t index,
                           const std::string &tail, Form form) {
    fixtures::Case_Description head = d;
    head.sections.resize(index);
    head.end_of_file = false;
    return fixtures::render(head, form) + tail;
}

std::size_t section_index(const fixtures::Case_Description &d, std::int32_t id) {
    for (std::size_t i = 0; i < d.sections.size(); ++i)
        if (d.sections[i].id == id) return i;
    ADD_FAILURE() << "no section " << id;
    return 0;
}

fixtures::Case_Grid small_grid(bool curvilinear) {
    fixtures::Case_Grid g = fixtures::walled_grid(41, 31);
    g.curvilinear = curvilinear;
    return g;
}

// A grid whose coordinate section (8 or 9) ends after the first value of its
// statement `statement`: with the end of the file, or with the section's
// end marker and the rest of the file (that statement then holds its first
// value alone, the statements after it left out: a text read goes on into
// the end marker, a binary read finds its record too short).
std::string coordinates_cut(bool curvilinear, std::size_t statement, bool end_of_file, Form form) {
    fixtures::Case_Description d = fixtures::structured_case(small_grid(curvilinear));
    const std::size_t at = section_index(d, curvilinear ? 9 : 8);
    if (end_of_file)
        return file_with_tail(d, at, up_to_first_value(d.sections[at], statement, form), form);
    for (auto *body : {&d.sections[at].formatted_body, &d.sections[at].unformatted_body}) {
        body->resize(statement + 1);
        body->back().values.resize(1);
    }
    return fixtures::render(d, form);
}

// Complete grid lines, then a curvilinear section cut by the end of the file.
std::string lines_then_cut_curvilinear(Form form) {
    const fixtures::Case_Description d = fixtures::structured_case(small_grid(false));
    const fixtures::Case_Description curvilinear = fixtures::structured_case(small_grid(true));
    const fixtures::Section curved = curvilinear.sections[section_index(curvilinear, 9)];
    return file_with_tail(d, d.sections.size(), up_to_first_value(curved, 1, form), form);
}

// Grid lines read for a first section 6 and a second section 6 after them:
// the new tables hold no coordinates.
std::string coordinates_then_new_grid_size(Form form) {
    fixtures::Case_Description d = fixtures::structured_case(small_grid(false));
    d.sections.push_back(fixtures::grid_size(1, 1, 2, 40, 30, 1));
    return fixtures::render(d, form);
}

struct Cut_Coordinates_Case {
    const char *name;
    std::string (*bytes)(Form);
    bool read_fails; // the read ends with its error lines (else it ends normally)
};

void PrintTo(const Cut_Coordinates_Case &c, std::ostream *os) {
    *os << c.name;
}

class Cut_Coordinates : public ::testing::TestWithParam<std::tuple<Cut_Coordinates_Case, Form>> {};

TEST_P(Cut_Coordinates, EndTheRunAfterTheReadErrorAndWriteNothing) {
    const auto &[c, form] = GetParam();
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_bytes(folder / "cut.cas", c.bytes(form)));
    write_file(folder / "out.cas", "old case\n");
    Program_Run r = run_program(folder, {"cut.cas", "out"});
    EXPECT_EQ(r.status, 1) << r.err;
    const std::string tail = std::string(c.read_fails ? "ABORTING READ.\n" : "CASE FILE READ.\n") +
                             "ERROR:  NO GRID COORDINATES (SECTION 8 OR 9) IN FILE.\n";
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << r.err;
    EXPECT_EQ(r.err.find("ERROR READING CASE FILE (IOSTAT =") != std::string::npos, c.read_fails)
        << r.err;
    EXPECT_EQ(r.err.find("Writing Trellon/VUX"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(folder / "out.cas"), "old case\n");
    EXPECT_EQ(hidden_files(folder.path()), "");
}

const Cut_Coordinates_Case cut_coordinates_cases[] = {
    {"GridLinesEndAfterTheirFirstValue", [](Form f) { return coordinates_cut(false, 0, true, f); },
     true},
    {"GridLinesStopAtTheNextSection", [](Form f) { return coordinates_cut(false, 0, false, f); },
     true},
    {"CurvilinearYEndsAfterItsFirstValue", [](Form f) { return coordinates_cut(true, 1, true, f); },
     true},
    {"CurvilinearXStopsAtTheNextSection", [](Form f) { return coordinates_cut(true, 0, false, f); },
     true},
    {"CompleteGridLinesThenACutCurvilinearGrid", lines_then_cut_curvilinear, true},
    {"GridSizeReadAgainAfterTheCoordinates", coordinates_then_new_grid_size, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, Cut_Coordinates,
                         ::testing::Combine(::testing::ValuesIn(cut_coordinates_cases),
                                            ::testing::Values(formatted, unformatted)),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    form_name(std::get<1>(info.param));
                         });

// The issue's own shape: a grid-line section that ends after its first
// value, the whole text of the error stream.
TEST(Cut_Coordinates_Messages, AreTheReadErrorLinesThenTheRefusal) {
    struct Case {
        Form form;
        const char *status;
    };
    for (const Case c : {Case{formatted, "    -1"}, Case{unformatted, "    12"}}) {
        SCOPED_TRACE(form_name(c.form));
        Work_Folder folder;
        ASSERT_TRUE(
            fixtures::write_bytes(folder / "cut.cas", coordinates_cut(false, 0, true, c.form)));
        Program_Run r = run_program(folder, {"cut.cas", "out"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("READING CASE FILE: cut.cas\n"
                                     "TITLE:  FIXTURE CASE\n"
                                     "GRID:  41 X 31 X 1 CELLS (1271 TOTAL)\n"
                                     "ERROR READING CASE FILE (IOSTAT = ") +
                             c.status +
                             ").\n"
                             "SECTION ID=     8, LABEL=\"GRID LINES\"\n"
                             "ABORTING READ.\n"
                             "ERROR:  NO GRID COORDINATES (SECTION 8 OR 9) IN FILE.\n");
        EXPECT_FALSE(file_exists(folder / "out.cas"));
    }
}

// A failure after a complete coordinate section still converts what was
// read (and ends with status 1): here a last, unknown section cut by the end
// of the file, after every section of the case.
TEST(Cut_Coordinates_Messages, AFailureAfterCompleteCoordinatesStillConverts) {
    for (Form form : {formatted, unformatted}) {
        for (bool curvilinear : {false, true}) {
            SCOPED_TRACE(std::string(form_name(form)) +
                         (curvilinear ? " section 9" : " section 8"));
            Work_Folder folder;
            const fixtures::Case_Description d = fixtures::structured_case(small_grid(curvilinear));
            ASSERT_TRUE(fixtures::write_file(folder / "in_whole.cas", d, form));
            fixtures::Case_Description unknown;
            unknown.sections.push_back(
                fixtures::section(300, "UNKNOWN", {fixtures::real_statement({1.0f})}));
            std::string tail = fixtures::render_section(unknown.sections[0], form);
            tail.resize(tail.size() / 2);
            ASSERT_TRUE(fixtures::write_bytes(folder / "in_failed.cas",
                                              file_with_tail(d, d.sections.size(), tail, form)));
            Program_Run whole = run_program(folder, {"in_whole.cas", "whole"});
            ASSERT_EQ(whole.status, 0) << whole.err;
            Program_Run failed = run_program(folder, {"in_failed.cas", "failed"});
            EXPECT_EQ(failed.status, 1) << failed.err;
            EXPECT_NE(failed.err.find("ABORTING READ.\nWriting Trellon/VUX case file failed.cas"),
                      std::string::npos)
                << failed.err;
            EXPECT_EQ(read_file(folder / "failed.cas"), read_file(folder / "whole.cas"));
        }
    }
}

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
