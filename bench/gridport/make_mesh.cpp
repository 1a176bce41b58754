// Writes a structured block mesh as an ANSYS archive in block form: a node
// block, an element block (hexahedra, or each hexahedron split into two
// wedges or six tetrahedra) and node-selection boundary groups on the six
// sides of the block.
//
//   make_mesh hex|wedge|tet NX NY NZ OUTPUT [dup|commands]
//
// With dup every node is written twice (the copy's id is offset by the node
// count, its position moved by 1e-10) and every other cell names the
// copies, so that the mesh is whole only after node merging (-m). With
// commands the nodes and elements are N and EN commands instead of blocks
// (wedges as hexahedra with repeated nodes).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

long node_id(long nx, long ny, long i, long j, long k) {
    return 1 + i + (nx + 1) * (j + (ny + 1) * k);
}

// The element as a command: the node ids of a hexahedron, a wedge given as
// a hexahedron whose third and seventh corners repeat, a tetrahedron as its
// four ids.
void element_command(std::FILE *out, long id, const long *n, int count) {
    std::fprintf(out, "EN,%ld", id);
    if (count == 6) {
        const long h[8] = {n[0], n[1], n[2], n[2], n[3], n[4], n[5], n[5]};
        for (long v : h)
            std::fprintf(out, ",%ld", v);
    } else {
        for (int k = 0; k < count; ++k)
            std::fprintf(out, ",%ld", n[k]);
    }
    std::fputc('\n', out);
}

bool commands = false; // the nodes and elements as N and EN commands

void element_line(std::FILE *out, long id, const long *n, int count) {
    if (commands) return element_command(out, id, n, count);
    // material, type, real, section, csys, birth, solid ref, shape, nodes,
    // exclusion key, element id, node ids
    std::fprintf(out, "%9d%9d%9d%9d%9d%9d%9d%9d%9d%9d%9ld", 1, 1, 1, 1, 0, 0, 0, 0, count, 0, id);
    for (int k = 0; k < count; ++k)
        std::fprintf(out, "%9ld", n[k]);
    std::fputc('\n', out);
}

