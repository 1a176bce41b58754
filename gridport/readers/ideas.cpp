// Reader of I-DEAS universal files: data sets between delimiter lines, of
// which the node (15, 781, 2411), element (71, 780, 2412) and group (752,
// 2417, 2429, 2430, 2432, 2435, and 2467 and 2477, which have the layout of
// 2435) data sets are read and all others passed over.
//
// The node and element records of the two-line layouts are parsed in
// pieces on several threads (parallel_lines.h) and handed to the model in
// file order; every line the pieces leave is read by the line-by-line code,
// which has every message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gridport/readers/bulk_lines.h"
#include "gridport/readers/parallel_lines.h"
#include "gridport/readers/readers.h"

namespace gridport {

namespace {

constexpr int MAX_LABELS = 20; // node labels of one element record
constexpr int LABELS_PER_LINE = 8;
constexpr int FIELD = 10; // integer fields of the records

bool is_delimiter(const char *line, std::size_t length) {
    return length >= 6 && std::memcmp(line, "    -1", 6) == 0;
}

bool is_delimiter(const Reader_Input &in) {
    return is_delimiter(in.line(), static_cast<std::size_t>(in.line_length()));
}

// The first line of the next record: false at the end of input or at the
// delimiter that closes the data set (both end the data set well).
bool next_record(Reader_Input &in) {
    return in.read_line() && !is_delimiter(in);
}

void skip_fields(Reader_Input &in, int count) {
    in.set_cursor(in.cursor() + count * FIELD);
}

// ---- lines in pieces ----

// Parses the lines of a piece with parse_line up to the delimiter that may
// close the data set, which is left to the line-by-line code.
template <class Record, class Parse_Line>
void parse_record_lines(const char *begin, const char *end, parallel_lines::Piece<Record> &piece,
                        const Parse_Line &parse_line) {
    parallel_lines::parse_lines(
        begin, end, piece,
        [&](const char *line, const char *line_end, parallel_lines::Piece<Record> &to) {
            if (is_delimiter(line, static_cast<std::size_t>(line_end - line))) return false;
            Line_Fields fields(line, line_end);
            to.records.push_back(parse_line(fields));
            return true;
        });
}

// ---- nodes ----

// The one-line records of data set 15.
int read_short_nodes(Reader_Input &in, Mesh_Model &model) {
    while (next_record(in)) {
        int label = in.read_field_int(FIELD);
        skip_fields(in, 3);
        double xyz[3];
        for (double &c : xyz)
            c = in.read_field_real(13);
        if (!model.Add_Node(label, xyz[0], xyz[1], xyz[2])) return 0;
    }
    return 1;
}

// A line of a two-line node record, read as both of its lines: the label
// of the first, and the coordinates of the second; the lines before it
// tell which it is. Fields is the current line of the input or a line in
// place (Line_Fields).
struct Node_Line {
    int label = 0;
    double xyz[3] = {0.0, 0.0, 0.0};
};

template <class Fields> void read_coordinates(Fields &line, double *xyz) {
    for (int k = 0; k < 3; ++k)
        xyz[k] = line.read_field_real(25);
}

Node_Line read_node_line(Line_Fields &line) {
    Node_Line node;
    node.label = line.read_field_int(FIELD);
    line.set_cursor(0);
    read_coordinates(line, node.xyz);
    return node;
}

using Node_Piece = parallel_lines::Piece<Node_Line>;

void parse_node_lines(const char *begin, const char *end, Node_Piece &piece) {
    parse_record_lines(begin, end, piece, read_node_line);
}

// The node whose first line was delivered while its second is still due.
struct Node_Delivery {
    bool pending = false;
    int label = 0;
};

// Adds the nodes of a piece's lines, their first and second lines in turn.
bool deliver_nodes(Reader_Input &in, Mesh_Model &model, Node_Delivery &state, Node_Piece &piece,
                   const char *text) {
    for (std::size_t k = 0; k < piece.records.size(); ++k) {
        const Node_Line &line = piece.records[k];
        if (!state.pending) {
            state.label = line.label;
            state.pending = true;
            continue;
        }
        state.pending = false;
        if (!model.Add_Node(state.label, line.xyz[0], line.xyz[1], line.xyz[2])) {
            parallel_lines::take_through(in, piece, text, k);
            return false;
        }
    }
    return true;
}

// The nodes of pieces in bulk: a piece whose first line is the second of a
// node (pending) adds that node first, with the label carried over.
struct Node_Bulk {
    using Record = Node_Line;
    using State = Node_Delivery;
    Reader_Input &in;
    Mesh_Model &model;
    State state;

