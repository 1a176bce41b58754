// The unstructured case writer: output names, the sections of the case file
// (golden files compared byte for byte, both input forms), the structure of
// the written mesh, the zone lines, and the failures of the outputs.
#include "converters/fileio/output_file.h"
#include "converters/parallel/thread_count.h"
#include "kv42vux4/case_sections.h"
#include "kv42vux4/case_writer.h"
#include "kv42vux4/tests/write_cli_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include <dirent.h>

namespace kv42vux4 {
namespace {

using namespace test;

// The table fixes how an extension is found: it starts at the last dot after the last slash or
// backslash, and a leading dot does not count. So "./result" and "dir.x\result" have none and gain
// ".cas", while "out.case" and "a." count as having one and stay as they are. The data name
// replaces the extension found: "run.old.cas" gives "run.old.dat".
TEST(case_writer_names, case_and_data_file_names) {
    struct Case {
        const char *output;
        const char *case_name;
        const char *data_name;
    };
    const std::string long_name(100, 'n');
    const Case cases[] = {
        {"result", "result.cas", "result.dat"},
        {"result.cas", "result.cas", "result.dat"},
        {"run.old.cas", "run.old.cas", "run.old.dat"},
        {"dir.x\\result", "dir.x\\result.cas", "dir.x\\result.dat"},
        {"runs.v2/result", "runs.v2/result.cas", "runs.v2/result.dat"},
        {"./result", "./result.cas", "./result.dat"},
        {".cas", ".cas.cas", ".cas.dat"},
        {"x", "x.cas", "x.dat"},
        {"a.", "a.", "a.dat"},
        {"out.case", "out.case", "out.dat"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(case_file_name(c.output), c.case_name);
        EXPECT_EQ(data_file_name(c.output), c.data_name);
    }
    // Long names are kept whole.
    EXPECT_EQ(case_file_name(long_name), long_name + ".cas");
    // The extension is cut off and replaced even on a long name, so ".x" must vanish here rather
    // than end up in front of ".dat".
    EXPECT_EQ(data_file_name(long_name + ".x"), long_name + ".dat");
}

// The values sit on both sides of the points where the number of hexadecimal digits grows, such as
// 15 and 16 (f, 10) or 4095 and 4096 (fff, 1000). Zero must still give one digit, and INT32_MAX
// gives the longest text, 7fffffff.
TEST(case_writer_names, hexadecimal_text_matches_printf) {
    const std::int32_t values[] = {0,       1,        9,         10,        15,        16,
                                   255,     256,      4095,      4096,      65535,     65536,
                                   1048575, 16777216, 268435455, 268435456, 305419896, INT32_MAX};
    for (std::int32_t v : values) {
        char expected[16], got[16];
        std::snprintf(expected, sizeof expected, "%x", static_cast<unsigned>(v));
        char *end = hex_text(got, v);
        // The text is taken from the start of the buffer to the returned end pointer, so the check
        // does not need a terminating null from hex_text.
        EXPECT_EQ(std::string(got, end), expected) << v;
    }
}

// ---- Reading back a written case file ------------------------------------

struct Written_Zone {
    int id = 0;
    // Both ends are one-based and inclusive, so a zone with a single face has first equal to last.
    std::int64_t first = 0, last = 0;
    int type = 0;
    // The last, decimal field of the zone header. For a face zone it is the number of nodes per
    // face; for a cell zone it is a code, which expect_closed wants to be 4 in three dimensions
    // and 3 in two.
    int nodes = 0;
};

struct Written_Case {
    int dimensions = 0;
    // The totals start at -1 so that a header that was never found cannot pass for a declared
    // total of zero.
    std::int64_t declared_faces = -1, declared_cells = -1, declared_nodes = -1;
    std::vector<Written_Zone> face_zones, cell_zones;
    std::vector<std::vector<std::int64_t>> faces; // nodes..., c0, c1
    std::vector<int> face_zone_of;                // zone id per face
    std::int64_t node_lines = 0;
    // Maps a node on the periodic face to its partner at the other end. In the hand-worked row
    // below, 1 goes to 7 and 3 goes to 8.
    std::map<std::int64_t, std::int64_t> pairs;
    bool ok = false;
};

// Reads integers of the face and pair records, which are hexadecimal in the file. std::stoll
// throws on text that does not start with a number, so a garbled record ends the calling test with
// an exception.
std::int64_t hex_value(const std::string &s) {
    return std::stoll(s, nullptr, 16);
}

// Reads the file line by line as a small state machine. With body at none, a line is tried against
// the known headers, and comments and blank lines fall through unmatched. A zone header that opens
// a list sets body, and the lines after it are taken as records until the list closes. Problems in
// a record are reported with EXPECT, so reading goes on to the end.
Written_Case parse_case(const std::string &text) {
    Written_Case w;
    std::istringstream in(text);
    std::string line;
    enum { none, faces, nodes, pairs } body = none;
    int zone = 0, per_face = 0;
    while (std::getline(in, line)) {
        if (body != none) {
            // A list ends only at a line holding exactly these two characters. Any other line,
            // even an empty one, is taken as a record and fails the field count.
            if (line == "))") {
                body = none;
                continue;
            }
            std::istringstream fields(line);
            std::vector<std::string> f;
            for (std::string v; fields >> v;)
                f.push_back(v);
            if (body == faces) {
                // A face record holds its nodes followed by the two cells, hence the two extra
                // fields. For a 2D zone with per_face 2, "4 2 2 1" has nodes 4 and 2 and cells 2
                // and 1.
                EXPECT_EQ(static_cast<int>(f.size()), per_face + 2) << line;
                std::vector<std::int64_t> record;
                for (const std::string &v : f)
                    record.push_back(hex_value(v));
                w.faces.push_back(record);
                w.face_zone_of.push_back(zone);
            } else if (body == nodes) {
                EXPECT_EQ(static_cast<int>(f.size()), w.dimensions) << line;
                // Node coordinates are counted but not kept, since the later checks use node
                // numbers alone.
                ++w.node_lines;
            } else {
                EXPECT_EQ(f.size(), 2u) << line;
                if (f.size() == 2) w.pairs[hex_value(f[0])] = hex_value(f[1]);
            }
            continue;
        }
        unsigned a = 0, b = 0, c = 0, d = 0;
        int e = 0;
        char tail[8] = {};
        // sscanf returns the number of converted fields and says nothing about literal text after
        // the last one. The totals are told from the zones by their fixed "0 1" at the start, as
        // zone ids begin at 1. In the other direction, "(13 (0 1 9 0))" converts just four fields
        // of the face zone pattern and so cannot reach 6.
        if (std::sscanf(line.c_str(), "(2 %d)", &e) == 1) {
            w.dimensions = e;
        } else if (std::sscanf(line.c_str(), "(13 (0 1 %x 0))", &a) == 1) {
            w.declared_faces = a;
        } else if (std::sscanf(line.c_str(), "(12 (0 1 %x 0))", &a) == 1) {
            w.declared_cells = a;
        } else if (std::sscanf(line.c_str(), "(10 (0 1 %x 0))", &a) == 1) {
            w.declared_nodes = a;
        } else if (std::sscanf(line.c_str(), "(13 (%x %x %x %x %d)%7s", &a, &b, &c, &d, &e, tail) ==
                   6) {
            // The width 7 in the pattern leaves room for the terminating null in tail. The field
            // must hold the single bracket that opens the face list; anything more would mean that
            // a record shares the header's line.
            EXPECT_STREQ(tail, "(");
            w.face_zones.push_back({static_cast<int>(a), b, c, static_cast<int>(d), e});
            zone = static_cast<int>(a);
            per_face = e;
            body = faces;
        } else if (std::sscanf(line.c_str(), "(12 (%x %x %x %x %d))", &a, &b, &c, &d, &e) == 5) {
            // A cell zone has no list after its header, so body stays at none and the next line is
            // read as a header again.
            w.cell_zones.push_back({static_cast<int>(a), b, c, static_cast<int>(d), e});
        } else if (std::sscanf(line.c_str(), "(10 (%x 1 %x 1)%7s", &a, &b, tail) == 3) {
            body = nodes;
        } else if (std::sscanf(line.c_str(), "(17 (1 %x)%7s", &a, tail) == 2) {
            body = pairs;
        }
    }
    // A file that breaks off inside a list leaves body set, which is how a truncated file is told
    // from a complete one.
    w.ok = body == none;
    return w;
}

// Every face has a first cell; the declared totals equal what is written;
// every cell has 2*dimensions faces and is closed by them with one
// orientation (periodic faces reach their second cell through the pairs).
void expect_closed(const Written_Case &w) {
    // A failed ASSERT leaves this function but not the test that called it, so the caller's own
    // checks still run afterwards.
    ASSERT_TRUE(w.ok);
    ASSERT_TRUE(w.dimensions == 2 || w.dimensions == 3);
    EXPECT_EQ(w.declared_faces, static_cast<std::int64_t>(w.faces.size()));
    EXPECT_EQ(w.declared_nodes, w.node_lines);
    // The zones must cover the numbers from 1 to the declared total in file order, without gap or
    // overlap. In the hand-worked row the face zones are 1-6, 7-8 and 9-9, so next goes 1, 7, 9,
    // 10 and the total must be 9.
    std::int64_t next = 1;
    for (const Written_Zone &z : w.face_zones) {
        EXPECT_EQ(z.first, next) << "face zone " << z.id;
        EXPECT_GE(z.last, z.first);
        EXPECT_EQ(z.nodes, w.dimensions == 3 ? 4 : 2);
        next = z.last + 1;
    }
    EXPECT_EQ(next - 1, w.declared_faces);
    next = 1;
    for (const Written_Zone &z : w.cell_zones) {
        EXPECT_EQ(z.first, next) << "cell zone " << z.id;
        EXPECT_EQ(z.nodes, w.dimensions == 3 ? 4 : 3);
        next = z.last + 1;
    }
    EXPECT_EQ(next - 1, w.declared_cells);
    // Stays 0 when there is no zone of type 6. Since zone ids start at 1, no face then matches it
    // below. The search keeps one id, so the check is meant for meshes with at most one periodic
    // zone.
    int periodic_zone = 0;
    for (const Written_Zone &z : w.face_zones)
        if (z.type == 6) periodic_zone = z.id;

    const std::size_t per_face = w.dimensions == 3 ? 4 : 2;
    std::map<std::int64_t, int> count;
    // For each cell, the net number of times its faces run along an edge. The key has the smaller
    // node first, and a run from the larger to the smaller node counts as minus one, so two
    // opposite runs along the same edge cancel.
    std::map<std::int64_t, std::map<std::pair<std::int64_t, std::int64_t>, int>> edges;
    for (std::size_t n = 0; n < w.faces.size(); ++n) {
        const std::vector<std::int64_t> &f = w.faces[n];
        ASSERT_EQ(f.size(), per_face + 2);
        std::int64_t c0 = f[per_face], c1 = f[per_face + 1];
        EXPECT_GE(c0, 1) << "face " << n + 1;
        EXPECT_LE(c0, w.declared_cells);
        EXPECT_LE(c1, w.declared_cells);
        for (std::size_t v = 0; v < per_face; ++v) {
            EXPECT_GE(f[v], 1);
            EXPECT_LE(f[v], w.declared_nodes);
        }
        for (int side = 0; side < 2; ++side) {
            std::int64_t cell = side == 0 ? c0 : c1;
            // Cell 0 stands for the outside of a boundary face. Only the second cell can be 0 here
            // without a failure, as c0 was checked to be at least 1.
            if (cell == 0) continue;
            ++count[cell];
            // The ring is a copy because the periodic step below may rename its nodes for the
            // second cell, while the record itself has to keep the nodes of the first.
            std::vector<std::int64_t> ring(f.begin(), f.begin() + static_cast<long>(per_face));
            // A periodic face is listed with the nodes of its first cell's end. Face "3 1 1 3" of
            // the row becomes 8 7 for cell 3; without this, the edge would touch nodes that cell 3
            // does not have and its outline would stay open.
            if (side == 1 && w.face_zone_of[n] == periodic_zone)
                for (std::int64_t &v : ring)
                    if (w.pairs.count(v)) v = w.pairs.at(v);
            // The node order of a face is seen reversed from its second cell, so that side counts
            // with the opposite sign.
            int sign = side == 0 ? 1 : -1;
            // A 3D face is a closed ring of four edges, the last one leading back to the first
            // node. A 2D face is a single edge from its first node to its second; going round the
            // ring would add the way back and cancel it.
            std::size_t edge_count = w.dimensions == 3 ? 4 : 1;
            for (std::size_t e = 0; e < edge_count; ++e) {
                std::int64_t a = ring[e], b = ring[(e + 1) % ring.size()];
                // In the hand-worked row, cell 1 gets +1 for {1,2} from face "1 2", -1 for {3,4}
                // from "4 3", +1 for {2,4} from "4 2" seen as second cell, and -1 for {1,3} from
                // "3 1". Together this is the closed path 1, 2, 4, 3, 1.
                if (a < b)
                    edges[cell][{a, b}] += sign;
                else
                    edges[cell][{b, a}] -= sign;
            }
        }
    }
    // A cell enters count when a face names it, so a cell without any face shows up as a
    // difference from the declared total.
    EXPECT_EQ(static_cast<std::int64_t>(count.size()), w.declared_cells);
    for (const auto &[cell, n] : count) {
        EXPECT_EQ(n, 2 * w.dimensions) << "cell " << cell;
        std::map<std::int64_t, int> degree;
        for (const auto &[edge, net] : edges[cell]) {
            // In 3D two faces of a cell meet at each edge and must run along it in opposite
            // directions, which gives a net of 0. In 2D an edge belongs to just one face of the
            // cell, so the balance is taken at the nodes instead: as many edges must leave a node
            // as arrive at it.
            if (w.dimensions == 3) {
                EXPECT_EQ(net, 0) << "cell " << cell << " open at " << edge.first << "-"
                                  << edge.second;
            } else {
                degree[edge.first] += net;
                degree[edge.second] -= net;
            }
        }
        for (const auto &[node, net] : degree)
            EXPECT_EQ(net, 0) << "cell " << cell;
    }
}

// The zone lines of the error stream: " <short> -> <name>-<id>".
std::map<int, std::string> zone_names(const std::string &err) {
    // Lines are recognised by fixed columns: a blank, a two-character short name, the arrow at
    // column 3 and the zone name from column 7. In " W1 -> wall-1" the last hyphen is at column
    // 11, giving the name "wall" and id 1. Searching for the hyphen from the right keeps names
    // such as "pressure-inlet" whole.
    std::map<int, std::string> names;
    std::istringstream in(err);
    std::string line;
    while (std::getline(in, line)) {
        std::size_t arrow = line.find(" -> ");
        std::size_t dash = line.rfind('-');
        if (line.size() < 8 || line[0] != ' ' || arrow != 3 || dash == std::string::npos) continue;
        names[std::stoi(line.substr(dash + 1))] = line.substr(7, dash - 7);
    }
    return names;
}

// Zone type codes of the face zone names.
int face_type_of(const std::string &name) {
    // The value -1 is a marker, not a type: the caller accepts more than one type for "interior".
    // A name outside the table gives 0, which differs from all the types listed.
    static const std::map<std::string, int> types = {
        {"interior", -1},       {"wall", 3},     {"pressure-inlet", 4}, {"pressure-outlet", 5},
        {"velocity-inlet", 10}, {"symmetry", 7}, {"periodic", 6},
    };
    auto it = types.find(name);
    return it == types.end() ? 0 : it->second;
}

// ---- The golden cases ------------------------------------------------------

struct Golden_Case {
    // Used both for the golden file names and for the name of the test, so it has to be unique
    // among the cases and made of letters, digits and underscores, as GoogleTest requires.
    const char *name;
    Picture_Case picture;
};

// GoogleTest finds this overload through the namespace of Golden_Case and then shows the name in
// its messages in place of the raw bytes of the parameter.
void PrintTo(const Golden_Case &c, std::ostream *os) {
    *os << c.name;
}

// One layer, as needed for a 2D case. The temperature message test at the end uses this picture
// too and relies on it containing conducting walls, so a change here affects more than the golden
// files.
const std::vector<std::vector<std::string>> channel = {{
    "WPPWWWWW",
    "I......O",
    "I..HH..O",
    "C......C",
    "C.1....C",
    "SSSSSSSS",
}};

const std::vector<std::vector<std::string>> box = {
    {"SSSSSS", "SSSSSS", "SSSSSS", "SSSSSS", "SSSSSS"},
    {"WWWWWW", "I....O", "I.H..O", "C....C", "VVVVVV"},
    {"WWWWWW", "I....O", "I....O", "C..1.C", "VVVVVV"},
    {"XXXXXX", "XXXXXX", "XXXXXX", "XXXXXX", "XXXXXX"},
};

// The first flag after the picture selects three dimensions and the second turns the temperature
// equation on. A new entry needs golden files for both its case text and its messages.
std::vector<Golden_Case> golden_cases() {
    return {
        {"ring_2d", {{{"WWWW", "W..W", "WWWW"}}, false, false, false}},
        {"channel_2d_temperature_on", {channel, false, true, false}},
        {"channel_2d_temperature_off", {channel, false, false, false}},
        {"box_3d_right_temperature_on", {box, true, true, false}},
        {"box_3d_left_temperature_off", {box, true, false, true}},
    };
}

class case_writer_golden : public ::testing::TestWithParam<std::tuple<Golden_Case, Form>> {};

TEST_P(case_writer_golden, case_file_and_messages) {
    const auto &[c, form] = GetParam();
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(folder / "case.cas", picture_case(c.picture), form));
    Program_Run r = run_program(folder, {"case.cas", "out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    std::string written = read_file(folder / "out.cas");
    // The golden file name does not include the input form. The formatted and the unformatted run
    // are thus held to the same bytes, for the case file as well as for the messages.
    expect_golden(std::string(c.name) + ".cas", written);
    expect_golden(std::string(c.name) + ".err", r.err);

    Written_Case w = parse_case(written);
    EXPECT_EQ(w.dimensions, c.picture.three ? 3 : 2);
    expect_closed(w);
    // Zone ids run from 1 over the face zones, then the cell zones; the
    // header types agree with the names on the error stream.
    std::map<int, std::string> names = zone_names(r.err);
    // The counter is not reset between the two loops: the first cell zone must take the id right
    // after the last face zone.
    int id = 1;
    for (const Written_Zone &z : w.face_zones) {
        EXPECT_EQ(z.id, id++);
        ASSERT_TRUE(names.count(z.id)) << "zone " << z.id;
        int expected = face_type_of(names[z.id]);
        if (expected == -1)
            EXPECT_TRUE(z.type == 2 || z.type == 3) << names[z.id];
        else
            EXPECT_EQ(z.type, expected) << names[z.id];
    }
    for (const Written_Zone &z : w.cell_zones) {
        EXPECT_EQ(z.id, id++);
        ASSERT_TRUE(names.count(z.id)) << "zone " << z.id;
        // The type field is read as hexadecimal, so the "11" in the file is compared with 0x11,
        // that is 17.
        EXPECT_EQ(z.type, names[z.id] == "solid" ? 0x11 : 1) << names[z.id];
    }
}

// Combines each of the five pictures with both input forms, which makes ten tests.
INSTANTIATE_TEST_SUITE_P(small_cases, case_writer_golden,
                         ::testing::Combine(::testing::ValuesIn(golden_cases()),
                                            ::testing::Values(formatted, unformatted)),
                         [](const auto &info) {
                             // The form is added to the name because each picture occurs twice and
                             // GoogleTest rejects duplicate test names within a suite.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    form_name(std::get<1>(info.param));
                         });

TEST(case_writer_by_hand, a_cyclic_row_between_walls) {
    // Three fluid cells in a row whose ends are cyclic, walls above and
    // below. Worked out from the numbering, face and zone rules: nodes in
    // corner order of the cells, the low i face of the first cell joins it
    // to the last one, no face at the high end, the walls' high j faces
    // turned towards their cell; zones in key order: wall (2), fluid (74),
    // cyclic (75).
    Work_Folder folder;
    // Three cells in a row have 4 by 2 nodes, so 8. They have 6 wall faces, 2 inner faces and 1
    // cyclic face, so 9 in total. These are the declared totals in the expected text.
    Picture_Case row{{{"WWWWW", "C...C", "WWWWW"}}, false, false, false};
    ASSERT_TRUE(fixtures::write_file(folder / "case.cas", picture_case(row), formatted));
    Program_Run r = run_program(folder, {"case.cas", "out"});
    EXPECT_EQ(r.status, 0) << r.err;
    // In the header "(13 (1 1 6 3 2)(" the fields are zone 1, faces 1 to 6, type 3 and two nodes
    // per face. Ids go on across the sections: cells are zone 4 after three face zones, and the
    // nodes take 5. The pairs 1 7 and 3 8 join points with x of 0 and 3 at equal height.
    const std::string expected = "(0 \"Trellon/VUX case file from KORVEL case file\")\n\n"
                                 "(0 \"dimensions\")\n(2 2)\n"
                                 "(0 \"faces\")\n(13 (0 1 9 0))\n\n"
                                 "(13 (1 1 6 3 2)(\n"
                                 "1 2 1 0\n2 5 2 0\n5 7 3 0\n4 3 1 0\n6 4 2 0\n8 6 3 0\n"
                                 "))\n\n"
                                 "(13 (2 7 8 2 2)(\n4 2 2 1\n6 5 3 2\n))\n\n"
                                 "(13 (3 9 9 6 2)(\n3 1 1 3\n))\n\n"
                                 "(0 \"cells\")\n(12 (0 1 3 0))\n\n"
                                 "(12 (4 1 3 1 3))\n"
                                 "(0 \"nodes\")\n(10 (0 1 8 0))\n\n(10 (5 1 8 1)(\n"
                                 " 0.00000000e+00  0.00000000e+00\n"
                                 " 1.00000000e+00  0.00000000e+00\n"
                                 " 0.00000000e+00  1.00000000e+00\n"
                                 " 1.00000000e+00  1.00000000e+00\n"
                                 " 2.00000000e+00  0.00000000e+00\n"
                                 " 2.00000000e+00  1.00000000e+00\n"
                                 " 3.00000000e+00  0.00000000e+00\n"
                                 " 3.00000000e+00  1.00000000e+00\n"
                                 "))\n\n"
                                 "(0 \"periodic node pairs\")\n(17 (1 2)(\n1 7\n3 8\n))\n\n";
    EXPECT_EQ(read_file(folder / "out.cas"), expected);
    const std::string zones = "Writing Trellon/VUX case file out.cas ...\n"
                              " W1 -> wall-1\n .  -> interior-2\n C  -> periodic-3\n"
                              " .  -> fluid-4\n";
    // The lines are looked for as one block, which fixes their order and leaves room for other
    // messages before and after them.
    EXPECT_NE(r.err.find(zones), std::string::npos) << r.err;
}

// A grid whose node and face sections span many pieces of text: the case
// file is the same for any number of formatting threads.
TEST(case_writer_by_hand, the_text_is_the_same_for_any_thread_count) {
    // Builds a cube of 26 cells a side whose outer shell is wall, leaving 24 by 24 by 24 fluid
    // cells. That gives 25 cubed, or 15625, nodes.
    const std::string wall_row(26, 'W'), fluid_row = "W" + std::string(24, '.') + "W";
    std::vector<std::string> wall_layer(26, wall_row), fluid_layer(26, fluid_row);
    fluid_layer.front() = fluid_layer.back() = wall_row;
    std::vector<std::vector<std::string>> layers(26, fluid_layer);
    layers.front() = layers.back() = wall_layer;
    const Structured_Model model = picture_grid(layers, true);
    const Unstructured_Mesh mesh = build(model);
    Work_Folder folder;
    // Calls the section writer directly on a mesh built once, so the thread count is the only
    // thing that differs between runs. The output has to be committed before it is read back, and
    // the count is set to 0 again so that the chosen number does not carry over into later tests.
    auto write_with = [&](int threads) {
        parallel::set_formatting_threads_for_tests(threads);
        fileio::Output_File out;
        EXPECT_TRUE(out.open(folder / "out.cas"));
        testing::internal::CaptureStderr();
        EXPECT_TRUE(write_case_sections(out, mesh, model));
        testing::internal::GetCapturedStderr();
        EXPECT_TRUE(out.commit());
        parallel::set_formatting_threads_for_tests(0);
        return read_file(folder / "out.cas");
    };
    const std::string one = write_with(1);
    // Guards the purpose of the test: if the grid or the format shrank, a short text might be
    // handled in one piece and the comparison would prove nothing.
    ASSERT_GT(one.size(), 1500000u) << "the sections must span many pieces";
    // Compared inside EXPECT_TRUE so that a failure reports the thread count and does not print
    // two texts of over a megabyte each.
    for (int threads : {2, 3, 8})
        EXPECT_TRUE(write_with(threads) == one) << threads << " threads";
}

// ---- Behaviour of the outputs ---------------------------------------------

fixtures::Case_Description ring_case() {
    return picture_case({{{"WWWW", "W..W", "WWWW"}}, false, false, false});
}

fixtures::Case_Description ring_data() {
    fixtures::Case_Description d;
    d.sections.push_back(fixtures::file_information("DATA"));
    // Twelve values, one for each cell of the 4 by 3 picture in ring_case, walls included. The two
    // functions have to be changed together.
    std::vector<float> values(12, 1.0f);
    d.sections.push_back(
        fixtures::real_arrays(252, "ARRAYS", {values, values, values, values, values}));
    return d;
}

// Each entry runs the program in a fresh folder and checks the exit status, the files made, what
// went to standard output and the messages. With a data file but no output name, the data alone
// goes to standard output and no case is written.
TEST(case_writer_outputs, where_the_case_and_data_files_go) {
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        std::vector<std::string> files; // made in the folder
        bool case_on_stdout;
        bool data_on_stdout;
        std::vector<std::string> messages; // lines that must appear, in order
        std::vector<std::string> absent;   // lines that must not appear
    };
    const std::string long_name(120, 'r');
    const Case cases[] = {
        {"named case",
         {"case.cas", "result"},
         {"result.cas"},
         false,
         false,
         {"Writing Trellon/VUX case file result.cas ...\n"},
         {"Writing Trellon/VUX data file"}},
        {"named case and data",
         {"-d", "data.dat", "case.cas", "run.old.cas"},
         {"run.old.cas", "run.old.dat"},
         false,
         false,
         {"READING DATA FILE data.dat\n", "Writing Trellon/VUX case file run.old.cas ...\n",
          "Writing Trellon/VUX data file run.old.dat ...\n"},
         {}},
        {"backslash directory",
         {"-d", "data.dat", "case.cas", "dir.x\\result"},
         {"dir.x\\result.cas", "dir.x\\result.dat"},
         false,
         false,
         {},
         {}},
        {"slash directory",
         {"-d", "data.dat", "case.cas", "sub.d/result"},
         {"sub.d/result.cas", "sub.d/result.dat"},
         false,
         false,
         {},
         {}},
        {"long name kept whole",
         {"case.cas", long_name},
         {long_name + ".cas"},
         false,
         false,
         {},
         {}},
        {"case on standard output",
         {"case.cas"},
         {},
         true,
         false,
         {"Writing Trellon/VUX case file ...\n"},
         {}},
        {"data on standard output only",
         {"-d", "data.dat", "case.cas"},
         {},
         false,
         true,
         {"Writing Trellon/VUX data file ...\n"},
         {"Writing Trellon/VUX case file"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Work_Folder folder;
        ASSERT_TRUE(fixtures::write_file(folder / "case.cas", ring_case(), formatted));
        ASSERT_TRUE(fixtures::write_file(folder / "data.dat", ring_data(), formatted));
        // Made beforehand for the slash entry. The backslash entry gets no folder, because on this
        // system a backslash is an ordinary character and the expected file has it in its name.
        ASSERT_EQ(mkdir((folder / "sub.d").c_str(), 0755), 0);
        Program_Run r = run_program(folder, c.arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string &f : c.files)
            EXPECT_TRUE(file_exists(folder / f)) << f;
        // A call to rfind with position 0 can match only at the very start, so this tests that the
        // output begins with the title line.
        if (c.case_on_stdout)
            EXPECT_EQ(r.out.rfind("(0 \"Trellon/VUX case file from KORVEL case file\")", 0), 0u);
        else if (c.data_on_stdout)
            EXPECT_EQ(r.out.rfind("(0 \"Trellon/VUX data file from KORVEL data file\")", 0), 0u);
        else
            EXPECT_EQ(r.out, "");
        if (c.data_on_stdout) {
            EXPECT_EQ(r.out.find("case file from"), std::string::npos);
        }
        // Each search starts where the previous match ended, which enforces the order of the
        // messages. After a miss the position stays put, so the remaining messages are still
        // checked.
        std::size_t at = 0;
        for (const std::string &m : c.messages) {
            std::size_t found = r.err.find(m, at);
            EXPECT_NE(found, std::string::npos) << m << " in\n" << r.err;
            if (found != std::string::npos) at = found + m.size();
        }
        for (const std::string &m : c.absent)
            EXPECT_EQ(r.err.find(m), std::string::npos) << m;
    }
}

TEST(case_writer_outputs, the_written_case_does_not_depend_on_where_it_goes) {
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(folder / "case.cas", ring_case(), unformatted));
    Program_Run to_file = run_program(folder, {"case.cas", "out"});
    Program_Run to_stdout = run_program(folder, {"case.cas"});
    EXPECT_EQ(to_file.status, 0);
    EXPECT_EQ(to_stdout.status, 0);
    EXPECT_EQ(to_stdout.out, read_file(folder / "out.cas"));
}

// Both outputs must be checked before either is touched. In the "blocked" entry the case file
// could be written but the data file is a folder, and the old case file has to survive. The name
// "old.dat" is kept for the case and also gives "old.dat" for the data, so the two collide.
TEST(case_writer_outputs, an_output_that_cannot_be_opened_stops_before_writing) {
    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        std::string message;
        std::vector<std::string> kept; // files that keep their old text
    };
    const Case cases[] = {
        {"missing folder",
         {"case.cas", "missing/out"},
         "Error: output case file missing/out.cas couldn't be opened.\n",
         {}},
        {"data file is a folder",
         {"-d", "data.dat", "case.cas", "blocked"},
         "Error: output data file blocked.dat couldn't be opened.\n",
         {"blocked.cas"}},
        {"data file named like the case file",
         {"-d", "data.dat", "case.cas", "old.dat"},
         "Error: output case file and data file are the same file old.dat.\n",
         {"old.dat"}},
        {"case file a link to the data file",
         {"-d", "data.dat", "case.cas", "linked"},
         "Error: output case file and data file are the same file linked.dat.\n",
         {"linked.dat"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Work_Folder folder;
        ASSERT_TRUE(fixtures::write_file(folder / "case.cas", ring_case(), formatted));
        ASSERT_TRUE(fixtures::write_file(folder / "data.dat", ring_data(), formatted));
        ASSERT_EQ(mkdir((folder / "blocked.dat").c_str(), 0755), 0);
        write_file(folder / "blocked.cas", "old case\n");
        write_file(folder / "old.dat", "old case\n");
        write_file(folder / "linked.dat", "old case\n");
        // Here the two output names differ, but the link makes them one file, so comparing names
        // alone would not notice the clash.
        ASSERT_EQ(symlink("linked.dat", (folder / "linked.cas").c_str()), 0);
        Program_Run r = run_program(folder, c.arguments);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Writing Trellon/VUX"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        for (const std::string &f : c.kept)
            EXPECT_EQ(read_file(folder / f), "old case\n");
    }
}

// Opening a pipe for writing normally waits until a reader appears, so a plain blocking open would
// hang this test. The message also shows that the name of the existing pipe is used as given,
// without ".cas".
TEST(case_writer_outputs, a_named_pipe_without_a_reader_gets_the_open_message) {
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(folder / "case.cas", ring_case(), formatted));
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    Program_Run r = run_program(folder, {"case.cas", "pipe"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: output case file pipe couldn't be opened.\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("Writing Trellon/VUX"), std::string::npos) << r.err;
}

TEST(case_writer_outputs, dangling_links_make_both_outputs_where_they_point) {
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(folder / "case.cas", ring_case(), formatted));
    ASSERT_TRUE(fixtures::write_file(folder / "data.dat", ring_data(), formatted));
    ASSERT_EQ(mkdir((folder / "real").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((folder / "links").c_str(), 0755), 0);
    // A relative link target is resolved from the folder of the link, hence the "../" to get from
    // links to real.
    ASSERT_EQ(symlink("../real/new.cas", (folder / "links/out.cas").c_str()), 0);
    ASSERT_EQ(symlink("/none/new.dat", (folder / "links/lost.dat").c_str()), 0);
    ASSERT_EQ(symlink("../real/new.dat", (folder / "links/out.dat").c_str()), 0);
    Program_Run r = run_program(folder, {"-d", "data.dat", "case.cas", "links/out"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(folder / "real/new.cas").rfind("(0 \"Trellon/VUX case file", 0), 0u);
    EXPECT_EQ(read_file(folder / "real/new.dat").rfind("(0 \"Trellon/VUX data file", 0), 0u);
    struct stat info;
    // lstat looks at the link itself, where stat would follow it. The output must be made at the
    // target, with the link left in place and not replaced by a regular file.
    ASSERT_EQ(lstat((folder / "links/out.cas").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    // A link into a folder that does not exist gets the open message.
    Program_Run lost = run_program(folder, {"-d", "data.dat", "case.cas", "links/lost"});
    EXPECT_EQ(lost.status, 1);
    EXPECT_NE(lost.err.find("Error: output data file links/lost.dat couldn't be opened.\n"),
              std::string::npos)
        << lost.err;
    // The data output is the one that fails, yet no case file may be left behind either.
    EXPECT_FALSE(file_exists(folder / "links/lost.cas"));
}

// On Linux, writes to /dev/full fail with "no space left on device", which gives a full disk on
// demand. The link lets the device be reached under an ordinary name ending in ".cas".
TEST(case_writer_outputs, a_full_device_is_a_write_error) {
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(folder / "case.cas", ring_case(), formatted));
    ASSERT_EQ(symlink("/dev/full", (folder / "full.cas").c_str()), 0);
    Program_Run r = run_program(folder, {"case.cas", "full.cas"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: write error couldn't write comment.\n"), std::string::npos)
        << r.err;
}

TEST(case_writer_outputs, a_failed_run_keeps_the_old_outputs) {
    // The data file cannot be written (full device): the case file written
    // before it must not replace the old one.
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    Work_Folder folder;
    ASSERT_TRUE(fixtures::write_file(folder / "case.cas", ring_case(), formatted));
    ASSERT_TRUE(fixtures::write_file(folder / "data.dat", ring_data(), formatted));
    write_file(folder / "out.cas", "old case\n");
    ASSERT_EQ(symlink("/dev/full", (folder / "out.dat").c_str()), 0);
    Program_Run r = run_program(folder, {"-d", "data.dat", "case.cas", "out"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Error: write error"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(folder / "out.cas"), "old case\n");
}

TEST(case_writer_outputs, neither_output_is_replaced_unless_both_are_finished) {
    // One output cannot be completed (a full device, written directly, fails
    // only when its buffer is flushed at the end): the other, a regular
    // file, must keep its old text, whichever of the two fails.
    if (!file_exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    struct Case {
        const char *name;
        const char *full;  // the output that cannot be written
        const char *kept;  // the regular output that keeps its old text
        const char *error; // names the failed output
    };
    const Case cases[] = {
        {"case file fails", "out.cas", "out.dat", "Error: write error couldn't write comment.\n"},
        {"data file fails", "out.dat", "out.cas",
         "Error: write error couldn't write data file out.dat (No space left on device).\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Work_Folder folder;
        ASSERT_TRUE(fixtures::write_file(folder / "case.cas", ring_case(), formatted));
        ASSERT_TRUE(fixtures::write_file(folder / "data.dat", ring_data(), formatted));
        write_file(folder / c.kept, "old output\n");
        ASSERT_EQ(symlink("/dev/full", (folder / c.full).c_str()), 0);
        Program_Run r = run_program(folder, {"-d", "data.dat", "case.cas", "out"});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_EQ(read_file(folder / c.kept), "old output\n");
        // No temporary file is left behind.
        std::set<std::string> names;
        // If the folder could not be read, names would stay empty and the comparison below would
        // fail, so the check cannot pass unnoticed.
        if (DIR *dir = opendir(folder.path().c_str())) {
            while (dirent *entry = readdir(dir))
                names.insert(entry->d_name);
            closedir(dir);
        }
        EXPECT_EQ(names,
                  (std::set<std::string>{".", "..", "case.cas", "data.dat", "out.cas", "out.dat"}));
    }
}

// The message needs both conditions: the channel picture gives it with the temperature equation
// off and not with it on, and the ring, which has plain walls only, never gives it.
TEST(case_writer_outputs, temperature_message_appears_once_for_conducting_walls_without_energy) {
    struct Case {
        Picture_Case picture;
        bool message;
    };
    const std::string text =
        " Temperature equation is not active (conducting walls are treated as walls).\n";
    const Case cases[] = {
        {{channel, false, false, false}, true},
        {{channel, false, true, false}, false},
        {{{{"WWWW", "W..W", "WWWW"}}, false, false, false}, false},
    };
    for (const Case &c : cases) {
        Work_Folder folder;
        ASSERT_TRUE(fixtures::write_file(folder / "case.cas", picture_case(c.picture), formatted));
        Program_Run r = run_program(folder, {"case.cas", "out"});
        EXPECT_EQ(r.status, 0);
        std::size_t first = r.err.find(text);
        EXPECT_EQ(first != std::string::npos, c.message) << r.err;
        if (first != std::string::npos) {
            // The second search begins one character after the first match, so it finds a repeated
            // message but not the same one again.
            EXPECT_EQ(r.err.find(text, first + 1), std::string::npos);
        }
        // The message comes before the progress line.
        if (c.message) {
            EXPECT_LT(first, r.err.find("Writing Trellon/VUX case file"));
        }
    }
}

} // namespace
} // namespace kv42vux4
