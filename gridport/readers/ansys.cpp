// Reader of ANSYS archives: node and element commands (short and
// release-tagged long forms), node and element selections grouped by
// component definitions, and NBLOCK / EBLOCK data blocks.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "gridport/readers/bulk_lines.h"
#include "gridport/readers/parallel_lines.h"
#include "gridport/readers/readers.h"

namespace gridport {

namespace {

// Selections may add at most this many group members in one file; larger
// ranges would allocate without bound.
constexpr std::int64_t MAX_SELECTION = 50'000'000;

// Element kind from the count of its nodes; -1 when the archive has no
// element of that count (3, 4, 6 and 8 nodes only).
int kind_for(int count, bool planar) {
    if (count != 3 && count != 4 && count != 6 && count != 8) return -1;
    return Kind_For_Node_Count(count, planar);
}

// The text of the current line up to its first comma.
const char *text_end(const Reader_Input &in) {
    const char *p = in.line();
    const void *comma = std::memchr(p, ',', static_cast<std::size_t>(in.line_length()));
    return comma ? static_cast<const char *>(comma) : p + in.line_length();
}

int read_node_command(Reader_Input &in, Mesh_Model &model) {
    std::string token;
    in.peek_comma_token(token);
    int id;
    if (!token.empty() && token[0] == 'R') {
        std::string release;
        in.read_comma_token(release);
        in.read_comma_token(token);
        if (token != "LOC") {
            in.line_error("Only Cartesian coordinates supported");
            return 0;
        }
        id = in.read_comma_int();
        if (id == -1) return 1;
        in.read_comma_int();
        if (release == "R5.3") in.read_comma_int();
    } else {
        id = in.read_comma_int();
    }
    double x = in.read_comma_real();
    double y = in.read_comma_real();
    double z = in.read_comma_real();
    return model.Add_Node(id, x, y, z);
}

int read_element_command(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    std::string token;
    in.peek_comma_token(token);
    int id;
    if (!token.empty() && token[0] == 'R') {
        in.read_comma_token(token);
        in.read_comma_token(token);
        if (in.read_comma_int() == -1) return 1;
        for (int k = 0; k < 3; ++k)
            in.read_comma_token(token);
        id = in.read_comma_int();
        in.read_line(); // the node ids stand on the next line
        for (int k = 0; k < 3; ++k)
            in.read_comma_token(token);
    } else {
        id = in.read_comma_int();
    }
    int nodes[MAX_ELEMENT_NODES] = {};
    int count = 0;
    while (count < MAX_ELEMENT_NODES) {
        int node = in.read_comma_int();
        if (node == 0) break;
        nodes[count++] = node;
    }
    count = Collapse_Repeated_Nodes(nodes, count);
    int kind = kind_for(count, Planar_Elements(options.dimension, options.surface));
    if (kind < 0) {
        in.line_error("Unrecognized element type");
        return 0;
    }
    return model.Add_Element(id, kind, nodes);
}

struct Selection_State {
    int group_id = 0;
    std::int64_t selected = 0; // members added since the last "S" selection
    std::int64_t added = 0;    // members added by all selections
};

int read_selection(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                   const std::string &command, Selection_State &state) {
    if (options.verbose) std::fprintf(stderr, "\nGroup command: \"%s\"", command.c_str());
    std::string token;
    in.read_comma_token(token);
    if (token == "S")
        state.selected = 0;
    else if (token == "ALL")
        return 1;
    in.read_comma_token(token);
    int member_kind;
    if (token == "NODE")
        member_kind = MEMBER_NODE;
    else if (token == "ELEM")
        member_kind = MEMBER_ELEMENT;
    else
        member_kind = command == "NSEL" ? MEMBER_NODE : MEMBER_ELEMENT;
    in.read_comma_token(token);
    int lowest = in.read_comma_int();
    int highest = in.read_comma_int();
    int increment = in.read_comma_int();
    if (highest == 0) highest = lowest;
    if (increment == 0) increment = 1;
    if (options.verbose)
        std::fprintf(stderr, "\n adding %s [%d,%d] by %d to group %d",
                     member_kind == MEMBER_NODE ? "nodes" : "elements", lowest, highest, increment,
                     state.group_id);
    if (highest < lowest) return 1;
    // Counting down from lowest never passes highest: the range would not end.
    if (increment < 0) {
        in.line_error("negative selection increment %d", increment);
        return 0;
    }
    std::int64_t count = (static_cast<std::int64_t>(highest) - lowest) / increment + 1;
    if (options.zoning_method == ZONING_NONE) {
        // Nothing is stored without zoning; only the count matters.
        state.selected += count;
        return 1;
    }
    if (count > MAX_SELECTION - state.added) {
        in.line_error("selection of %lld items is too large (at most %lld group members in all)",
                      static_cast<long long>(count), static_cast<long long>(MAX_SELECTION));
        return 0;
    }
    state.added += count;
    // The range is stored as a range: its members cost memory only once
    // reference fixing finds the records they name.
    if (!model.Add_Group_Range(state.group_id, {member_kind, lowest, highest, increment})) return 0;
    state.selected += count;
    return 1;
}

// ---- node and element blocks ----

// How a block goes on after one of its lines.
enum Block_Line { LINE_TAKEN, BLOCK_ENDS, BLOCK_FAILS };

struct Node_Line {
    int id = 0;
    double xyz[3] = {0.0, 0.0, 0.0};
};

// A node block line: the node id, two integers (ignored) and the
// coordinates, blank-separated; missing coordinates are 0.0. false when
// fewer than four values stand there (the block ends).
bool scan_node_line(const char *p, const char *end, Node_Line &node) {
    int ignored = 0;
    int fields = 0;
    const char *q = scan_int(p, end, node.id);
    if (q) {
        ++fields;
        for (int k = 0; k < 2 && q; ++k) {
            q = scan_int(q, end, ignored);
            if (q) ++fields;
        }
        for (int k = 0; k < 3 && q; ++k) {
            q = scan_double(q, end, node.xyz[k]);
            if (q) ++fields;
        }
    }
    return fields >= 4;
}

Block_Line nblock_line(Reader_Input &in, Mesh_Model &model) {
    // A line that begins with N (the N,R5.3,LOC,-1 that ends the block) is
    // a command, not a node.
    if (in.line_length() > 0 && in.line()[0] == 'N') {
        std::string token;
        for (int k = 0; k < 3; ++k)
            in.read_comma_token(token);
        if (token == "LOC") return BLOCK_ENDS;
        in.line_error("Only Cartesian coordinates supported");
        return BLOCK_FAILS;
    }
    Node_Line node;
    if (!scan_node_line(in.line(), in.line() + in.line_length(), node)) return BLOCK_ENDS;
    if (!model.Add_Node(node.id, node.xyz[0], node.xyz[1], node.xyz[2])) {
        in.line_error("Error adding nodes.\n");
        return BLOCK_FAILS;
    }
    return LINE_TAKEN;
}

using Node_Piece = parallel_lines::Piece<Node_Line>;

// The node lines of a piece that nblock_line would add as nodes.
void parse_node_lines(const char *begin, const char *end, Node_Piece &piece) {
    parallel_lines::parse_lines(begin, end, piece,
                                [](const char *line, const char *line_end, Node_Piece &to) {
                                    Node_Line node;
                                    if (*line == 'N' || !scan_node_line(line, line_end, node))
                                        return false;
                                    to.records.push_back(node);
                                    return true;
                                });
}

// Adds the records of a block piece (text: its first line) with add, one
// record a line; at a failure the lines up to the failed one are taken and
// message is reported at its line, as the line-by-line code does.
template <class Record, class Add>
bool deliver_block_lines(Reader_Input &in, parallel_lines::Piece<Record> &piece, const char *text,
                         const Add &add, const char *message) {
    for (std::size_t k = 0; k < piece.records.size(); ++k) {
        if (!add(piece.records[k])) {
            const int lines = static_cast<int>(k) + 1;
            in.take_lines(parallel_lines::bytes_of_lines(text, text + piece.taken.bytes, lines),
                          lines);
            in.line_error("%s", message);
            return false;
        }
    }
    return true;
}

bool deliver_nodes(Reader_Input &in, Mesh_Model &model, Node_Piece &piece, const char *text) {
    return deliver_block_lines(
        in, piece, text,
        [&](const Node_Line &node) {
            return model.Add_Node(node.id, node.xyz[0], node.xyz[1], node.xyz[2]);
        },
        "Error adding nodes.\n");
}

// The lines of a block or command piece are one record each, whatever came
// before. The records of pieces in bulk (bulk_lines.h): each counted by
// count_record and put into its slot by put_record, or handed over one at a
// time by deliver_piece.
template <class Line> struct Line_Bulk {
    using Record = Line;
    using Piece = parallel_lines::Piece<Record>;
    using Deliver_Piece = bool (*)(Reader_Input &, Mesh_Model &, Piece &, const char *);
    struct State {};
    Reader_Input &in;
    Mesh_Model &model;
    Deliver_Piece deliver_piece;
    State state;

    Bulk_Counts link(Piece &piece, const char *, State &) const {
        Bulk_Counts counts;
        for (const Record &record : piece.records)
            count_record(record, counts);
        return counts;
    }
    bool fill(const Piece &piece, const State &, Node *nodes, Element *elements) const {
        for (const Record &record : piece.records)
            if (!put_record(record, nodes, elements)) return false;
        return true;
    }
    bool deliver(Piece &piece, const char *text) { return deliver_piece(in, model, piece, text); }
};

void count_record(const Node_Line &, Bulk_Counts &counts) {
    ++counts.nodes;
}

bool put_record(const Node_Line &node, Node *&nodes, Element *&) {
    return Put_Plain_Node(*nodes++, node.id, node.xyz[0], node.xyz[1], node.xyz[2]);
}

int read_nblock(Reader_Input &in, Mesh_Model &model) {
    if (!in.read_line()) return 0; // the format line
    if (!in.read_line()) return 0;
    Line_Bulk<Node_Line> bulk{in, model, deliver_nodes, {}};
    parallel_lines::Parallel_Lines<Node_Line> node_lines(
        parse_node_lines,
        parallel_lines::Bulk_Run<Line_Bulk<Node_Line>>(in, model, bulk, model.verbose));
    for (;;) {
        const Block_Line result = nblock_line(in, model);
        if (result != LINE_TAKEN) return result == BLOCK_ENDS;
        if (in.at_line_start() && !node_lines.take(in)) return 0;
        if (!in.read_line()) return 1;
    }
}

constexpr int ELEMENT_FIELDS = 19;

struct Element_Line {
    int id = 0;
    int kind = KIND_INVALID;
    int nodes[MAX_ELEMENT_NODES] = {};
};

// Up to 19 blank-separated integers of an element block line (before its
// first comma; a comma ends the fields as any other character that is not
// part of a number does); the number read.
int scan_element_fields(const char *p, const char *end, int (&field)[ELEMENT_FIELDS]) {
    int fields = 0;
    while (fields < ELEMENT_FIELDS) {
        p = scan_int(p, end, field[fields]);
        if (!p) break;
        ++fields;
    }
    return fields;
}

// The element of a line whose fields are those of an element, by the
// block's rules: -1 for a line that ends the block, 0 for one that fails,
// 1 with element set.
int element_of_fields(const int (&field)[ELEMENT_FIELDS], int fields, bool planar,
                      Element_Line &element) {
    if (fields < 12 || field[0] == -1) return -1;
    const int count = field[8];
    element.kind = kind_for(count, planar);
    if (element.kind < 0 || fields < count + 11) return 0;
    element.id = field[10];
    std::memcpy(element.nodes, field + 11, sizeof element.nodes);
    return 1;
}

Block_Line eblock_line(Reader_Input &in, Mesh_Model &model, bool planar) {
    int field[ELEMENT_FIELDS] = {};
    const int fields = scan_element_fields(in.line(), text_end(in), field);
    Element_Line element;
    const int found = element_of_fields(field, fields, planar, element);
    if (found < 0) return BLOCK_ENDS;
    if (found == 0) {
        // The node count is checked before the line's length, so that a
        // count no kind has (20-node bricks, whose ids go on past this
        // line) is reported. A line that lacks some of its node ids is an
        // error: storing a missing id as 0, or ending the block there and
        // dropping the elements after it, would both change the mesh
        // unnoticed.
        const int count = field[8];
        if (kind_for(count, planar) < 0)
            in.line_error("unrecognized element type\n.");
        else
            in.line_error("element %d has %d of its %d node ids", field[10], fields - 11, count);
        return BLOCK_FAILS;
    }
    if (!model.Add_Element(element.id, element.kind, element.nodes)) {
        in.line_error("Error adding Elements.\n");
        return BLOCK_FAILS;
    }
    return LINE_TAKEN;
}

using Element_Piece = parallel_lines::Piece<Element_Line>;

// The element lines of a piece that eblock_line would add as elements.
void parse_element_lines(const char *begin, const char *end, bool planar, Element_Piece &piece) {
    parallel_lines::parse_lines(
        begin, end, piece, [planar](const char *line, const char *line_end, Element_Piece &to) {
            int field[ELEMENT_FIELDS] = {};
            const int fields = scan_element_fields(line, line_end, field);
            Element_Line element;
            if (element_of_fields(field, fields, planar, element) != 1) return false;
            to.records.push_back(element);
            return true;
        });
}

bool deliver_elements(Reader_Input &in, Mesh_Model &model, Element_Piece &piece, const char *text) {
    return deliver_block_lines(
        in, piece, text,
        [&](Element_Line &element) {
            return model.Add_Element(element.id, element.kind, element.nodes);
        },
        "Error adding Elements.\n");
}

void count_record(const Element_Line &, Bulk_Counts &counts) {
    ++counts.elements;
}

bool put_record(const Element_Line &element, Node *&, Element *&elements) {
    return Put_Plain_Element(*elements++, element.id, element.kind, element.nodes);
}

int read_eblock(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    if (!in.read_line()) {
        std::fputs("Read Line error 1 in read_eblock.\n", stderr);
        return 0;
    }
    if (!in.read_line()) {
        std::fputs("Read Line error 2 in read_eblock.\n", stderr);
        return 0;
    }
    const bool planar = Planar_Elements(options.dimension, options.surface);
    Line_Bulk<Element_Line> bulk{in, model, deliver_elements, {}};
    parallel_lines::Parallel_Lines<Element_Line> element_lines(
        [planar](const char *begin, const char *end, Element_Piece &piece) {
            parse_element_lines(begin, end, planar, piece);
        },
        parallel_lines::Bulk_Run<Line_Bulk<Element_Line>>(in, model, bulk, options.verbose));
    for (;;) {
        const Block_Line result = eblock_line(in, model, planar);
        if (result != LINE_TAKEN) return result == BLOCK_ENDS;
        if (in.at_line_start() && !element_lines.take(in)) return 0;
        if (!in.read_line()) return 1;
    }
}

// ---- node and element commands in place ----

// A node or element command line, parsed off the calling thread: the
// coordinates of a node, or the kind and node ids of an element.
struct Command_Line {
    static constexpr int NODE = -1; // the kind of a node line
    int id = 0;
    int kind = NODE;
    union {
        double xyz[3];
        int nodes[MAX_ELEMENT_NODES];
    };
};

using Command_Piece = parallel_lines::Piece<Command_Line>;

// The line as read_ansys reads a short-form node or element command, or a
// command it ignores (true, a node or element added to piece for the
// former); false for any other line, which read_ansys reads itself.
bool take_command_line(const char *p, const char *end, bool planar, Command_Piece &piece) {
    const std::string_view command = take_comma_token(p, end);
    const bool node = command == "N";
    if (!node && command != "EN") {
        return command != "NSEL" && command != "ESEL" && command != "CM" && command != "NBLOCK" &&
               command != "EBLOCK";
    }
    const std::string_view next = peek_comma_token_at(p, end);
    if (!next.empty() && next[0] == 'R') return false; // the long forms
    Command_Line line;
    line.id = comma_token_int(take_comma_token(p, end));
    if (node) {
        for (double &coordinate : line.xyz)
            coordinate = comma_token_real(take_comma_token(p, end));
    } else {
        std::fill(std::begin(line.nodes), std::end(line.nodes), 0);
        int count = 0;
        while (count < MAX_ELEMENT_NODES) {
            const int id = comma_token_int(take_comma_token(p, end));
            if (id == 0) break;
            line.nodes[count++] = id;
        }
        line.kind = kind_for(Collapse_Repeated_Nodes(line.nodes, count), planar);
        if (line.kind < 0) return false;
    }
    piece.records.push_back(line);
    return true;
}

void parse_command_lines(const char *begin, const char *end, bool planar, Command_Piece &piece) {
    parallel_lines::parse_lines(
        begin, end, piece, [planar](const char *line, const char *line_end, Command_Piece &to) {
            return take_command_line(line, line_end, planar, to);
        });
}

bool deliver_commands(Reader_Input &, Mesh_Model &model, Command_Piece &piece, const char *) {
    for (Command_Line &line : piece.records) {
        const int added = line.kind == Command_Line::NODE
                              ? model.Add_Node(line.id, line.xyz[0], line.xyz[1], line.xyz[2])
                              : model.Add_Element(line.id, line.kind, line.nodes);
        if (!added) return false;
    }
    return true;
}

void count_record(const Command_Line &line, Bulk_Counts &counts) {
    ++(line.kind == Command_Line::NODE ? counts.nodes : counts.elements);
}

bool put_record(const Command_Line &line, Node *&nodes, Element *&elements) {
    if (line.kind == Command_Line::NODE)
        return Put_Plain_Node(*nodes++, line.id, line.xyz[0], line.xyz[1], line.xyz[2]);
    return Put_Plain_Element(*elements++, line.id, line.kind, line.nodes);
}

} // namespace

int read_ansys(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    in.set_line_rule(LINES_WHOLE); // comma fields and blank-separated numbers, of any length
    Selection_State state;
    std::string command;
    std::string token;
    const bool planar = Planar_Elements(options.dimension, options.surface);
    Line_Bulk<Command_Line> bulk{in, model, deliver_commands, {}};
    parallel_lines::Parallel_Lines<Command_Line> command_lines(
        [planar](const char *begin, const char *end, Command_Piece &piece) {
            parse_command_lines(begin, end, planar, piece);
        },
        parallel_lines::Bulk_Run<Line_Bulk<Command_Line>>(in, model, bulk, options.verbose));
    for (;;) {
        if (in.at_line_start() && !command_lines.take(in)) return 0;
        if (!in.read_line()) break;
        in.read_comma_token(command);
        if (command == "N") {
            if (!read_node_command(in, model)) return 0;
        } else if (command == "EN") {
            if (!read_element_command(in, model, options)) return 0;
        } else if (command == "NSEL" || command == "ESEL") {
            if (!read_selection(in, model, options, command, state)) return 0;
        } else if (command == "CM") {
            if (state.selected != 0) {
                in.read_comma_token(token);
                if (state.group_id == INT32_MAX) {
                    in.line_error("too many components");
                    return 0;
                }
                ++state.group_id;
            }
        } else if (command == "NBLOCK") {
            if (!read_nblock(in, model)) return 0;
        } else if (command == "EBLOCK") {
            if (!read_eblock(in, model, options)) return 0;
        }
    }
    return 1;
}

} // namespace gridport
