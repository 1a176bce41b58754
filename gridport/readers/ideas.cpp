// Reader of I-DEAS universal files: data sets between delimiter lines, of
// which the node (15, 781, 2411), element (71, 780, 2412) and group (752,
// 2417, 2429, 2430, 2432, 2435, and 2467 and 2477, which have the layout of
// 2435) data sets are read and all others passed over.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "readers.h"

namespace {

constexpr int MAX_LABELS = 20; // node labels of one element record
constexpr int LABELS_PER_LINE = 8;
constexpr int FIELD = 10; // integer fields of the records

bool is_delimiter(const Reader_Input &in) {
    return in.line_length() >= 6 && std::memcmp(in.line(), "    -1", 6) == 0;
}

// The first line of the next record: false at the end of input or at the
// delimiter that closes the data set (both end the data set well).
bool next_record(Reader_Input &in) {
    return in.read_line() && !is_delimiter(in);
}

void skip_fields(Reader_Input &in, int count) {
    in.set_cursor(in.cursor() + count * FIELD);
}

// ---- nodes ----

int read_nodes(Reader_Input &in, Mesh_Model &model, int data_set) {
    while (next_record(in)) {
        int label = in.read_field_int(FIELD);
        double xyz[3];
        if (data_set == 15) {
            skip_fields(in, 3);
            for (double &c : xyz)
                c = in.read_field_real(13);
        } else {
            if (!in.read_line()) return 1; // cut short: the node is dropped
            for (double &c : xyz)
                c = in.read_field_real(25);
        }
        if (!model.Add_Node(label, xyz[0], xyz[1], xyz[2])) return 0;
    }
    return 1;
}

// ---- elements ----

struct Element_Head {
    int label = 0;
    int type = 0;
    int count = 0;
};

Element_Head read_element_head(Reader_Input &in, int data_set) {
    Element_Head head;
    head.label = in.read_field_int(FIELD);
    if (data_set == 71) {
        skip_fields(in, 1);
        head.type = in.read_field_int(FIELD);
        skip_fields(in, 3);
    } else {
        head.type = in.read_field_int(FIELD);
        skip_fields(in, data_set == 780 ? 5 : 3);
    }
    head.count = in.read_field_int(FIELD);
    return head;
}

struct Element_Type {
    int type;
    int kind;
    int corner_count;
    int corners[MAX_ELEMENT_NODES]; // label positions of the corners, from 0
    int labels_needed;              // labels the record must hold
};

constexpr Element_Type ELEMENT_TYPES[] = {
    {0, KIND_PYRAMID, 5, {0, 1, 2, 3, 4}, 5},
    {91, KIND_TRI, 3, {0, 1, 2}, 3},
    {94, KIND_QUAD, 4, {0, 1, 2, 3}, 4},
    {111, KIND_TET, 4, {0, 1, 2, 3}, 4},
    {112, KIND_WEDGE, 6, {0, 1, 2, 3, 4, 5}, 6},
    {115, KIND_HEX, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 8},
    {116, KIND_HEX, 8, {0, 2, 4, 6, 12, 14, 16, 18}, 20}, // 20-node brick
    {118, KIND_TET, 4, {0, 2, 4, 9}, 10},                 // 10-node tetrahedron
    {136, KIND_LINE, 2, {0, 1}, 2},
};

// The row of a type whose record holds the labels the type uses; nullptr
// for any other type or a record with fewer labels.
const Element_Type *element_type(int type, int count) {
    for (const Element_Type &t : ELEMENT_TYPES)
        if (t.type == type) return count >= t.labels_needed ? &t : nullptr;
    return nullptr;
}

// Reads one element record after its first line. 1 also when the input
// ends inside the record (the element is dropped then).
int read_element(Reader_Input &in, Mesh_Model &model, int data_set) {
    const Element_Head head = read_element_head(in, data_set);
    if (head.count > MAX_LABELS) {
        in.line_error("Unrecognized element type (%d, %d nodes)", head.type, head.count);
        return 0;
    }
    int labels[MAX_LABELS] = {};
    for (int k = 0; k < head.count; ++k) {
        if (k % LABELS_PER_LINE == 0 && !in.read_line()) return 1;
        labels[k] = in.read_field_int(FIELD);
    }
    const Element_Type *t = element_type(head.type, head.count);
    if (!t) {
        in.line_error("Unrecognized element type (%d, %d nodes)", head.type, head.count);
        return 0;
    }
    int nodes[MAX_ELEMENT_NODES] = {};
    Pick_Nodes(labels, t->corners, t->corner_count, nodes);
    return model.Add_Element(head.label, t->kind, nodes);
}

int read_elements(Reader_Input &in, Mesh_Model &model, int data_set) {
    while (next_record(in))
        if (!read_element(in, model, data_set)) return 0;
    return 1;
}

// ---- groups ----

// Fields between the group number and the entity count of the first line.
int group_skipped_fields(int data_set) {
    if (data_set == 752) return 4;
    if (data_set == 2417) return 5;
    return 6;
}

bool has_2435_layout(int data_set) {
    return data_set == 2435 || data_set == 2467 || data_set == 2477;
}

// Reads one group record after its first line. 1 also when the input ends
// inside the record (the group is dropped then).
int read_group(Reader_Input &in, Mesh_Model &model, int data_set) {
    const int number = in.read_field_int(FIELD);
    skip_fields(in, group_skipped_fields(data_set));
    const int count = in.read_field_int(FIELD);
    // No group: the name line that follows is read as the next record.
    if (count == 0) return 1;
    if (count < 0) {
        std::fprintf(stderr, "Error: Couldn't allocate group members array (%d).\n", count);
        return 0;
    }
    if (!in.read_line()) return 1;
    std::string name;
    in.read_field(40, name);
    const int per_line = has_2435_layout(data_set) ? 2 : 4;
    // Members are stored as they are read, so that a count larger than
    // the file holds allocates nothing for the entities it lacks.
    std::vector<Member> members;
    for (int k = 0; k < count; ++k) {
        if (k % per_line == 0 && !in.read_line()) return 1;
        const int code = in.read_field_int(FIELD);
        const int tag = in.read_field_int(FIELD);
        if (per_line == 2) skip_fields(in, 2);
        if (code != 7 && code != 8) {
            in.line_error("Unrecognized group item type");
            return 0;
        }
        members.push_back({code == 7 ? MEMBER_NODE : MEMBER_ELEMENT, tag, 0});
    }
    return model.Add_Group(number, name, std::move(members));
}

int read_groups(Reader_Input &in, Mesh_Model &model, int data_set) {
    while (next_record(in))
        if (!read_group(in, model, data_set)) return 0;
    return 1;
}

// ---- data sets ----

// Reads lines up to the next delimiter: 1 when found, 0 at the end of input.
int skip_data_set(Reader_Input &in) {
    while (in.read_line())
        if (is_delimiter(in)) return 1;
    return 0;
}

int read_data_set(Reader_Input &in, Mesh_Model &model, int data_set) {
    switch (data_set) {
    case 15:
    case 781:
    case 2411:
        return read_nodes(in, model, data_set);
    case 71:
    case 780:
    case 2412:
        return read_elements(in, model, data_set);
    case 752:
    case 2417:
    case 2429:
    case 2430:
    case 2432:
    case 2435:
    case 2467:
    case 2477:
        return read_groups(in, model, data_set);
    default:
        if (skip_data_set(in)) return 1;
        std::fputs("Error: Unexpected end of file.\n", stderr);
        return 0;
    }
}

} // namespace

int read_ideas(Reader_Input &in, Mesh_Model &model, const Run_Options &) {
    while (in.read_line()) {
        if (!is_delimiter(in)) continue;
        if (!in.read_line()) return 1;
        if (!read_data_set(in, model, in.read_field_int(6))) return 0;
    }
    return 1;
}
