// Little-endian values and record markers, independent of the host's byte
// order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "converters/binio/binio.h"

namespace {

TEST(Byte_Order, IntegersAreLittleEndian) {
    const unsigned char one[4] = {0x01, 0x00, 0x00, 0x00};
    // Four different bytes, so that any mix-up of their order changes the value.
    const unsigned char mixed[4] = {0x78, 0x56, 0x34, 0x12};
    const unsigned char minus_one[4] = {0xff, 0xff, 0xff, 0xff};
    const unsigned char lowest[4] = {0x00, 0x00, 0x00, 0x80};
    EXPECT_EQ(binio::le_u32(one), 1u);
    EXPECT_EQ(binio::le_u32(mixed), 0x12345678u);
    EXPECT_EQ(binio::le_u32(minus_one), 0xffffffffu);
    EXPECT_EQ(binio::le_i32(minus_one), -1);
    EXPECT_EQ(binio::le_i32(lowest), INT32_MIN);
}

TEST(Byte_Order, RealsAreIeeeSinglePrecision) {
    const unsigned char one[4] = {0x00, 0x00, 0x80, 0x3f};
    // The bits are 0xc0200000: sign set, exponent field 128 for a factor of 2, fraction 0.25,
    // hence -(1.25 * 2).
    const unsigned char minus_two_and_half[4] = {0x00, 0x00, 0x20, 0xc0};
    // An exponent of all ones with a zero fraction; a stray fraction bit would make it a NaN and
    // fail the check.
    const unsigned char infinity[4] = {0x00, 0x00, 0x80, 0x7f};
    EXPECT_EQ(binio::le_f32(one), 1.0f);
    EXPECT_EQ(binio::le_f32(minus_two_and_half), -2.5f);
    EXPECT_TRUE(std::isinf(binio::le_f32(infinity)));
}

TEST(Byte_Order, RealsAreIeeeDoublePrecision) {
    const unsigned char one[8] = {0, 0, 0, 0, 0, 0, 0xf0, 0x3f};
    // 0.1 has bits in both halves: the low word comes first.
    const unsigned char tenth[8] = {0x9a, 0x99, 0x99, 0x99, 0x99, 0x99, 0xb9, 0x3f};
    const unsigned char minus_zero[8] = {0, 0, 0, 0, 0, 0, 0, 0x80};
    // Only the lowest bit is set, which gives the smallest subnormal, 2^-1074.
    const unsigned char smallest[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(binio::le_f64(one), 1.0);
    EXPECT_EQ(binio::le_f64(tenth), 0.1);
    // The sign needs its own check because -0.0 compares equal to 0.0.
    EXPECT_TRUE(std::signbit(binio::le_f64(minus_zero)));
    EXPECT_EQ(binio::le_f64(minus_zero), 0.0);
    EXPECT_EQ(binio::le_f64(smallest), 4.9406564584124654e-324);
}

TEST(Byte_Order, PutIsTheInverseOfRead) {
    for (std::uint32_t value : {0u, 1u, 80u, 0x12345678u, 0x80000000u, 0xffffffffu}) {
        unsigned char b[4];
        binio::put_le_u32(b, value);
        EXPECT_EQ(binio::le_u32(b), value);
    }
    // The round trip above would also pass if writing and reading shared the same wrong order, so
    // the position of the low byte is checked directly.
    unsigned char b[4];
    binio::put_le_u32(b, 12);
    EXPECT_EQ(b[0], 12);
    EXPECT_EQ(b[3], 0);
}

TEST(Record_Markers, GiveAndCloseTheLength) {
    unsigned char marker[binio::MARKER_SIZE];
    binio::put_le_u32(marker, 24);
    EXPECT_EQ(binio::marker_length(marker), 24);
    EXPECT_TRUE(binio::marker_closes(marker, 24));
    EXPECT_FALSE(binio::marker_closes(marker, 25));
    // With its top bit set the marker reads as a negative signed length, here -16.
    binio::put_le_u32(marker, 0xfffffff0u);
    EXPECT_LT(binio::marker_length(marker), 0);
}

} // namespace
