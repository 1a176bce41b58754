// The STL reader (text and binary forms, the retries in both directions and
// where each retry starts, input of unknown size) and the KTL reader
// (surface sections as wall groups).
#include <gtest/gtest.h>
#include <fcntl.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "gridport/readers/readers.h"
#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/reader_case.h"

using namespace gridport;

namespace {

using gp_reader::Element_Row;
using gp_reader::Group_Row;
using gp_reader::Node_Row;
using gp_reader::Reader_Case;
using gp_reader::Reader_Cases;

// A binary STL: the header (padded to 80 bytes), the facet count, and the
// facets k = 0 .. facets-1 with the vertices (k,0,0), (k+1,0,0), (k,1,0).
std::string binary_stl(const std::string &header, int count, int facets) {
    std::string bytes = header;
    bytes.resize(80, '\0');
    auto put32 = [&bytes](std::uint32_t v) {
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>((v >> (8 * b)) & 0xff);
    };
    auto put_float = [&put32](float f) {
        std::uint32_t v;
        std::memcpy(&v, &f, 4);
        put32(v);
    };
    put32(static_cast<std::uint32_t>(count));
    for (int k = 0; k < facets; ++k) {
        for (int n = 0; n < 3; ++n)
            put_float(0.0f); // normal
        const float v[9] = {float(k), 0, 0, float(k + 1), 0, 0, float(k), 1, 0};
        for (float c : v)
            put_float(c);
        bytes += std::string(2, '\0');
    }
    return bytes;
}

// The nodes and triangles that binary_stl's facets give.
std::vector<Node_Row> binary_nodes(int facets) {
    std::vector<Node_Row> rows;
    for (int k = 0; k < facets; ++k) {
        rows.push_back({3 * k, double(k), 0, 0});
        rows.push_back({3 * k + 1, double(k + 1), 0, 0});
        rows.push_back({3 * k + 2, double(k), 1, 0});
    }
    return rows;
}

std::vector<Element_Row> triangles(int facets) {
    std::vector<Element_Row> rows;
    for (int k = 0; k < facets; ++k)
        rows.push_back({k + 1, KIND_TRI, {3 * k, 3 * k + 1, 3 * k + 2}});
    return rows;
}

std::string facet(const char *a, const char *b, const char *c) {
    return std::string("facet normal 0 0 1\n outer loop\n  vertex ") + a + "\n  vertex " + b +
           "\n  vertex " + c + "\n endloop\nendfacet\n";
}

const std::string unit_facet = facet("0 0 0", "1 0 0", "0 1 0");
// The nodes of unit facets, three new ones per facet.
std::vector<Node_Row> unit_facet_nodes(int facets) {
    std::vector<Node_Row> rows;
    for (int k = 0; k < facets; ++k) {
        rows.push_back({3 * k, 0, 0, 0});
        rows.push_back({3 * k + 1, 1, 0, 0});
        rows.push_back({3 * k + 2, 0, 1, 0});
    }
    return rows;
}
const std::vector<Node_Row> unit_nodes = unit_facet_nodes(1);
const std::vector<Node_Row> two_unit_nodes = unit_facet_nodes(2);

// A text STL whose first line is not "solid", padded with blanks so that its
// size fits the binary layout (84 + 50 n bytes): the binary attempt passes
// the size check, reads the header and fails on the facet count, and the
// text attempt must start on the second line.
std::string text_of_binary_size() {
    std::string text = "stl\n" + unit_facet + unit_facet + unit_facet;
    while ((text.size() - 84) % 50 != 0)
        text.insert(4, " ");
    return text;
}

const std::string wrong_size = "Error at line 1: Binary file has wrong size..\n\nTrying ASCII instead.\n";
const std::string binary_instead = "\nTrying binary instead.\n";

// A binary file of one solid per count (each its header, count and facets,
// as binary_stl writes them), and the nodes and triangles the solids give:
// numbered on over the solids.
std::string binary_solids(const std::vector<int> &counts, const std::string &header = "part") {
    std::string bytes;
    for (int count : counts)
        bytes += binary_stl(header, count, count);
    return bytes;
}

std::vector<Node_Row> solid_nodes(const std::vector<int> &counts) {
    std::vector<Node_Row> rows;
    for (int count : counts)
        for (Node_Row r : binary_nodes(count)) {
            r.id = static_cast<int>(rows.size());
            rows.push_back(r);
        }
    return rows;
}

// Twenty-six solids: their size also fits the layout of one solid (84 + 50 n).
const std::vector<int> twenty_six_solids(26, 1);

INSTANTIATE_TEST_SUITE_P(
    Stl, Reader_Cases,
    ::testing::Values(
        Reader_Case{"text_two_facets_share_no_node",
                    "STL",
                    "solid cube\n" + unit_facet + unit_facet + "endsolid cube\n",
                    1,
                    "",
                    two_unit_nodes,
                    triangles(2),
                    {}},
        Reader_Case{"text_capitals_and_end_solid_in_two_words",
                    "STL",
                    "SOLID x\nFACET NORMAL 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVertex 1 0 0\n"
                    "vertex 0 1.5-3 1D2\nENDLOOP\nENDFACET\nend solid x\n",
                    1,
                    "",
                    {{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 1.5, 100}},
                    triangles(1),
                    {}},
        Reader_Case{"text_without_end_line",
                    "STL",
                    "solid\n" + unit_facet,
                    1,
                    "",
                    unit_nodes,
                    triangles(1),
                    {}},
        // Several solids in one file are all read; after the last end line
        // anything else is ignored.
        Reader_Case{"text_several_solids",
                    "STL",
                    "solid a\n" + unit_facet + "endsolid a\n\nsolid b\n" + unit_facet +
                        "endsolid b\nnot a solid\n" + unit_facet,
                    1,
                    "",
                    two_unit_nodes,
                    triangles(2),
                    {}},
        Reader_Case{"text_missing_outer_line",
                    "STL",
                    "solid\nfacet normal 0 0 1\nvertex 0 0 0\n",
                    0,
                    "Error at line 3: expected 'outer loop' token in ASCII format.\n" +
                        binary_instead,
                    {},
                    {},
                    {}},
        Reader_Case{"text_missing_vertex_line",
                    "STL",
                    "solid\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertx 1 0 0\n",
                    0,
                    "Error at line 5: expected 'vertex' token.\n" + binary_instead,
                    {},
                    {},
                    {}},
        // The facets of a failed attempt are not kept.
        Reader_Case{"text_cut_inside_a_facet",
                    "STL",
                    "solid\n" + unit_facet + "facet normal 0 0 1\nouter loop\nvertex 1 2 3\n",
                    0,
                    "Error at line 12: unexpected EOF.\n" + binary_instead,
                    {},
                    {},
                    {}},
        Reader_Case{"text_cut_after_facet_line",
                    "STL",
                    "solid\nfacet normal 0 0 1\n",
                    0,
                    "Error at line 3: expected 'outer loop' token in ASCII format.\n" +
                        binary_instead,
                    {},
                    {},
                    {}},
        Reader_Case{"empty_input", "STL", "", 1, "", {}, {}, {}},
        Reader_Case{"binary_four_facets", "STL", binary_stl("made by hand", 4, 4), 1, "",
                    binary_nodes(4), triangles(4), {}},
        Reader_Case{"binary_header_beginning_with_solid",
                    "STL",
                    binary_stl("solid of binary", 4, 4),
                    1,
                    "Error at line 3: expected 'outer loop' token in ASCII format.\n" +
                        binary_instead,
                    binary_nodes(4),
                    triangles(4),
                    {}},
        Reader_Case{"binary_of_three_facets_is_too_small", "STL", binary_stl("b", 3, 3), 1,
                    wrong_size, {}, {}, {}},
        Reader_Case{"binary_size_off_the_layout", "STL", binary_stl("b", 4, 4) + "x", 0,
                    wrong_size + "Error at line 3: expected 'outer loop' token in ASCII format.\n",
                    {}, {}, {}},
        Reader_Case{"binary_count_below_the_size",
                    "STL",
                    binary_stl("b", 3, 4),
                    1,
                    "Warning: Abiguous facet number.\n",
                    binary_nodes(3),
                    triangles(3),
                    {}},
        Reader_Case{"binary_count_of_zero", "STL", binary_stl("b", 0, 4), 1,
                    "Warning: Abiguous facet number.\n", {}, {}, {}},
        Reader_Case{"binary_negative_count", "STL", binary_stl("b", -5, 4), 1,
                    "Warning: Abiguous facet number.\n", {}, {}, {}},
        // A count beyond the file: nothing is read past its end, and the
        // text retry starts on the clean model.
        Reader_Case{"binary_count_beyond_the_file",
                    "STL",
                    binary_stl("b", 6, 4),
                    0,
                    "Warning: Abiguous facet number.\nError: binary file ends before facet 5.\n" +
                        wrong_size +
                        "Error at line 3: expected 'outer loop' token in ASCII format.\n",
                    {},
                    {},
                    {}},
        Reader_Case{"binary_count_of_two_thousand_million",
                    "STL",
                    binary_stl("b", 2000000000, 4),
                    0,
                    "Warning: Abiguous facet number.\nError: binary file ends before facet 5.\n" +
                        wrong_size +
                        "Error at line 3: expected 'outer loop' token in ASCII format.\n",
                    {},
                    {},
                    {}},
        // After a failed binary attempt the text form is read from the line
        // after the first, with the line counter going on from 1.
        Reader_Case{"text_after_failed_size_check_starts_on_line_two",
                    "STL",
                    "solidname\n" + unit_facet + "facet\nouter\nvertex 0 0 0\n",
                    0,
                    wrong_size + "Error at line 12: unexpected EOF.\n",
                    {},
                    {},
                    {}},
        // Several solids one after another (one solid per surface) are read
        // when their blocks fill the file exactly; the triangles run on.
        Reader_Case{"binary_two_solids",
                    "STL",
                    binary_solids({4, 4}),
                    1,
                    "",
                    solid_nodes({4, 4}),
                    triangles(8),
                    {}},
        Reader_Case{"binary_small_and_empty_solids",
                    "STL",
                    binary_solids({1, 0, 2, 1}),
                    1,
                    "",
                    solid_nodes({1, 0, 2, 1}),
                    triangles(4),
                    {}},
        Reader_Case{"binary_solids_whose_size_fits_one_solid_too",
                    "STL",
                    binary_solids(twenty_six_solids),
                    1,
                    "",
                    solid_nodes(twenty_six_solids),
                    triangles(26),
                    {}},
        Reader_Case{"binary_solids_with_a_header_beginning_with_solid",
                    "STL",
                    binary_solids({2, 3}, "solid one"),
                    1,
                    "Error at line 3: expected 'outer loop' token in ASCII format.\n" +
                        binary_instead,
                    solid_nodes({2, 3}),
                    triangles(5),
                    {}},
        // Blocks that do not fill the file exactly are one solid, read by its
        // rules: here a size off the layout.
        Reader_Case{"binary_solids_and_a_byte_more",
                    "STL",
                    binary_solids({4, 4}) + "x",
                    0,
                    wrong_size + "Error at line 3: expected 'outer loop' token in ASCII format.\n",
                    {},
                    {},
                    {}},
        Reader_Case{"binary_solids_cut_short",
                    "STL",
                    binary_solids({4, 4}).substr(0, binary_solids({4, 4}).size() - 50),
                    0,
                    wrong_size + "Error at line 3: expected 'outer loop' token in ASCII format.\n",
                    {},
                    {},
                    {}},
        Reader_Case{"binary_second_count_beyond_the_file",
                    "STL",
                    binary_stl("a", 4, 4) + binary_stl("b", 5, 4),
                    0,
                    wrong_size + "Error at line 3: expected 'outer loop' token in ASCII format.\n",
                    {},
                    {},
                    {}},
        Reader_Case{"binary_second_count_negative",
                    "STL",
                    binary_stl("a", 4, 4) + binary_stl("b", -4, 4),
                    0,
                    wrong_size + "Error at line 3: expected 'outer loop' token in ASCII format.\n",
                    {},
                    {},
                    {}},
        // A first count below the file's whose following bytes make no
        // blocks that fill the file: one solid, with the ambiguity warning,
        // as before.
        Reader_Case{"binary_count_below_the_size_in_a_larger_file",
                    "STL",
                    binary_stl("b", 3, 8),
                    1,
                    "Warning: Abiguous facet number.\n",
                    binary_nodes(3),
                    triangles(3),
                    {}},
        Reader_Case{"text_after_failed_facet_read_starts_on_line_two",
                    "STL",
                    text_of_binary_size(),
                    1,
                    "Warning: Abiguous facet number.\nError: binary file ends before facet " +
                        std::to_string((text_of_binary_size().size() - 84) / 50 + 1) + ".\n" +
                        wrong_size,
                    unit_facet_nodes(3),
                    triangles(3),
                    {}}),
    gp_reader::Case_Name());

const std::string ktl_facet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                              "vertex 0 1 0\nendloop\nendfacet\n";

INSTANTIATE_TEST_SUITE_P(
    Ktl, Reader_Cases,
    ::testing::Values(
        Reader_Case{"sections_and_facets_before_the_first",
                    "KTL",
                    ktl_facet + "solid s\nuface first words unused\n" + ktl_facet + "uface\n" +
                        ktl_facet + ktl_facet + "endsolid\n",
                    1,
                    "",
                    unit_facet_nodes(4),
                    triangles(4),
                    {{0, "group-0", {{MEMBER_ELEMENT, 1}}},
                     {1, "k_face.1", {{MEMBER_ELEMENT, 2}}},
                     {2, "k_face.2", {{MEMBER_ELEMENT, 3}, {MEMBER_ELEMENT, 4}}}}},
        gp_reader::with_options(Reader_Case{"sections_without_zoning",
                                            "KTL",
                                            "uface\n" + ktl_facet,
                                            1,
                                            "",
                                            unit_nodes,
                                            triangles(1),
                                            {{1, "k_face.1", {}}}},
                                3, false, ZONING_NONE, true),
        Reader_Case{"other_lines_passed_over", "KTL", "facets 1 2\n" + ktl_facet + "normal\n" + ktl_facet, 1,
                    "", two_unit_nodes,
                    triangles(2), {{0, "group-0", {{MEMBER_ELEMENT, 1}, {MEMBER_ELEMENT, 2}}}}},
        Reader_Case{"missing_outer_line",
                    "KTL",
                    "facet\nvertex 0 0 0\n",
                    0,
                    "Error at line 2: expected 'outer loop' token in ASCII format.\n",
                    {},
                    {},
                    {}},
        Reader_Case{"cut_inside_a_facet",
                    "KTL",
                    "facet\nouter loop\nvertex 1 2 3\n",
                    0,
                    "Error at line 4: unexpected EOF.\n",
                    {{0, 1, 2, 3}},
                    {},
                    {}}),
    gp_reader::Case_Name());

TEST(Ktl_Sections, AreWallGroups) {
    Run_Options o;
    o.zoning_method = ZONING_GROUP;
    gp_reader::Reader_Run run("KTL", "uface a\n" + ktl_facet + "uface b\n" + ktl_facet, o);
    ASSERT_EQ(run.result, 1);
    ASSERT_EQ(run.model.group_count(), 2);
    for (const Group &g : run.model.groups)
        EXPECT_EQ(g.type, ZONE_WALL) << g.name;
}

// An input that cannot be read (a directory as standard input) ends the KTL
// read with its message; the driver names the reason.
TEST(Ktl_Read_Error, IsReported) {
    gp_test::Run_Result r = gp_test::run_program("gridport_dump", {"-tKTL"}, "/tmp");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error at line 1: Input file could not be read or was incompletely read.\n"
                     "Error: couldn't read input file 'standard input': Is a directory.\n");
}

