// The case file of a converted session: dimension, curved surface geometry,
// vertices, subdomain elements, surface objects, zones, equations and solver.
#include "converters/fileio/output_file.h"
#include "vsk2kv/parallel_pieces.h"
#include "vsk2kv/session.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace vsk2kv {

namespace {

struct Circle {
    double x = 0, y = 0, z = 0, radius = 0;
};

// Centre of the circular edge from corner c1 to corner c2 (0-based) of el with
// signed radius r; z is that of the second corner. A radius shorter than half
// the chord puts the centre on the chord's middle; coincident corners put it
// on the corners.
Circle edge_circle(const Session_Element &el, int c1, int c2, float r) {
    Circle c;
    c.z = el.z[c2];
    c.radius = r;
    if (r == 0) return c;
    double x1 = el.x[c1], y1 = el.y[c1], x2 = el.x[c2], y2 = el.y[c2];
    double l = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    double rr = static_cast<double>(r) * r - l * l / 4;
    double h = rr > 0 ? std::sqrt(rr) : 0.0;
    double sigma = r >= 0 ? 1.0 : -1.0;
    c.x = (x1 + x2) / 2;
    c.y = (y1 + y2) / 2;
    if (l > 0) {
        c.x -= (y2 - y1) * sigma * h / l;
        c.y += (x2 - x1) * sigma * h / l;
    }
    return c;
}

bool face_is_curved(const Session &s, const Boundary_Face &f) {
    if (f.face > 4) return false;
    const Session_Element &el = s.elements[static_cast<std::size_t>(f.element - 1)];
    if (el.curve_type[f.face - 1] == 'C') return true;
    return s.dimension == 3 && el.curve_type[f.face + 3] == 'C';
}

const Face_Condition &representative_condition(const Session &s, const Boundary_Face &f) {
    const Session_Element &el = s.elements[static_cast<std::size_t>(f.element - 1)];
    return el.condition[s.flow ? 0 : 1][f.face - 1];
}

const char *truth(bool v) {
    return v ? "#t" : "#f";
}

void write_chain(fileio::Output_File &out, const std::vector<const Boundary_Face *> &edges) {
    std::size_t c = edges.size();
    if (c == 0) return;
    std::unordered_map<int, std::size_t> first_from; // first edge leaving each vertex
    std::unordered_map<int, bool> is_end;
    for (std::size_t i = 0; i < c; ++i) {
        first_from.emplace(edges[i]->vertices[0], i);
        is_end[edges[i]->vertices[1]] = true;
    }
    std::size_t start = c - 1;
    for (std::size_t i = 0; i < c; ++i) {
        if (!is_end.count(edges[i]->vertices[0])) {
            start = i;
            break;
        }
    }
    out.printf("%d %d\n", edges[start]->vertices[0], edges[start]->vertices[1]);
    int end = edges[start]->vertices[1];
    for (std::size_t step = 1; step < c; ++step) {
        auto next = first_from.find(end);
        if (next == first_from.end()) continue;
        const Boundary_Face *e = edges[next->second];
        out.printf("%d %d\n", e->vertices[0], e->vertices[1]);
        end = e->vertices[1];
    }
}

} // namespace

