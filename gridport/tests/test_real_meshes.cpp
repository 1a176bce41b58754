// Whole runs of gridport on meshes made as a user makes them with a mesh
// generator (samples/gridport/gmsh, remade by make_meshes.sh): a 3-D channel
// with a boundary layer of wedges and hexahedra, pyramids and tetrahedra, a
// 2-D channel with a profile, and a structured duct, each in every form the
// generator writes that gridport reads. Each conversion gets the checks of a
// solver (case_check.h) against the facts written beside the samples: every
// zone holds exactly the faces of its group's boundary elements (and cell
// zones its cells), no boundary zone holds a face with cells on both sides,
// every cell is closed and oriented, and the cells fill the mesh's volume.
//
// A row that fails because of known faults names them in `pending` (items of
// issue 26): the test is then skipped with their names and the findings (or
// a note that the row passes and its marks can go). Whoever mends a fault
// takes its number off the rows.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gridport/tests/case_check.h"
#include "gridport/tests/gridport_test_support.h"

using namespace gridport;

namespace {

const std::string samples = std::string(KV_SOURCE_DIR) + "/../samples/gridport/gmsh/";

// What make_meshes.sh wrote beside a mesh (NAME.facts).
struct Group_Facts {
    int dimension = 0, id = 0;
    std::string name;
    std::map<std::string, int> kinds; // elements per kind
};

struct Mesh_Facts {
    int dimension = 0;
    std::map<std::string, int> cells; // per kind
    std::vector<Group_Facts> groups;
    std::map<std::string, double> values; // volume, volume_without_pyramids, pyramid_faces, ...
    std::string error;
};

std::map<std::string, int> kind_counts(std::istringstream &words) {
    std::map<std::string, int> kinds;
    std::string kind;
    int count = 0;
    while (words >> kind >> count)
        kinds[kind] = count;
    return kinds;
}

Mesh_Facts read_facts(const std::string &path) {
    Mesh_Facts facts;
    std::ifstream in(path);
    if (!in) facts.error = "cannot read " + path;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key.empty() || key[0] == '#') continue;
        if (key == "dimension") {
            words >> facts.dimension;
        } else if (key == "cells") {
            facts.cells = kind_counts(words);
        } else if (key == "group") {
            Group_Facts g;
            words >> g.dimension >> g.id >> g.name;
            g.kinds = kind_counts(words);
            facts.groups.push_back(g);
        } else {
            words >> facts.values[key];
        }
    }
    return facts;
}

int total(const std::map<std::string, int> &kinds, bool without_pyramids) {
    int sum = 0;
    for (const auto &[kind, count] : kinds)
        if (!(without_pyramids && kind == "pyramid")) sum += count;
    return sum;
}

// The triangles of a surface file: gmsh splits each quadrilateral in two.
int triangles(const std::map<std::string, int> &kinds) {
    auto count = [&](const char *kind) {
        auto k = kinds.find(kind);
        return k == kinds.end() ? 0 : k->second;
    };
    return count("tri") + 2 * count("quad");
}

// How a form names the zones of the mesh's physical groups.
enum class Zones {
    named,       // by the group's name (I-DEAS groups)
    by_property, // group-<id> (NASTRAN property ids, which are the physical ids)
    none,        // the form holds no groups (PLOT3D)
};

struct Real_Mesh {
    const char *file;                 // under samples/gridport/gmsh
    const char *mesh;                 // its facts: mixed, profile or duct
    std::vector<std::string> options; // gridport's options; the file comes last
    Zones zones;
    double tolerance;              // relative, of the volume: the digits the form keeps
    bool without_pyramids = false; // the generator writes no pyramids in this form
    std::vector<int> pending;      // the faults (items of issue 26) that still break the row
};

void PrintTo(const Real_Mesh &m, std::ostream *os) {
    *os << m.file;
}

bool is_surface_run(const Real_Mesh &m) {
    for (const std::string &o : m.options)
        if (o == "-surface") return true;
    return false;
}

using Findings = std::vector<std::string>;

void check_measure(double got, double expected, double tolerance, const char *what,
                   Findings &found) {
    if (std::fabs(got - expected) <= tolerance * std::fabs(expected)) return;
    std::ostringstream s;
    s.precision(12);
    s << what << " " << got << ", the mesh's " << expected;
    found.push_back(s.str());
}

std::string zone_name(const Real_Mesh &m, const Group_Facts &g) {
    return m.zones == Zones::named ? g.name : "group-" + std::to_string(g.id);
}

