// The fast number text must equal what printf writes for the same value.
#include "converters/casefile/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// format_e writes no terminating zero, so the string is built from the returned end. The largest
// room asked for here is 17 + 32 = 49 bytes, well within 128.
std::string fast_e(double v, int width, int precision) {
    char text[128];
    char *end = casefile::format_e(text, v, width, precision);
    return std::string(text, end);
}

std::string printf_e(double v, int width, int precision) {
    char text[128];
    std::snprintf(text, sizeof text, "%*.*e", width, precision, v);
    return text;
}

struct Format {
    int width, precision;
};
// %16.9e and %15.8e are the case files' own; the others cover every
// precision of the short path (0 to 14) and the exact path beyond it.
const Format formats[] = {{16, 9}, {15, 8}, {0, 6},  {12, 5}, {20, 12}, {1, 0},
                          {0, 1},  {0, 3},  {0, 10}, {0, 14}, {25, 15}, {0, 17}};

// ASSERT_EQ leaves only this function, not the test that called it. Callers that loop over many
// values therefore look at HasFatalFailure() to stop at the first bad one. The value is printed in
// hexadecimal floating point, which gives its exact bits back.
void expect_same_e(double v) {
    for (const Format &f : formats) {
        ASSERT_EQ(fast_e(v, f.width, f.precision), printf_e(v, f.width, f.precision))
            << "value bits " << std::hexfloat << v << " format %" << f.width << "." << f.precision
            << "e";
    }
}

TEST(Number_Text, special_values_match_printf) {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             1.25,
                             1e-300,
                             -1e-300,
                             1e+300,
                             -1e+300,
                             DBL_MIN,
                             DBL_MAX,
                             std::numeric_limits<double>::denorm_min(),
                             9.9999999995,  // rounds up to 1.000000000e+01 at 9 digits
                             9.99999999949, // stays below
                             99999999.995,  // rounds up at 8 digits
                             0.99999999996, // rounds up to 1.0e+00
                             9.5,           // rounds to 1e+01 with precision 0
                             0.5,
                             2.5,
                             1e100,
                             123456789012345678.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::nan(""),
                             -std::nan("")};
    // The loop does not stop at a failure, so every special value that differs is reported, each
    // with the first format that shows it.
    for (double v : values)
        expect_same_e(v);
}

// Values whose rounding is hardest: decimal ties written at one digit more
// than each precision keeps (exact in binary or not), their neighbours, powers
// of ten and their neighbours across the whole exponent range, exact binary
// ties (k + 0.5, 2^-n) and single-precision values.
TEST(Number_Text, values_near_rounding_ties_and_powers_match_printf) {
    std::vector<double> values;
    // For a positive v this adds the next double below, the next above and the negated value. A
    // zero works too: its lower neighbour is zero again and its upper one is the smallest
    // subnormal.
    auto add_with_neighbours = [&values](double v) {
        values.push_back(v);
        values.push_back(std::nextafter(v, 0.0));
        values.push_back(std::nextafter(v, HUGE_VAL));
        values.push_back(-v);
    };
    // 1e-324 is less than half the smallest subnormal, so strtod gives 0 for it; 1e308 is still
    // finite.
    for (int k = -324; k <= 308; ++k)
        add_with_neighbours(std::strtod(("1e" + std::to_string(k)).c_str(), nullptr));
    // 2^-1074 is the smallest subnormal, so the last step has zero as its lower neighbour.
    for (int n = 0; n <= 1074; ++n)
        add_with_neighbours(std::ldexp(1.0, -n));
    // All these sums are exact. The last whole number is 2^52 - 1, just under the size at which
    // doubles can no longer hold a half. 123456789.5 is a tie at precision 8, which keeps nine
    // digits.
    for (double whole : {1.0, 7.0, 123456789.0, 1234567890.0, 99999999999999.0, 4503599627370495.0})
        add_with_neighbours(whole + 0.5);
    std::mt19937_64 random(2024);
    std::uniform_int_distribution<int> digit(0, 9), exponent(-320, 300), precision(0, 16);
    for (int i = 0; i < 20000; ++i) {
        // The remainder is 0 to 8, so the leading digit is 1 to 9 and the text is a normalised
        // decimal.
        std::string text(1, static_cast<char>('1' + digit(random) % 9));
        text += '.';
        for (int d = precision(random); d > 0; --d)
            text += static_cast<char>('0' + digit(random));
        // Odd rounds end in a tie, even ones just under it. With the digits 3.141 and exponent 7,
        // "3.1415e7" is exactly 31415000 and goes to the even 3.142e+07 at precision 3, while
        // "3.14149999999e7" stays at 3.141e+07.
        text += i % 2 ? "5" : "49999999";
        text += "e" + std::to_string(exponent(random));
        add_with_neighbours(std::strtod(text.c_str(), nullptr));
    }
    // Without arguments the distribution covers all 32-bit patterns, so infinities and subnormals
    // can come up as well. Widening a float to double is exact, so the value tested is the float's
    // own.
    std::uniform_int_distribution<std::uint32_t> float_bits;
    for (int i = 0; i < 20000; ++i) {
        std::uint32_t bits = float_bits(random);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!std::isnan(f)) values.push_back(f);
    }
    for (double v : values) {
        expect_same_e(v);
        if (HasFatalFailure()) return;
    }
}

