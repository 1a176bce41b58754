// Reader of NASTRAN bulk data in fixed-field form: GRID and GRID* points and
// the CHEXA, CQUAD4, CTETRA, CTRIA3, CPENTA and CBAR elements, whose
// property ids become groups when the run zones by property ids.
#include <cstring>
#include <string>

#include "property_groups.h"
#include "readers.h"

namespace {

constexpr int NAME_FIELD = 8;
constexpr int SMALL_FIELD = 8;
constexpr int LARGE_FIELD = 16;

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

bool names(const std::string &field, const char *name) {
    return compare_nocase_n(field, name, std::strlen(name)) == 0;
}

// The card of the current line, by its first field; element cards set
// element. A first field with a comma starts a free-field card, which is
// not read whatever its name.
Card card_of(Reader_Input &in, const Element_Card *&element) {
    std::string field;
    in.read_field(NAME_FIELD, field);
    if (field.find(',') != std::string::npos) return CARD_OTHER;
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

// Reals of the fixed fields: a sign after the mantissa starts the exponent,
// "2.5+2" as well as "2.5-2".
double real_field(Reader_Input &in, int width) {
    return in.read_field_real_signed_exponent(width);
}

// The next line as the continuation of a card: its first field is passed
// over. At the end of input the continuation's fields read as empty.
void read_continuation(Reader_Input &in) {
    in.read_line();
    in.set_cursor(NAME_FIELD);
}

int read_grid(Reader_Input &in, Mesh_Model &model, bool large) {
    const int width = large ? LARGE_FIELD : SMALL_FIELD;
    const int id = in.read_field_int(width);
    in.read_field_int(width); // coordinate system
    const double x = real_field(in, width);
    const double y = real_field(in, width);
    if (large) read_continuation(in);
    const double z = real_field(in, width);
    return model.Add_Node(id, x, y, z);
}

int read_element(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
                 const Element_Card &card) {
    const int id = in.read_field_int(SMALL_FIELD);
    const int property_id = in.read_field_int(SMALL_FIELD);
    int nodes[MAX_ELEMENT_NODES] = {};
    for (int k = 0; k < card.node_count; ++k) {
        if (card.kind == KIND_HEX && k == CHEXA_FIRST_LINE_NODES) read_continuation(in);
        nodes[k] = in.read_field_int(SMALL_FIELD);
    }
    return Add_Zoned_Element(model, options, id, card.kind, nodes, property_id);
}

} // namespace

int read_nastran(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    while (in.read_line()) {
        const Element_Card *element = nullptr;
        switch (card_of(in, element)) {
        case CARD_GRID_LARGE:
            if (!read_grid(in, model, true)) return 0;
            break;
        case CARD_GRID:
            if (!read_grid(in, model, false)) return 0;
            break;
        case CARD_ELEMENT:
            if (!read_element(in, model, options, *element)) return 0;
            break;
        case CARD_OTHER:
            break;
        }
    }
    return 1;
}
