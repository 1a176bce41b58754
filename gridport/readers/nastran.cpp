// Reader of NASTRAN bulk data: GRID and GRID* points and the CHEXA, CQUAD4,
// CTETRA, CTRIA3, CPENTA, CPYRAM and CBAR elements, whose property ids become
// groups when the run zones by property ids. Cards are read in fixed fields
// (8 or 16 columns after the 8-column name) and in free fields (the same
// fields separated by commas). Element cards beginning with C that are not
// read are counted and reported at the end.
//
// The lines are parsed in pieces on several threads (parallel_lines.h) and
// handed to the model in file order. Every line the pieces leave is read by
// the line-by-line code, which has every message; both read a card's
// fields with the same functions.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gridport/readers/bulk_lines.h"
#include "gridport/readers/parallel_lines.h"
#include "gridport/readers/property_groups.h"
#include "gridport/readers/readers.h"

namespace gridport {

namespace {

constexpr int NAME_FIELD = 8;
constexpr int SMALL_FIELD = 8;
constexpr int LARGE_FIELD = 16;
// A comma in the first columns (up to one after an 8-character name) makes
// a line a free-field one.
constexpr int FREE_FIELD_MARK_COLUMNS = NAME_FIELD + 1;
// The name and the eight data fields of a free-field line; a tenth field
// marks the continuation and the fields after it are not read.
constexpr int FREE_FIELDS = 9;

enum Card { CARD_OTHER, CARD_GRID_LARGE, CARD_GRID, CARD_ELEMENT };

struct Element_Card {
    std::string_view name; // compared over its own length, so "CBAR " needs the blank
    std::string_view word; // the name without that blank, as free fields hold it
    int kind;
    int node_count;
};

constexpr Element_Card ELEMENT_CARDS[] = {
    {"CHEXA", "CHEXA", KIND_HEX, 8},
    {"CQUAD4", "CQUAD4", KIND_QUAD, 4},
    {"CTETRA", "CTETRA", KIND_TET, 4},
    {"CTRIA3", "CTRIA3", KIND_TRI, 3},
    {"CPENTA", "CPENTA", KIND_WEDGE, 6},
    {"CBAR ", "CBAR", KIND_LINE, 2},
    // NASTRAN's pyramid has the base quadrilateral first and the apex last,
    // the model's own node order.
    {"CPYRAM", "CPYRAM", KIND_PYRAMID, 5},
};

constexpr int CHEXA_FIRST_LINE_NODES = 6;

// ---- where the fields of a line stand ----

// A field of a line: its first column and its width. A field read past the
// end of the line text is empty.
struct Field_Span {
    int start;
    int width;
};

// The length of text up to its first line end (carriage return or line
// feed), as a field is cut.
int until_line_end(const char *text, int length) {
    int n = 0;
    while (n < length && text[n] != '\r' && text[n] != '\n')
        ++n;
    return n;
}

// The fields of one line: the name and the data fields after it, in fixed
// columns (8 for the name, then fields of the card's width) or between the
// commas of a free-field line.
class Card_Layout {
  public:
    Card_Layout(const char *line, int length) : line_(line), length_(length) {
        const int marks = std::min(length, FREE_FIELD_MARK_COLUMNS);
        for (int k = 0; k < marks && !free_; ++k)
            free_ = line[k] == ',';
        if (!free_) return;
        int at = 0;
        for (; count_ < FREE_FIELDS && at <= length; ++count_) {
            const void *comma = std::memchr(line + at, ',', static_cast<std::size_t>(length - at));
            const int stop =
                comma ? static_cast<int>(static_cast<const char *>(comma) - line) : length;
            fields_[static_cast<std::size_t>(count_)] = {at, stop - at};
            at = stop + 1;
        }
    }
    bool free_field() const { return free_; }
    const char *line() const { return line_; }
    int length() const { return length_; }

