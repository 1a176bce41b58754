// The sections of the unstructured case file, in the order of the file.
// Zone ids count from 1 over the face zones, then the cell zones, then the
// node zone.
#include "kv42vux4/case_sections.h"

#include "converters/casefile/number_text.h"
#include "converters/casefile/section_writer.h"
#include "converters/fileio/output_file.h"
#include "kv42vux4/cell_zones.h"
#include "kv42vux4/mesh_construction.h"
#include "kv42vux4/messages.h"

#include <algorithm>
#include <string>
#include <vector>

namespace kv42vux4 {

namespace {

namespace id = casefile::section_id;

// " W1 -> wall-1": a zone's short name, its name and its id, on the error
// stream.
void report_zone(int key, const char *name, int zone_id) {
    std::string line(" ");
    line += zone_short_name(key);
    line += " -> ";
    line += name;
    line += '-';
    line += std::to_string(zone_id);
    line += '\n';
    print_text(line);
}

// A declaration section: zone id 0, the range 1..count, the given type.
void write_declaration(fileio::Output_File &out, int section, std::int64_t count, int type) {
    casefile::Section(out, section).hex(0).hex(1).hex(count).hex(type).end("\n\n");
}

void write_title_and_dimension(fileio::Output_File &out, bool three) {
    casefile::put_comment(out, "Trellon/VUX case file from KORVEL case file", "\n\n");
    casefile::put_comment(out, "dimensions");
    casefile::put_integer_section(out, id::dimension, three ? 3 : 2);
}

// One face record: "n1 n2 c0 c1" or "n1 n2 n3 n4 c0 c1" in hexadecimal.
char *face_line(char *p, const Face_Record &f, bool three) {
    p = hex_text(p, f.n1);
    *p++ = ' ';
    p = hex_text(p, f.n2);
    *p++ = ' ';
    if (three) {
        p = hex_text(p, f.n3);
        *p++ = ' ';
        p = hex_text(p, f.n4);
        *p++ = ' ';
    }
    p = hex_text(p, f.c0);
    *p++ = ' ';
    p = hex_text(p, f.c1);
    *p++ = '\n';
    return p;
}

// The face sections, zone after zone in the order of `order`; zone_id is
// the id of the first face zone and is left at the next free id. False when
// the memory for the face order cannot be had.
bool write_face_zones(fileio::Output_File &out, const Unstructured_Mesh &mesh,
                      const Structured_Model &model, int &zone_id) {
    const bool three = mesh.dimensions == 3;
    const std::size_t line_room = three ? 54 : 36;
    const std::vector<Face_Zone> zones = list_face_zones(mesh);
    const std::vector<std::int32_t> order = faces_in_writing_order(mesh, zones);
    if (order.size() != static_cast<std::size_t>(mesh.face_count)) return false;
    std::int64_t first = 1;
    std::size_t position = 0;
    for (const Face_Zone &zone : zones) {
        const bool unzoned = zone.key == unzoned_face_key && zone.zone == 0;
        report_zone(zone.key, unzoned ? "wall" : face_zone_name(model, zone.key), zone_id);
        casefile::Section section(out, id::faces);
        section.hex(zone_id).hex(first).hex(first + zone.count - 1);
        section.hex(unzoned ? 3 : face_zone_type(model, zone.key)).dec(three ? 4 : 2).open_body();
        const std::size_t zone_start = position;
        const std::size_t zone_faces =
            std::min(static_cast<std::size_t>(std::max<std::int64_t>(zone.count, 0)),
                     order.size() - position);
        section.put_items(zone_faces, line_room, [&](std::size_t n, casefile::Text_Buffer &text) {
            const Face_Record &f = mesh.faces[static_cast<std::size_t>(order[zone_start + n] - 1)];
            text.put_line(line_room, [&](char *p) { return face_line(p, f, three); });
        });
        section.end("\n\n");
        position += zone_faces;
        ++zone_id;
        first += zone.count;
    }
    return true;
}

// The live cells of each effective key.
std::vector<std::int64_t> cells_per_key(const Unstructured_Mesh &mesh) {
    std::vector<std::int64_t> per_key(mesh_key_count, 0);
    const bool three = mesh.dimensions == 3;
    const int k_first = three ? 1 : 0;
    const int k_last = three ? mesh.nk : 0;
    for (int k = k_first; k <= k_last; ++k)
        for (int j = 1; j <= mesh.nj; ++j) {
            std::int64_t q = mesh.index(1, j, k);
            for (int i = 1; i <= mesh.ni; ++i, ++q) {
                const std::size_t u = static_cast<std::size_t>(q);
                if (mesh.cell_number[u] != 0 && mesh.key[u] < mesh_key_count)
                    ++per_key[mesh.key[u]];
            }
        }
    return per_key;
}

// The cell sections: zone by zone in ascending key order, as numbered; they
// have no body.
void write_cell_zones(fileio::Output_File &out, const Unstructured_Mesh &mesh,
                      const Structured_Model &model, int &zone_id) {
    const std::vector<std::int64_t> per_key = cells_per_key(mesh);
    std::int64_t first = 1;
    for (int key = 0; key < mesh_key_count; ++key) {
        const std::int64_t count = per_key[static_cast<std::size_t>(key)];
        if (mesh.zone_index[static_cast<std::size_t>(key)] == 0 || count == 0) continue;
        report_zone(key, cell_zone_name(model, key), zone_id);
        casefile::Section(out, id::cells)
            .hex(zone_id)
            .hex(first)
            .hex(first + count - 1)
            .hex(cell_zone_type(model, key))
            .dec(mesh.dimensions == 3 ? 4 : 3)
            .end();
        ++zone_id;
        first += count;
    }
}

// The node section of the node zone: one line of coordinates per node.
void write_nodes(fileio::Output_File &out, const Unstructured_Mesh &mesh, int zone_id) {
    const bool three = mesh.dimensions == 3;
    const std::size_t line_room = three ? 64 : 48;
    casefile::Section section(out, id::nodes);
    section.hex(zone_id).hex(1).hex(mesh.node_count).hex(1).open_body();
    section.put_items(static_cast<std::size_t>(std::max<std::int64_t>(mesh.node_count, 0)),
                      line_room, [&](std::size_t n, casefile::Text_Buffer &text) {
                          text.put_line(line_room, [&](char *p) {
                              float x, y, z;
                              mesh.node_coordinates(mesh.node_list[n], x, y, z);
                              p = casefile::real_text(p, x);
                              *p++ = ' ';
                              p = casefile::real_text(p, y);
                              if (three) {
                                  *p++ = ' ';
                                  p = casefile::real_text(p, z);
                              }
                              *p++ = '\n';
                              return p;
                          });
                      });
    section.end("\n\n");
}

// The periodic node pairs, in node index order; no section without pairs.
void write_periodic_pairs(fileio::Output_File &out, const Unstructured_Mesh &mesh) {
    if (mesh.pair_count == 0) return;
    casefile::Section section(out, id::periodic_node_pairs);
    section.hex(1).hex(mesh.pair_count).open_body();
    char line[32];
    for (std::int64_t q = 0; q < mesh.table_size; ++q) {
        const std::int32_t partner = mesh.periodic_partner[static_cast<std::size_t>(q)];
        if (partner == 0) continue;
        char *p = hex_text(line, mesh.node_number[static_cast<std::size_t>(q)]);
        *p++ = ' ';
        p = hex_text(p, partner);
        *p++ = '\n';
        out.put(std::string_view(line, static_cast<std::size_t>(p - line)));
    }
    section.end("\n\n");
}

} // namespace

char *hex_text(char *p, std::int32_t value) {
    return casefile::format_hex(p, static_cast<std::uint32_t>(value));
}

bool write_case_sections(fileio::Output_File &out, const Unstructured_Mesh &mesh,
                         const Structured_Model &model) {
    write_title_and_dimension(out, mesh.dimensions == 3);
    casefile::put_comment(out, "faces");
    write_declaration(out, id::faces, mesh.face_count, 0);
    int zone_id = 1;
    if (!write_face_zones(out, mesh, model, zone_id)) return false;
    casefile::put_comment(out, "cells");
    write_declaration(out, id::cells, mesh.cell_count, 0);
    write_cell_zones(out, mesh, model, zone_id);
    casefile::put_comment(out, "nodes");
    write_declaration(out, id::nodes, mesh.node_count, 0);
    write_nodes(out, mesh, zone_id);
    casefile::put_comment(out, "periodic node pairs");
    write_periodic_pairs(out, mesh);
    return true;
}

} // namespace kv42vux4
