// The checks a solver makes of a case file before it trusts the mesh, for
// the tests that convert real meshes: which zones hold which faces, whether
// a boundary zone holds a face with cells on both sides, whether every cell
// is closed and oriented, and the total volume (area in 2-D) the cells
// enclose. Surface files (faces without cells) get the checks of a closed,
// orientable surface and its enclosed volume. Reads the case files with
// parse_case (mesh_builders.h).
#pragma once

#include <string>
#include <vector>

#include "gridport/tests/mesh_builders.h"

namespace gridport::gp_mesh {

// True for the zone type codes of the faces that bound the domain: wall,
// the inlets and outlets, symmetry, far field and axis.
bool is_boundary_zone_type(int type);

struct Zone_Count {
    int id = 0;
    bool cell_zone = false;
    int type = 0;          // zone type code of a face zone's header
    std::string type_name; // from the zone section, "" when it has none
    std::string name;      // from the zone section, "" when it has none
    int size = 0;          // faces or cells
    int two_sided = 0;     // faces with a cell on both sides
};

struct Volume_Check {
    std::vector<Zone_Count> zones; // face zones, then cell zones, in file order
    std::string structure;         // findings of check_structure, "" when none
    double measure = 0;            // volume (3-D) or area (2-D) of all cells
    // The zone of that name, or nullptr.
    const Zone_Count *find(const std::string &name) const;
};

// Counts the zones of a volume case file, checks its cells (check_structure)
// and sums their volumes by the divergence theorem over their faces.
Volume_Check check_volume_case(const Case_File &c);

// "" when no zone of a boundary type holds a face with cells on both sides,
// else one line per such zone: its name, how many of its faces have two
// cells and how many faces it holds.
std::string two_sided_boundary_faces(const Volume_Check &v);

struct Surface_Check {
    int facets = 0;
    int open_edges = 0;     // edges of a single facet
    int overused_edges = 0; // edges of three facets or more
    bool orientable = true; // the facets can be turned so that every shared edge runs both ways
    double area = 0;
    double enclosed_volume = 0; // inside the consistently turned facets
};

// The checks of a surface case file (faces with no cells).
Surface_Check check_surface_case(const Case_File &c);

} // namespace gridport::gp_mesh