    // The name field as the card tables compare it: columns 1-8 of a fixed
    // line cut at the line end, the first field of a free-field line
    // without the blanks round it.
    std::string_view name() const {
        if (free_) return trimmed(fields_[0]);
        return text_of({0, NAME_FIELD});
    }
    // Data field k (from 0) of fields of the given width (free fields have
    // their own).
    Field_Span data(int k, int width) const {
        if (!free_) return {NAME_FIELD + k * width, width};
        if (k + 1 < count_) return fields_[static_cast<std::size_t>(k + 1)];
        return {length_, 0};
    }
    // The text of a field up to the line end, as a field is read.
    std::string_view text_of(Field_Span span) const {
        const int start = std::min(span.start, length_);
        const int width = std::min(span.width, length_ - start);
        return std::string_view(line_ + start,
                                static_cast<std::size_t>(until_line_end(line_ + start, width)));
    }

  private:
    std::string_view trimmed(Field_Span span) const {
        std::string_view text = text_of(span);
        const std::size_t first = text.find_first_not_of(" \t");
        if (first == std::string_view::npos) return {};
        text.remove_prefix(first);
        return text.substr(0, text.find_last_not_of(" \t") + 1);
    }

    const char *line_;
    int length_;
    bool free_ = false;
    int count_ = 0;
    std::array<Field_Span, FREE_FIELDS> fields_; // the first count_ are set
};

Card_Layout layout_of(const Reader_Input &in) {
    return Card_Layout(in.line(), in.line_length());
}

// ---- which card a line starts ----

bool names(std::string_view field, std::string_view name) {
    return compare_nocase_n(field, name, name.size()) == 0;
}

bool starts_with_letter(std::string_view field, char upper) {
    return !field.empty() && (field[0] == upper || field[0] == upper - 'A' + 'a');
}

// A free-field name is the whole card name; a fixed one is compared over
// the length of the card's name, except that a '*' after an element's name
// marks the large-field form, whose fields the small-field reading would
// take apart.
bool names_element(std::string_view field, bool free, const Element_Card &card) {
    if (free) return field.size() == card.word.size() && names(field, card.word);
    if (!names(field, card.name)) return false;
    return field.size() <= card.word.size() || field[card.word.size()] != '*';
}

bool names_grid(std::string_view field, bool free, std::string_view name) {
    return free ? field.size() == name.size() && names(field, name) : names(field, name);
}

// The card of a line by its name field; element cards set element.
Card card_named(std::string_view field, bool free, const Element_Card *&element) {
    if (starts_with_letter(field, 'G')) {
        if (names_grid(field, free, "GRID*")) return CARD_GRID_LARGE;
        if (names_grid(field, free, "GRID")) return CARD_GRID;
        return CARD_OTHER;
    }
    if (!starts_with_letter(field, 'C')) return CARD_OTHER;
    for (const Element_Card &card : ELEMENT_CARDS) {
        if (names_element(field, free, card)) {
            element = &card;
            return CARD_ELEMENT;
        }
    }
    return CARD_OTHER;
}

// ---- cards not read ----

// The name of a card not read that is reported: one beginning with C, but
// not the coordinate systems (CORD...) and not the end of the case control
// (CEND), which are no elements. Upper case, at most 8 characters; empty
// for any other line.
using Card_Name = std::array<char, NAME_FIELD>;

Card_Name reported_name(const Card_Layout &layout) {
    std::string_view name = layout.name();
    if (!starts_with_letter(name, 'C')) return Card_Name{};
    if (!layout.free_field()) name = name.substr(0, name.find_last_not_of(" \t") + 1);
    Card_Name upper{};
    if (names(name, "CORD") || (name.size() == 4 && names(name, "CEND"))) return upper;
    for (std::size_t k = 0; k < name.size() && k < upper.size(); ++k)
        upper[k] =
            name[k] >= 'a' && name[k] <= 'z' ? static_cast<char>(name[k] - 'a' + 'A') : name[k];
    return upper;
}

// The cards not read, by name, in the order their names first appear.
class Ignored_Cards {
  public:
    void count(const Card_Name &name) {
        if (name[0] == '\0') return;
        const std::string key(name.begin(), std::find(name.begin(), name.end(), '\0'));
        auto [it, added] = index_.try_emplace(key, counts_.size());
        if (added) counts_.push_back({key, 0});
        ++counts_[it->second].second;
    }
    // "Warning: N NAME cards ignored." for each name.
    void report() const {
        for (const auto &[name, count] : counts_)
            std::fprintf(stderr, "Warning: %ld %s cards ignored.\n", count, name.c_str());
    }

