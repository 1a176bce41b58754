// Writes a closed torus surface as a binary STL file: a grid of NU x NV
// quadrilaterals round the two circles of the torus, each split into two
// triangles, so 2 * NU * NV facets whose vertices each appear in six facets.
//
//   make_stl NU NV OUTPUT
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void put_u32(unsigned char *p, std::uint32_t v) {
    for (int b = 0; b < 4; ++b)
        p[b] = static_cast<unsigned char>((v >> (8 * b)) & 0xff);
}

void put_f32(unsigned char *p, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    put_u32(p, v);
}

struct Point {
    float x, y, z;
};

// The grid point (i, j), the indices taken round the circles.
Point torus_point(long i, long j, long nu, long nv) {
    const double pi = 3.14159265358979323846;
    const double u = 2 * pi * static_cast<double>(i % nu) / static_cast<double>(nu);
    const double v = 2 * pi * static_cast<double>(j % nv) / static_cast<double>(nv);
    const double r = 3.0 + std::cos(v);
    return {static_cast<float>(r * std::cos(u)), static_cast<float>(r * std::sin(u)),
            static_cast<float>(std::sin(v))};
}

void put_facet(unsigned char *p, const Point &a, const Point &b, const Point &c) {
    std::memset(p, 0, 50); // normal and attribute bytes
    const Point v[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        put_f32(p + 12 + 12 * k, v[k].x);
        put_f32(p + 16 + 12 * k, v[k].y);
        put_f32(p + 20 + 12 * k, v[k].z);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_stl NU NV OUTPUT\n");
        return 2;
    }
    const long nu = std::atol(argv[1]), nv = std::atol(argv[2]);
    if (nu < 3 || nv < 3 || 2 * nu * nv > 2000000000L) {
        std::fprintf(stderr, "make_stl: NU and NV from 3, at most 1e9 quadrilaterals\n");
        return 2;
    }
    std::FILE *out = std::fopen(argv[3], "wb");
    if (!out) {
        std::perror(argv[3]);
        return 1;
    }
    unsigned char head[84] = {};
    std::memcpy(head, "binary torus", 12);
    put_u32(head + 80, static_cast<std::uint32_t>(2 * nu * nv));
    std::fwrite(head, 1, sizeof head, out);
    std::vector<unsigned char> row(static_cast<std::size_t>(100 * nu));
    for (long j = 0; j < nv; ++j) {
        for (long i = 0; i < nu; ++i) {
            const Point p00 = torus_point(i, j, nu, nv), p10 = torus_point(i + 1, j, nu, nv);
            const Point p11 = torus_point(i + 1, j + 1, nu, nv), p01 = torus_point(i, j + 1, nu, nv);
            put_facet(row.data() + 100 * i, p00, p10, p11);
            put_facet(row.data() + 100 * i + 50, p00, p11, p01);
        }
        std::fwrite(row.data(), 1, row.size(), out);
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
