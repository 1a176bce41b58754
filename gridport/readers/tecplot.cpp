// Reader of TECPLOT finite-element point files of one zone: two lines passed
// over, the zone line with its element type (ET=), node count (N=), element
// count (E=) and form (F=FEPOINT only), then one line per node and one per
// element. Only this point form is read; block-packed files (DATAPACKING,
// ZONETYPE) are not.
#include <cstdio>
#include <string>

#include "gridport/readers/readers.h"

namespace gridport {

namespace {

struct Zone {
    int kind = -1; // no ET= token yet
    bool has_nodes = false, has_elements = false;
    int nodes = 0, elements = 0;
};

struct Element_Type {
    const char *token;
    int kind;
};

constexpr Element_Type element_types[] = {
    {"ET=TRIANGLE", KIND_TRI},
    {"ET=QUADRILATERAL", KIND_QUAD},
    {"ET=TETRAHEDRON", KIND_TET},
    {"ET=HEXAHEDRAL", KIND_HEX},
};

// The count of an "N=" or "E=" token; false when its rest holds no integer.
bool read_count(const std::string &token, int &count) {
    const char *rest = token.c_str() + 2;
    return scan_int(rest, token.c_str() + token.size(), count) != nullptr;
}

int read_token(Reader_Input &in, const std::string &token, Zone &zone) {
    if (token.starts_with("ET=")) {
        for (const Element_Type &t : element_types)
            if (token == t.token) {
                zone.kind = t.kind;
                return 1;
            }
        std::printf("<%s>\n", token.c_str());
        in.line_error("Unknown element type.");
        return 0;
    }
    if (token.starts_with("F=")) {
        if (token == "F=FEPOINT") return 1;
        in.line_error("Only FEPOINT format supported.");
        return 0;
    }
    if (token.starts_with("N=")) {
        if (read_count(token, zone.nodes)) return zone.has_nodes = true;
        in.line_error("Couldn't read number of nodes.");
        return 0;
    }
    if (token.starts_with("E=")) {
        if (read_count(token, zone.elements)) return zone.has_elements = true;
        in.line_error("Couldn't read number of elements.");
        return 0;
    }
    return 1;
}

// The zone line: its first word, then comma tokens up to the first empty
// one. A zone line without an element type, node count or element count
// is refused with the message of that item.
int read_zone_line(Reader_Input &in, Zone &zone) {
    std::string token;
    in.read_word(token);
    for (;;) {
        in.read_comma_token(token);
        if (token.empty()) break;
        if (!read_token(in, token, zone)) return 0;
    }
    if (zone.kind < 0) {
        in.line_error("Unknown element type.");
        return 0;
    }
    if (!zone.has_nodes) {
        in.line_error("Couldn't read number of nodes.");
        return 0;
    }
    if (!zone.has_elements) {
        in.line_error("Couldn't read number of elements.");
        return 0;
    }
    return 1;
}

int next_line(Reader_Input &in) {
    if (in.read_line()) return 1;
    in.line_error("unexpected EOF");
    return 0;
}

int read_nodes(Reader_Input &in, Mesh_Model &model, const Zone &zone, int dimension) {
    for (int i = 1; i <= zone.nodes; ++i) {
        if (!next_line(in)) return 0;
        double x = in.read_word_real();
        double y = in.read_word_real();
        double z = dimension == 3 ? in.read_word_real() : 0.0;
        if (!model.Add_Node(i, x, y, z)) return 0;
    }
    return 1;
}

int read_elements(Reader_Input &in, Mesh_Model &model, const Zone &zone) {
    for (int j = 1; j <= zone.elements; ++j) {
        if (!next_line(in)) return 0;
        int nodes[MAX_ELEMENT_NODES] = {};
        for (int k = 0; k < Kind_Nodes(zone.kind); ++k)
            nodes[k] = in.read_word_int();
        if (!model.Add_Element(j, zone.kind, nodes)) return 0;
    }
    return 1;
}

} // namespace

int read_tecplot(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    in.set_line_rule(LINES_WHOLE); // words and numbers, on lines of any length
    for (int k = 0; k < 3; ++k)
        if (!next_line(in)) return 0;
    Zone zone;
    return read_zone_line(in, zone) && read_nodes(in, model, zone, options.dimension) &&
           read_elements(in, model, zone);
}

} // namespace gridport
