// Writes a one-block structured grid of NX x NY x NZ cells as a PLOT3D grid,
// in the binary form (length-framed records) or its text twin (the same
// single-precision values with 17 significant digits).
//
//   make_plot3d binary|text NX NY NZ OUTPUT
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void put_u32(std::FILE *out, std::uint32_t v) {
    unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                          static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, out);
}

void int_record(std::FILE *out, const std::vector<std::uint32_t> &values) {
    put_u32(out, static_cast<std::uint32_t>(4 * values.size()));
    for (std::uint32_t v : values)
        put_u32(out, v);
    put_u32(out, static_cast<std::uint32_t>(4 * values.size()));
}

// Coordinate c (0 x, 1 y, 2 z) of every point, i fastest: a slightly
// sheared box, so that the values have many digits.
std::vector<float> coordinates(int c, long ni, long nj, long nk) {
    std::vector<float> v;
    v.reserve(static_cast<std::size_t>(ni * nj * nk));
    for (long k = 0; k < nk; ++k)
        for (long j = 0; j < nj; ++j)
            for (long i = 0; i < ni; ++i) {
                const double x = i / 7.0, y = j / 3.0 + 0.01 * i, z = k / 9.0 + 0.001 * j;
                v.push_back(static_cast<float>(c == 0 ? x : c == 1 ? y : z));
            }
    return v;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 6 || (std::strcmp(argv[1], "binary") != 0 && std::strcmp(argv[1], "text") != 0)) {
        std::fputs("usage: make_plot3d binary|text NX NY NZ OUTPUT\n", stderr);
        return 2;
    }
    const bool binary = std::strcmp(argv[1], "binary") == 0;
    const long ni = std::atol(argv[2]) + 1, nj = std::atol(argv[3]) + 1,
               nk = std::atol(argv[4]) + 1;
    if (ni < 2 || nj < 2 || nk < 2) {
        std::fputs("make_plot3d: sizes must be positive\n", stderr);
        return 2;
    }
    std::FILE *out = std::fopen(argv[5], binary ? "wb" : "w");
    if (!out) {
        std::perror(argv[5]);
        return 1;
    }
    const std::size_t count = static_cast<std::size_t>(ni * nj * nk);
    if (binary) {
        int_record(out, {1});
        int_record(out, {static_cast<std::uint32_t>(ni), static_cast<std::uint32_t>(nj),
                         static_cast<std::uint32_t>(nk)});
        put_u32(out, static_cast<std::uint32_t>(12 * count));
        for (int c = 0; c < 3; ++c)
            for (float f : coordinates(c, ni, nj, nk)) {
                std::uint32_t u;
                std::memcpy(&u, &f, 4);
                put_u32(out, u);
            }
        put_u32(out, static_cast<std::uint32_t>(12 * count));
    } else {
        std::fprintf(out, "1\n%ld %ld %ld\n", ni, nj, nk);
        for (int c = 0; c < 3; ++c) {
            std::size_t n = 0;
            for (float f : coordinates(c, ni, nj, nk))
                std::fprintf(out, "%.17g%c", static_cast<double>(f), ++n % 5 == 0 ? '\n' : ' ');
            std::fputc('\n', out);
        }
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[5]);
        return 1;
    }
    return 0;
}
