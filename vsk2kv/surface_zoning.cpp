// Boundary faces, subdomains, surface zones of like and connected faces,
// interface partners, output ids and the objects of each subdomain.
#include "vsk2kv/session.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <unordered_map>

namespace vsk2kv {

namespace {

// A real of a condition used as an element or face number; 0 when it is not
// a number that fits.
int truncated(float v) {
    // The test is negated so that a NaN, for which both comparisons are false, also gives 0. The
    // bounds lie inside the range of int, so the cast is defined; it drops the fraction, so 3.9
    // gives 3.
    if (!(v > -2e9f && v < 2e9f)) return 0;
    return static_cast<int>(v);
}

bool starts_with(std::string_view code, char c) {
    return !code.empty() && code[0] == c;
}

// True for the codes whose reals alike_key and faces_alike compare exactly. The cast to unsigned
// char is needed because std::isupper is undefined for negative values other than EOF.
bool upper_not_p_x(std::string_view code) {
    if (code.empty()) return false;
    unsigned char c = static_cast<unsigned char>(code[0]);
    return std::isupper(c) && c != 'P' && c != 'X';
}

// Replaces the first letter and leaves the rest, so "E  " becomes "X  ". An empty code, which has
// no first letter to replace, becomes "X".
void mark_interface(Condition_Code &code) {
    if (code.empty())
        code = Condition_Code("X");
    else
        code[0] = 'X';
}

// A relative tolerance: 1.0 and 1.00005 are close, 1.0 and 1.0002 are not. The equality test comes
// first so that equal values need no arithmetic. Closeness does not carry over from pair to pair,
// which is why the order of the search in classify_faces matters.
bool values_close(float a, float b) {
    if (a == b) return true;
    double da = a, db = b;
    return std::fabs(da - db) <= 1e-4 * std::max(std::fabs(da), std::fabs(db));
}

// Number of distinct vertices of a that are also vertices of b.
int shared_vertices(const Boundary_Face &a, const Boundary_Face &b, int per_face) {
    int shared = 0;
    for (int p = 0; p < per_face; ++p) {
        // A vertex that a holds twice counts once. With a = {1,1,2,3} and b = {1,1,5,6} the result
        // is 1; counting both would give 2 and make a single common point look like a common edge.
        bool repeated = false;
        for (int q = 0; q < p; ++q)
            repeated = repeated || a.vertices[q] == a.vertices[p];
        if (repeated) continue;
        for (int q = 0; q < per_face; ++q) {
            if (b.vertices[q] == a.vertices[p]) {
                ++shared;
                break;
            }
        }
    }
    return shared;
}

// What two alike faces must have in common: group, the codes of the fields
// in use and the reals those codes compare exactly. A face whose compared
// reals hold a NaN is alike with no other face and gets a key of its own.
std::string alike_key(const Session &s, const Boundary_Face &f, int index) {
    const Session_Element &el = s.elements[static_cast<std::size_t>(f.element - 1)];
    std::string key(reinterpret_cast<const char *>(&el.group), sizeof el.group);
    bool unique = false;
    // The key must not tell apart two faces that faces_alike accepts, or classify_faces would miss
    // the match. A key that is too coarse costs only time, since faces_alike still decides. Curves
    // and the group across an interface are therefore left to faces_alike.
    auto add = [&](const Face_Condition &c, int reals) {
        key += c.code;
        key += '\0';
        if (!upper_not_p_x(c.code)) return;
        for (int k = 0; k < reals; ++k) {
            float v = c.value[k];
            if (v != v) unique = true;
            if (v == 0) v = 0; // one key for 0 and -0, which compare equal
            key.append(reinterpret_cast<const char *>(&v), sizeof v);
        }
    };
    // The counts 4 and 5 are those used in faces_alike; change them together.
    if (s.flow) add(el.condition[0][f.face - 1], 4);
    key += '|';
    if (s.heat) add(el.condition[1][f.face - 1], 5);
    if (unique) {
        key += '#';
        key += std::to_string(index);
    }
    return key;
}

} // namespace

// Lists the boundary faces in order of element, then face, an order that the zone numbers later
// depend on. A face is on the boundary when its code in the active field does not start with 'E',
// or when its neighbour belongs to another group. Codes are rewritten along the way, so a false
// return leaves the faces and codes partly done.
bool find_boundary_faces(Session &s) {
    int field = s.active_field();
    int faces = s.face_count();
    int per_face = s.face_vertices();
    int count = static_cast<int>(s.elements.size());
    s.faces.clear();
    for (int e = 1; e <= count; ++e) {
        Session_Element &el = s.elements[static_cast<std::size_t>(e - 1)];
        for (int f = 1; f <= faces; ++f) {
            Face_Condition &c = el.condition[field][f - 1];
            // An 'i' or 'I' in third place turns the code into a plain connection before the test
            // below, so value[0] of such a face is then read as its neighbour's number.
            if (c.code.size() >= 3 && (c.code[2] == 'i' || c.code[2] == 'I'))
                c.code = Condition_Code("E  ");
            bool boundary = !starts_with(c.code, 'E');
            if (!boundary) {
                // A real that is NaN or too large comes back as 0 and is refused by the range
                // test, so the index below stays within the elements.
                int neighbour = truncated(c.value[0]);
                if (neighbour < 1 || neighbour > count) {
                    std::fprintf(stderr,
                                 "Element %d face %d is connected to element %d, which does not "
                                 "exist\n",
                                 e, f, neighbour);
                    return false;
                }
                int group = s.elements[static_cast<std::size_t>(neighbour - 1)].group;
                // Both fields are marked because later steps look for the 'X' in field 0 whichever
                // field is active. The neighbour's group goes into value[4], where faces_alike
                // finds it. With group 0 beside group 1, this face stores 1, and the face on the
                // other side stores 0 when the loop reaches its element.
                if (group != el.group) {
                    mark_interface(el.condition[0][f - 1].code);
                    mark_interface(el.condition[1][f - 1].code);
                    el.condition[0][f - 1].value[4] = static_cast<float>(group);
                    boundary = true;
                }
            }
            if (!boundary) continue;
            Boundary_Face b;
            b.element = e;
            b.face = f;
            const int *corners = face_corners(s.dimension, f);
            for (int p = 0; p < per_face; ++p)
                b.vertices[p] = el.vertex[corners[p]];
            // Set before the push, so it is the index the record is about to get. assign_zone_ids
            // follows this link from the neighbour's side.
            el.face_link[f - 1] = static_cast<int>(s.faces.size());
            s.faces.push_back(b);
        }
    }
    return true;
}

// Numbers the groups from 1 in the order they first appear. Elements of groups 5, 5, 0, 5 get
// subdomains 1, 1, 2, 1, with subdomain_group {5, 0} and subdomain_elements {3, 1}.
void make_subdomains(Session &s) {
    std::unordered_map<int, int> by_group;
    s.subdomain_count = 0;
    s.subdomain_group.clear();
    s.subdomain_elements.clear();
    for (Session_Element &el : s.elements) {
        auto found = by_group.find(el.group);
        if (found == by_group.end()) {
            found = by_group.emplace(el.group, ++s.subdomain_count).first;
            s.subdomain_group.push_back(el.group);
            s.subdomain_elements.push_back(0);
        }
        el.subdomain = found->second;
        ++s.subdomain_elements[static_cast<std::size_t>(found->second - 1)];
    }
}

// Gives element indices counted from 0, in element order within each subdomain. make_subdomains
// must have run, as subdomain - 1 is used as an index.
std::vector<std::vector<int>> elements_by_subdomain(const Session &s) {
    std::vector<std::vector<int>> members(static_cast<std::size_t>(s.subdomain_count));
    for (std::size_t i = 0; i < s.elements.size(); ++i)
        members[static_cast<std::size_t>(s.elements[i].subdomain - 1)].push_back(
            static_cast<int>(i));
    return members;
}

// Decides whether two faces may share a class. The cheap tests on codes and reals come first, then
// group, interface and curves.
bool faces_alike(const Session &s, const Boundary_Face &a, const Boundary_Face &b) {
    const Session_Element &ea = s.elements[static_cast<std::size_t>(a.element - 1)];
    const Session_Element &eb = s.elements[static_cast<std::size_t>(b.element - 1)];
    const Face_Condition &fluid_a = ea.condition[0][a.face - 1];
    const Face_Condition &fluid_b = eb.condition[0][b.face - 1];
    if (s.flow) {
        if (fluid_a.code != fluid_b.code) return false;
        // X codes are left out because their first two reals name the neighbouring element and
        // face; comparing those would set the faces of one interface apart. The negated == makes a
        // NaN differ even from itself.
        if (upper_not_p_x(fluid_a.code))
            for (int k = 0; k < 4; ++k)
                if (!(fluid_a.value[k] == fluid_b.value[k])) return false;
    }
    if (s.heat) {
        const Face_Condition &heat_a = ea.condition[1][a.face - 1];
        const Face_Condition &heat_b = eb.condition[1][b.face - 1];
        if (heat_a.code != heat_b.code) return false;
        if (upper_not_p_x(heat_a.code))
            for (int k = 0; k < 5; ++k)
                if (!(heat_a.value[k] == heat_b.value[k])) return false;
    }
    if (ea.group != eb.group) return false;
    // Keeps apart the interfaces of one group with two different groups, by the neighbour's group
    // that find_boundary_faces stored.
    if (starts_with(fluid_a.code, 'X') &&
        truncated(fluid_a.value[4]) != truncated(fluid_b.value[4]))
        return false;
    int fa = a.face, fb = b.face;
    // Faces 1 to 4 have a curve entry at face - 1; higher faces have none of their own at that
    // place.
    if (fa <= 4 && fb <= 4) {
        if (ea.curve_type[fa - 1] != eb.curve_type[fb - 1]) return false;
        if (!values_close(ea.curve_value[fa - 1], eb.curve_value[fb - 1])) return false;
    }
    if (s.dimension == 3) {
        // A face above 4 is alike with a side face only if both curve entries of that side are
        // blank. For side face 2 these are entries 1 and 5.
        if (fa > 4 && fb <= 4 && (eb.curve_type[fb - 1] != ' ' || eb.curve_type[fb + 3] != ' '))
            return false;
        if (fb > 4 && fa <= 4 && (ea.curve_type[fa - 1] != ' ' || ea.curve_type[fa + 3] != ' '))
            return false;
    }
    return true;
}

namespace {

// Classes: the class of the last earlier face it is alike with. Faces can
// only be alike when their groups, their codes and the reals that the codes
// compare are equal, so only earlier faces with the same such key are
// tried, newest first. Each face's zone follows the subdomain zones.
void classify_faces(Session &s) {
    const int n = static_cast<int>(s.faces.size());
    int classes = 0;
    s.zone_count = 0;
    std::unordered_map<std::string, std::vector<int>> by_key;
    for (int i = 0; i < n; ++i) {
        Boundary_Face &f = s.faces[static_cast<std::size_t>(i)];
        f.face_class = -1;
        std::vector<int> &earlier = by_key[alike_key(s, f, i)];
        // Newest first matters, as closeness does not carry over. With curve values 1.0, 1.00009
        // and 1.00018, the third face is not close to the first but joins its class through the
        // second.
        for (auto k = earlier.rbegin(); k != earlier.rend(); ++k) {
            if (faces_alike(s, f, s.faces[static_cast<std::size_t>(*k)])) {
                f.face_class = s.faces[static_cast<std::size_t>(*k)].face_class;
                break;
            }
        }
        // Added after the search, so a face is not compared with itself.
        earlier.push_back(i);
        if (f.face_class < 0) f.face_class = classes++;
        // Surface zones are numbered after the subdomains: with 2 subdomains, class 0 becomes zone
        // 3. Part -1 means not yet collected, which collect_part relies on.
        f.zone = f.face_class + s.subdomain_count + 1;
        f.part = -1;
        s.zone_count = std::max(s.zone_count, f.zone);
    }
}

// The zone table: subdomain zones first, then the surface zones.
void make_zone_table(Session &s) {
    // Without boundary faces zone_count is 0, and the maximum still leaves room for the subdomain
    // zones. Zones count from 1, hence the extra entry.
    const int table = std::max(s.zone_count, s.subdomain_count);
    s.zones.assign(static_cast<std::size_t>(table) + 1, Session_Zone());
    for (int k = 1; k <= s.subdomain_count; ++k) {
        Session_Zone &z = s.zones[static_cast<std::size_t>(k)];
        z.group = s.subdomain_group[static_cast<std::size_t>(k - 1)];
        z.subdomain_index = k - 1;
    }
}

// The faces of each vertex, to follow connected faces: those of vertex v
// are of_vertex[start[v] .. end[v]). Faces that have their part are dropped
// from the lists as they are met (the others keep their order), so that
// many coincident faces are not looked at again for every face that
// reaches them.
struct Vertex_Faces {
    std::vector<int> start, end, of_vertex;
};

// A counting sort. Faces {0,1} and {1,2} on 3 vertices give start = 0, 1, 3, 4 and of_vertex = 0,
// 0, 1, 1. Each count is stored one place up, so the running sum turns it directly into starts.
// Vertex numbers must lie in 0 to vertex_count - 1.
Vertex_Faces faces_of_vertices(const Session &s, int per_face) {
    Vertex_Faces w;
    w.start.assign(static_cast<std::size_t>(s.vertex_count) + 1, 0);
    for (const Boundary_Face &f : s.faces)
        for (int p = 0; p < per_face; ++p)
            ++w.start[static_cast<std::size_t>(f.vertices[p]) + 1];
    for (int v = 0; v < s.vertex_count; ++v)
        w.start[static_cast<std::size_t>(v) + 1] += w.start[static_cast<std::size_t>(v)];
    w.of_vertex.resize(static_cast<std::size_t>(w.start.back()));
    // A moving copy, so that start itself survives the filling.
    std::vector<int> fill(w.start.begin(), w.start.end() - 1);
    for (std::size_t i = 0; i < s.faces.size(); ++i)
        for (int p = 0; p < per_face; ++p)
            w.of_vertex[static_cast<std::size_t>(
                fill[static_cast<std::size_t>(s.faces[i].vertices[p])]++)] = static_cast<int>(i);
    w.end.assign(w.start.begin() + 1, w.start.end());
    return w;
}

// Gives part j to everything reachable from the seed through faces of zone
// z that have no part yet, sharing at least `needed` vertices; the faces of
// the part are left in queue.
void collect_part(Session &s, Vertex_Faces &w, int seed, int z, int j, int needed,
                  std::vector<int> &queue) {
    const int per_face = s.face_vertices();
    queue.clear();
    queue.push_back(seed);
    s.faces[static_cast<std::size_t>(seed)].part = j;
    // The queue grows while it is read, so this goes by index. The reference a points into
    // s.faces, which does not grow here, and stays valid through push_back.
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const Boundary_Face &a = s.faces[static_cast<std::size_t>(queue[q])];
        for (int p = 0; p < per_face; ++p) {
            std::size_t v = static_cast<std::size_t>(a.vertices[p]);
            // Entries that stay are moved down over the dropped ones. Faces of other zones without
            // a part must stay, as a later zone will look for them here.
            int kept = w.start[v];
            for (int k = w.start[v]; k < w.end[v]; ++k) {
                int bi = w.of_vertex[static_cast<std::size_t>(k)];
                Boundary_Face &b = s.faces[static_cast<std::size_t>(bi)];
                if (b.part < 0 && b.zone == z && shared_vertices(a, b, per_face) >= needed) {
                    b.part = j;
                    queue.push_back(bi);
                }
                if (b.part < 0) w.of_vertex[static_cast<std::size_t>(kept++)] = bi;
            }
            w.end[v] = kept;
        }
    }
}

// Splits each zone into its connected parts: the first part keeps the zone,
// each further part becomes a new zone of the same subdomain.
void split_connected_parts(Session &s) {
    // In three dimensions faces must share an edge, so touching at one corner does not join them.
    // In two dimensions one common end point is enough.
    const int needed = s.dimension == 3 ? 2 : 1;
    Vertex_Faces w = faces_of_vertices(s, s.face_vertices());
    // Faces of each zone, in face order.
    std::vector<std::vector<int>> members(static_cast<std::size_t>(s.zone_count) + 1);
    for (std::size_t i = 0; i < s.faces.size(); ++i)
        members[static_cast<std::size_t>(s.faces[i].zone)].push_back(static_cast<int>(i));
    // Fixed before the loop, because zone_count grows inside it. The added zones are connected
    // already and need no visit.
    const int zones_now = s.zone_count;
    std::vector<int> queue;
    for (int z = 0; z <= zones_now; ++z) {
        const std::vector<int> &list = members[static_cast<std::size_t>(z)];
        // Moves only forward, since a part once given is not taken back.
        std::size_t next_seed = 0;
        for (int j = 0;; ++j) {
            while (next_seed < list.size() &&
                   s.faces[static_cast<std::size_t>(list[next_seed])].part >= 0)
                ++next_seed;
            if (next_seed == list.size()) break;
            int new_zone = z;
            if (j > 0) {
                // The new number must be the index of the entry pushed below. This holds because
                // the table ends at zone_count whenever there are faces. If the last zone is 4 and
                // zone 3 has three parts, the second and third become zones 5 and 6.
                new_zone = ++s.zone_count;
                Session_Zone copy;
                copy.subdomain_index = s.zones[static_cast<std::size_t>(z)].subdomain_index;
                s.zones.push_back(copy);
            }
            collect_part(s, w, list[next_seed], z, j, needed, queue);
            // Renumbered after collecting, because collect_part recognises the faces by their old
            // zone z.
            if (j > 0)
                for (int i : queue)
                    s.faces[static_cast<std::size_t>(i)].zone = new_zone;
        }
    }
}

} // namespace

