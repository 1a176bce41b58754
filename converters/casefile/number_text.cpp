// Number text identical to printf's conversions, produced with std::to_chars.
#include "converters/casefile/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace casefile {

namespace {

// Right-aligns the text [start, end) in a field of the given width, as
// printf does for a width without flags.
char *pad_left(char *start, char *end, int width) {
    std::ptrdiff_t length = end - start;
    if (width <= length) return end;
    std::ptrdiff_t shift = width - length;
    std::memmove(start + shift, start, static_cast<std::size_t>(length));
    std::memset(start, ' ', static_cast<std::size_t>(shift));
    return start + width;
}

// printf's text of a NaN, with its sign.
char *nan_text(char *p, double value) {
    const char *text = std::signbit(value) ? "-nan" : "nan";
    std::size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
}

// The exact conversion: to_chars in scientific form rounds exactly, like
// printf, and writes at least two exponent digits.
char *exact_e(char *p, double value, int width, int precision) {
    char *end = std::isnan(value) ? nan_text(p, value)
                                  : std::to_chars(p, p + precision + 32, value,
                                                  std::chars_format::scientific, precision)
                                        .ptr;
    return pad_left(p, end, width);
}

// Decimal powers 10^k for k in [min_power, max_power], each the double
// nearest the exact power (strtod rounds correctly).
constexpr int min_power = -307, max_power = 308;
struct Powers_Of_Ten {
    double value[max_power - min_power + 1];
    Powers_Of_Ten() {
        for (int k = min_power; k <= max_power; ++k)
            value[k - min_power] = std::strtod(("1e" + std::to_string(k)).c_str(), nullptr);
    }
};
const Powers_Of_Ten powers;

constexpr char digit_pairs[] = "00010203040506070809101112131415161718192021222324"
                               "25262728293031323334353637383940414243444546474849"
                               "50515253545556575859606162636465666768697071727374"
                               "75767778798081828384858687888990919293949596979899";

// Writes the n decimal digits of value (zero-padded on the left) ending at end.
void put_digits(char *end, std::uint64_t value, int n) {
    while (n >= 2) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * (value % 100), 2);
        value /= 100;
        n -= 2;
    }
    if (n == 1) *--end = static_cast<char>('0' + value % 10);
}

constexpr std::uint64_t whole_powers[] = {
    1,           10,           100,           1000,           10000,
    100000,      1000000,      10000000,      100000000,      1000000000,
    10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000};

// The precisions the short path serves: the scaled value has at most 15
// digits, well inside the 53 bits of a double.
constexpr int fast_max_precision = 14;

// The significant digits of |value| rounded to precision + 1 digits, and its
// decimal exponent, found with one multiplication by a power of ten. The
// power and the product are each rounded once, so the scaled value is off by
// less than 2.3e-16 of itself; a rounding that close to a tie (or a value
// beyond the table of powers) is left to the exact conversion: false.
bool short_digits(double a, int precision, std::uint64_t &digits, int &exponent) {
    const double low = powers.value[precision - min_power];
    const double high = powers.value[precision + 1 - min_power];
    std::uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    // 2^b <= a < 2^(b+1) for normal values (subnormal ones start lower, and
    // the loop below corrects the estimate or leaves them to the exact way).
    const int b = static_cast<int>(bits >> 52) - 1023;
    int e = (b * 1233) >> 12; // floor(b log10 2): the decimal exponent or one less
    double s = 0.0;
    for (int attempt = 0;; ++attempt) {
        const int k = precision - e;
        if (attempt == 3 || k < min_power || k > max_power) return false;
        s = a * powers.value[k - min_power];
        if (s < low)
            --e;
        else if (s >= high)
            ++e;
        else
            break;
    }
    const double whole = static_cast<double>(static_cast<std::uint64_t>(s));
    const double fraction = s - whole;
    if (std::fabs(fraction - 0.5) <= high * 4e-16) return false;
    digits = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1u : 0u);
    if (static_cast<double>(digits) >= high) { // 9.99...95 rounds up to 10.00...0
        digits /= 10;
        ++e;
    }
    exponent = e;
    return true;
}