  private:
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<std::pair<std::string, long>> counts_;
};

// ---- reading fields ----

// Reals of the fixed fields: a sign after the mantissa starts the exponent,
// "2.5+2" as well as "2.5-2".
double real_field(Reader_Input &in, int width) {
    return in.read_field_real_signed_exponent(width);
}

// The same for a line in place, which holds no '+' after the digits of a
// mantissa in its real fields (plus_exponent_in), so that only a '-' can
// start an exponent there.
double real_field(Line_Fields &line, int width) {
    return line.read_field_real(width);
}

template <class Fields> int int_at(Fields &line, Field_Span span) {
    line.set_cursor(span.start);
    return line.read_field_int(span.width);
}

template <class Fields> double real_at(Fields &line, Field_Span span) {
    line.set_cursor(span.start);
    return real_field(line, span.width);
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

int width_of(const Card_Values &values) {
    return values.card == CARD_GRID_LARGE ? LARGE_FIELD : SMALL_FIELD;
}

// The data fields that a card's first line holds as reals: x, y and (small
// fields) z of a grid point.
int real_fields(const Card_Values &values) {
    if (values.card == CARD_GRID) return 3;
    return values.card == CARD_GRID_LARGE ? 2 : 0;
}
constexpr int FIRST_REAL_FIELD = 2;

// The fields of a card's first line after its name: all of a GRID, x and
// y of a GRID*, and of an element its id, property id and the nodes on
// that line. Fields is the current line of the input or a line in place.
template <class Fields>
void read_card_start(Fields &line, const Card_Layout &layout, Card_Values &values) {
    const int width = width_of(values);
    values.id = int_at(line, layout.data(0, width));
    if (values.card == CARD_ELEMENT) {
        values.property_id = int_at(line, layout.data(1, width));
        const int count = std::min(values.element->node_count, CHEXA_FIRST_LINE_NODES);
        for (int k = 0; k < count; ++k)
            values.nodes[k] = int_at(line, layout.data(2 + k, width));
        return;
    }
    // The coordinate system (data field 1) is not read.
    for (int k = 0; k < real_fields(values); ++k)
        values.xyz[k] = real_at(line, layout.data(FIRST_REAL_FIELD + k, width));
}

// The values a line gives as the continuation of a card: the z of a GRID*
// (one large field) and the last two nodes of a CHEXA (two small fields),
// in the line's own form (fixed or free fields).
constexpr int CONTINUATION_NODES = MAX_ELEMENT_NODES - CHEXA_FIRST_LINE_NODES;

template <class Fields> double continuation_z(Fields &line, const Card_Layout &layout) {
    return real_at(line, layout.data(0, LARGE_FIELD));
}

template <class Fields>
void continuation_nodes(Fields &line, const Card_Layout &layout, int *nodes) {
    for (int k = 0; k < CONTINUATION_NODES; ++k)
        nodes[k] = int_at(line, layout.data(k, SMALL_FIELD));
}

// The z of a GRID* or the last nodes of a CHEXA from the next line. At the
// end of input the continuation's fields read as empty.
void read_card_continuation(Reader_Input &in, Card_Values &values) {
    in.read_line();
    const Card_Layout layout = layout_of(in);
    if (values.card == CARD_GRID_LARGE)
        values.xyz[2] = continuation_z(in, layout);
    else
        continuation_nodes(in, layout, values.nodes + CHEXA_FIRST_LINE_NODES);
}

int add_card(Mesh_Model &model, const Run_Options &options, Card_Values &values) {
    if (values.card == CARD_ELEMENT)
        return Add_Zoned_Element(model, options, values.id, values.element->kind, values.nodes,
                                 values.property_id);
    return model.Add_Node(values.id, values.xyz[0], values.xyz[1], values.xyz[2]);
}

// The card of the current line, read with its continuation; 1 for a line
// of no card read (counted in ignored when its name is reported).
int read_card(Reader_Input &in, Mesh_Model &model, const Run_Options &options,
              Ignored_Cards &ignored) {
    const Card_Layout layout = layout_of(in);
    Card_Values values;
    values.card = card_named(layout.name(), layout.free_field(), values.element);
    if (values.card == CARD_OTHER) {
        ignored.count(reported_name(layout));
        return 1;
    }
    read_card_start(in, layout, values);
    if (has_continuation(values)) read_card_continuation(in, values);
    return add_card(model, options, values);
}

// ---- lines parsed in place ----

// A line in place is read as every kind it can be, since only the lines
// before it tell: as a card by its name field (or the name of a card not
// read that is reported), and as the continuation of a GRID* (its z) and
// of a CHEXA (its last two nodes).
struct Card_Line {
    Card_Values start;
    Card_Name ignored{};
    double continuation_z = 0.0;
    int continuation_nodes[CONTINUATION_NODES] = {};
};

using Card_Piece = parallel_lines::Piece<Card_Line>;

// Whether a '+' follows the digits of a mantissa (with no exponent letter
// before it) in a field: there it starts the exponent, which only the
// line-by-line code reads; such a line is left to it.
bool plus_exponent_in(std::string_view field) {
    bool digit = false, exponent = false;
    for (char c : field) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == 'E' || c == 'e' || c == 'D')
            exponent = true;
        else if (c == '+' && digit && !exponent)
            return true;
    }
    return false;
}

// The same for every field the line is read as a real in: the coordinates
// of its grid card and the z of a GRID*'s continuation. Most lines hold no
// '+' at all, which one look tells.
bool may_hold_plus_exponent(const Card_Layout &layout, const Card_Values &start) {
    if (!std::memchr(layout.line(), '+', static_cast<std::size_t>(layout.length()))) return false;
    if (plus_exponent_in(layout.text_of(layout.data(0, LARGE_FIELD)))) return true;
    for (int k = 0; k < real_fields(start); ++k)
        if (plus_exponent_in(layout.text_of(layout.data(FIRST_REAL_FIELD + k, width_of(start)))))
            return true;
    return false;
}

// The line read as every kind it can be; false when it is left to the
// line-by-line code.
bool read_card_line(const char *line, const char *line_end, Card_Line &parsed) {
    const Card_Layout layout(line, static_cast<int>(line_end - line));
    Card_Values &start = parsed.start;
    start.card = card_named(layout.name(), layout.free_field(), start.element);
    if (may_hold_plus_exponent(layout, start)) return false;
    Line_Fields fields(line, line_end);
    if (start.card != CARD_OTHER)
        read_card_start(fields, layout, start);
    else
        parsed.ignored = reported_name(layout);
    parsed.continuation_z = continuation_z(fields, layout);
    continuation_nodes(fields, layout, parsed.continuation_nodes);
    return true;
}

void parse_card_lines(const char *begin, const char *end, Card_Piece &piece) {
    parallel_lines::parse_lines(begin, end, piece,
                                [](const char *line, const char *line_end, Card_Piece &to) {
                                    Card_Line parsed;
                                    if (!read_card_line(line, line_end, parsed)) return false;
                                    to.records.push_back(parsed);
                                    return true;
                                });
}

// The card whose first line was taken while its continuation is still to
// come (pending), as the pieces hand their cards over.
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

// The cards of a piece's lines in order, from state: on_card(values, k) for
// each card read whole (its last line k), which may stop the walk (false);
// on_other(line) for each line of no card read. Where the walk stopped.
template <class On_Card, class On_Other>
std::size_t walk_cards(const Card_Piece &piece, Card_Delivery &state, const On_Card &on_card,
                       const On_Other &on_other) {
    for (std::size_t k = 0; k < piece.records.size(); ++k) {
        const Card_Line &line = piece.records[k];
        if (state.pending) {
            take_continuation(line, state.values);
            state.pending = false;
        } else {
            if (line.start.card == CARD_OTHER) {
                on_other(line);
                continue;
            }
            state.values = line.start;
            if (has_continuation(state.values)) {
                state.pending = true;
                continue;
            }
        }
        if (!on_card(state.values, k)) return k;
    }
    return piece.records.size();
}

// The walk of a piece's cards from state (bulk_lines.h); the lines of no
// card read are passed over.
auto card_walk(const Card_Piece &piece, Card_Delivery &state) {
    return [&piece, &state](const auto &on) {
        return walk_cards(piece, state, on, [](const Card_Line &) {});
    };
}

// The cards of pieces: in bulk (bulk_lines.h), or one at a time. The cards
// not read are counted as the pieces are linked, once each, in file order.
struct Card_Bulk {
    using Record = Card_Line;
    using State = Card_Delivery;
    Reader_Input &in;
    Mesh_Model &model;
    const Run_Options &options;
    State state;
    Ignored_Cards ignored;