bool write_case(const Session &s, fileio::Output_File &out) {
    bool ok = true;
    double scale = s.scale;
    int table = s.zone_table_size();

    // Faces of each zone in face order.
    std::vector<std::vector<const Boundary_Face *>> members(static_cast<std::size_t>(table) + 1);
    for (const Boundary_Face &f : s.faces)
        members[static_cast<std::size_t>(f.zone)].push_back(&f);

    // 1. Dimension.
    out.put("\n");
    out.printf("(0 \"%s\")\n", "Dimensionality");
    out.printf("(%d %d)\n", 2, s.dimension);
    out.put("\n");

    // 2. Geometry of curved surface objects.
    out.put("(0 \"Veskar Geometry\")\n\n");
    for (int z = 1; z <= table; ++z) {
        const Session_Zone &zone = s.zones[static_cast<std::size_t>(z)];
        if (zone.duplicate || zone.face_record < 0) continue;
        const Boundary_Face &rep = s.faces[static_cast<std::size_t>(zone.face_record)];
        if (!face_is_curved(s, rep)) {
            out.printf("(110 (%d -1)(\n 0\n))\n\n", zone.output_id);
            continue;
        }
        if (s.dimension == 2) {
            const Session_Element &el = s.elements[static_cast<std::size_t>(rep.element - 1)];
            int f = rep.face;
            Circle c = edge_circle(el, f - 1, f % 4, el.curve_value[f - 1]);
            out.printf("(110 (%d 11)(\n 3\n %f %f %f \n))\n\n", zone.output_id, scale * c.x,
                       scale * c.y, scale * c.radius);
            continue;
        }
        const std::vector<const Boundary_Face *> &list = members[static_cast<std::size_t>(z)];
        out.printf("(110 (%d 24)(\n %d\n", zone.output_id, 8 * static_cast<int>(list.size()));
        for (const Boundary_Face *face : list) {
            Circle lower, upper;
            int f = face->face;
            if (f <= 4) {
                const Session_Element &el = s.elements[static_cast<std::size_t>(face->element - 1)];
                lower = edge_circle(el, f - 1, f % 4, el.curve_value[f - 1]);
                upper = edge_circle(el, 4 + f - 1, 4 + f % 4, el.curve_value[f + 3]);
            }
            out.printf(" %f %f %f %f\n %f %f %f %f\n", scale * lower.x, scale * lower.y,
                       scale * lower.z, scale * lower.radius, scale * upper.x, scale * upper.y,
                       scale * upper.z, scale * upper.radius);
        }
        out.put("))\n\n");
    }

    // 3. Vertices.
    out.put("\n");
    out.printf("(0 \"%s\")\n", "Veskar Vertices");
    out.printf("(%d (%d %d %d %d %d)(\n", 130, 1, 0, s.vertex_count - 1, 1, s.dimension);
    put_in_pieces(out, static_cast<std::size_t>(s.vertex_count), 48,
                  [&](std::size_t v, casefile::Text_Buffer &text) {
                      const Session_Element &el =
                          s.elements[static_cast<std::size_t>(s.vertex_element[v] - 1)];
                      int c = s.vertex_corner[v];
                      text.put_e(scale * el.x[c], 15, 8);
                      text.put(' ');
                      text.put_e(scale * el.y[c], 15, 8);
                      if (s.dimension == 3) {
                          text.put(' ');
                          text.put_e(scale * el.z[c], 15, 8);
                      }
                      text.put('\n');
                  });
    out.put("))\n");

    // 4. Elements of each subdomain.
    out.put("\n");
    out.printf("(0 \"%s\")\n", "Veskar Elements");
    out.printf("(0 \"%s\")\n", "Defines Subdomain to Zone Mapping");
    std::vector<std::vector<int>> by_subdomain = elements_by_subdomain(s);
    for (int k = 1; k <= s.subdomain_count; ++k) {
        const std::vector<int> &list = by_subdomain[static_cast<std::size_t>(k - 1)];
        out.printf("(%d (%d %d %d %d %d %d %d)(\n", 120, s.subdomain_count, k - 1, k, 0,
                   static_cast<int>(list.size()) - 1, s.dimension == 3 ? 8 : 7,
                   s.dimension == 3 ? 8 : 4);
        put_in_pieces(out, list.size(), 56, [&](std::size_t i, casefile::Text_Buffer &text) {
            const Session_Element &el = s.elements[static_cast<std::size_t>(list[i])];
            for (int c = 0; c < s.corners(); ++c) {
                text.put_dec(el.vertex[c]);
                text.put(' ');
            }
            text.put('\n');
        });
        out.put("))\n\n");
    }

    // 5. Surface objects.
    std::vector<std::string> type_words(static_cast<std::size_t>(table) + 1);
    std::vector<std::string> names(static_cast<std::size_t>(table) + 1);
    out.printf("(0 \"%s\")\n", "Veskar Surface Objects");
    for (int z = 1; z <= table; ++z) {
        const Session_Zone &zone = s.zones[static_cast<std::size_t>(z)];
        const std::vector<const Boundary_Face *> &list = members[static_cast<std::size_t>(z)];
        if (list.empty() || zone.face_record < 0) continue;
        const Boundary_Face &rep = s.faces[static_cast<std::size_t>(zone.face_record)];
        std::string &word = type_words[static_cast<std::size_t>(z)];
        word = surface_type_word(representative_condition(s, rep).code);
        std::string &name = names[static_cast<std::size_t>(z)];
        name = word + "-" + std::to_string(zone.output_id);
        int subdomain_index = -1, object = -1;
        if (!zone_object(s, z, subdomain_index, object)) ok = false;
        out.printf("(%d (%d %d %d %d %d %d %s)(\n", 140, subdomain_index, object,
                   static_cast<int>(list.size()), s.face_vertices(), 0, zone.output_id,
                   name.c_str());
        if (s.dimension == 3) {
            const std::vector<const Boundary_Face *> &shown =
                zone.duplicate && zone.partner > 0 ? members[static_cast<std::size_t>(zone.partner)]
                                                   : list;
            for (const Boundary_Face *f : shown) {
                for (int k = 0; k < 4; ++k) {
                    out.put_dec(f->vertices[k]);
                    out.put(k < 3 ? ' ' : '\n');
                }
            }
        } else {
            write_chain(out, list);
        }
        out.put("))\n\n");
    }

    // 6. Zones.
    out.put("(0 \"Zone Sections\")\n\n");
    for (int z = 1; z <= table; ++z) {
        const Session_Zone &zone = s.zones[static_cast<std::size_t>(z)];
        if (zone.duplicate) continue;
        if (z <= s.subdomain_count) {
            std::string word = zone.group <= 0 && s.flow ? "fluid" : "solid";
            std::string name = word + "-" + std::to_string(zone.output_id);
            out.printf("(45 (%d %s %s 0)())\n", zone.output_id, word.c_str(), name.c_str());
        } else {
            out.printf("(45 (%d %s %s 1)())\n", zone.output_id,
                       type_words[static_cast<std::size_t>(z)].c_str(),
                       names[static_cast<std::size_t>(z)].c_str());
        }
    }

    // 7. Equations.
    out.put("\n");
    out.printf("(0 \"%s\")\n", "Veskar Equations");
    out.printf("(150 ()\n  (ifaxis   %s)\n  (ifsteady %s)\n  (ifgeom   %s)\n  (ifflow   %s)\n",
               truth(s.axisymmetric), truth(s.steady), truth(false), truth(s.flow));
    if (s.flow) out.printf("  (flow\n    (ifstress    %s)\n  )\n", truth(s.stress));
    out.printf("  (ifheat   %s)\n", truth(s.heat));
    if (s.heat) out.printf("  (nheat    %d)\n", 1);
    out.put("  \n)\n\n");

    // 8. Solver.
    out.put("\n");
    out.printf("(0 \"%s\")\n", "Veskar Numerics and Control");
    out.printf("(180 ()\n  (solvers\n    (order %lld)\n   )\n)\n\n", s.order);
    return ok;
}

} // namespace vsk2kv