// Input of unknown size (a pipe): read whole first, so that a binary file
// whose header begins with "solid" and that is larger than what the input
// keeps for going back to its start is still read in the binary form.
TEST(Stl_Pipe, BinaryFromAPipeIsRead) {
    gp_test::Scratch scratch;
    const std::string fifo = scratch.file("pipe.stl");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int facets = 30000; // 1.5 MB
    const std::string bytes = binary_stl("solid big", facets, facets);
    pid_t writer = ::fork();
    if (writer == 0) {
        gp_test::write_file(fifo, bytes);
        ::_exit(0);
    }
    // The input opens a pipe without waiting and reads a pipe without a
    // writer as empty: this read end, held until the input is open, waits
    // until the writer is there.
    const int keeper = ::open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(keeper, 0);
    Run_Options o;
    o.zoning_method = ZONING_NONE;
    Mesh_Model model(o);
    Reader_Input in;
    const bool opened = in.open(fifo);
    ::close(keeper);
    ASSERT_TRUE(opened);
    EXPECT_EQ(in.size(), Reader_Input::SIZE_UNKNOWN);
    testing::internal::CaptureStderr();
    int result = read_stl(in, model, o);
    std::string messages = testing::internal::GetCapturedStderr();
    int status = 0;
    ::waitpid(writer, &status, 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(messages, "Error at line 3: expected 'outer loop' token in ASCII format.\n" +
                            binary_instead);
    EXPECT_EQ(model.element_count(), facets);
    EXPECT_EQ(gp_reader::node_rows(model), binary_nodes(facets));
}

// Random bytes, mutated binary and text files: every read ends with 1 or 0
// and stays inside its input (the sanitizers watch); a result of 1 holds
// whole triangles only.
TEST(Stl_Robustness, RandomAndMutatedFilesEndCleanly) {
    unsigned seed = 2024;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xffffff;
    };
    const std::string seeds[] = {binary_stl("solid x", 5, 5), binary_stl("x", 4, 4),
                                 "solid t\n" + unit_facet + unit_facet + "endsolid\n",
                                 "uface\n" + ktl_facet + ktl_facet, binary_solids({2, 0, 3})};
    for (int round = 0; round < 750; ++round) {
        std::string bytes = seeds[round % 5];
        const int edits = 1 + static_cast<int>(next() % 8);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            std::size_t at = next() % bytes.size();
            switch (next() % 4) {
            case 0: bytes[at] = static_cast<char>(next()); break;
            case 1: bytes.erase(at, 1 + next() % 20); break;
            case 2: bytes.insert(at, std::string(1 + next() % 3, static_cast<char>(next()))); break;
            default: bytes.resize(at); break;
            }
        }
        for (const char *format : {"STL", "KTL"}) {
            Run_Options o;
            o.zoning_method = round % 3 ? ZONING_GROUP : ZONING_NONE;
            gp_reader::Reader_Run run(format, bytes, o);
            EXPECT_TRUE(run.result == 0 || run.result == 1);
            if (run.result == 1) {
                EXPECT_EQ(run.model.node_count(), 3 * run.model.element_count());
            }
        }
    }
}

} // namespace
