// Fixed-column fields, comma tokens, words and comparisons over text in
// place.
#include "gridport/readers/fields.h"

#include <cstring>
#include <string>

namespace gridport {

namespace {

// The text of a real field as "%lg" reads it, into out (room for twice the
// field's length): a minus sign after the digits of the mantissa starts the
// exponent ("1.5-3" is 1.5E-3), and 'D' is an exponent letter as well. With
// plus_exponent a plus sign there starts the exponent too ("1.5+3").
std::string_view repair_real(std::string_view field, char *out, bool plus_exponent) {
    std::size_t n = 0;
    bool digit = false, exponent = false;
    for (char c : field) {
        if (c == 'D') {
            c = 'E';
            exponent = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == 'E' || c == 'e') {
            exponent = true;
        } else if ((c == '-' || (c == '+' && plus_exponent)) && digit && !exponent) {
            out[n++] = 'E';
        }
        out[n++] = c;
    }
    return std::string_view(out, n);
}

double real_of(std::string_view text) {
    double value = 0.0;
    if (!scan_double(text.data(), text.data() + text.size(), value)) return 0.0;
    return value;
}

// A field longer than a piece of a line, repaired on the heap.
__attribute__((noinline, cold)) double repaired_long_real(std::string_view field,
                                                          bool plus_exponent) {
    std::string room(2 * field.size(), '\0');
    return real_of(repair_real(field, room.data(), plus_exponent));
}

// The value of a real field after the repair; 0.0 when it holds none. The
// fields of fixed columns are short and repaired on the stack.
double repaired_real(std::string_view field, bool plus_exponent) {
    char room[512];
    if (2 * field.size() > sizeof room) return repaired_long_real(field, plus_exponent);
    return real_of(repair_real(field, room, plus_exponent));
}

const char *comma_token_end(const char *p, const char *end) {
    while (p < end && *p != ',' && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

// The token with every 'D' written as 'E', in copy.
std::string_view with_e_exponent(std::string_view token, char *copy) {
    for (std::size_t i = 0; i < token.size(); ++i)
        copy[i] = token[i] == 'D' ? 'E' : token[i];
    return std::string_view(copy, token.size());
}

// A token longer than a piece of a line with its 'D' written as 'E', on
// the heap.
__attribute__((noinline, cold)) double long_token_real(std::string_view token) {
    std::string copy(token.size(), '\0');
    return real_of(with_e_exponent(token, copy.data()));
}

int to_lower(int c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

} // namespace

// ---- fixed columns ----

std::string_view column_field(std::string_view line, int cursor, int width) {
    const int length = static_cast<int>(line.size());
    if (width <= 0 || cursor < 0 || cursor >= length) return {};
    std::string_view field =
        line.substr(static_cast<std::size_t>(cursor), static_cast<std::size_t>(width));
    field = field.substr(0, field.find('\n'));
    return field.substr(0, field.find('\r'));
}

int column_after(int cursor, int width, int length) {
    if (width <= 0) return cursor;
    const long long after = width > length ? length : static_cast<long long>(cursor) + width;
    if (after < 0) return 0;
    return after > length ? length : static_cast<int>(after);
}

int field_int(std::string_view field) {
    int value = 0;
    if (!scan_int(field.data(), field.data() + field.size(), value)) return 0;
    return value;
}

double field_real(std::string_view field) {
    return repaired_real(field, false);
}

double field_real_signed_exponent(std::string_view field) {
    return repaired_real(field, true);
}

Line_Fields::Line_Fields(const char *line, const char *line_end)
    : line_(line), length_(static_cast<int>(line_end - line)), text_length_(length_) {
    const void *cr = std::memchr(line, '\r', static_cast<std::size_t>(length_));
    if (cr)
        text_length_ = static_cast<int>(static_cast<const char *>(cr) - line);
    else if (length_ > 0 && line[length_ - 1] == '\n')
        --text_length_;
}

void Line_Fields::set_cursor(int position) {
    if (position < 0) position = 0;
    if (position > length_) position = length_;
    cursor_ = position;
}

std::string_view Line_Fields::take_field(int width) {
    std::string_view field;
    if (width > 0 && cursor_ < length_) {
        const int n = length_ - cursor_ < width ? length_ - cursor_ : width;
        field = std::string_view(line_ + cursor_, static_cast<std::size_t>(n));
        // The field ends at the line end: its line feed, or a carriage
        // return anywhere in it.
        if (cursor_ < text_length_) {
            field = field.substr(0, static_cast<std::size_t>(text_length_ - cursor_));
        } else {
            field = field.substr(0, field.find('\n'));
            field = field.substr(0, field.find('\r'));
        }
    }
    if (width > 0) set_cursor(width > length_ ? length_ : cursor_ + width);
    return field;
}

int Line_Fields::read_field_int(int width) {
    return field_int(take_field(width));
}

double Line_Fields::read_field_real(int width) {
    return field_real(take_field(width));
}

// ---- comma tokens and words ----

std::string_view take_comma_token(const char *&p, const char *end) {
    const char *start = skip_white(p, end);
    const char *stop = comma_token_end(start, end);
    std::size_t n = static_cast<std::size_t>(stop - start);
    while (n > 0 && start[n - 1] == ' ')
        --n;
    p = stop < end && *stop == ',' ? stop + 1 : stop;
    return std::string_view(start, n);
}

std::string_view peek_comma_token_at(const char *p, const char *end) {
    return std::string_view(p, static_cast<std::size_t>(comma_token_end(p, end) - p));
}

std::string_view take_word(const char *&p, const char *end) {
    const char *start = skip_white(p, end);
    const char *stop = start;
    while (stop < end && !is_white(*stop))
        ++stop;
    p = stop;
    return std::string_view(start, static_cast<std::size_t>(stop - start));
}

int comma_token_int(std::string_view token) {
    return field_int(token);
}

double comma_token_real(std::string_view token) {
    // A token that holds a 'D' is read from a copy with 'E' in its place.
    if (token.find('D') == std::string_view::npos) return real_of(token);
    char copy[256];
    if (token.size() > sizeof copy) return long_token_real(token);
    return real_of(with_e_exponent(token, copy));
}

// ---- comparisons ----

int is_blank(std::string_view text) {
    for (char c : text)
        if (!is_white(c)) return 0;
    return 1;
}

int compare_nocase_n(std::string_view a, std::string_view b, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        int ca = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        int cb = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        if (to_lower(ca) != to_lower(cb)) return ca - cb;
        if (ca == 0) return 0;
    }
    return 0;
}

int compare_nocase(std::string_view a, std::string_view b) {
    return compare_nocase_n(a, b, (a.size() > b.size() ? a.size() : b.size()) + 1);
}

} // namespace gridport