TEST(Number_Text, random_doubles_match_printf) {
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
    std::uniform_int_distribution<int> exponent(-320, 308);
    for (int i = 0; i < 200000; ++i) {
        double v;
        switch (i % 3) {
        case 0: { // arbitrary bit patterns cover every exponent and fraction
            std::uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
            // Inside the switch, continue goes on to the next round of the for loop, while break
            // only leaves the switch and lets the value be compared.
            if (std::isnan(v)) continue;
            break;
        }
        case 1:
            v = uniform(random);
            break;
        default:
            // The power itself is finite, but the product can overflow: 500 times 1e308 is
            // infinity, which is then compared as text. At the low end the products are subnormal
            // or zero.
            v = uniform(random) * std::pow(10.0, exponent(random));
            break;
        }
        expect_same_e(v);
        if (HasFatalFailure()) return;
    }
}

// The buffer has exactly the size the header promises to be enough, with nothing to spare for a
// terminating zero. At precision 6 that is 318 bytes, of which -DBL_MAX takes 317: sign, 309 whole
// digits, point and six decimals.
std::string fast_f(double v, int precision) {
    std::vector<char> text(static_cast<std::size_t>(precision + casefile::f_room_beyond_precision));
    char *end = casefile::format_f(text.data(), v, precision);
    return std::string(text.data(), end);
}

// snprintf ends its text with a zero, hence one byte more than in fast_f.
std::string printf_f(double v, int precision) {
    std::vector<char> text(
        static_cast<std::size_t>(precision + casefile::f_room_beyond_precision + 1));
    std::snprintf(text.data(), text.size(), "%.*f", precision, v);
    return text.data();
}

// "%f" (and other precisions) of the values that round hardest: exact
// binary ties at the last digit kept, their neighbours, the extremes of the
// range and random bit patterns.
TEST(Number_Text, fixed_text_matches_printf) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  1.5,
                                  2.5,
                                  0.0078125, // 2^-7: a tie at the sixth decimal
                                  0.0000005,
                                  0.0000015,
                                  999999.9999995,
                                  1e20,
                                  123456789.123456789,
                                  DBL_MAX,
                                  -DBL_MAX,
                                  DBL_MIN,
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::nan(""),
                                  -std::nan("")};
    // 2^-n has exactly n decimals and the last is 5, so it is a tie at precision n - 1; n = 1, 4,
    // 7 and 13 hit the precisions tested below. The triple is a tie as well and can round the
    // other way: at three decimals 0.0625 goes down to 0.062 and 0.1875 up to 0.188.
    for (int n = 1; n <= 40; ++n) {
        const double tie = std::ldexp(1.0, -n);
        for (double v : {tie, 3 * tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1.0)})
            values.push_back(v);
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform(-1000.0, 1000.0);
    for (int i = 0; i < 20000; ++i) {
        std::uint64_t bits = random();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // A NaN pattern is replaced by an ordinary value, so each round adds two values.
        values.push_back(std::isnan(v) ? uniform(random) : v);
        values.push_back(uniform(random));
    }
    for (double v : values)
        for (int precision : {6, 0, 3, 12}) {
            ASSERT_EQ(fast_f(v, precision), printf_f(v, precision))
                << "value bits " << std::hexfloat << v << " precision " << precision;
        }
}

