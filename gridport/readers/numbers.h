// Numbers in text with the rules of the "%d" and "%lg" conversions: leading
// white space is skipped, an optional sign, and the conversion stops at the
// first character that does not fit. Fast forms of both, for the blocks of
// numbers that make up most of a mesh file.
#pragma once

#include <cstdint>
#include <cstring>

namespace gridport {

// The classic white space: space, tab, line feed, vertical tab, form feed,
// carriage return.
inline bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The first byte at or after p that is not white space (end when none).
// Fixed-layout blocks pad their numbers with runs of blanks: eight bytes
// are looked at a time, up to the first one that is not a blank. Inline,
// as every field and token begins with it.
inline const char *skip_white(const char *p, const char *end) {
    while (end - p >= 8) {
        std::uint64_t word; // the build targets little-endian machines only
        std::memcpy(&word, p, sizeof word);
        const std::uint64_t other = word ^ 0x2020202020202020u;
        if (other != 0) {
            p += __builtin_ctzll(other) / 8;
            break;
        }
        p += 8;
    }
    while (p < end && is_white(*p))
        ++p;
    return p;
}

// Each returns the position after the number, or nullptr when no number
// starts at p (then value is left alone). Integers beyond the int range are
// clamped to it.
const char *scan_int(const char *p, const char *end, int &value);
const char *scan_double(const char *p, const char *end, double &value);

} // namespace gridport