// One group of nodes selected by ranges, ended by a component definition.
void select_side(std::FILE *out, const char *name, long nx, long ny, long nz, int axis,
                 long value) {
    bool first = true;
    // Ranges run along i (contiguous ids) or with a step along j or k.
    if (axis == 2) {
        std::fprintf(out, "NSEL,S,NODE,,%ld,%ld,1\n", node_id(nx, ny, 0, 0, value),
                     node_id(nx, ny, nx, ny, value));
    } else if (axis == 1) {
        for (long k = 0; k <= nz; ++k, first = false)
            std::fprintf(out, "NSEL,%s,NODE,,%ld,%ld,1\n", first ? "S" : "A",
                         node_id(nx, ny, 0, value, k), node_id(nx, ny, nx, value, k));
    } else {
        for (long k = 0; k <= nz; ++k, first = false)
            std::fprintf(out, "NSEL,%s,NODE,,%ld,%ld,%ld\n", first ? "S" : "A",
                         node_id(nx, ny, value, 0, k), node_id(nx, ny, value, ny, k), nx + 1);
    }
    std::fprintf(out, "CM,%s,NODE\n", name);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 6 && !(argc == 7 && (std::strcmp(argv[6], "dup") == 0 ||
                                     std::strcmp(argv[6], "commands") == 0))) {
        std::fprintf(stderr, "usage: make_mesh hex|wedge|tet NX NY NZ OUTPUT [dup|commands]\n");
        return 1;
    }
    const std::string kind = argv[1];
    const long nx = std::atol(argv[2]), ny = std::atol(argv[3]), nz = std::atol(argv[4]);
    if ((kind != "hex" && kind != "wedge" && kind != "tet") || nx < 1 || ny < 1 || nz < 1) {
        std::fprintf(stderr, "make_mesh: bad arguments\n");
        return 1;
    }
    const bool dup = argc == 7 && std::strcmp(argv[6], "dup") == 0;
    commands = argc == 7 && !dup;
    const long node_count = (nx + 1) * (ny + 1) * (nz + 1);
    std::FILE *out = std::fopen(argv[5], "w");
    if (!out) {
        std::perror(argv[5]);
        return 1;
    }
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);

    std::fprintf(out, "/PREP7\n");
    if (commands) {
        for (long k = 0; k <= nz; ++k)
            for (long j = 0; j <= ny; ++j)
                for (long i = 0; i <= nx; ++i)
                    std::fprintf(out, "N,%ld,%.10g,%.10g,%.10g\n", node_id(nx, ny, i, j, k),
                                 i * 0.01, j * 0.01, k * 0.01);
    }
    if (!commands) std::fprintf(out, "NBLOCK,6,SOLID\n(3i9,6e21.13e3)\n");
    for (long k = 0; k <= nz && !commands; ++k)
        for (long j = 0; j <= ny; ++j)
            for (long i = 0; i <= nx; ++i)
                std::fprintf(out, "%9ld%9d%9d%21.13e%21.13e%21.13e\n", node_id(nx, ny, i, j, k), 0,
                             0, i * 0.01, j * 0.01, k * 0.01);
    if (dup)
        for (long k = 0; k <= nz; ++k)
            for (long j = 0; j <= ny; ++j)
                for (long i = 0; i <= nx; ++i)
                    std::fprintf(out, "%9ld%9d%9d%21.13e%21.13e%21.13e\n",
                                 node_id(nx, ny, i, j, k) + node_count, 0, 0, i * 0.01 + 1e-10,
                                 j * 0.01, k * 0.01 - 1e-10);
    if (!commands) std::fprintf(out, "N,R5.3,LOC,-1,\nEBLOCK,19,SOLID\n(19i9)\n");
    long id = 1;
    for (long k = 0; k < nz; ++k)
        for (long j = 0; j < ny; ++j)
            for (long i = 0; i < nx; ++i) {
                long h[8] = {node_id(nx, ny, i, j, k),
                             node_id(nx, ny, i + 1, j, k),
                             node_id(nx, ny, i + 1, j + 1, k),
                             node_id(nx, ny, i, j + 1, k),
                             node_id(nx, ny, i, j, k + 1),
                             node_id(nx, ny, i + 1, j, k + 1),
                             node_id(nx, ny, i + 1, j + 1, k + 1),
                             node_id(nx, ny, i, j + 1, k + 1)};
                if (dup && (i + j + k) % 2 == 1)
                    for (long &n : h)
                        n += node_count;
                if (kind == "hex") {
                    element_line(out, id++, h, 8);
                } else if (kind == "wedge") {
                    const long a[6] = {h[0], h[1], h[2], h[4], h[5], h[6]};
                    const long b[6] = {h[0], h[2], h[3], h[4], h[6], h[7]};
                    element_line(out, id++, a, 6);
                    element_line(out, id++, b, 6);
                } else {
                    static const int tets[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                                   {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
                    for (const auto &t : tets) {
                        const long n[4] = {h[t[0]], h[t[1]], h[t[2]], h[t[3]]};
                        element_line(out, id++, n, 4);
                    }
                }
            }
    if (!commands) std::fprintf(out, "%9d\n", -1);

    select_side(out, "XMIN", nx, ny, nz, 0, 0);
    select_side(out, "XMAX", nx, ny, nz, 0, nx);
    select_side(out, "YMIN", nx, ny, nz, 1, 0);
    select_side(out, "YMAX", nx, ny, nz, 1, ny);
    select_side(out, "ZMIN", nx, ny, nz, 2, 0);
    select_side(out, "ZMAX", nx, ny, nz, 2, nz);
    std::fprintf(out, "FINISH\n");
    if (std::fclose(out) != 0) {
        std::perror(argv[5]);
        return 1;
    }
    return 0;
}
