// Number text of the case-file format: exact and fast, identical to the
// printf conversions named in each comment.
#pragma once

#include <cstdint>

namespace casefile {

// Each writes into p (which must have room for the text) and returns the end.
// Room needed: format_e at most max(width, precision + 32) bytes, format_f
// at most precision + f_room_beyond_precision.
char *format_e(char *p, double value, int width, int precision); // "%*.*e"
char *format_f(char *p, double value, int precision);            // "%.*f"
char *format_dec(char *p, std::int64_t value);                   // "%d" / "%ld"

// The whole digits of the largest double, its sign and the point.
constexpr int f_room_beyond_precision = 312;

// "%15.8e" of a single-precision value (as printf prints it after the
// promotion to double), at most 16 bytes. Most values take a short exact
// path of their own; values whose rounding that path cannot decide go
// through format_e.
char *real_text(char *p, float value);

// "%x" / "%lx": inline, because node and face numbers make up most of a
// case file.
inline char *format_hex(char *p, std::uint64_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    int n = value == 0 ? 1 : (67 - __builtin_clzll(value)) / 4;
    for (int i = n - 1; i >= 0; --i) {
        p[i] = digits[value & 15u];
        value >>= 4;
    }
    return p + n;
}

} // namespace casefile
