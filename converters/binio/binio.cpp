// Little-endian values assembled byte by byte.
#include "converters/binio/binio.h"

#include <cstring>

namespace binio {

std::uint32_t le_u32(const unsigned char *b) {
    // Each byte is widened to unsigned before its shift: as a plain int, a top byte of 0x80 or
    // more shifted by 24 would run into the sign bit.
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::int32_t le_i32(const unsigned char *b) {
    const std::uint32_t u = le_u32(b);
    std::int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
}

float le_f32(const unsigned char *b) {
    const std::uint32_t u = le_u32(b);
    float f;
    std::memcpy(&f, &u, sizeof f);
    return f;
}

double le_f64(const unsigned char *b) {
    // The high word is widened to 64 bits first, since shifting a 32-bit value by 32 is undefined.
    const std::uint64_t u = le_u32(b) | static_cast<std::uint64_t>(le_u32(b + 4)) << 32;
    double d;
    std::memcpy(&d, &u, sizeof d);
    return d;
}

void put_le_u32(unsigned char *b, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        b[k] = static_cast<unsigned char>(value >> (8 * k));
}

} // namespace binio
