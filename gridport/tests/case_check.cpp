#include "gridport/tests/case_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <utility>

namespace gridport::gp_mesh {

namespace {

Vec point(const Case_File &c, int node) {
    const auto &p = c.nodes[static_cast<std::size_t>(node - 1)];
    return {p[0], p[1], p[2]};
}

bool nodes_exist(const Case_File &c, const Face_Record &f) {
    for (int n : f.nodes)
        if (n < 1 || n > static_cast<int>(c.nodes.size())) return false;
    return !f.nodes.empty();
}

// The face's area vector, pointing to the side of its first cell: the
// right-hand normal in 3-D (the vector area, exact for any polygon), the
// left normal of the edge scaled by its length in 2-D.
Vec area_vector(const Case_File &c, const Face_Record &f) {
    if (f.nodes.size() == 2) {
        const Vec d = sub(point(c, f.nodes[1]), point(c, f.nodes[0]));
        return {-d.y, d.x, 0};
    }
    Vec a{0, 0, 0};
    for (std::size_t k = 0; k < f.nodes.size(); ++k) {
        const Vec t = cross(point(c, f.nodes[k]), point(c, f.nodes[(k + 1) % f.nodes.size()]));
        a = {a.x + 0.5 * t.x, a.y + 0.5 * t.y, a.z + 0.5 * t.z};
    }
    return a;
}

Vec mean_point(const Case_File &c, const Face_Record &f) {
    Vec m{0, 0, 0};
    for (int n : f.nodes) {
        const Vec p = point(c, n);
        m = {m.x + p.x, m.y + p.y, m.z + p.z};
    }
    const double k = static_cast<double>(f.nodes.size());
    return {m.x / k, m.y / k, m.z / k};
}

// A face's share of the volume (area in 2-D) of one of its cells, by the
// divergence theorem: the mean point (exact for triangles, edges and planar
// polygons) against the area vector out of the cell, over the dimension.
double flux_out(const Case_File &c, const Face_Record &f, bool out_of_first_cell) {
    const double share = dot(mean_point(c, f), area_vector(c, f)) / (c.dimension == 2 ? 2 : 3);
    return out_of_first_cell ? -share : share;
}

std::map<int, Zone_Count> count_face_zones(const Case_File &c) {
    std::map<int, Zone_Count> zones;
    for (const Zone_Header &h : c.face_zones) {
        Zone_Count &z = zones[h.id];
        z.id = h.id;
        z.type = h.type;
    }
    for (const Face_Record &f : c.faces) {
        Zone_Count &z = zones[f.zone];
        ++z.size;
        if (f.c0 > 0 && f.c1 > 0) ++z.two_sided;
    }
    return zones;
}

void name_zone(const Case_File &c, Zone_Count &z) {
    auto named = c.zone_names.find(z.id);
    if (named == c.zone_names.end()) return;
    z.type_name = named->second.first;
    z.name = named->second.second;
}

} // namespace

bool is_boundary_zone_type(int type) {
    switch (type) {
    case 3:  // wall
    case 4:  // pressure-inlet
    case 5:  // pressure-outlet
    case 7:  // symmetry
    case 9:  // pressure-far-field
    case 10: // velocity-inlet
    case 20: // mass-flow-inlet
    case 36: // outflow
    case 37: // axis
        return true;
    default:
        return false;
    }
}

const Zone_Count *Volume_Check::find(const std::string &zone_name) const {
    for (const Zone_Count &z : zones)
        if (z.name == zone_name) return &z;
    return nullptr;
}

Volume_Check check_volume_case(const Case_File &c) {
    Volume_Check v;
    v.structure = check_structure(c);
    for (auto &[id, zone] : count_face_zones(c)) {
        name_zone(c, zone);
        v.zones.push_back(zone);
    }
    for (const Zone_Header &h : c.cell_zones) {
        Zone_Count z;
        z.id = h.id;
        z.cell_zone = true;
        z.size = h.last - h.first + 1;
        name_zone(c, z);
        v.zones.push_back(z);
    }
    for (const Face_Record &f : c.faces) {
        if (!nodes_exist(c, f)) continue; // check_structure names the bad node
        if (f.c0 > 0) v.measure += flux_out(c, f, true);
        if (f.c1 > 0) v.measure += flux_out(c, f, false);
    }
    return v;
}

std::string two_sided_boundary_faces(const Volume_Check &v) {
    std::ostringstream found;
    for (const Zone_Count &z : v.zones)
        if (!z.cell_zone && is_boundary_zone_type(z.type) && z.two_sided > 0)
            found << z.type_name << " zone " << z.name << ": " << z.two_sided << " of its "
                  << z.size << " faces have cells on both sides\n";
    return found.str();
}

namespace {

// One use of an edge by a facet: the facet and whether it runs the edge
// from its lower node to its higher one.
struct Edge_Use {
    int facet;
    bool upward;
};

using Edge_Map = std::map<std::pair<int, int>, std::vector<Edge_Use>>;

Edge_Map facet_edges(const Case_File &c) {
    Edge_Map edges;
    for (std::size_t i = 0; i < c.faces.size(); ++i) {
        const std::vector<int> &n = c.faces[i].nodes;
        for (std::size_t k = 0; k < n.size(); ++k) {
            const int a = n[k], b = n[(k + 1) % n.size()];
            edges[{std::min(a, b), std::max(a, b)}].push_back({static_cast<int>(i), a < b});
        }
    }
    return edges;
}

// Turns the facets (flip 1) so that every edge shared by two facets runs
// both ways, spreading from facet to facet over shared edges, and numbers
// the connected pieces; false when some facet would have to be turned both
// ways (a one-sided surface).
bool orient_facets(const Case_File &c, const Edge_Map &edges, std::vector<int> &flip,
                   std::vector<int> &piece) {
    std::vector<std::vector<std::pair<int, int>>> next(c.faces.size()); // facet, relative turn
    for (const auto &[edge, uses] : edges)
        if (uses.size() == 2) {
            const int turn = uses[0].upward == uses[1].upward ? 1 : 0;
            next[static_cast<std::size_t>(uses[0].facet)].push_back({uses[1].facet, turn});
            next[static_cast<std::size_t>(uses[1].facet)].push_back({uses[0].facet, turn});
        }
    flip.assign(c.faces.size(), -1);
    piece.assign(c.faces.size(), -1);
    bool consistent = true;
    int pieces = 0;
    for (std::size_t start = 0; start < c.faces.size(); ++start) {
        if (flip[start] >= 0) continue;
        flip[start] = 0;
        piece[start] = pieces++;
        std::vector<int> todo{static_cast<int>(start)};
        while (!todo.empty()) {
            const int f = todo.back();
            todo.pop_back();
            for (const auto &[g, turn] : next[static_cast<std::size_t>(f)]) {
                const int wanted = flip[static_cast<std::size_t>(f)] ^ turn;
                int &have = flip[static_cast<std::size_t>(g)];
                if (have < 0) {
                    have = wanted;
                    piece[static_cast<std::size_t>(g)] = piece[static_cast<std::size_t>(f)];
                    todo.push_back(g);
                } else if (have != wanted) {
                    consistent = false;
                }
            }
        }
    }
    return consistent;
}

double length(Vec a) {
    return std::sqrt(dot(a, a));
}

} // namespace

Surface_Check check_surface_case(const Case_File &c) {
    Surface_Check s;
    s.facets = static_cast<int>(c.faces.size());
    for (const Face_Record &f : c.faces)
        if (!nodes_exist(c, f)) {
            s.orientable = false; // a facet without its nodes is no surface
            return s;
        }
    const Edge_Map edges = facet_edges(c);
    for (const auto &[edge, uses] : edges) {
        if (uses.size() == 1) ++s.open_edges;
        if (uses.size() > 2) ++s.overused_edges;
    }
    std::vector<int> flip, piece;
    s.orientable = orient_facets(c, edges, flip, piece);
    std::map<int, double> volumes; // per connected piece, each turned its own way
    for (std::size_t i = 0; i < c.faces.size(); ++i) {
        const Vec a = area_vector(c, c.faces[i]);
        s.area += length(a);
        const double share = dot(mean_point(c, c.faces[i]), a) / 3;
        volumes[piece[i]] += flip[i] ? -share : share;
    }
    for (const auto &[p, volume] : volumes)
        s.enclosed_volume += std::fabs(volume);
    return s;
}

} // namespace gridport::gp_mesh
