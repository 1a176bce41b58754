// Reader of PATRAN neutral files: node and element packets always, and by
// the zoning method the distributed loads (pressures), node temperatures or
// named components that become groups; every other packet is passed over by
// its card count.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "gridport/readers/property_groups.h"
#include "gridport/readers/readers.h"

namespace gridport {

namespace {

constexpr int HEADER_FIELD = 8;
constexpr int REAL_FIELD = 16;
constexpr int MAX_NODE_IDS = 20; // node ids read for one element
constexpr int IDS_PER_CARD = 10;
constexpr int PAIRS_PER_CARD = 5; // named-component members per card
constexpr int LOAD_FLAGS = 8;

struct Packet_Header {
    char type[3] = {};
    int id = 0;
    int iv = 0;
    int kc = 0;
};

Packet_Header read_header(Reader_Input &in) {
    Packet_Header h;
    std::string type;
    in.read_field(2, type);
    std::memcpy(h.type, type.data(), type.size() < 2 ? type.size() : 2);
    h.id = in.read_field_int(HEADER_FIELD);
    h.iv = in.read_field_int(HEADER_FIELD);
    h.kc = in.read_field_int(HEADER_FIELD);
    return h;
}

bool is_packet(const Packet_Header &h, const char *type) {
    return std::strcmp(h.type, type) == 0;
}

// A load value as a group id: truncated toward zero, saturated at the int
// range; NaN gives 0.
int group_id_of(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// ---- elements ----

struct Shape {
    int code;
    int kind;
    int reduced_from; // node count cut to the kind's, 0 none
};

constexpr Shape SHAPES[] = {
    {2, KIND_LINE, 0}, {3, KIND_TRI, 0},   {4, KIND_QUAD, 8},
    {5, KIND_TET, 0},  {7, KIND_WEDGE, 0}, {8, KIND_HEX, 20},
};

const Shape *shape_of(int code) {
    for (const Shape &s : SHAPES)
        if (s.code == code) return &s;
    return nullptr;
}

int read_element(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                 const Packet_Header &h) {
    in.read_line();
    int count = in.read_field_int(HEADER_FIELD);
    in.read_field_int(HEADER_FIELD);
    const int property_id = in.read_field_int(HEADER_FIELD);
    int nodes[MAX_NODE_IDS] = {};
    const int read = count < MAX_NODE_IDS ? count : MAX_NODE_IDS;
    for (int k = 0; k < read; ++k) {
        if (k % IDS_PER_CARD == 0) in.read_line();
        nodes[k] = in.read_field_int(HEADER_FIELD);
    }
    const Shape *shape = shape_of(h.iv);
    if (!shape) {
        in.line_error("Unrecognized element type");
        return 0;
    }
    if (shape->reduced_from != 0 && count == shape->reduced_from) count = Kind_Nodes(shape->kind);
    if (count != Kind_Nodes(shape->kind)) {
        in.line_error("Unrecognized element type (only linear elements are supported)");
        return 0;
    }
    return Add_Zoned_Element(model, options, h.id, shape->kind, nodes, property_id);
}

// ---- loads ----

// The index of the first element read with an id, over the elements read so
// far; the table grows with the model.
class Element_Lookup {
  public:
    int find(const Mesh_Model &model, int id) {
        for (; indexed_ < model.element_count(); ++indexed_)
            first_.emplace(model.elements[static_cast<std::size_t>(indexed_)].id, indexed_);
        auto it = first_.find(id);
        return it == first_.end() ? -1 : it->second;
    }

  private:
    std::unordered_map<int, int> first_;
    int indexed_ = 0;
};

int read_distributed_load(Reader_Input &in, Mesh_Model &model, const Packet_Header &h,
                          Element_Lookup &lookup) {
    in.read_line();
    in.set_cursor(9);
    int flags[LOAD_FLAGS];
    for (int &f : flags)
        f = in.read_field_int(1);
    in.read_line();
    const int group = group_id_of(in.read_field_real(REAL_FIELD));
    const int index = lookup.find(model, h.id);
    if (index < 0) return 1;
    const Element &element = model.elements[static_cast<std::size_t>(index)];
    for (int j = 0; j < Kind_Nodes(element.kind) && j < LOAD_FLAGS; ++j) {
        if (flags[j] == 0) continue;
        if (model.Add_Group_Member(group, MEMBER_NODE,
                                   element.nodes[static_cast<std::size_t>(j)]) == 0)
            return 0;
    }
    return 1;
}

int read_node_temperature(Reader_Input &in, Mesh_Model &model, const Packet_Header &h) {
    in.read_line();
    const int group = group_id_of(in.read_field_real(REAL_FIELD));
    return model.Add_Group_Member(group, MEMBER_NODE, h.id) != 0;
}

// ---- named components ----

int member_kind_of(int code) {
    switch (code) {
    case 2:
    case 7:
    case 8:
    case 9:
    case 11:
    case 12:
        return MEMBER_ELEMENT;
    case 5:
        return MEMBER_NODE;
    default:
        return MEMBER_IGNORED;
    }
}

int read_named_component(Reader_Input &in, Mesh_Model &model, const Packet_Header &h) {
    const int count = h.iv / 2;
    if (count < 0) {
        std::fputs("Error: Couldn't allocate group.\n", stderr);
        return 0;
    }
    in.read_line();
    std::string name;
    in.read_field(80, name);
    // Members are stored as they are read: the pairs end with the input, so
    // that a count larger than the file holds allocates nothing for pairs
    // that are not there.
    std::vector<Member> members;
    for (int k = 0; k < count; ++k) {
        if (k % PAIRS_PER_CARD == 0 && !in.read_line()) break;
        const int code = in.read_field_int(HEADER_FIELD);
        const int id = in.read_field_int(HEADER_FIELD);
        members.push_back({member_kind_of(code), id, 0});
    }
    return model.Add_Group(h.id, name, std::move(members));
}

// ---- other packets ----

void skip_cards(Reader_Input &in, int count) {
    for (int k = 0; k < count; ++k)
        if (!in.read_line()) return;
}

int read_node(Reader_Input &in, Mesh_Model &model, const Packet_Header &h) {
    in.read_line();
    double xyz[3];
    for (double &c : xyz)
        c = in.read_field_real(REAL_FIELD);
    in.read_line();
    return model.Add_Node(h.id, xyz[0], xyz[1], xyz[2]);
}

int read_packet(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                const Packet_Header &h, Element_Lookup &lookup) {
    const int zoning = options.zoning_method;
    if (is_packet(h, " 1")) return read_node(in, model, h);
    if (is_packet(h, " 2")) return read_element(in, model, options, h);
    if (is_packet(h, " 6") && zoning == ZONING_PRESSURE)
        return read_distributed_load(in, model, h, lookup);
    if (is_packet(h, "10") && zoning == ZONING_TEMPERATURE)
        return read_node_temperature(in, model, h);
    if (is_packet(h, "21") && zoning == ZONING_GROUP) return read_named_component(in, model, h);
    skip_cards(in, h.kc);
    return 1;
}

} // namespace

int read_patran(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    Element_Lookup lookup;
    while (in.read_line()) {
        const Packet_Header h = read_header(in);
        if (!read_packet(in, model, options, h, lookup)) return 0;
    }
    return 1;
}

} // namespace gridport
