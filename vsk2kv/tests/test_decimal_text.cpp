// Decimal reals read as std::from_chars reads them: the same value (to the
// bit), the same end and the same error, for the short forms read directly
// and for every other form.
#include "vsk2kv/decimal_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

template <typename T> void expect_as_from_chars(const std::string &text) {
    const char *first = text.data(), *last = text.data() + text.size();
    T expected = 7, got = 7;
    std::from_chars_result want = std::from_chars(first, last, expected);
    std::from_chars_result have = vsk2kv::read_decimal(first, last, got);
    EXPECT_EQ(have.ptr - first, want.ptr - first) << "\"" << text << "\"";
    EXPECT_EQ(have.ec, want.ec) << "\"" << text << "\"";
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0)
        << "\"" << text << "\": " << got << " instead of " << expected;
}

void expect_both(const std::string &text) {
    expect_as_from_chars<float>(text);
    expect_as_from_chars<double>(text);
}

TEST(Decimal_Text, FormsAsFromChars) {
    // clang-format off
    const char *forms[] = {
        // the writers' forms, signs, zeros, points without digits
        "1.000000e+00", "-5.000000e-01", "  1.0", "0", "-0", "-0.0e+00", "0e999", "1.", ".5",
        "-.5", "1.e5", "1E5",
        // exponents that are not part of the number, and no number at all
        "1e", "1e+", "1e-x", "e5", "-", "+1", ".", "", "0x1p3", "inf", "-inf", "nan",
        // the limits of the direct reading: significands and powers of ten
        "12345678", "16777216", "16777217", "9007199254740993",
        "123456789012345678901234567890", "1e10", "1e11", "1e-10", "1e-11", "1e22", "1e23",
        "1.000000e+0001", "0.000000100000001", "99999999e-5", "0.1", "0.2", "0.3",
        // out of range, subnormal, and what follows a number
        "3.4028235e38", "3.4028236e38", "1e39", "1.5e-46", "1e-50", "1.1754944e-38",
        "4.9e-324", "7 8", "2.5,"};
    // clang-format on
    for (const char *f : forms)
        expect_both(f);
}

TEST(Decimal_Text, RandomShortForms) {
    // The forms of the writers of sessions and field files (%14.6e, %13.6E,
    // %f) and random digits around the limits of the direct reading.
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-45, 45);
    char text[64];
    for (int i = 0; i < 200000; ++i) {
        double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        switch (i % 4) {
        case 0:
            std::snprintf(text, sizeof text, "%14.6e", v);
            break;
        case 1:
            std::snprintf(text, sizeof text, "%13.6E", v);
            break;
        case 2:
            std::snprintf(text, sizeof text, "%.*f", static_cast<int>(rng() % 12), v);
            break;
        default:
            std::snprintf(text, sizeof text, "%llu.%llue%d",
                          static_cast<unsigned long long>(rng() % 100000000),
                          static_cast<unsigned long long>(rng() % 1000000000000),
                          static_cast<int>(rng() % 60) - 30);
        }
        std::string s = text;
        s.erase(0, s.find_first_not_of(' '));
        expect_both(s);
    }
}

} // namespace
