// Helpers of the text reader tests: integer field lines, random texts,
// golden case files, and the check of a converted
// volume mesh's case file (structure, zone names and types).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/mesh_builders.h"
#include "gridport/tests/reader_case.h"
#include "gridport/tests/reader_harness.h"

namespace gridport {

namespace gp_reader {

// Lines of integer fields of the given width, per_line fields a line.
inline std::string int_lines(int width, std::size_t per_line, const std::vector<int> &values) {
    std::string text;
    char field[32];
    for (std::size_t k = 0; k < values.size(); ++k) {
        std::snprintf(field, sizeof field, "%*d", width, values[k]);
        text += field;
        if ((k + 1) % per_line == 0 || k + 1 == values.size()) text += '\n';
    }
    return text;
}

// 1, 2, ..., n.
inline std::vector<int> count_up(int n) {
    std::vector<int> v;
    for (int k = 1; k <= n; ++k)
        v.push_back(k);
    return v;
}

// Texts of random pieces (at most max_pieces of them), from a fixed seed, for
// the robustness tests: every such file must end with 1 or 0.
class Random_Text {
  public:
    explicit Random_Text(unsigned seed) : seed_(seed) {}
    std::string next(const std::vector<const char *> &pieces, int max_pieces) {
        std::string text;
        const unsigned count = draw() % static_cast<unsigned>(max_pieces);
        for (unsigned k = 0; k < count; ++k)
            text += pieces[draw() % pieces.size()];
        return text;
    }

  private:
    unsigned draw() {
        seed_ = seed_ * 1103515245u + 12345u;
        return (seed_ >> 8) & 0xffffff;
    }
    unsigned seed_;
};

// Runs gridport with the arguments and compares the case file it writes
// with the golden file (KV_UPDATE_GOLDEN=1 rewrites that); the case file.
inline std::string expect_golden(const std::vector<std::string> &args, const std::string &golden) {
    gp_test::Run_Result r = gp_test::run_gridport(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const char *update = std::getenv("KV_UPDATE_GOLDEN");
    if (update && *update == '1') gp_test::write_file(golden, r.out);
    EXPECT_EQ(r.out, gp_test::read_file(golden)) << golden;
    return r.out;
}

// The zone names (id -> (type, name)) of a converted volume mesh after
// checking its structure: every face has a first cell, every cell is closed
// by its faces, right-hand normals point into the first cell, and faces
// have a second cell exactly in interior zones. Face counts per zone name
// are returned in faces_per_zone.
inline std::map<int, std::pair<std::string, std::string>>
checked_volume_zones(const std::string &case_text, std::map<std::string, int> *faces_per_zone) {
    gp_mesh::Case_File cf = gp_mesh::parse_case(case_text);
    EXPECT_TRUE(cf.ok) << cf.error;
    EXPECT_EQ(cf.dimension, 3);
    EXPECT_EQ(cf.declared_nodes, static_cast<int>(cf.nodes.size()));
    EXPECT_EQ(cf.declared_faces, static_cast<int>(cf.faces.size()));
    EXPECT_EQ(cf.declared_cells, static_cast<int>(cf.cell_types.size()));
    EXPECT_EQ(gp_mesh::check_structure(cf), "");
    for (const gp_mesh::Face_Record &f : cf.faces) {
        const auto &zone = cf.zone_names[f.zone];
        if (zone.first == "interior") {
            EXPECT_NE(f.c1, 0) << zone.second;
        }
        if (faces_per_zone) ++(*faces_per_zone)[zone.second + (f.c1 != 0 ? " two-sided" : "")];
    }
    return cf.zone_names;
}

} // namespace gp_reader

} // namespace gridport
