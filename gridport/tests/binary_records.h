// Length-framed binary records for the tests of the binary readers:
//   <length> <values, little-endian> <length>
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gridport {

namespace gp_records {

inline void put_u32(std::string &out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((v >> (8 * k)) & 0xff);
}

inline std::uint32_t float_bits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A record of raw payload bytes with the given markers.
inline std::string framed(const std::string &payload, std::int32_t head, std::int32_t tail) {
    std::string out;
    put_u32(out, static_cast<std::uint32_t>(head));
    out += payload;
    put_u32(out, static_cast<std::uint32_t>(tail));
    return out;
}

inline std::string bytes_record(const std::string &payload) {
    const auto n = static_cast<std::int32_t>(payload.size());
    return framed(payload, n, n);
}

inline std::string int_record(const std::vector<int> &values) {
    std::string payload;
    for (int v : values)
        put_u32(payload, static_cast<std::uint32_t>(v));
    return bytes_record(payload);
}

// Single-precision reals, then the raw bytes of extra (such as integers
// after the reals).
inline std::string float_record(const std::vector<float> &values, const std::string &extra = "") {
    std::string payload;
    for (float v : values)
        put_u32(payload, float_bits(v));
    return bytes_record(payload + extra);
}

// Double-precision reals, low word first, then the raw bytes of extra.
inline std::string double_record(const std::vector<double> &values, const std::string &extra = "") {
    std::string payload;
    for (double v : values) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        put_u32(payload, static_cast<std::uint32_t>(u));
        put_u32(payload, static_cast<std::uint32_t>(u >> 32));
    }
    return bytes_record(payload + extra);
}

// count 4-byte integers of value (IBLANK values, say) as raw payload bytes.
inline std::string int_bytes(int count, int value) {
    std::string out;
    for (int k = 0; k < count; ++k)
        put_u32(out, static_cast<std::uint32_t>(value));
    return out;
}

} // namespace gp_records

} // namespace gridport