void make_zones(Session &s) {
    classify_faces(s);
    make_zone_table(s);
    split_connected_parts(s);
    const int n = static_cast<int>(s.faces.size());
    // Later faces overwrite earlier ones, so face_record ends as the last face of the zone.
    for (int i = 0; i < n; ++i)
        s.zones[static_cast<std::size_t>(s.faces[static_cast<std::size_t>(i)].zone)].face_record =
            i;
}

// Finds the zone across each interface, then gives both sides one output id. The partner is taken
// from the zone's recorded face alone.
void assign_zone_ids(Session &s) {
    int field = s.active_field();
    int count = static_cast<int>(s.elements.size());
    int table = s.zone_table_size();
    for (int z = 1; z <= table; ++z) {
        Session_Zone &zone = s.zones[static_cast<std::size_t>(z)];
        zone.partner = 0;
        if (zone.face_record < 0) continue;
        const Boundary_Face &f = s.faces[static_cast<std::size_t>(zone.face_record)];
        const Session_Element &el = s.elements[static_cast<std::size_t>(f.element - 1)];
        if (!starts_with(el.condition[0][f.face - 1].code, 'X')) continue;
        const Face_Condition &c = el.condition[field][f.face - 1];
        int neighbour = truncated(c.value[0]);
        int face = truncated(c.value[1]);
        if (neighbour < 1 || neighbour > count || face < 1 || face > s.face_count()) continue;
        // A face without a boundary record has a negative link, and the zone then stays without a
        // partner.
        int link = s.elements[static_cast<std::size_t>(neighbour - 1)].face_link[face - 1];
        if (link >= 0) zone.partner = s.faces[static_cast<std::size_t>(link)].zone;
    }
    int next_id = 1;
    for (int z = 1; z <= table; ++z) {
        Session_Zone &zone = s.zones[static_cast<std::size_t>(z)];
        // Zones are taken in rising order, so a lower partner has its id already. If zone 6 is
        // partner of zone 4, it takes id 4 as a duplicate and zone 7 gets id 6, which leaves no
        // gap.
        if (zone.partner > 0 && zone.partner < z) {
            zone.output_id = s.zones[static_cast<std::size_t>(zone.partner)].output_id;
            zone.duplicate = true;
        } else {
            zone.output_id = next_id++;
            zone.duplicate = false;
        }
    }
}

