// Writes a structured block of hexahedra as a PELVAN neutral file: the
// control section, nodes, bricks (seven node ids on the element line, the
// eighth on a continuation line), one element group of all bricks and a
// boundary-condition set of element faces on each of the six sides.
//
//   make_pelvan NX NY NZ OUTPUT
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

long node_id(long nx, long ny, long i, long j, long k) {
    return 1 + i + (nx + 1) * (j + (ny + 1) * k);
}

long brick_id(long nx, long ny, long i, long j, long k) {
    return 1 + i + nx * (j + ny * k);
}

struct Side {
    const char *name;
    int code;  // boundary code
    int face;  // file face number of a brick: 1 -y, 2 +x, 3 +y, 4 -x, 5 -z, 6 +z
    int axis;  // 0 i, 1 j, 2 k
    bool high; // the side at the highest index
};

void write_side(std::FILE *out, const Side &s, long nx, long ny, long nz) {
    const long n[3] = {nx, ny, nz};
    const int a = (s.axis + 1) % 3, b = (s.axis + 2) % 3;
    std::fprintf(out, " BOUNDARY CONDITIONS 2.4.6\n%32s%8d%8ld%8d%8d\n", s.name, 1, n[a] * n[b], 0,
                 s.code);
    for (long v = 0; v < n[b]; ++v)
        for (long u = 0; u < n[a]; ++u) {
            long ijk[3];
            ijk[s.axis] = s.high ? n[s.axis] - 1 : 0;
            ijk[a] = u;
            ijk[b] = v;
            std::fprintf(out, "%10ld%5d%5d\n", brick_id(nx, ny, ijk[0], ijk[1], ijk[2]), 4, s.face);
        }
    std::fputs("ENDOFSECTION\n", out);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: make_pelvan NX NY NZ OUTPUT\n");
        return 1;
    }
    const long nx = std::atol(argv[1]), ny = std::atol(argv[2]), nz = std::atol(argv[3]);
    if (nx < 1 || ny < 1 || nz < 1) {
        std::fprintf(stderr, "make_pelvan: bad arguments\n");
        return 1;
    }
    std::FILE *out = std::fopen(argv[4], "w");
    if (!out) {
        std::perror(argv[4]);
        return 1;
    }
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    const long nodes = (nx + 1) * (ny + 1) * (nz + 1), bricks = nx * ny * nz;

    std::fprintf(out,
                 "        CONTROL INFO 2.4.6\n** PELVAN NEUTRAL FILE\nblock %ld x %ld x %ld\n"
                 "PROGRAM:  make_pelvan     VERSION:  2.4.6\nbench\n"
                 "     NUMNP     NELEM     NGRPS    NBSETS     NDP     NDFVL\n"
                 "%10ld%10ld%10d%10d%10d%10d\nENDOFSECTION\n",
                 nx, ny, nz, nodes, bricks, 1, 6, 3, 3);
    std::fputs("   NODAL COORDINATES 2.4.6\n", out);
    for (long k = 0; k <= nz; ++k)
        for (long j = 0; j <= ny; ++j)
            for (long i = 0; i <= nx; ++i)
                std::fprintf(out, "%10ld%20.11e%20.11e%20.11e\n", node_id(nx, ny, i, j, k),
                             i * 0.01, j * 0.01, k * 0.01);
    std::fputs("ENDOFSECTION\n      ELEMENTS/CELLS 2.4.6\n", out);
    for (long k = 0; k < nz; ++k)
        for (long j = 0; j < ny; ++j)
            for (long i = 0; i < nx; ++i) {
                // The file's brick order: the bottom corners in i then j
                // order, then the top corners.
                long n[8];
                for (int c = 0; c < 8; ++c)
                    n[c] = node_id(nx, ny, i + (c & 1), j + (c >> 1 & 1), k + (c >> 2));
                std::fprintf(out, "%8ld%3d%3d %8ld%8ld%8ld%8ld%8ld%8ld%8ld\n%15s%8ld\n",
                             brick_id(nx, ny, i, j, k), 4, 8, n[0], n[1], n[2], n[3], n[4], n[5],
                             n[6], "", n[7]);
            }
    std::fputs("ENDOFSECTION\n       ELEMENT GROUP 2.4.6\n", out);
    std::fprintf(out, "GROUP:%11d ELEMENTS:%11ld MATERIAL:%11d NFLAGS:%11d\n%32s\n%8d\n", 1, bricks,
                 2, 1, "fluid", 0);
    for (long e = 1; e <= bricks; ++e)
        std::fprintf(out, "%8ld%s", e, e % 10 == 0 || e == bricks ? "\n" : "");
    std::fputs("ENDOFSECTION\n", out);
    const Side sides[6] = {{"inlet", 13, 4, 0, false},  {"outlet", 36, 2, 0, true},
                           {"front", 38, 1, 1, false},  {"back", 38, 3, 1, true},
                           {"bottom", 38, 5, 2, false}, {"top", 38, 6, 2, true}};
    for (const Side &s : sides)
        write_side(out, s, nx, ny, nz);
    if (std::fclose(out) != 0) {
        std::perror(argv[4]);
        return 1;
    }
    return 0;
}
