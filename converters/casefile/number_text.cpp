// Number text identical to printf's conversions, produced with std::to_chars.
#include "casefile.h"

#include <charconv>
#include <cmath>
#include <cstring>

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

} // namespace

char *format_e(char *p, double value, int width, int precision) {
    char *end;
    if (std::isnan(value)) {
        // printf writes the sign of a NaN too.
        const char *text = std::signbit(value) ? "-nan" : "nan";
        std::size_t n = std::strlen(text);
        std::memcpy(p, text, n);
        end = p + n;
    } else {
        // to_chars in scientific form rounds exactly, like printf, and writes
        // at least two exponent digits.
        end = std::to_chars(p, p + precision + 32, value, std::chars_format::scientific, precision)
                  .ptr;
    }
    return pad_left(p, end, width);
}

char *format_dec(char *p, std::int64_t value) {
    return std::to_chars(p, p + 20, value).ptr;
}

} // namespace casefile