// Lists the zones with faces under their subdomain and notes each one's place. Zones 3 and 5 in
// subdomain 1 and zone 4 in subdomain 2 give {3, 5} and {4}, so zone 5 is object 1. Both sides of
// an interface are listed, duplicates included.
void make_objects(Session &s) {
    s.objects.assign(static_cast<std::size_t>(s.subdomain_count), {});
    s.object_number.assign(static_cast<std::size_t>(s.zone_table_size()) + 1, -1);
    for (int z = 1; z <= s.zone_table_size(); ++z) {
        const Session_Zone &zone = s.zones[static_cast<std::size_t>(z)];
        if (zone.face_record < 0) continue;
        const Boundary_Face &f = s.faces[static_cast<std::size_t>(zone.face_record)];
        int sub = s.elements[static_cast<std::size_t>(f.element - 1)].subdomain;
        std::vector<int> &list = s.objects[static_cast<std::size_t>(sub - 1)];
        s.object_number[static_cast<std::size_t>(z)] = static_cast<int>(list.size());
        list.push_back(z);
    }
}

// The order is fixed: zone numbers start after the subdomain count, ids need the face links and
// the split zones, and objects need the final table.
bool make_surface_zones(Session &s) {
    if (!find_boundary_faces(s)) return false;
    make_subdomains(s);
    make_zones(s);
    assign_zone_ids(s);
    make_objects(s);
    return true;
}