// The nine significant digits of a single-precision value a (|value|,
// normal, 2^b <= a < 2^(b+1)) and its decimal exponent e, so that a rounds
// to digits * 10^(e-8). The decimal exponent is first estimated from the
// binary one, then corrected; s = a * 10^(8-e) then lies in [1e8, 1e9) and
// its nearest integer gives the digits. The product (or quotient) by an
// exact power of ten is rounded once, so s is off by at most 2^-23 from the
// exact value; a rounding that close to a tie, or a power of ten beyond the
// exact ones, is left to the exact conversion: false.
bool nine_digits(double a, int b, std::uint32_t &digits, int &e) {
    // Powers of ten that a double holds exactly.
    static constexpr double ten[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    e = b >= 0 ? b * 1233 >> 12 : -((-b * 1233 + 4095) >> 12);
    double s = 0.0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int k = 8 - e;
        if (k < -22 || k > 22) return false;
        s = k >= 0 ? a * ten[k] : a / ten[-k];
        if (s < 1e8)
            --e;
        else if (s >= 1e9)
            ++e;
        else
            break;
    }
    if (!(s >= 1e8 && s < 1e9)) return false;
    const std::uint32_t whole = static_cast<std::uint32_t>(s);
    const double fraction = s - static_cast<double>(whole);
    if (std::fabs(fraction - 0.5) < 1e-6 || s - 1e8 < 1e-6 || 1e9 - s < 1e-6) return false;
    digits = whole + (fraction > 0.5 ? 1u : 0u);
    if (digits >= 1000000000u) {
        digits = 100000000u;
        ++e;
    }
    return true;
}

} // namespace

char *format_e(char *p, double value, int width, int precision) {
    if (precision < 0 || precision > fast_max_precision || !std::isfinite(value))
        return exact_e(p, value, width, precision);
    const double a = std::fabs(value);
    std::uint64_t digits = 0;
    int exponent = 0;
    if (a != 0.0 && !short_digits(a, precision, digits, exponent))
        return exact_e(p, value, width, precision);
    // [-]d[.ddd]e(+|-)XX[X]: written right after the padding.
    const unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    const int exponent_digits = magnitude >= 100 ? 3 : 2;
    const int length = (std::signbit(value) ? 1 : 0) + 1 + (precision > 0 ? precision + 1 : 0) + 2 +
                       exponent_digits;
    if (width > length) {
        std::memset(p, ' ', static_cast<std::size_t>(width - length));
        p += width - length;
    }
    if (std::signbit(value)) *p++ = '-';
    if (precision > 0) {
        put_digits(p + precision + 2, digits, precision); // the digits after the point
        *p = static_cast<char>('0' + digits / whole_powers[precision]);
        p[1] = '.';
        p += precision + 2;
    } else {
        *p++ = static_cast<char>('0' + digits);
    }
    *p++ = 'e';
    *p++ = exponent < 0 ? '-' : '+';
    put_digits(p + exponent_digits, magnitude, exponent_digits);
    return p + exponent_digits;
}

char *format_f(char *p, double value, int precision) {
    // to_chars in fixed form rounds exactly, like printf.
    if (std::isnan(value)) return nan_text(p, value);
    return std::to_chars(p, p + precision + f_room_beyond_precision, value,
                         std::chars_format::fixed, precision)
        .ptr;
}

char *format_dec(char *p, std::int64_t value) {
    return std::to_chars(p, p + 20, value).ptr;
}

char *real_text(char *p, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const int binary_exponent = static_cast<int>((bits >> 23) & 0xffu) - 127;
    const double v = value;
    // Zero, subnormal values, infinities and NaN go the exact way.
    if (binary_exponent == -127 || binary_exponent == 128) return format_e(p, v, 15, 8);
    std::uint32_t digits = 0;
    int e = 0;
    if (!nine_digits(std::fabs(v), binary_exponent, digits, e)) return format_e(p, v, 15, 8);
    // " d.dddddddde+XX": 15 characters with two exponent digits (floats
    // never need three).
    p[0] = v < 0 ? '-' : ' ';
    p[1] = static_cast<char>('0' + digits / 100000000u);
    p[2] = '.';
    const std::uint32_t rest = digits % 100000000u;
    const std::uint32_t high = rest / 10000u, low = rest % 10000u;
    std::memcpy(p + 3, digit_pairs + 2 * (high / 100u), 2);
    std::memcpy(p + 5, digit_pairs + 2 * (high % 100u), 2);
    std::memcpy(p + 7, digit_pairs + 2 * (low / 100u), 2);
    std::memcpy(p + 9, digit_pairs + 2 * (low % 100u), 2);
    p[11] = 'e';
    p[12] = e < 0 ? '-' : '+';
    std::memcpy(p + 13, digit_pairs + 2 * (e < 0 ? -e : e), 2);
    return p + 15;
}

} // namespace casefile
