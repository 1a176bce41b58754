// Reader of ANSYS archives: node and element commands (short and
// release-tagged long forms), node and element selections grouped by
// component definitions, and NBLOCK / EBLOCK data blocks.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "readers.h"

namespace {

// Selections may add at most this many group members in one file; larger
// ranges would allocate without bound.
constexpr std::int64_t MAX_SELECTION = 50'000'000;

// Element kind from the count of its nodes; -1 when the archive has no
// element of that count (3, 4, 6 and 8 nodes only).
int kind_for(int count, const Run_Options &options) {
    if (count != 3 && count != 4 && count != 6 && count != 8) return -1;
    return Kind_For_Node_Count(count, Planar_Elements(options.dimension, options.surface));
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
    int kind = kind_for(count, options);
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
    // The members of the range, added at once: a selection of millions of
    // ids costs one growing list, not a look-up per id.
    std::vector<Member> members;
    try {
        members.reserve(static_cast<std::size_t>(count));
        for (std::int64_t id = lowest; id <= highest; id += increment) {
            Member member;
            member.member_kind = member_kind;
            member.index = static_cast<int>(id);
            members.push_back(member);
        }
    } catch (const std::bad_alloc &) {
        std::fputs("Error: Couldn't allocate member.\n", stderr);
        return 0;
    }
    if (!model.Add_Group_Members(state.group_id, std::move(members))) return 0;
    state.selected += count;
    return 1;
}

int read_nblock(Reader_Input &in, Mesh_Model &model) {
    if (!in.read_line()) return 0; // the format line
    if (!in.read_line()) return 0;
    std::string token;
    for (;;) {
        // A line that begins with N (the N,R5.3,LOC,-1 that ends the block)
        // is a command, not a node.
        if (in.line_length() > 0 && in.line()[0] == 'N') {
            for (int k = 0; k < 3; ++k)
                in.read_comma_token(token);
            if (token == "LOC") return 1;
            in.line_error("Only Cartesian coordinates supported");
            return 0;
        }
        const char *p = in.line();
        const char *end = p + in.line_length();
        int id = 0, ignored = 0;
        double xyz[3] = {0.0, 0.0, 0.0};
        int fields = 0;
        const char *q = scan_int(p, end, id);
        if (q) {
            ++fields;
            for (int k = 0; k < 2 && q; ++k) {
                q = scan_int(q, end, ignored);
                if (q) ++fields;
            }
            for (int k = 0; k < 3 && q; ++k) {
                q = scan_double(q, end, xyz[k]);
                if (q) ++fields;
            }
        }
        if (fields < 4) return 1;
        if (!model.Add_Node(id, xyz[0], xyz[1], xyz[2])) {
            in.line_error("Error adding nodes.\n");
            return 0;
        }
        if (!in.read_line()) return 1;
    }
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
    for (;;) {
        int field[19] = {};
        int fields = 0;
        const char *p = in.line();
        const char *end = text_end(in);
        while (fields < 19) {
            p = scan_int(p, end, field[fields]);
            if (!p) break;
            ++fields;
        }
        if (fields < 12 || field[0] == -1) return 1;
        // The node count is checked before the line's length, so that a
        // count no kind has (20-node bricks, whose ids go on past this line)
        // is reported. A line that lacks some of its node ids is an error:
        // storing a missing id as 0, or ending the block there and dropping
        // the elements after it, would both change the mesh unnoticed.
        int count = field[8];
        int kind = kind_for(count, options);
        if (kind < 0) {
            in.line_error("unrecognized element type\n.");
            return 0;
        }
        if (fields < count + 11) {
            in.line_error("element %d has %d of its %d node ids", field[10], fields - 11, count);
            return 0;
        }
        if (!model.Add_Element(field[10], kind, field + 11)) {
            in.line_error("Error adding Elements.\n");
            return 0;
        }
        if (!in.read_line()) return 1;
    }
}

} // namespace

int read_ansys(Reader_Input &in, Mesh_Model &model, const Run_Options &options) {
    Selection_State state;
    std::string command;
    std::string token;
    while (in.read_line()) {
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