// Both results count from 0. A zone that is out of range or has no faces, such as a subdomain
// zone, gives a message, -1 in both results and false.
bool zone_object(const Session &s, int zone, int &subdomain_index, int &object) {
    // The lists are indexed by make_objects, so a lookup does not search
    // every list (sessions can have as many zones as boundary faces).
    if (zone >= 0 && static_cast<std::size_t>(zone) < s.object_number.size() &&
        s.object_number[static_cast<std::size_t>(zone)] >= 0) {
        const Session_Zone &z = s.zones[static_cast<std::size_t>(zone)];
        const Boundary_Face &f = s.faces[static_cast<std::size_t>(z.face_record)];
        subdomain_index = s.elements[static_cast<std::size_t>(f.element - 1)].subdomain - 1;
        object = s.object_number[static_cast<std::size_t>(zone)];
        return true;
    }
    std::fprintf(stderr, "ERROR getting Subdomain and Object from Zone\n");
    subdomain_index = -1;
    object = -1;
    return false;
}

// Later matches override earlier ones, and anything unmatched is a wall. The lists need the whole
// code in the given case, while 'X' looks at the first letter alone, so the "X  " left by
// mark_interface still gives "internal".
std::string surface_type_word(std::string_view code) {
    std::string word = "wall";
    char first = code.empty() ? '\0' : code[0];
    if (first == 'W' || first == 'w') word = "wall";
    if (first == 'A' || first == 'a') word = "axis";
    if (first == 'X') word = "internal";
    auto any = [&](std::initializer_list<std::string_view> list) {
        for (std::string_view c : list)
            if (code == c) return true;
        return false;
    };
    if (any({"W", "w", "mv", "mx"})) word = "wall";
    if (any({"v", "vl", "V", "VL"})) word = "velocity";
    if (any({"O", "ON", "o", "on"})) word = "outflow";
    if (any({"SYM", "sym"})) word = "symmetry";
    if (any({"S", "SL", "SH", "SHL"})) word = "traction";
    if (any({"s", "sl", "sh", "shl"})) word = "traction";
    if (any({"MS", "MSI", "MF", "MCI", "MLI"})) word = "free-surface";
    if (any({"ms", "msi", "mf", "mci", "mli"})) word = "free-surface";
    return word;
}

} // namespace vsk2kv
