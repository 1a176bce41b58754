// Reader of HyperMesh ASCII files: *node, *component and element commands
// (tria3, quad4, tetra4, penta6, hexa8) with comma-separated fields.
// Components become groups; an element joins the component defined last,
// whatever component its own line names.
#include <cstring>
#include <string>

#include "gridport/readers/readers.h"

namespace gridport {

namespace {

struct Element_Command {
    const char *opening;
    int kind;
};

constexpr Element_Command element_commands[] = {
    {"*tria3(", KIND_TRI},   {"*quad4(", KIND_QUAD}, {"*tetra4(", KIND_TET},
    {"*penta6(", KIND_WEDGE}, {"*hexa8(", KIND_HEX},
};

// True when the current line begins with opening; the cursor is then set
// after it.
bool take_opening(Reader_Input &in, const char *opening) {
    const int n = static_cast<int>(std::strlen(opening));
    if (in.line_length() < n || std::strncmp(in.line(), opening, static_cast<std::size_t>(n)) != 0)
        return false;
    in.set_cursor(n);
    return true;
}

int read_node(Reader_Input &in, Mesh_Model &model) {
    int id = in.read_comma_int();
    double x = in.read_comma_real();
    double y = in.read_comma_real();
    double z = in.read_comma_real();
    return model.Add_Node(id, x, y, z);
}

// The component's id and name (the 20 columns after the opening quote, cut
// at the closing one); it becomes the current component.
int read_component(Reader_Input &in, Mesh_Model &model, int &current) {
    int id = in.read_comma_int();
    in.set_cursor(in.cursor() + 1);
    std::string name;
    in.read_field(20, name);
    std::size_t quote = name.find('"');
    if (quote != std::string::npos) name.resize(quote);
    if (!model.Add_Group(id, name)) return 0;
    current = id;
    return 1;
}

int read_element(Reader_Input &in, Mesh_Model &model, int kind, int current) {
    int id = in.read_comma_int();
    std::string ignored;
    in.read_comma_token(ignored); // the element's own component
    int nodes[MAX_ELEMENT_NODES] = {};
    for (int k = 0; k < Kind_Nodes(kind); ++k)
        nodes[k] = in.read_comma_int();
    if (!model.Add_Element(id, kind, nodes)) return 0;
    return model.Add_Group_Member(current, MEMBER_ELEMENT, id) != 0;
}

int read_command(Reader_Input &in, Mesh_Model &model, int &current) {
    if (take_opening(in, "*node(")) return read_node(in, model);
    if (take_opening(in, "*component(")) return read_component(in, model, current);
    for (const Element_Command &c : element_commands)
        if (take_opening(in, c.opening)) return read_element(in, model, c.kind, current);
    return 1;
}

} // namespace

int read_hyper(Reader_Input &in, Mesh_Model &model, const Run_Options &) {
    in.set_line_rule(LINES_WHOLE); // comma fields, on lines of any length
    int current = 0;
    while (in.read_line())
        if (!read_command(in, model, current)) return 0;
    return 1;
}

} // namespace gridport
