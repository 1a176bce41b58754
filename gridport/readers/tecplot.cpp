// Reader of TECPLOT finite-element point files of one zone: two lines passed
// over, the zone line with its element type (ET=), node count (N=), element
// count (E=) and form (F=FEPOINT only), then one line per node and one per
// element. Only this point form is read; block-packed files (DATAPACKING,
// ZONETYPE) are not.
#include <cstdint>
#include <cstdio>
#include <string>

#include "gridport/readers/model_room.h"
#include "gridport/readers/parallel_lines.h"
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

// ---- nodes and elements ----
//
// The node and element lines are parsed in pieces on several threads
// (parallel_lines.h) and handed to the model in file order. The lines the
// pieces leave (a long line, one with a NUL byte, the end of input) are
// read by the line-by-line code, which has every message; both read a
// line's words with the same functions.

struct Node_Line {
    double xyz[3] = {0.0, 0.0, 0.0};
};

// A node line: x, y and, in three dimensions, z. Words is the current line
// of the input or a line in place (Line_Words).
template <class Words> Node_Line read_node_words(Words &line, int dimension) {
    Node_Line node;
    node.xyz[0] = line.read_word_real();
    node.xyz[1] = line.read_word_real();
    if (dimension == 3) node.xyz[2] = line.read_word_real();
    return node;
}

struct Element_Line {
    int nodes[MAX_ELEMENT_NODES] = {};
};

// An element line: the node ids of the zone's kind.
template <class Words> Element_Line read_element_words(Words &line, int kind) {
    Element_Line element;
    for (int k = 0; k < Kind_Nodes(kind); ++k)
        element.nodes[k] = line.read_word_int();
    return element;
}

// The words of a line in the buffer, read as the input reads those of its
// current line.
class Line_Words {
  public:
    Line_Words(const char *line, const char *line_end) : p_(line), end_(line_end) {}
    double read_word_real() { return comma_token_real(take_word(p_, end_)); }
    int read_word_int() { return comma_token_int(take_word(p_, end_)); }

  private:
    const char *p_;
    const char *end_;
};

// Parses every line of a piece with read(words) into its records.
template <class Record, class Read>
void parse_word_lines(const char *begin, const char *end, parallel_lines::Piece<Record> &piece,
                      const Read &read) {
    parallel_lines::parse_lines(
        begin, end, piece,
        [&](const char *line, const char *line_end, parallel_lines::Piece<Record> &to) {
            Line_Words words(line, line_end);
            to.records.push_back(read(words));
            return true;
        });
}

// Hands the records of a piece to the model with add(record, number) while
// records are due (next numbers the next one, from 1, up to last); the
// lines after the last one due are left to the line-by-line code.
template <class Record, class Add>
bool deliver_records(Reader_Input &in, parallel_lines::Piece<Record> &piece, const char *text,
                     std::int64_t &next, int last, const Add &add) {
    for (std::size_t k = 0; k < piece.records.size(); ++k) {
        if (next > last) {
            parallel_lines::end_piece_before(piece, text, k);
            return true;
        }
        if (!add(piece.records[k], static_cast<int>(next))) {
            parallel_lines::take_through(in, piece, text, k);
            return false;
        }
        ++next;
    }
    return true;
}

// Reads records 1 .. last, from pieces at every line start and else with
// read_line (read_one(number) reads the line and adds its record).
template <class Record, class Parse, class Add, class Read_One>
int read_record_lines(Reader_Input &in, int last, const Parse &parse, const Add &add,
                      const Read_One &read_one) {
    std::int64_t next = 1; // past the int range after the last of INT_MAX
    parallel_lines::Parallel_Lines<Record> lines(
        parse, [&](parallel_lines::Piece<Record> &piece, const char *text) {
            return deliver_records(in, piece, text, next, last, add);
        });
    while (next <= last) {
        if (in.at_line_start()) {
            if (!lines.take(in)) return 0;
            if (next > last) break;
        }
        if (!next_line(in) || !read_one(static_cast<int>(next))) return 0;
        ++next;
    }
    return 1;
}

int read_nodes(Reader_Input &in, Mesh_Model &model, const Zone &zone, int dimension) {
    // A value takes two bytes at least (a digit and a blank or line end).
    reserve_more(model.nodes, items_the_rest_holds(in, zone.nodes, dimension == 3 ? 6 : 4));
    const auto add = [&](const Node_Line &node, int i) {
        return model.Add_Node(i, node.xyz[0], node.xyz[1], node.xyz[2]);
    };
    return read_record_lines<Node_Line>(
        in, zone.nodes,
        [dimension](const char *begin, const char *end, parallel_lines::Piece<Node_Line> &piece) {
            parse_word_lines(begin, end, piece, [dimension](Line_Words &words) {
                return read_node_words(words, dimension);
            });
        },
        add, [&](int i) { return add(read_node_words(in, dimension), i); });
}

int read_elements(Reader_Input &in, Mesh_Model &model, const Zone &zone) {
    reserve_more(model.elements,
                 items_the_rest_holds(in, zone.elements, 2 * Kind_Nodes(zone.kind)));
    const int kind = zone.kind;
    const auto add = [&](Element_Line element, int j) {
        return model.Add_Element(j, kind, element.nodes);
    };
    return read_record_lines<Element_Line>(
        in, zone.elements,
        [kind](const char *begin, const char *end, parallel_lines::Piece<Element_Line> &piece) {
            parse_word_lines(begin, end, piece,
                             [kind](Line_Words &words) { return read_element_words(words, kind); });
        },
        add, [&](int j) { return add(read_element_words(in, kind), j); });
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