// "%15.8e" of single-precision values: the special values, the edges of
// the short path (powers of ten near the ends of the exact ones, nine-digit
// values near 1e8 and 1e9), every exponent with mantissas spread over its
// range, and a grid of small steps from 0.
TEST(Number_Text, real_text_matches_printf) {
    // The result is returned rather than asserted, so that the loops below can name the failing
    // value and go on to the next.
    auto check = [](float f) {
        char expected[64], got[64];
        std::snprintf(expected, sizeof expected, "%15.8e", static_cast<double>(f));
        char *end = casefile::real_text(got, f);
        return std::string(got, end) == expected;
    };
    // The literals are rounded to single precision first: 123456789.0f is really 123456792, and
    // that is what both sides print.
    const float edges[] = {
        0.0f,         -0.0f,          1.0f,          -1.0f,          0.1f,
        0.5f,         1e8f,           1e9f,          999999999.0f,   99999999.0f,
        123456789.0f, 1.25e-3f,       3.4028235e38f, -3.4028235e38f, 1.17549435e-38f,
        1.4e-45f,     1e-22f,         1e22f,         1e-23f,         1e23f,
        2.5e-7f,      9.99999999e-5f, 300.0f,        101325.0f};
    for (float f : edges)
        EXPECT_TRUE(check(f)) << f;
    EXPECT_TRUE(check(std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(check(-std::numeric_limits<float>::infinity()));
    // A fixed start makes each run test the same patterns. The multiplier is one more than a
    // multiple of 4 and the increment is odd, so the sequence passes through all 2^32 states
    // before it repeats, and no pattern comes up twice here.
    std::uint32_t state = 99;
    int failures = 0;
    // The count of failures is shared with the loop after this one: ten in all end both, which
    // keeps the output of a broken formatter short.
    for (int n = 0; n < 400000 && failures < 10; ++n) {
        state = state * 1664525u + 1013904223u;
        std::uint32_t bits = state;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isnan(f)) continue;
        if (!check(f)) {
            ++failures;
            ADD_FAILURE() << "bits " << std::hex << bits;
        }
    }
    // The grid runs from -20 to 20 in steps of about 0.001, passing through zero.
    for (int n = -20000; n <= 20000 && failures < 10; ++n) {
        float f = static_cast<float>(n) * 0.001f;
        if (!check(f)) {
            ++failures;
            ADD_FAILURE() << f;
        }
    }
}

TEST(Number_Text, integers_match_printf) {
    const std::int64_t values[] = {0,
                                   1,
                                   9,
                                   10,
                                   15,
                                   16,
                                   255,
                                   256,
                                   300,
                                   4095,
                                   65535,
                                   2147483647,
                                   4294967295LL,
                                   1LL << 40,
                                   0x123456789abcdefLL,
                                   0x7fffffffffffffffLL};
    // The pairs 15 and 16, and 255 and 256, lie on either side of a new hexadecimal digit, where a
    // wrong digit count in format_hex would show.
    for (std::int64_t v : values) {
        char fast[64], slow[64];
        *casefile::format_hex(fast, static_cast<std::uint64_t>(v)) = '\0';
        std::snprintf(slow, sizeof slow, "%llx", static_cast<unsigned long long>(v));
        EXPECT_STREQ(fast, slow);
        // Negating is defined for every value listed, as the largest is 2^63 - 1.
        for (std::int64_t s : {v, -v}) {
            *casefile::format_dec(fast, s) = '\0';
            std::snprintf(slow, sizeof slow, "%lld", static_cast<long long>(s));
            EXPECT_STREQ(fast, slow);
        }
    }
    char text[32];
    *casefile::format_hex(text, 300) = '\0';
    // 300 is 1 * 256 + 2 * 16 + 12, so this expectation holds without asking printf.
    EXPECT_STREQ(text, "12c");
}

} // namespace
