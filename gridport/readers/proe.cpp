// Reader of finite-element neutral files of Pro/ENGINEER: element type
// definitions (%ELEM_TYPE ... DEF), nodes (%NODE) and elements (%ELEM) of
// the defined types. Types whose shape cannot be converted give invalid
// elements, which the later steps drop.
#include <array>
#include <string>

#include "gridport/readers/readers.h"

namespace gridport {

namespace {

constexpr int MAX_TYPES = 100; // types are numbered 1 to 100

struct Element_Type {
    bool defined = false;
    int kind = KIND_INVALID;
    int node_count = 0;
};

using Type_Table = std::array<Element_Type, MAX_TYPES + 1>;

int kind_of_shape(const std::string &shape) {
    if (shape == "TRIANGLE") return KIND_TRI;
    if (shape == "QUAD") return KIND_QUAD;
    if (shape == "TETRA") return KIND_TET;
    return KIND_INVALID;
}

void skip_words(Reader_Input &in, int count) {
    std::string word;
    for (int k = 0; k < count; ++k)
        in.read_word(word);
}

// "%ELEM_TYPE t DEF a b c SHAPE ORDER count u v"; EDGE and FACE lines of a
// type are not used.
void read_type(Reader_Input &in, Type_Table &types) {
    const int t = in.read_word_int();
    if (t > MAX_TYPES) {
        in.line_error("Too many element definitions");
        return;
    }
    std::string word;
    in.read_word(word);
    if (t < 1 || word != "DEF") return;
    skip_words(in, 3);
    std::string shape, order;
    in.read_word(shape);
    in.read_word(order);
    Element_Type &type = types[static_cast<std::size_t>(t)];
    type.defined = true;
    type.kind = kind_of_shape(shape);
    if (order != "LINEAR") in.line_error("Only linear elements are supported");
    type.node_count = in.read_word_int();
}

int read_node(Reader_Input &in, Mesh_Model &model) {
    const int id = in.read_word_int();
    skip_words(in, 2);
    double x = in.read_word_real();
    double y = in.read_word_real();
    double z = in.read_word_real();
    return model.Add_Node(id, x, y, z);
}

// An element of a type never defined is refused: it has neither a shape
// nor a node count.
int read_element(Reader_Input &in, Mesh_Model &model, const Type_Table &types) {
    const int id = in.read_word_int();
    skip_words(in, 2);
    const int t = in.read_word_int();
    if (t < 1 || t > MAX_TYPES || !types[static_cast<std::size_t>(t)].defined) {
        in.line_error("Element type %d not defined", t);
        return 0;
    }
    const Element_Type &type = types[static_cast<std::size_t>(t)];
    skip_words(in, 2);
    // Node ids beyond the eighth could never be used.
    int nodes[MAX_ELEMENT_NODES] = {};
    for (int k = 0; k < type.node_count && k < MAX_ELEMENT_NODES; ++k)
        nodes[k] = in.read_word_int();
    return model.Add_Element(id, type.kind, nodes);
}

} // namespace

int read_proe(Reader_Input &in, Mesh_Model &model, const Run_Options &) {
    in.set_line_rule(LINES_WHOLE); // words and numbers, on lines of any length
    Type_Table types{};
    std::string word;
    while (in.read_line()) {
        in.read_word(word);
        if (word == "%ELEM_TYPE") {
            read_type(in, types);
        } else if (word == "%NODE") {
            if (!read_node(in, model)) return 0;
        } else if (word == "%ELEM") {
            if (!read_element(in, model, types)) return 0;
        }
    }
    return 1;
}

} // namespace gridport