    Bulk_Counts link(Node_Piece &piece, const char *, State &at) const {
        const std::size_t lines = piece.records.size() + (at.pending ? 1 : 0);
        if (lines % 2 != 0 && !piece.records.empty()) at.label = piece.records.back().label;
        at.pending = lines % 2 != 0;
        return {lines / 2, 0};
    }
    bool fill(const Node_Piece &piece, const State &start, Node *nodes, Element *) const {
        const std::vector<Node_Line> &lines = piece.records;
        std::size_t k = 0;
        if (start.pending && !lines.empty()) {
            const double *xyz = lines[0].xyz;
            if (!Put_Plain_Node(*nodes++, start.label, xyz[0], xyz[1], xyz[2])) return false;
            k = 1;
        }
        for (; k + 1 < lines.size(); k += 2) {
            const double *xyz = lines[k + 1].xyz;
            if (!Put_Plain_Node(*nodes++, lines[k].label, xyz[0], xyz[1], xyz[2])) return false;
        }
        return true;
    }
    bool deliver(Node_Piece &piece, const char *text) {
        return deliver_nodes(in, model, state, piece, text);
    }
};

// The second line of a node, read by the line-by-line code. 1 also when
// the input ends before it (the node is dropped then).
int finish_node(Reader_Input &in, Mesh_Model &model, int label, bool &ended) {
    if (!in.read_line()) {
        ended = true;
        return 1;
    }
    double xyz[3];
    read_coordinates(in, xyz);
    return model.Add_Node(label, xyz[0], xyz[1], xyz[2]);
}

// The two-line records of data sets 781 and 2411.
int read_nodes(Reader_Input &in, Mesh_Model &model, int data_set) {
    if (data_set == 15) return read_short_nodes(in, model);
    Node_Bulk bulk{in, model, {}};
    Node_Delivery &state = bulk.state;
    parallel_lines::Parallel_Lines<Node_Line> node_lines(
        parse_node_lines, parallel_lines::Bulk_Run<Node_Bulk>(in, model, bulk, model.verbose));
    bool ended = false;
    for (;;) {
        if (in.at_line_start()) {
            if (!node_lines.take(in)) return 0;
            if (state.pending) {
                state.pending = false;
                if (!finish_node(in, model, state.label, ended)) return 0;
                if (ended) return 1;
                continue;
            }
        }
        if (!next_record(in)) return 1;
        const int label = in.read_field_int(FIELD);
        if (!finish_node(in, model, label, ended)) return 0;
        if (ended) return 1;
    }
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
    {21, KIND_LINE, 2, {0, 1}, 2}, // linear beam
    {24, KIND_LINE, 2, {0, 2}, 3}, // parabolic beam: end, middle, end
    {91, KIND_TRI, 3, {0, 1, 2}, 3},
    {92, KIND_TRI, 3, {0, 2, 4}, 6}, // 6-node triangle: corners and midsides in turn
    {94, KIND_QUAD, 4, {0, 1, 2, 3}, 4},
    {95, KIND_QUAD, 4, {0, 2, 4, 6}, 8}, // 8-node quadrilateral, likewise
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

// The records of the beam types (21 to 24) hold one more line before the
// node labels: the beam's orientation node and its cross sections, which
// are not used.
int beam_lines(int type) {
    return type >= 21 && type <= 24 ? 1 : 0;
}

// The labels of an element record from label first on, eight a line, each
// line read first. false when the input ends inside the record.
bool read_labels(Reader_Input &in, int count, int *labels, int first = 0) {
    for (int k = first; k < count; ++k) {
        if (k % LABELS_PER_LINE == 0 && !in.read_line()) return false;
        labels[k] = in.read_field_int(FIELD);
    }
    return true;
}

int add_element(Mesh_Model &model, int label, const Element_Type &t, const int *labels) {
    int nodes[MAX_ELEMENT_NODES] = {};
    Pick_Nodes(labels, t.corners, t.corner_count, nodes);
    return model.Add_Element(label, t.kind, nodes);
}

// Reads one element record after its first line. 1 also when the input
// ends inside the record (the element is dropped then).
int read_element(Reader_Input &in, Mesh_Model &model, int data_set) {
    const Element_Head head = read_element_head(in, data_set);
    if (head.count > MAX_LABELS) {
        in.line_error("Unrecognized element type (%d, %d nodes)", head.type, head.count);
        return 0;
    }
    for (int k = 0; k < beam_lines(head.type); ++k)
        if (!in.read_line()) return 1;
    int labels[MAX_LABELS] = {};
    if (!read_labels(in, head.count, labels)) return 1;
    const Element_Type *t = element_type(head.type, head.count);
    if (!t) {
        in.line_error("Unrecognized element type (%d, %d nodes)", head.type, head.count);
        return 0;
    }
    return add_element(model, head.label, *t, labels);
}

// An element line parsed in place: its first eight fields, which are the
// head of a record's first line (label, type and label count among them)
// and the labels of its other lines; the lines before it tell which.
struct Element_Line {
    int fields[LABELS_PER_LINE] = {};
};

using Element_Piece = parallel_lines::Piece<Element_Line>;

Element_Line read_element_line(Line_Fields &line) {
    Element_Line parsed;
    for (int &field : parsed.fields)
        field = line.read_field_int(FIELD);
    return parsed;
}

void parse_element_lines(const char *begin, const char *end, Element_Piece &piece) {
    parse_record_lines(begin, end, piece, read_element_line);
}

// The head of a first line parsed in place, as read_element_head reads it
// (fields of the same width, one after the other).
Element_Head element_head_of(const Element_Line &line, int data_set) {
    Element_Head head;
    head.label = line.fields[0];
    if (data_set == 71) {
        head.type = line.fields[2];
        head.count = line.fields[6];
    } else {
        head.type = line.fields[1];
        head.count = line.fields[data_set == 780 ? 7 : 5];
    }
    return head;
}

// The element whose first line and some of whose other lines were
// delivered (pending), with the beam lines still to pass and the labels
// read so far.
struct Element_Delivery {
    bool pending = false;
    Element_Head head;
    const Element_Type *type = nullptr;
    int beam_lines = 0; // still to pass
    int read = 0;       // labels read
    int labels[MAX_LABELS] = {};
};

// The element records of a piece's lines from state: on_element(state, k)
// for each record read whole (its last line k), which may stop the walk
// (false). A record of a type the reader does not know, or of too many
// labels, is left to the line-by-line code from its first line on, which
// says what is wrong with it. Where the walk stopped.
template <class On_Element>
std::size_t walk_elements(const Element_Piece &piece, int data_set, Element_Delivery &state,
                          const On_Element &on_element) {
    for (std::size_t k = 0; k < piece.records.size(); ++k) {
        const Element_Line &line = piece.records[k];
        if (!state.pending) {
            const Element_Head head = element_head_of(line, data_set);
            const Element_Type *t =
                head.count > MAX_LABELS ? nullptr : element_type(head.type, head.count);
            if (!t) return k;
            state = Element_Delivery{true, head, t, beam_lines(head.type), 0, {}};
            continue;
        }
        if (state.beam_lines > 0) {
            --state.beam_lines;
            continue;
        }
        const int on_line = std::min(LABELS_PER_LINE, state.head.count - state.read);
        std::copy_n(line.fields, on_line, state.labels + state.read);
        state.read += on_line;
        if (state.read < state.head.count) continue;
        state.pending = false;
        if (!on_element(state, k)) return k;
    }
    return piece.records.size();
}

// The walk of a piece's element records from state (bulk_lines.h).
auto element_walk(const Element_Piece &piece, int data_set, Element_Delivery &state) {
    return [&piece, data_set, &state](const auto &on) {
        return walk_elements(piece, data_set, state, on);
    };
}

bool deliver_elements(Reader_Input &in, Mesh_Model &model, int data_set, Element_Delivery &state,
                      Element_Piece &piece, const char *text) {
    return parallel_lines::add_walked(
        in, piece, text, element_walk(piece, data_set, state), [&](const Element_Delivery &e) {
            return add_element(model, e.head.label, *e.type, e.labels) != 0;
        });
}

// The elements of pieces in bulk: each piece is walked from the state the
// pieces before leave (an element whose last lines it holds is its first).
struct Element_Bulk {
    using Record = Element_Line;
    using State = Element_Delivery;
    Reader_Input &in;
    Mesh_Model &model;
    int data_set;
    State state;

    Bulk_Counts link(Element_Piece &piece, const char *text, State &at) const {
        return {0, parallel_lines::count_walked(piece, text, element_walk(piece, data_set, at))};
    }
    bool fill(const Element_Piece &piece, const State &start, Node *, Element *elements) const {
        State at = start;
        return parallel_lines::put_walked(element_walk(piece, data_set, at), [&](const State &e) {
            int nodes[MAX_ELEMENT_NODES] = {};
            Pick_Nodes(e.labels, e.type->corners, e.type->corner_count, nodes);
            return Put_Plain_Element(*elements++, e.head.label, e.type->kind, nodes);
        });
    }
    bool deliver(Element_Piece &piece, const char *text) {
        return deliver_elements(in, model, data_set, state, piece, text);
    }
};

// The beam and label lines of a pending element, read by the line-by-line
// code. 1 also when the input ends inside the record (the element is
// dropped).
int finish_element(Reader_Input &in, Mesh_Model &model, Element_Delivery &state, bool &ended) {
    state.pending = false;
    for (; state.beam_lines > 0; --state.beam_lines) {
        if (!in.read_line()) {
            ended = true;
            return 1;
        }
    }
    if (!read_labels(in, state.head.count, state.labels, state.read)) {
        ended = true;
        return 1;
    }
    return add_element(model, state.head.label, *state.type, state.labels);
}

int read_elements(Reader_Input &in, Mesh_Model &model, int data_set) {
    Element_Bulk bulk{in, model, data_set, {}};
    Element_Delivery &state = bulk.state;
    parallel_lines::Parallel_Lines<Element_Line> element_lines(
        parse_element_lines,
        parallel_lines::Bulk_Run<Element_Bulk>(in, model, bulk, model.verbose));
    bool ended = false;
    for (;;) {
        if (in.at_line_start()) {
            if (!element_lines.take(in)) return 0;
            if (state.pending) {
                if (!finish_element(in, model, state, ended)) return 0;
                if (ended) return 1;
                continue;
            }
        }
        if (!next_record(in)) return 1;
        if (!read_element(in, model, data_set)) return 0;
    }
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

} // namespace gridport
