// The TRELLON writer: the case file of a model whose faces and zones are prepared.
#include "gridport/writers/case_writer.h"
#include "gridport/writers/writers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "converters/casefile/ordered_text.h"
#include "converters/casefile/section_writer.h"
#include "converters/parallel/piece_runner.h"
#include "gridport/core/faces.h"
#include "gridport/core/stages.h"

namespace gridport {

namespace {

constexpr std::size_t NAME_FIELD = 255;

namespace id = casefile::section_id;

// A comment section on a line of its own: "\n(0 \"text\")\n".
void put_title(fileio::Output_File &out, const char *text) {
    out.put('\n');
    casefile::put_comment(out, text);
}

// The declaration of an entity: zone 0, the range 1..count and the type.
void put_declaration(fileio::Output_File &out, int section, int count, int type) {
    casefile::Section(out, section).hex(0).hex(1).hex(count).hex(type).end();
}

// The check behind Boundary_Type_Name: writes the message and returns
// nullptr when the name cannot be given.
const char *checked_type_name(const Mesh_Model &model, int group) {
    if (group < 0 || group >= model.group_count()) {
        std::fprintf(stderr, "\nError: Boundary_Type_Name: invalid group ID (%d).\n", group);
        return nullptr;
    }
    const int type = model.groups[static_cast<std::size_t>(group)].type;
    const char *word = Zone_Type_Word(type);
    if (word == nullptr)
        std::fprintf(stderr, "\nError: Boundary_Type_Name: invalid zone type (%d) in group %d.\n",
                     type, group);
    return word;
}

// The type name for the file; a zone without one ends the program. What was
// written so far reaches standard output; a named file keeps its old text.
const char *type_name_or_exit(fileio::Output_File &out, const Mesh_Model &model,
                              const Run_Options &options, int group) {
    const char *word = checked_type_name(model, group);
    if (word != nullptr) return word;
    if (options.output_path.empty())
        out.commit();
    else
        out.abandon();
    std::exit(1);
}

std::uint64_t hex(int value) {
    return static_cast<std::uint32_t>(value);
}

int cell_number(const Mesh_Model &model, int element) {
    if (element < 0 || element >= model.element_count()) return 0;
    return model.elements[static_cast<std::size_t>(element)].id + 1;
}

// The numbers of the faces in the written file: faces are numbered zone by
// zone in the order they are written (Mesh_Model::face_order); a face of no
// zone has number 0. Only the sections that name faces of other zones
// (parents' children, periodic pairs) need them.
std::vector<int> face_numbers(const Mesh_Model &model) {
    std::vector<int> numbers(model.faces.size(), 0);
    for (std::size_t k = 0; k < model.face_order.size(); ++k)
        numbers[static_cast<std::size_t>(model.face_order[k])] = static_cast<int>(k) + 1;
    return numbers;
}

int output_number_of(const Mesh_Model &model, const std::vector<int> &numbers, int element,
                     int face_number) {
    const int face = Element_Face(model, element, face_number);
    return face < 0 ? 0 : numbers[static_cast<std::size_t>(face)];
}

// Element type codes of the cell section, by element kind.
int cell_type(int kind) {
    static constexpr int codes[7] = {0, 1, 3, 2, 5, 6, 4};
    return kind >= 0 && kind <= KIND_HEX ? codes[kind] : 0;
}

// The code that every element of a zone shares, or 0 when they differ.
int shared_element_code(const Mesh_Model &model, const Group &g, int (*code)(int kind)) {
    const int shared = code(model.elements[static_cast<std::size_t>(g.element_list)].kind);
    for (int e : model.Zone_Elements(g))
        if (code(model.elements[static_cast<std::size_t>(e)].kind) != shared) return 0;
    return shared;
}

// Writes the records of the elements of a cell zone in written order:
// put(index, position, text) formats the element at index, the position-th
// of the zone. The zone is cut into pieces of a fixed number of records,
// formatted by several threads and written in order.
template <class Put>
void put_zone_elements(fileio::Output_File &out, const Mesh_Model &model, const Group &g,
                       std::size_t record_bytes, const Put &put) {
    const std::span<const int> elements = model.Zone_Elements(g);
    casefile::put_ranges_in_order(
        out, elements.size(), parallel::items_per_piece(record_bytes),
        [&](std::size_t begin, std::size_t end, casefile::Text_Buffer &text) {
            for (std::size_t k = begin; k < end; ++k)
                put(elements[k], k, text);
        });
}

// The text of a number and the blank after it takes at most this much.
constexpr std::size_t HEX_FIELD = 9;

char *put_hex_and_blank(char *p, int value) {
    p = casefile::format_hex(p, hex(value));
    *p++ = ' ';
    return p;
}

// The node part of a face record at p: the node count when the zone's
// faces differ in it, then each node number (node index + 1). At most
// HEX_FIELD * (count + 1) bytes.
char *face_nodes_text(char *p, int face_type, int count, const int *nodes) {
    if (face_type == 0) p = put_hex_and_blank(p, count);
    for (int k = 0; k < count; ++k)
        p = put_hex_and_blank(p, nodes[k] + 1);
    return p;
}

void put_face_nodes(casefile::Text_Buffer &out, int face_type, int count, const int *nodes) {
    out.put_line(HEX_FIELD * (static_cast<std::size_t>(std::max(count, 0)) + 1),
                 [&](char *p) { return face_nodes_text(p, face_type, count, nodes); });
}

// One face record: its nodes, then the cell numbers on either side.
void put_face_record(casefile::Text_Buffer &out, const Mesh_Model &model, int face_type,
                     int index) {
    const Face &face = model.faces[static_cast<std::size_t>(index)];
    int nodes[MAX_FACE_NODES];
    const int count = model.Face_Nodes(index, nodes);
    out.put_line(HEX_FIELD * (MAX_FACE_NODES + 3), [&](char *p) {
        p = face_nodes_text(p, face_type, count, nodes);
        p = put_hex_and_blank(p, cell_number(model, face.first_element));
        p = casefile::format_hex(p, hex(cell_number(model, face.second_element)));
        *p++ = '\n';
        return p;
    });
}

// Writes the face records of a face zone, in pieces formatted by several
// threads and written in order.
void put_zone_faces(fileio::Output_File &out, const Mesh_Model &model, const Group &g,
                    int face_type) {
    const std::span<const int> faces = model.Zone_Faces(g);
    casefile::put_ranges_in_order(
        out, faces.size(), parallel::items_per_piece(40),
        [&](std::size_t begin, std::size_t end, casefile::Text_Buffer &text) {
            for (std::size_t k = begin; k < end; ++k)
                put_face_record(text, model, face_type, faces[k]);
        });
}

// The face type of a zone: the node count its faces share, or 0.
int shared_face_nodes(const Mesh_Model &model, const Group &g) {
    const std::span<const int> faces = model.Zone_Faces(g);
    if (faces.empty()) return 0;
    const int shared = model.Face_Size(faces[0]);
    for (int f : faces)
        if (model.Face_Size(f) != shared) return 0;
    return shared;
}

void write_nodes(fileio::Output_File &out, const Mesh_Model &model, int dimension) {
    put_title(out, "Nodes:");
    put_declaration(out, id::nodes, model.node_count(), 1);
    casefile::Section section(out, id::nodes);
    section.hex(model.group_count() + 1).hex(1).hex(model.node_count()).hex(1);
    section.open_body(casefile::Body_Gap::blank);
    const std::size_t count = model.nodes.size();
    casefile::put_ranges_in_order(
        out, count, parallel::items_per_piece(dimension == 2 ? 34 : 51),
        [&](std::size_t begin, std::size_t end, casefile::Text_Buffer &text) {
            for (std::size_t i = begin; i < end; ++i) {
                const Node &n = model.nodes[i];
                text.put_e(n.x, 16, 9);
                text.put(' ');
                text.put_e(n.y, 16, 9);
                if (dimension != 2) {
                    text.put(' ');
                    text.put_e(n.z, 16, 9);
                }
                text.put('\n');
            }
        });
    section.end();
}

void write_parent_section(fileio::Output_File &out, const Mesh_Model &model,
                          const std::vector<int> &numbers, const Group &g, int first, int last,
                          int zone_id) {
    casefile::Section section(out, id::parent_faces);
    section.hex(first).hex(last).hex(zone_id).hex(zone_id).open_body(casefile::Body_Gap::blank);
    for (int f : model.Zone_Faces(g)) {
        const int ci = model.Face_Couple_Of(f);
        if (ci < 0 || ci >= model.couple_count()) continue;
        const Face_Couple &c = model.couples[static_cast<std::size_t>(ci)];
        out.put(' ');
        out.put_dec(c.child_count);
        for (int j = 0; j < c.child_count; ++j) {
            out.put(' ');
            out.put_hex(
                hex(output_number_of(model, numbers, c.child_elements[static_cast<std::size_t>(j)],
                                     c.child_faces[static_cast<std::size_t>(j)])));
        }
        out.put('\n');
    }
    section.end();
}

// The couple of a face when it has one with children, else nullptr.
const Face_Couple *couple_with_children(const Mesh_Model &model, int face) {
    const int ci = model.Face_Couple_Of(face);
    if (ci < 0 || ci >= model.couple_count()) return nullptr;
    const Face_Couple &c = model.couples[static_cast<std::size_t>(ci)];
    return c.child_count > 0 ? &c : nullptr;
}

void write_periodic_section(fileio::Output_File &out, const Mesh_Model &model,
                            const std::vector<int> &numbers, const Group &g, int first, int last,
                            int zone_id) {
    // The shadow zone is the zone of the first child of the first coupled
    // face; a periodic zone without couples gets no section.
    const Face_Couple *head = nullptr;
    for (int f : model.Zone_Faces(g))
        if ((head = couple_with_children(model, f)) != nullptr) break;
    if (head == nullptr) {
        std::fprintf(stderr,
                     "Warning: periodic zone %s has no coupled faces; no periodic face pairs "
                     "written.\n",
                     g.name.c_str());
        return;
    }
    const int shadow_face = Element_Face(model, head->child_elements[0], head->child_faces[0]);
    const int shadow_zone = shadow_face < 0 ? 0 : model.Face_Zone(shadow_face) + 1;
    casefile::Section section(out, id::periodic_face_pairs);
    section.hex(first).hex(last).hex(zone_id).hex(shadow_zone);
    section.open_body(casefile::Body_Gap::blank);
    for (int f : model.Zone_Faces(g)) {
        const Face_Couple *c = couple_with_children(model, f);
        if (c == nullptr) continue;
        out.put(' ');
        out.put_hex(hex(numbers[static_cast<std::size_t>(f)]));
        out.put(' ');
        out.put_hex(hex(output_number_of(model, numbers, c->child_elements[0], c->child_faces[0])));
        out.put('\n');
    }
    section.end();
}

// Whether a zone's section names faces by number: a parent zone's children
// (with couplings) and a periodic zone's pairs.
bool names_face_numbers(const Group &g, const Run_Options &options) {
    return g.face_total > 0 &&
           ((g.type == ZONE_PARENT && options.couplings) || g.type == ZONE_PERIODIC);
}

void write_volume_faces(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options) {
    put_title(out, "Faces:");
    put_declaration(out, id::faces, model.face_count(), 0);
    // Faces are numbered zone by zone in the order they are written. The
    // numbers are known before anything is written, so that a periodic pair
    // or a parent's child in a zone written later still names its face.
    std::vector<int> numbers;
    for (const Group &g : model.groups)
        if (names_face_numbers(g, options)) {
            numbers = face_numbers(model);
            break;
        }
    int next_number = 1;
    for (int gi = 0; gi < model.group_count(); ++gi) {
        const Group &g = model.groups[static_cast<std::size_t>(gi)];
        if (g.face_list < 0) continue;
        const int face_type = shared_face_nodes(model, g);
        const int zone_id = gi + 1;
        const int first = next_number;
        const int last = first + g.zone_size - 1;
        if (options.verbose)
            std::fprintf(stderr, "\n  %d faces in %s face zone %s (%d) ...", g.zone_size,
                         type_name_or_exit(out, model, options, gi), g.name.c_str(), zone_id);
        casefile::Section section(out, id::faces);
        section.hex(zone_id).hex(first).hex(last).hex(g.type).hex(face_type);
        section.open_body(casefile::Body_Gap::blank);
        put_zone_faces(out, model, g, face_type);
        section.end();
        if (g.type == ZONE_PARENT && options.couplings)
            write_parent_section(out, model, numbers, g, first, last, zone_id);
        if (g.type == ZONE_PERIODIC)
            write_periodic_section(out, model, numbers, g, first, last, zone_id);
        next_number = last + 1;
    }
}

void write_surface_faces(fileio::Output_File &out, const Mesh_Model &model) {
    put_title(out, "Faces:");
    put_declaration(out, id::faces, model.element_count(), 0);
    int next_number = 1;
    for (int gi = 0; gi < model.group_count(); ++gi) {
        const Group &g = model.groups[static_cast<std::size_t>(gi)];
        if (g.element_list < 0) continue;
        const int face_type = shared_element_code(model, g, Kind_Nodes);
        const int first = next_number;
        const int last = first + g.zone_size - 1;
        casefile::Section section(out, id::faces);
        section.hex(gi + 1).hex(first).hex(last).hex(3).hex(face_type);
        section.open_body(casefile::Body_Gap::blank);
        put_zone_elements(out, model, g, 40, [&](int e, std::size_t, casefile::Text_Buffer &text) {
            const Element &element = model.elements[static_cast<std::size_t>(e)];
            put_face_nodes(text, face_type, Kind_Nodes(element.kind), element.nodes.data());
            text.put("0 0\n");
        });
        section.end();
        next_number = last + 1;
    }
}

void write_cells(fileio::Output_File &out, const Mesh_Model &model) {
    put_title(out, "Cells:");
    put_declaration(out, id::cells, model.element_count(), 0);
    int next_number = 1;
    for (int gi = 0; gi < model.group_count(); ++gi) {
        const Group &g = model.groups[static_cast<std::size_t>(gi)];
        if (g.element_list < 0) continue;
        const int type = shared_element_code(model, g, cell_type);
        const int first = next_number;
        const int last = first + g.zone_size - 1;
        casefile::Section section(out, id::cells);
        section.hex(gi + 1).hex(first).hex(last).hex(1).hex(type);
        if (type == 0) {
            section.open_body(casefile::Body_Gap::blank);
            put_zone_elements(
                out, model, g, 2, [&](int e, std::size_t k, casefile::Text_Buffer &text) {
                    if (k % 16 == 0) text.put('\n');
                    text.put_hex(hex(cell_type(model.elements[static_cast<std::size_t>(e)].kind)));
                    text.put(' ');
                });
        }
        section.end();
        next_number = last + 1;
    }
}

void write_zones(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options) {
    Make_Zone_Names_Unique(model);
    put_title(out, "Zones:");
    for (int gi = 0; gi < model.group_count(); ++gi) {
        const Group &g = model.groups[static_cast<std::size_t>(gi)];
        if (g.zone_size == 0 || g.type == ZONE_PARENT) continue;
        const char *word = type_name_or_exit(out, model, options, gi);
        casefile::Section(out, id::zone)
            .dec(gi + 1)
            .word(word)
            .word(g.name.c_str())
            .empty_body()
            .end();
    }
}

} // namespace

const char *Zone_Type_Word(int type) {
    switch (type) {
    case ZONE_FLUID:
        return "fluid";
    case ZONE_INTERIOR:
        return "interior";
    case ZONE_WALL:
        return "wall";
    case ZONE_PRESSURE_INLET:
        return "pressure-inlet";
    case ZONE_PRESSURE_OUTLET:
        return "pressure-outlet";
    case ZONE_SYMMETRY:
        return "symmetry";
    case ZONE_SHADOW:
        return "shadow";
    case ZONE_PRESSURE_FAR_FIELD:
        return "pressure-far-field";
    case ZONE_VELOCITY_INLET:
        return "velocity-inlet";
    case ZONE_PERIODIC:
        return "periodic";
    case ZONE_FAN:
        return "fan";
    case ZONE_INTERNAL:
        return "internal";
    case ZONE_SOLID:
        return "solid";
    case ZONE_MASS_FLOW_INLET:
        return "mass-flow-inlet";
    case ZONE_INTERFACE:
        return "interface";
    case ZONE_PARENT:
        return "parent";
    case ZONE_OUTFLOW:
        return "outflow";
    case ZONE_AXIS:
        return "axis";
    default:
        return nullptr;
    }
}

const char *Boundary_Type_Name(const Mesh_Model &model, int group) {
    const char *word = checked_type_name(model, group);
    if (word == nullptr) std::exit(1);
    return word;
}

void Append_Zone_Suffix(std::string &name, int zone_id) {
    char suffix[16];
    const int n = std::snprintf(suffix, sizeof suffix, "-%d", zone_id);
    const std::size_t length = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (name.size() + length > NAME_FIELD) name.resize(NAME_FIELD - length);
    name.append(suffix, length);
}

void Make_Zone_Names_Unique(Mesh_Model &model) {
    // Equal names are found through a table of the non-empty zones by their
    // current name; the later zone of an equal pair takes its zone id as a
    // suffix, exactly as a comparison of every pair in index order would.
    std::unordered_map<std::string, std::set<int>> by_name;
    for (int gi = 0; gi < model.group_count(); ++gi)
        if (model.groups[static_cast<std::size_t>(gi)].zone_size != 0)
            by_name[model.groups[static_cast<std::size_t>(gi)].name].insert(gi);
    for (int a = 0; a < model.group_count(); ++a) {
        const Group &ga = model.groups[static_cast<std::size_t>(a)];
        if (ga.zone_size == 0) continue;
        auto it = by_name.find(ga.name);
        if (it == by_name.end()) continue;
        std::vector<int> later(it->second.upper_bound(a), it->second.end());
        for (int b : later) {
            std::string &name = model.groups[static_cast<std::size_t>(b)].name;
            by_name[name].erase(b);
            Append_Zone_Suffix(name, b + 1);
            by_name[name].insert(b);
        }
    }
}

void Write_Trellon_Sections(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options,
                            const char *read_format_name) {
    casefile::put_comment(out, std::string(read_format_name) + " to Trellon Filtered File", "");
    put_title(out, "Dimension:");
    casefile::put_integer_section(out, id::dimension, options.dimension);
    write_nodes(out, model, options.dimension);
    if (options.surface) {
        write_surface_faces(out, model);
    } else {
        write_volume_faces(out, model, options);
        write_cells(out, model);
    }
    write_zones(out, model, options);
}

int Write_Trellon(fileio::Output_File &out, Mesh_Model &model, const Run_Options &options,
                  const char *read_format_name) {
    if (options.verbose) std::fputs("\n  writing TRELLON file ...", stderr);
    Write_Trellon_Sections(out, model, options, read_format_name);
    if (options.verbose) std::fputs(" file successfully written.\n", stderr);
    return 1;
}

} // namespace gridport