    Bulk_Counts link(Card_Piece &piece, const char *, State &at) {
        Bulk_Counts counts;
        walk_cards(
            piece, at,
            [&](const Card_Values &values, std::size_t) {
                ++(values.card == CARD_ELEMENT ? counts.elements : counts.nodes);
                return true;
            },
            [&](const Card_Line &line) { ignored.count(line.ignored); });
        return counts;
    }
    // Each piece writes the property ids of its own elements only.
    bool fill(const Card_Piece &piece, const State &start, Node *nodes, Element *elements) {
        State at = start;
        return parallel_lines::put_walked(card_walk(piece, at), [&](const Card_Values &v) {
            if (v.card != CARD_ELEMENT)
                return Put_Plain_Node(*nodes++, v.id, v.xyz[0], v.xyz[1], v.xyz[2]);
            const std::size_t index =
                static_cast<std::size_t>(elements - model.elements.data()) - first_element;
            if (index < property_ids.size()) property_ids[index] = v.property_id;
            return Put_Plain_Element(*elements++, v.id, v.element->kind, v.nodes);
        });
    }
    // The property ids of the elements of a run, by their index from the
    // run's first element: written by fill, put into groups by zone.
    std::vector<int> property_ids;
    std::size_t first_element = 0;

    void room_made(std::size_t first, std::size_t count) {
        first_element = first;
        property_ids.resize(options.zoning_method == ZONING_ID ? count : 0);
    }
    // The elements just filled put into the groups of their property ids,
    // in file order; false after the model's message (the elements after
    // the one that failed are dropped).
    bool zone(std::size_t count) {
        for (std::size_t k = 0; k < count && k < property_ids.size(); ++k) {
            if (!Zone_By_Property(model, options, first_element + k, property_ids[k])) {
                model.elements.resize(first_element + k + 1);
                return false;
            }
        }
        return true;
    }
    bool deliver(Card_Piece &piece, const char *text) {
        return parallel_lines::add_walked(in, piece, text, card_walk(piece, state),
                                          [&](const Card_Values &values) {
                                              Card_Values card = values;
                                              return add_card(model, options, card) != 0;
                                          });
    }
};

} // namespace

int read_nastran(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    Card_Bulk bulk{in, model, options, {}, {}, {}, 0};
    Card_Delivery &state = bulk.state;
    parallel_lines::Parallel_Lines<Card_Line> card_lines(
        parse_card_lines, parallel_lines::Bulk_Run<Card_Bulk>(in, model, bulk, options.verbose));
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
        if (!in.read_line()) break;
        if (!read_card(in, model, options, bulk.ignored)) return 0;
    }
    bulk.ignored.report();
    return 1;
}

} // namespace gridport
