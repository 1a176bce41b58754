// The "%d" and "%lg" rules over text: integers eight digits at a time,
// reals through std::from_chars with the library conversion for the forms
// it does not take.
#include "gridport/readers/numbers.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace gridport {

namespace {

constexpr std::uint64_t EACH_BYTE = 0x0101010101010101u;

// Eight bytes of text as one word, the first byte in the lowest bits.
std::uint64_t load_word(const char *p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word; // the build targets little-endian machines only
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The number of decimal digits that begin the eight bytes of word (0..8).
// A byte is a digit when its high half is 3 both as it is and with 6 added;
// a carry of that addition comes only from a byte of 0xFA or more, which
// is not a digit, and reaches only the bytes after it.
int leading_digits(std::uint64_t word) {
    constexpr std::uint64_t high = 0xF0 * EACH_BYTE, three = 0x30 * EACH_BYTE;
    const std::uint64_t other = ((word & high) ^ three) | (((word + 6 * EACH_BYTE) & high) ^ three);
    return other == 0 ? 8 : __builtin_ctzll(other) / 8;
}

// The value of the first count (1..8) digits of word: they are moved to the
// top, the bytes below them read as leading zeros, and pairs, fours and the
// eight are combined by multiplication.
std::uint32_t digits_value(std::uint64_t word, int count) {
    std::uint64_t v = (word << (8 * (8 - count))) & (0x0F * EACH_BYTE);
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
    return static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
}

// The library conversion on a terminated copy of [p, end).
const char *library_double(const char *p, const char *end, char *copy, double &value) {
    const std::size_t n = static_cast<std::size_t>(end - p);
    std::memcpy(copy, p, n);
    copy[n] = '\0';
    char *stop = nullptr;
    const double v = std::strtod(copy, &stop);
    if (stop == copy) return nullptr;
    value = v;
    return p + (stop - copy);
}

// "%lg" for the rare forms that the fast parser does not take (hexadecimal
// reals, values beyond the double range): the library conversion on a
// terminated copy of the text up to its first white space, which no number
// holds. A copy of up to 511 bytes is made on the stack, a longer one (a
// long run of digits on a long line) whole, so that no number is cut.
const char *scan_double_slow(const char *p, const char *end, double &value) {
    const char *stop = p;
    while (stop < end && !is_white(*stop))
        ++stop;
    char copy[512];
    if (static_cast<std::size_t>(stop - p) < sizeof copy)
        return library_double(p, stop, copy, value);
    std::string longer(static_cast<std::size_t>(stop - p) + 1, '\0');
    return library_double(p, stop, longer.data(), value);
}

} // namespace

const char *scan_int(const char *p, const char *end, int &value) {
    p = skip_white(p, end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || !is_digit(*p)) return nullptr;
    std::int64_t v = 0;
    // The digits of a number in a fixed-width field, eight at a time: fewer
    // than nine digits never reach the bound below.
    if (end - p >= 8) {
        const std::uint64_t word = load_word(p);
        const int count = leading_digits(word);
        v = digits_value(word, count);
        p += count;
    }
    while (p < end && is_digit(*p)) {
        if (v <= static_cast<std::int64_t>(INT_MAX) + 1) v = v * 10 + (*p - '0');
        ++p;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    value = static_cast<int>(v);
    return p;
}

const char *scan_double(const char *p, const char *end, double &value) {
    p = skip_white(p, end);
    const char *start = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return scan_double_slow(start, end, value);
    if (p < end && (*p == '+' || *p == '-')) return nullptr;
    double v = 0;
    auto [stop, ec] = std::from_chars(p, end, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) return scan_double_slow(start, end, value);
    if (ec != std::errc()) return nullptr;
    value = negative ? -v : v;
    return stop;
}

} // namespace gridport