// Every physical group's zone: a boundary zone of exactly its elements'
// faces, or a cell zone of exactly its cells.
void check_group_zones(const Real_Mesh &m, const Mesh_Facts &facts, const gp_mesh::Volume_Check &v,
                       Findings &found) {
    for (const Group_Facts &g : facts.groups) {
        const std::string name = zone_name(m, g);
        const gp_mesh::Zone_Count *z = v.find(name);
        const bool cells = g.dimension == facts.dimension;
        const int expected = total(g.kinds, cells && m.without_pyramids);
        std::ostringstream s;
        if (!z) {
            s << "no zone " << name;
        } else if (z->cell_zone != cells) {
            s << "zone " << name << " holds " << (cells ? "faces" : "cells");
        } else if (z->size != expected) {
            s << "zone " << name << " holds " << z->size << (cells ? " cells" : " faces")
              << ", its group " << expected << " elements";
        } else if (!cells && !gp_mesh::is_boundary_zone_type(z->type)) {
            s << "zone " << name << " is of type " << z->type_name;
        }
        if (!s.str().empty()) found.push_back(s.str());
    }
}

// One-sided faces outside every group: none when the groups cover the
// boundary, the pyramids' faces when a form drops the pyramids.
void check_unzoned_faces(const Real_Mesh &m, const Mesh_Facts &facts,
                         const gp_mesh::Volume_Check &v, Findings &found) {
    const gp_mesh::Zone_Count *z = v.find("default-exterior");
    const int got = z ? z->size : 0;
    const int expected =
        m.without_pyramids ? static_cast<int>(facts.values.at("pyramid_faces")) : 0;
    if (got != expected)
        found.push_back(std::to_string(got) + " one-sided faces in no group, expected " +
                        std::to_string(expected));
}

std::string first_lines(const std::string &text, int count) {
    std::istringstream in(text);
    std::string line, out;
    int lines = 0;
    while (std::getline(in, line))
        if (lines++ < count) out += (out.empty() ? "" : "; ") + line;
    return out + (lines > count ? "; ... (" + std::to_string(lines) + " findings)" : "");
}

void check_volume_run(const Real_Mesh &m, const Mesh_Facts &facts, const gp_mesh::Case_File &c,
                      Findings &found) {
    const gp_mesh::Volume_Check v = gp_mesh::check_volume_case(c);
    if (!v.structure.empty()) found.push_back("cells: " + first_lines(v.structure, 3));
    const std::string two_sided = gp_mesh::two_sided_boundary_faces(v);
    if (!two_sided.empty()) found.push_back(first_lines(two_sided, 4));
    const int cells = total(facts.cells, m.without_pyramids);
    if (c.declared_cells != cells)
        found.push_back(std::to_string(c.declared_cells) + " cells, the mesh " +
                        std::to_string(cells));
    check_measure(v.measure,
                  facts.values.at(m.without_pyramids ? "volume_without_pyramids" : "volume"),
                  m.tolerance, facts.dimension == 3 ? "volume" : "area", found);
    if (m.zones == Zones::none) return;
    check_group_zones(m, facts, v, found);
    check_unzoned_faces(m, facts, v, found);
}

// A surface file of the mesh's surfaces: in 3-D the closed boundary of the
// volume, in 2-D the mesh itself.
void check_surface_run(const Mesh_Facts &facts, const Real_Mesh &m, const gp_mesh::Case_File &c,
                       Findings &found) {
    const gp_mesh::Surface_Check s = gp_mesh::check_surface_case(c);
    int expected = 0;
    for (const Group_Facts &g : facts.groups)
        if (g.dimension == 2) expected += triangles(g.kinds);
    if (s.facets != expected)
        found.push_back(std::to_string(s.facets) + " facets, the mesh's surfaces " +
                        std::to_string(expected));
    if (!s.orientable) found.push_back("facets cannot be oriented alike");
    if (s.overused_edges)
        found.push_back(std::to_string(s.overused_edges) + " edges of three facets or more");
    if (facts.dimension == 2) {
        check_measure(s.area, facts.values.at("volume"), m.tolerance, "area", found);
        return;
    }
    if (s.open_edges) found.push_back(std::to_string(s.open_edges) + " edges of one facet");
    check_measure(s.enclosed_volume, facts.values.at("volume"), m.tolerance, "enclosed volume",
                  found);
}

Findings convert_and_check(const Real_Mesh &m, const Mesh_Facts &facts) {
    std::vector<std::string> args = m.options;
    args.push_back(samples + m.file);
    const gp_test::Run_Result r = gp_test::run_gridport(args);
    if (r.status != 0) return {"status " + std::to_string(r.status) + ", messages:" + r.err};
    const gp_mesh::Case_File c = gp_mesh::parse_case(r.out);
    if (!c.ok) return {"case file: " + c.error};
    Findings found;
    if (is_surface_run(m))
        check_surface_run(facts, m, c, found);
    else
        check_volume_run(m, facts, c, found);
    return found;
}

