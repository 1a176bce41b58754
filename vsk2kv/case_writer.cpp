// The case file of a converted session: dimension, curved surface geometry,
// vertices, subdomain elements, surface objects, zones, equations and solver.
#include "converters/casefile/number_text.h"
#include "converters/casefile/section_writer.h"
#include "converters/fileio/output_file.h"
#include "vsk2kv/session.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

namespace vsk2kv {

namespace {

// The section ids of this file kind.
constexpr int geometry_section = 110;
constexpr int elements_section = 120;
constexpr int vertices_section = 130;
constexpr int surface_objects_section = 140;
constexpr int equations_section = 150;
constexpr int solver_section = 180;

// The radius keeps the sign of the curve value; for a straight edge it is 0, and x and y stay 0
// too.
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
    // rr is the squared distance from the chord's middle to the centre. With corners (0,0) and
    // (2,0) and r = 1.25, l is 2, rr is 1.5625 - 1 = 0.5625 and h is 0.75, so the centre is (1,
    // 0.75); r = -1.25 gives (1, -0.75). A positive radius thus puts the centre to the left of the
    // way from c1 to c2.
    double rr = static_cast<double>(r) * r - l * l / 4;
    // Rounding or a short radius can make rr negative; the root of that would be NaN and end up in
    // the file.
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

// Only faces 1 to 4 have curved edges here. The lower edge of face f is at index f - 1 and, in
// three dimensions, the upper one at f + 3, so face 2 looks at entries 1 and 5; one curved edge is
// enough.
bool face_is_curved(const Session &s, const Boundary_Face &f) {
    if (f.face > 4) return false;
    const Session_Element &el = s.elements[static_cast<std::size_t>(f.element - 1)];
    if (el.curve_type[f.face - 1] == 'C') return true;
    return s.dimension == 3 && el.curve_type[f.face + 3] == 'C';
}

// Takes the condition from the first set when the session has flow and from the second otherwise.
// The result refers into s, and element and face numbers count from 1.
const Face_Condition &representative_condition(const Session &s, const Boundary_Face &f) {
    const Session_Element &el = s.elements[static_cast<std::size_t>(f.element - 1)];
    return el.condition[s.flow ? 0 : 1][f.face - 1];
}

const char *truth(bool v) {
    return v ? "#t" : "#f";
}

// " %f" of each value.
void put_fixed(fileio::Output_File &out, std::initializer_list<double> values) {
    // The 6 in the buffer size is the precision passed to format_f and must change with it.
    // format_f returns the end of its text, so the difference from the start is the length.
    char text[6 + casefile::f_room_beyond_precision];
    for (double v : values) {
        out.put(' ');
        out.put(std::string_view(text,
                                 static_cast<std::size_t>(casefile::format_f(text, v, 6) - text)));
    }
}

// "%d %d\n": an edge of a surface object by its two vertex numbers.
void put_edge(fileio::Output_File &out, const Boundary_Face &edge) {
    out.put_dec(edge.vertices[0]);
    out.put(' ');
    out.put_dec(edge.vertices[1]);
    out.put('\n');
}

// The edges of a two-dimensional surface object as a chain: from the first
// edge whose first vertex is no edge's second vertex (the last edge when
// there is none), then, c - 1 times, the first edge leaving the current end.
void write_chain(fileio::Output_File &out, const std::vector<const Boundary_Face *> &edges) {
    // Edges 1-2, 3-1 and 2-4 are written as 3-1, 1-2, 2-4: vertex 3 is the only first vertex that
    // ends no edge, so the chain starts there, and each lookup of the current end finds the next
    // edge. The maps keep this linear in the number of edges.
    std::size_t c = edges.size();
    if (c == 0) return;
    std::unordered_map<int, std::size_t> first_from; // first edge leaving each vertex
    std::unordered_map<int, bool> is_end;
    for (std::size_t i = 0; i < c; ++i) {
        // emplace keeps the entry already there, so of several edges leaving one vertex the
        // earliest in the list is followed.
        first_from.emplace(edges[i]->vertices[0], i);
        is_end[edges[i]->vertices[1]] = true;
    }
    // In a closed loop every first vertex is also an end, and this default stands: 1-2, 2-3, 3-1
    // starts with 3-1.
    std::size_t start = c - 1;
    for (std::size_t i = 0; i < c; ++i) {
        if (!is_end.count(edges[i]->vertices[0])) {
            start = i;
            break;
        }
    }
    put_edge(out, *edges[start]);
    int end = edges[start]->vertices[1];
    for (std::size_t step = 1; step < c; ++step) {
        auto next = first_from.find(end);
        if (next == first_from.end()) continue;
        const Boundary_Face *e = edges[next->second];
        put_edge(out, *e);
        end = e->vertices[1];
    }
}

// The faces of each zone in face order, [zone index].
using Zone_Members = std::vector<std::vector<const Boundary_Face *>>;

Zone_Members faces_by_zone(const Session &s) {
    // The extra slot lets zone numbers, which count from 1, index the table directly. The lists
    // hold pointers into s.faces, so that vector must not change while they are in use.
    Zone_Members members(static_cast<std::size_t>(s.zone_table_size()) + 1);
    for (const Boundary_Face &f : s.faces)
        members[static_cast<std::size_t>(f.zone)].push_back(&f);
    return members;
}

void write_dimension(const Session &s, fileio::Output_File &out) {
    out.put("\n");
    casefile::put_comment(out, "Dimensionality");
    casefile::put_integer_section(out, casefile::section_id::dimension, s.dimension);
    out.put("\n");
}

// The geometry section of a curved zone in three dimensions: the lower and
// upper circular edge of each of its faces.
void write_curved_faces(const Session &s, fileio::Output_File &out, int output_id,
                        const std::vector<const Boundary_Face *> &faces) {
    const double scale = s.scale;
    casefile::Section section(out, geometry_section);
    section.dec(output_id).dec(24).open_body();
    out.put(' ');
    // Each face gives eight numbers, x, y, z and radius of two circles, so 3 faces announce 24.
    // The loop below must keep to this count.
    out.put_dec(8 * static_cast<int>(faces.size()));
    out.put('\n');
    for (const Boundary_Face *face : faces) {
        // Faces above 4 keep these zero circles and still write both lines, which keeps the
        // announced count right.
        Circle lower, upper;
        const int f = face->face;
        if (f <= 4) {
            const Session_Element &el = s.elements[static_cast<std::size_t>(face->element - 1)];
            // f % 4 closes the ring of corners: face 4 runs from index 3 back to index 0. The
            // upper edge uses the same corners plus 4, so face 2 takes 1 to 2 below and 5 to 6
            // above.
            lower = edge_circle(el, f - 1, f % 4, el.curve_value[f - 1]);
            upper = edge_circle(el, 4 + f - 1, 4 + f % 4, el.curve_value[f + 3]);
        }
        put_fixed(out, {scale * lower.x, scale * lower.y, scale * lower.z, scale * lower.radius});
        out.put('\n');
        put_fixed(out, {scale * upper.x, scale * upper.y, scale * upper.z, scale * upper.radius});
        out.put('\n');
    }
    section.end("\n\n");
}

// The geometry section of a zone: its circle, or -1 when it is not curved.
void write_zone_geometry(const Session &s, fileio::Output_File &out, const Session_Zone &zone,
                         const std::vector<const Boundary_Face *> &faces) {
    const Boundary_Face &rep = s.faces[static_cast<std::size_t>(zone.face_record)];
    // The representative face decides for the whole zone whether it is written as curved.
    if (!face_is_curved(s, rep)) {
        casefile::Section(out, geometry_section)
            .dec(zone.output_id)
            .dec(-1)
            .open_body()
            .put(" 0\n")
            .end("\n\n");
        return;
    }
    if (s.dimension == 3) return write_curved_faces(s, out, zone.output_id, faces);
    // In two dimensions one circle stands for the whole zone, taken from the edge of the
    // representative face; its x, y and radius are the 3 numbers announced below.
    const Session_Element &el = s.elements[static_cast<std::size_t>(rep.element - 1)];
    const int f = rep.face;
    const Circle c = edge_circle(el, f - 1, f % 4, el.curve_value[f - 1]);
    casefile::Section section(out, geometry_section);
    section.dec(zone.output_id).dec(11).open_body().put(" 3\n");
    put_fixed(out, {s.scale * c.x, s.scale * c.y, s.scale * c.radius});
    section.put(" \n").end("\n\n");
}

void write_geometry(const Session &s, fileio::Output_File &out, const Zone_Members &members) {
    casefile::put_comment(out, "Veskar Geometry", "\n\n");
    for (int z = 1; z <= s.zone_table_size(); ++z) {
        const Session_Zone &zone = s.zones[static_cast<std::size_t>(z)];
        // A negative face_record means the zone has no representative face, and
        // write_zone_geometry would use it as an index into s.faces.
        if (zone.duplicate || zone.face_record < 0) continue;
        write_zone_geometry(s, out, zone, members[static_cast<std::size_t>(z)]);
    }
}

void write_vertices(const Session &s, fileio::Output_File &out) {
    out.put("\n");
    casefile::put_comment(out, "Veskar Vertices");
    casefile::Section section(out, vertices_section);
    // The second and third fields are the first and last vertex index, counted from 0: 5 vertices
    // give 0 and 4.
    section.dec(1).dec(0).dec(s.vertex_count - 1).dec(1).dec(s.dimension).open_body();
    section.put_items(static_cast<std::size_t>(s.vertex_count), 48,
                      [&](std::size_t v, casefile::Text_Buffer &text) {
                          // A vertex has no coordinates of its own; they are read from one element
                          // corner that uses it. vertex_element counts from 1, vertex_corner from
                          // 0.
                          const Session_Element &el =
                              s.elements[static_cast<std::size_t>(s.vertex_element[v] - 1)];
                          const int c = s.vertex_corner[v];
                          text.put_e(s.scale * el.x[c], 15, 8);
                          text.put(' ');
                          text.put_e(s.scale * el.y[c], 15, 8);
                          if (s.dimension == 3) {
                              text.put(' ');
                              text.put_e(s.scale * el.z[c], 15, 8);
                          }
                          text.put('\n');
                      });
    section.end();
}

void write_elements(const Session &s, fileio::Output_File &out) {
    out.put("\n");
    casefile::put_comment(out, "Veskar Elements");
    casefile::put_comment(out, "Defines Subdomain to Zone Mapping");
    // The lists hold element indexes from 0, used below without the - 1 that the element numbers
    // of faces and vertices need.
    const std::vector<std::vector<int>> by_subdomain = elements_by_subdomain(s);
    const bool three = s.dimension == 3;
    for (int k = 1; k <= s.subdomain_count; ++k) {
        const std::vector<int> &list = by_subdomain[static_cast<std::size_t>(k - 1)];
        casefile::Section section(out, elements_section);
        // The subdomain appears both from 0 and from 1, and its elements are numbered from 0
        // within it: the second of 3 subdomains with 10 elements begins 3 1 2 0 9.
        section.dec(s.subdomain_count).dec(k - 1).dec(k).dec(0);
        section.dec(static_cast<int>(list.size()) - 1).dec(three ? 8 : 7).dec(three ? 8 : 4);
        section.open_body();
        section.put_items(list.size(), 56, [&](std::size_t i, casefile::Text_Buffer &text) {
            const Session_Element &el = s.elements[static_cast<std::size_t>(list[i])];
            for (int c = 0; c < s.corners(); ++c) {
                text.put_dec(el.vertex[c]);
                text.put(' ');
            }
            text.put('\n');
        });
        section.end("\n\n");
    }
}

// The type word and name of each surface zone, [zone index], as section 140
// gives them; the zone section writes them again.
struct Surface_Names {
    std::vector<std::string> type_words, names;
};

// The face list of a surface object: four vertex numbers per face in three
// dimensions (the partner zone's faces for a duplicate zone), the edge chain
// in two.
void write_face_list(const Session &s, fileio::Output_File &out, const Session_Zone &zone,
                     const Zone_Members &members, const std::vector<const Boundary_Face *> &faces) {
    if (s.dimension != 3) return write_chain(out, faces);
    // The section head counts the zone's own faces, so a duplicate zone and its partner need
    // equally many.
    const std::vector<const Boundary_Face *> &shown =
        zone.duplicate && zone.partner > 0 ? members[static_cast<std::size_t>(zone.partner)]
                                           : faces;
    for (const Boundary_Face *f : shown) {
        for (int k = 0; k < 4; ++k) {
            out.put_dec(f->vertices[k]);
            out.put(k < 3 ? ' ' : '\n');
        }
    }
}

// The surface objects; false when the lookup of an object failed.
bool write_surface_objects(const Session &s, fileio::Output_File &out, const Zone_Members &members,
                           Surface_Names &surface) {
    bool ok = true;
    const std::size_t table = static_cast<std::size_t>(s.zone_table_size()) + 1;
    surface.type_words.assign(table, std::string());
    surface.names.assign(table, std::string());
    casefile::put_comment(out, "Veskar Surface Objects");
    for (int z = 1; z <= s.zone_table_size(); ++z) {
        const Session_Zone &zone = s.zones[static_cast<std::size_t>(z)];
        const std::vector<const Boundary_Face *> &list = members[static_cast<std::size_t>(z)];
        // Duplicate zones are not skipped here, unlike in the geometry and zone sections: they get
        // a surface object, though no zone section.
        if (list.empty() || zone.face_record < 0) continue;
        const Boundary_Face &rep = s.faces[static_cast<std::size_t>(zone.face_record)];
        std::string &word = surface.type_words[static_cast<std::size_t>(z)];
        word = surface_type_word(representative_condition(s, rep).code);
        std::string &name = surface.names[static_cast<std::size_t>(z)];
        name = word + "-" + std::to_string(zone.output_id);
        int subdomain_index = -1, object = -1;
        // A failed lookup is only remembered; this section and the following ones are still
        // written, and the caller learns of it from the result.
        if (!zone_object(s, z, subdomain_index, object)) ok = false;
        casefile::Section section(out, surface_objects_section);
        section.dec(subdomain_index).dec(object).dec(static_cast<int>(list.size()));
        section.dec(s.face_vertices()).dec(0).dec(zone.output_id).word(name).open_body();
        write_face_list(s, out, zone, members, list);
        section.end("\n\n");
    }
    return ok;
}

void write_zones(const Session &s, fileio::Output_File &out, const Surface_Names &surface) {
    casefile::put_comment(out, "Zone Sections", "\n\n");
    for (int z = 1; z <= s.zone_table_size(); ++z) {
        const Session_Zone &zone = s.zones[static_cast<std::size_t>(z)];
        if (zone.duplicate) continue;
        // Zone numbers up to subdomain_count are subdomains and the later ones surfaces: with 2
        // subdomains, zone 3 is the first surface.
        const bool subdomain = z <= s.subdomain_count;
        const std::size_t at = static_cast<std::size_t>(z);
        // A subdomain is fluid only when the session has flow and its group is not positive;
        // without flow each one is solid. A surface reuses the word stored with its surface
        // object, so both sections agree.
        const std::string word =
            subdomain ? (zone.group <= 0 && s.flow ? "fluid" : "solid") : surface.type_words[at];
        const std::string name =
            subdomain ? word + "-" + std::to_string(zone.output_id) : surface.names[at];
        casefile::Section(out, casefile::section_id::zone)
            .dec(zone.output_id)
            .word(word)
            .word(name)
            .dec(subdomain ? 0 : 1)
            .empty_body()
            .end();
    }
}

// A setting line of the equations section: "  (name value)".
std::string setting(const char *name, const char *value) {
    // The names passed in carry their own padding to nine characters, which separates the value
    // and lines the values up.
    return std::string("  (") + name + value + ")\n";
}

void write_equations(const Session &s, fileio::Output_File &out) {
    out.put("\n");
    casefile::put_comment(out, "Veskar Equations");
    std::string text("\n");
    text += setting("ifaxis   ", truth(s.axisymmetric));
    text += setting("ifsteady ", truth(s.steady));
    // ifgeom is written as false whatever the session holds.
    text += setting("ifgeom   ", truth(false));
    text += setting("ifflow   ", truth(s.flow));
    // The nested flow block appears only with flow, and nheat below only with heat, so a session
    // with neither has just the plain switches.
    if (s.flow) {
        text += "  (flow\n    (ifstress    ";
        text += truth(s.stress);
        text += ")\n  )\n";
    }
    text += setting("ifheat   ", truth(s.heat));
    if (s.heat) text += setting("nheat    ", "1");
    casefile::Section(out, equations_section).no_fields().put(text).put("  \n").end("\n\n");
}

void write_solver(const Session &s, fileio::Output_File &out) {
    out.put("\n");
    casefile::put_comment(out, "Veskar Numerics and Control");
    casefile::Section section(out, solver_section);
    section.no_fields().put("\n  (solvers\n    (order ").put(std::to_string(s.order));
    section.put(")\n   )\n").end("\n\n");
}

} // namespace

// The face lists are built once and shared by the geometry and surface object sections. The order
// of calls is the order in the file, and the names must be filled before write_zones reads them.
// False means that zone_object failed for some zone; the remaining sections are written all the
// same.
bool write_case(const Session &s, fileio::Output_File &out) {
    const Zone_Members members = faces_by_zone(s);
    write_dimension(s, out);
    write_geometry(s, out, members);
    write_vertices(s, out);
    write_elements(s, out);
    Surface_Names surface;
    const bool ok = write_surface_objects(s, out, members, surface);
    write_zones(s, out, surface);
    write_equations(s, out);
    write_solver(s, out);
    return ok;
}

} // namespace vsk2kv
