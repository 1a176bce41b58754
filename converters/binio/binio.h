// Byte-order and record-marker helpers of the binary inputs: 4-byte
// little-endian integers, IEEE single- and double-precision reals assembled
// byte by byte (whatever the host's byte order), and the 4-byte length
// markers that frame every record of an unformatted file:
//     <length> <length bytes of data> <length>
#pragma once

#include <cstddef>
#include <cstdint>

namespace binio {

// Bytes of one record marker.
constexpr std::size_t MARKER_SIZE = 4;

// The unsigned 32-bit value of four little-endian bytes.
std::uint32_t le_u32(const unsigned char *bytes);
// The signed 32-bit value of four little-endian bytes (two's complement).
std::int32_t le_i32(const unsigned char *bytes);
// The IEEE single-precision real of four little-endian bytes.
float le_f32(const unsigned char *bytes);
// The IEEE double-precision real of eight little-endian bytes.
double le_f64(const unsigned char *bytes);

// Writes value as four little-endian bytes.
void put_le_u32(unsigned char *bytes, std::uint32_t value);

// The data length a record marker gives (negative in a broken file).
inline std::int32_t marker_length(const unsigned char *marker) {
    return le_i32(marker);
}
// True when a record's closing marker repeats the length of its opening one.
inline bool marker_closes(const unsigned char *marker, std::int32_t length) {
    return le_i32(marker) == length;
}

} // namespace binio
