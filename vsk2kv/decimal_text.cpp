// Short decimal reals read directly, the others by std::from_chars.
#include "vsk2kv/decimal_text.h"

#include <cstdint>
#include <limits>
#include <system_error>

namespace vsk2kv {

namespace {

// The limits of the direct reading of T: significands up to 2^digits and
// powers of ten held exactly in T.
template <typename T> struct Direct;
// A float holds integers exactly up to 2^24, and 10^10 because its odd factor 5^10 = 9765625 is
// below 2^24. 5^11 = 48828125 is not, so the table stops here.
template <> struct Direct<float> {
    static constexpr std::uint64_t max_significand = std::uint64_t{1} << 24;
    static constexpr int max_power = 10;
    static constexpr float powers[max_power + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                    1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};
// The same reasoning gives 2^53 and 10^22 for double: 5^22 is below 2^53 and 5^23 is above it.
template <> struct Direct<double> {
    static constexpr std::uint64_t max_significand = std::uint64_t{1} << 53;
    static constexpr int max_power = 22;
    static constexpr double powers[max_power + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads [-]digits[.digits][(e|E)[+|-]digits] when its significand and power
// of ten are within the direct limits of T; false (nothing read) otherwise.
template <typename T>
bool read_directly(const char *first, const char *last, T &value, const char *&end) {
    const char *p = first;
    const bool negative = p < last && *p == '-';
    if (negative) ++p;
    std::uint64_t significand = 0;
    int power = 0;
    bool any_digit = false;
    // Both calls add to one significand, and each digit after the point lowers the power by one,
    // so 12.50 becomes 1250 with power -2.
    auto take_digits = [&](bool after_point) {
        for (; p < last && is_digit(*p); ++p) {
            any_digit = true;
            significand = significand * 10 + static_cast<std::uint64_t>(*p - '0');
            // Checking after every digit also keeps the 64-bit product from wrapping, as ten times
            // 2^53 plus 9 still fits.
            if (significand > Direct<T>::max_significand) return false;
            if (after_point) --power;
        }
        return true;
    };
    if (!take_digits(false)) return false;
    if (p < last && *p == '.') {
        ++p;
        if (!take_digits(true)) return false;
    }
    // A lone sign or point has no digits, so from_chars is left to report the error.
    if (!any_digit) return false;
    if (p < last && (*p == 'e' || *p == 'E')) {
        const char *q = p + 1;
        const bool negative_exponent = q < last && *q == '-';
        if (q < last && (*q == '-' || *q == '+')) ++q;
        if (q == last || !is_digit(*q)) return false; // the exponent is not part of the number
        int exponent = 0;
        for (; q < last && is_digit(*q); ++q) {
            exponent = exponent * 10 + (*q - '0');
            // Stops long before the int could overflow and leaves such exponents to from_chars.
            if (exponent > 1000) return false;
        }
        power += negative_exponent ? -exponent : exponent;
        p = q;
    }
    if (power < -Direct<T>::max_power || power > Direct<T>::max_power) return false;
    T v = static_cast<T>(significand);
    // Dividing by an exact power keeps this to a single rounding, where multiplying by 0.01 would
    // bring in an already rounded factor: 12.5e-1 is 125 with power -2, so 125 / 100 = 1.25.
    v = power >= 0 ? v * Direct<T>::powers[power] : v / Direct<T>::powers[-power];
    // Negating last lets -0 come out as negative zero.
    value = negative ? -v : v;
    end = p;
    return true;
}

template <typename T>
std::from_chars_result read_decimal_as(const char *first, const char *last, T &value) {
    const char *end = nullptr;
    // A refused direct reading has not touched value, so from_chars starts afresh from first.
    if (read_directly(first, last, value, end)) return {end, std::errc()};
    return std::from_chars(first, last, value);
}

} // namespace

std::from_chars_result read_decimal(const char *first, const char *last, float &value) {
    return read_decimal_as(first, last, value);
}

std::from_chars_result read_decimal(const char *first, const char *last, double &value) {
    return read_decimal_as(first, last, value);
}

} // namespace vsk2kv