const char *fault_name(int item) {
    switch (item) {
    case 1:
        return "1 (boundary zones take interior faces)";
    case 2:
        return "2 (long PLOT3D text lines are cut into pieces)";
    case 3:
        return "3 (NASTRAN pyramids, CPYRAM, are dropped)";
    case 4:
        return "4 (free-field NASTRAN cards are ignored)";
    case 5:
        return "5 (I-DEAS line elements, type 21, are refused)";
    case 6:
        return "6 (double-precision binary PLOT3D is read as single)";
    case 7:
        return "7 (comma-joined Open Inventor indices are misread)";
    case 8:
        return "8 (binary STL with one solid per surface is refused)";
    default:
        return "of an unknown item";
    }
}

class Real_Meshes : public ::testing::TestWithParam<Real_Mesh> {};

TEST_P(Real_Meshes, ConvertIntoTheMeshTheGeneratorMade) {
    const Real_Mesh &m = GetParam();
    const Mesh_Facts facts = read_facts(samples + m.mesh + ".facts");
    ASSERT_EQ(facts.error, "");
    const Findings found = convert_and_check(m, facts);
    std::string all;
    for (const std::string &f : found)
        all += "\n  " + f;
    if (!m.pending.empty()) {
        std::string faults;
        for (int item : m.pending)
            faults += std::string("\n  fault ") + fault_name(item);
        GTEST_SKIP() << "pending, issue 26:" << faults
                     << (found.empty() ? "\n  (the row passes now: clear its pending marks)"
                                       : "\nfindings:" + all);
    }
    EXPECT_TRUE(found.empty()) << m.file << all;
}

// The digits each form keeps (relative): small and free NASTRAN fields 8
// characters, binary STL and PLOT3D single precision; the case file itself
// 10 digits.
constexpr double small_fields = 2e-5, single_precision = 2e-6, exact = 1e-8;

// gridport's options for each form.
const std::vector<std::string> ideas = {"-tIDEAS"}, ideas_2d = {"-d2", "-tIDEAS"},
                               nastran = {"-tNASTRAN"}, nastran_2d = {"-d2", "-tNASTRAN"},
                               stl = {"-surface", "-m", "-tSTL"},
                               inventor = {"-surface", "-m", "-tOIV"}, plot3d_text = {"-tPLOT3DF"},
                               plot3d_binary = {"-tPLOT3DB"};

const std::vector<Real_Mesh> real_meshes = {
    // The 3-D channel. gmsh writes no pyramids in I-DEAS files (it has no
    // element type for them), so that form has a hole where they were.
    {"mixed.unv", "mixed", ideas, Zones::named, exact, true, {}},
    {"mixed.nas", "mixed", nastran, Zones::by_property, small_fields, false, {}},
    {"mixed_large.nas", "mixed", nastran, Zones::by_property, exact, false, {}},
    {"mixed_free.nas", "mixed", nastran, Zones::by_property, small_fields, false, {}},
    {"mixed.txt.stl", "mixed", stl, Zones::none, exact, false, {}},
    {"mixed.bin.stl", "mixed", stl, Zones::none, single_precision, false, {}},
    {"mixed.multi.stl", "mixed", stl, Zones::none, exact, false, {}},
    {"mixed.multi.bin.stl", "mixed", stl, Zones::none, single_precision, false, {}},
    {"mixed.wrl", "mixed", inventor, Zones::none, exact, false, {}},
    // The 2-D channel.
    {"profile.unv", "profile", ideas_2d, Zones::named, exact, false, {}},
    {"profile.nas", "profile", nastran_2d, Zones::by_property, small_fields, false, {}},
    {"profile_large.nas", "profile", nastran_2d, Zones::by_property, exact, false, {}},
    {"profile_free.nas", "profile", nastran_2d, Zones::by_property, small_fields, false, {}},
    {"profile.txt.stl", "profile", stl, Zones::none, exact, false, {}},
    {"profile.bin.stl", "profile", stl, Zones::none, single_precision, false, {}},
    {"profile.multi.stl", "profile", stl, Zones::none, exact, false, {}},
    {"profile.multi.bin.stl", "profile", stl, Zones::none, single_precision, false, {}},
    {"profile.wrl", "profile", inventor, Zones::none, exact, false, {}},
    // The structured duct: rows of 16 points, so text lines of about 300
    // characters.
    {"duct.p3d", "duct", plot3d_text, Zones::none, exact, false, {}},
    {"duct.bin.p3d", "duct", plot3d_binary, Zones::none, single_precision, false, {}},
    {"duct.dbl.p3d", "duct", plot3d_binary, Zones::none, exact, false, {}},
};

INSTANTIATE_TEST_SUITE_P(Gmsh, Real_Meshes, ::testing::ValuesIn(real_meshes), [](const auto &info) {
    std::string name;
    for (char ch : std::string(info.param.file))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

} // namespace
