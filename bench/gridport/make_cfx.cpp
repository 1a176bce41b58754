// Writes a CFX-4 geometry file of two blocks of NX x NY x NZ cells glued on
// the high-i face of the first and the low-i face of the second, with an
// inlet, an outlet and walls along the bottom of both blocks.
//
//   make_cfx NX NY NZ OUTPUT
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fputs("usage: make_cfx NX NY NZ OUTPUT\n", stderr);
        return 2;
    }
    const long nx = std::atol(argv[1]), ny = std::atol(argv[2]), nz = std::atol(argv[3]);
    if (nx < 1 || ny < 1 || nz < 1) {
        std::fputs("make_cfx: sizes must be positive\n", stderr);
        return 2;
    }
    std::FILE *out = std::fopen(argv[4], "w");
    if (!out) {
        std::perror(argv[4]);
        return 1;
    }
    std::fprintf(out, "/* GRID FILE written by make_cfx */\n 2 6 1 %ld 0\n", 2 * nx * ny * nz);
    std::fputs("/* BLOCK NAMES AND SIZE */\n", out);
    std::fprintf(out, "%-32s %ld %ld %ld\n%-32s %ld %ld %ld\n", "FIRST", nx, ny, nz, "SECOND", nx,
                 ny, nz);
    std::fputs("/* PATCH TYPE, NAME, NUMBER, START AND END, DIRECTION, BLOCK */\n", out);
    const char *line = "%-8s %-32s %d %ld %ld %ld %ld %ld %ld %d %d 0\n";
    std::fprintf(out, line, "BLKBDY", "GLUE-1", 1, nx, nx, 1L, ny, 1L, nz, 1, 1);
    std::fprintf(out, line, "BLKBDY", "GLUE-2", 2, 1L, 1L, 1L, ny, 1L, nz, 4, 2);
    std::fprintf(out, line, "INLET", "INFLOW", 3, 1L, 1L, 1L, ny, 1L, nz, 4, 1);
    std::fprintf(out, line, "OUTLET", "OUTFLOW", 4, nx, nx, 1L, ny, 1L, nz, 1, 2);
    std::fprintf(out, line, "WALL", "BOTTOM", 5, 1L, nx, 1L, 1L, 1L, nz, 5, 1);
    std::fprintf(out, line, "WALL", "BOTTOM", 6, 1L, nx, 1L, 1L, 1L, nz, 5, 2);
    std::fputs("/* BLOCK TO BLOCK GLUEING INFORMATION */\n 1 2 1 2 3 0\n", out);
    for (int b = 0; b < 2; ++b) {
        std::fprintf(out, "/* VERTEX CO-ORDS OF BLOCK %d */\n", b + 1);
        for (long k = 0; k <= nz; ++k)
            for (long j = 0; j <= ny; ++j)
                for (long i = 0; i <= nx; ++i)
                    std::fprintf(out, "%e %e %e\n", (b * nx + i) / 7.0, j / 3.0 + 0.01 * i,
                                 k / 9.0);
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[4]);
        return 1;
    }
    return 0;
}
