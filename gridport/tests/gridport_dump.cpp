// gridport_dump: a test tool. Takes gridport's command line, runs only the
// chosen reader's read operation on a fresh model and writes the model as
// the reader left it on standard output, one record per line:
//   nodes <count>            N <id> <x> <y> <z>
//   elements <count>         E <id> <kind> <node ids of the kind>
//   groups <count>           G <id> <type> <member count> <name>
//                              M <member kind> <index> <face number>
//   couples <count>          C <kind> <parent element> <parent face> <child count>
//                              <child element> <child face> ...
//   status <read operation's return value>
// The exit status is 0 when the read operation returned 1.
#include <cstdio>
#include <new>

#include "gridport/driver.h"

using namespace gridport;

namespace {

void dump_nodes(const Mesh_Model &m) {
    std::printf("nodes %d\n", m.node_count());
    for (const Node &n : m.nodes)
        std::printf("N %d %.17g %.17g %.17g\n", n.id, n.x, n.y, n.z);
}

void dump_elements(const Mesh_Model &m) {
    std::printf("elements %d\n", m.element_count());
    for (const Element &e : m.elements) {
        std::printf("E %d %d", e.id, e.kind);
        for (int k = 0; k < Kind_Nodes(e.kind); ++k)
            std::printf(" %d", e.nodes[static_cast<std::size_t>(k)]);
        std::fputc('\n', stdout);
    }
}

void dump_groups(const Mesh_Model &m) {
    std::printf("groups %d\n", m.group_count());
    for (const Group &g : m.groups) {
        std::printf("G %d %d %d %s\n", g.id, g.type, g.member_count(), g.name.c_str());
        for (const Member &mb : Listed_Members(g))
            std::printf("M %d %d %d\n", mb.member_kind, mb.index, mb.face_number);
    }
}

void dump_couples(const Mesh_Model &m) {
    std::printf("couples %d\n", m.couple_count());
    for (const Face_Couple &c : m.couples) {
        std::printf("C %d %d %d %d", c.couple_kind, c.parent_element, c.parent_face, c.child_count);
        for (int j = 0; j < c.child_count && j < MAX_COUPLE_CHILDREN; ++j)
            std::printf(" %d %d", c.child_elements[static_cast<std::size_t>(j)],
                        c.child_faces[static_cast<std::size_t>(j)]);
        std::fputc('\n', stdout);
    }
}

} // namespace

int main(int argc, char **argv) {
    Run_Options options;
    Reader_Input in;
    const int start = begin_run(argc, argv, options, in);
    if (start != RUN_GOES_ON) return status_of_start(start);

    Mesh_Model model(options);
    int status = 0;
    try {
        status = run_reader(in, model, options);
    } catch (const std::bad_alloc &) {
        std::fputs("Error: out of memory.\n", stderr);
        status = 0;
    }
    input_read_whole(in, options);
    dump_nodes(model);
    dump_elements(model);
    dump_groups(model);
    dump_couples(model);
    std::printf("status %d\n", status);
    std::fflush(stdout);
    return status == 1 ? 0 : 1;
}
