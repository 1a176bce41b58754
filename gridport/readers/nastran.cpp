// Reader of NASTRAN bulk data in fixed-field form: GRID and GRID* points and
// the CHEXA, CQUAD4, CTETRA, CTRIA3, CPENTA and CBAR elements, whose
// property ids become groups when the run zones by property ids.
//
// The lines are parsed in pieces on several threads (parallel_lines.h) and
// handed to the model in file order. Every line the pieces leave is read by
// the line-by-line code, which has every message; both read a card's
// fields with the same functions.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "gridport/readers/parallel_lines.h"
#include "gridport/readers/property_groups.h"
#include "gridport/readers/readers.h"

namespace gridport {

namespace {

constexpr int NAME_FIELD = 8;
constexpr int SMALL_FIELD = 8;
constexpr int LARGE_FIELD = 16;
// The end of the last field read as a real (the y of a GRID*).
constexpr int REAL_FIELDS_END = NAME_FIELD + 4 * LARGE_FIELD;

enum Card { CARD_OTHER, CARD_GRID_LARGE, CARD_GRID, CARD_ELEMENT };

struct Element_Card {
    const char *name; // compared over its own length, so "CBAR " needs the blank
    int kind;
    int node_count;
};

constexpr Element_Card ELEMENT_CARDS[] = {
    {"CHEXA", KIND_HEX, 8},  {"CQUAD4", KIND_QUAD, 4},  {"CTETRA", KIND_TET, 4},
    {"CTRIA3", KIND_TRI, 3}, {"CPENTA", KIND_WEDGE, 6}, {"CBAR ", KIND_LINE, 2},
};

constexpr int CHEXA_FIRST_LINE_NODES = 6;

bool names(std::string_view field, const char *name) {
    return compare_nocase_n(field, name, std::strlen(name)) == 0;
}

// The card of a line by its first field; element cards set element. A
// first field with a comma starts a free-field card, which is not read
// whatever its name.
Card card_named(std::string_view field, const Element_Card *&element) {
    if (field.find(',') != std::string_view::npos) return CARD_OTHER;
    if (names(field, "GRID*")) return CARD_GRID_LARGE;
    if (names(field, "GRID")) return CARD_GRID;
    for (const Element_Card &card : ELEMENT_CARDS) {
        if (names(field, card.name)) {
            element = &card;
            return CARD_ELEMENT;
        }
    }
    return CARD_OTHER;
}

Card card_of(Reader_Input &in, const Element_Card *&element) {
    std::string field;
    in.read_field(NAME_FIELD, field);
    return card_named(field, element);
}

// Reals of the fixed fields: a sign after the mantissa starts the exponent,
// "2.5+2" as well as "2.5-2".
double real_field(Reader_Input &in, int width) {
    return in.read_field_real_signed_exponent(width);
}

// The same for a line in place, which holds no '+' after a digit in its
// real fields (may_hold_plus_exponent), so that only a '-' can start an
// exponent there.
double real_field(Line_Fields &line, int width) {
    return line.read_field_real(width);
}

// The next line as the continuation of a card: its first field is passed
// over. At the end of input the continuation's fields read as empty.
void read_continuation(Reader_Input &in) {
    in.read_line();
    in.set_cursor(NAME_FIELD);
}

// A card's values as read so far: a GRID* and a CHEXA have the rest on
// their continuation line.
struct Card_Values {
    Card card = CARD_OTHER;
    const Element_Card *element = nullptr;
    int id = 0;
    int property_id = 0;
    double xyz[3] = {0.0, 0.0, 0.0};
    int nodes[MAX_ELEMENT_NODES] = {};
};

bool has_continuation(const Card_Values &values) {
    return values.card == CARD_GRID_LARGE ||
           (values.card == CARD_ELEMENT && values.element->node_count > CHEXA_FIRST_LINE_NODES);
}

// The fields of a card's first line after its name: all of a GRID, x and
// y of a GRID*, and of an element its id, property id and the nodes on
// that line. Fields is the current line of the input or a line in place.
template <class Fields> void read_card_start(Fields &line, Card_Values &values) {
    const int width = values.card == CARD_GRID_LARGE ? LARGE_FIELD : SMALL_FIELD;
    values.id = line.read_field_int(width);
    if (values.card == CARD_ELEMENT) {
        values.property_id = line.read_field_int(SMALL_FIELD);
        const int count = std::min(values.element->node_count, CHEXA_FIRST_LINE_NODES);
        for (int k = 0; k < count; ++k)
            values.nodes[k] = line.read_field_int(SMALL_FIELD);
        return;
    }
    line.read_field_int(width); // coordinate system
    values.xyz[0] = real_field(line, width);
    values.xyz[1] = real_field(line, width);
    if (values.card == CARD_GRID) values.xyz[2] = real_field(line, width);
}

// The z of a GRID* or the last nodes of a CHEXA from the next line.
void read_card_continuation(Reader_Input &in, Card_Values &values) {
    read_continuation(in);
    if (values.card == CARD_GRID_LARGE) {
        values.xyz[2] = real_field(in, LARGE_FIELD);
        return;
    }
    for (int k = CHEXA_FIRST_LINE_NODES; k < values.element->node_count; ++k)
        values.nodes[k] = in.read_field_int(SMALL_FIELD);
}

int add_card(Mesh_Model &model, const Run_Options &options, Card_Values &values) {
    if (values.card == CARD_ELEMENT)
        return Add_Zoned_Element(model, options, values.id, values.element->kind, values.nodes,
                                 values.property_id);
    return model.Add_Node(values.id, values.xyz[0], values.xyz[1], values.xyz[2]);
}

// The card of the current line, read with its continuation; 1 for a line
// of no card read.
int read_card(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    Card_Values values;
    values.card = card_of(in, values.element);
    if (values.card == CARD_OTHER) return 1;
    read_card_start(in, values);
    if (has_continuation(values)) read_card_continuation(in, values);
    return add_card(model, options, values);
}

// ---- lines parsed in place ----

// A line in place is read as every kind it can be, since only the lines
// before it tell: as a card by its first field, and as the continuation of
// a GRID* (its z) and of a CHEXA (its last two nodes).
struct Card_Line {
    Card_Values start;
    double continuation_z = 0.0;
    int continuation_nodes[2] = {};
};
static_assert(CHEXA_FIRST_LINE_NODES + 2 == 8, "a CHEXA has two nodes on its continuation");

using Card_Piece = parallel_lines::Piece<Card_Line>;

// The first field of a line in place, as read_field gives it.
std::string_view name_field(const char *line, const char *line_end) {
    std::string_view field(line, std::min<std::size_t>(NAME_FIELD, line_end - line));
    field = field.substr(0, field.find('\n'));
    return field.substr(0, field.find('\r'));
}

// Whether a '+' follows a digit in the columns of the real fields: there
// it may start an exponent, which only the line-by-line code reads; such
// a line is left to it.
bool may_hold_plus_exponent(const char *line, const char *line_end) {
    const std::ptrdiff_t length = line_end - line;
    const char *to = line + std::min<std::ptrdiff_t>(REAL_FIELDS_END, length);
    bool digit = false;
    for (const char *p = line + std::min<std::ptrdiff_t>(NAME_FIELD, length); p < to; ++p) {
        if (*p == '+' && digit) return true;
        digit = digit || (*p >= '0' && *p <= '9');
    }
    return false;
}

Card_Line read_card_line(const char *line, const char *line_end) {
    Card_Line parsed;
    parsed.start.card = card_named(name_field(line, line_end), parsed.start.element);
    if (parsed.start.card != CARD_OTHER) {
        Line_Fields fields(line, line_end);
        fields.set_cursor(NAME_FIELD);
        read_card_start(fields, parsed.start);
    }
    Line_Fields continuation(line, line_end);
    continuation.set_cursor(NAME_FIELD);
    parsed.continuation_z = continuation.read_field_real(LARGE_FIELD);
    continuation.set_cursor(NAME_FIELD);
    for (int &node : parsed.continuation_nodes)
        node = continuation.read_field_int(SMALL_FIELD);
    return parsed;
}

void parse_card_lines(const char *begin, const char *end, Card_Piece &piece) {
    parallel_lines::parse_lines(begin, end, piece,
                                [](const char *line, const char *line_end, Card_Piece &to) {
                                    if (may_hold_plus_exponent(line, line_end)) return false;
                                    to.records.push_back(read_card_line(line, line_end));
                                    return true;
                                });
}

// The cards handed from the pieces to the model, with the card whose first
// line was taken while its continuation is still to come (pending).
struct Card_Delivery {
    bool pending = false;
    Card_Values values;
};

void take_continuation(const Card_Line &line, Card_Values &values) {
    if (values.card == CARD_GRID_LARGE) {
        values.xyz[2] = line.continuation_z;
        return;
    }
    std::copy(std::begin(line.continuation_nodes), std::end(line.continuation_nodes),
              values.nodes + CHEXA_FIRST_LINE_NODES);
}

// Adds the cards of a piece's lines in order.
bool deliver_cards(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                   Card_Delivery &state, Card_Piece &piece, const char *text) {
    for (std::size_t k = 0; k < piece.records.size(); ++k) {
        const Card_Line &line = piece.records[k];
        if (state.pending) {
            take_continuation(line, state.values);
            state.pending = false;
        } else {
            if (line.start.card == CARD_OTHER) continue;
            state.values = line.start;
            if (has_continuation(state.values)) {
                state.pending = true;
                continue;
            }
        }
        if (!add_card(model, options, state.values)) {
            parallel_lines::take_through(in, piece, text, k);
            return false;
        }
    }
    return true;
}

} // namespace

int read_nastran(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    Card_Delivery state;
    parallel_lines::Parallel_Lines<Card_Line> card_lines(
        parse_card_lines, [&](Card_Piece &piece, const char *text) {
            return deliver_cards(in, model, options, state, piece, text);
        });
    for (;;) {
        if (in.at_line_start()) {
            if (!card_lines.take(in)) return 0;
            if (state.pending) {
                // The card whose first line a piece took, read on from its
                // continuation line.
                state.pending = false;
                read_card_continuation(in, state.values);
                if (!add_card(model, options, state.values)) return 0;
                continue;
            }
        }
        if (!in.read_line()) return 1;
        if (!read_card(in, model, options)) return 0;
    }
}

} // namespace gridport
