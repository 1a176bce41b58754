// The fields of a line of text, read in place: fixed-column fields, comma
// tokens and blank-separated words, their numbers by the "%d" and "%lg"
// rules the formats rely on, and the comparisons without letter case.
// Every function works on the text it is given, of any length.
#pragma once

#include <cstddef>
#include <string_view>

#include "gridport/readers/numbers.h"

namespace gridport {

// ---- fixed columns ----

// The width columns of line from column cursor on (fewer at the end of the
// line, none from its end on), cut at their first line feed and then at
// their first carriage return, so that a field at the end of a line does
// not carry the line end.
std::string_view column_field(std::string_view line, int cursor, int width);
// The column after a field of width columns from cursor on a line of
// length characters: it moves by the width, and stops at the line's end.
int column_after(int cursor, int width, int length);
// The leading integer of a field; 0 when it holds none.
int field_int(std::string_view field);
// The real of a field with its exponent repaired: a minus sign after the
// digits of the mantissa starts the exponent ("1.5-3" is 1.5E-3), and 'D'
// is an exponent letter as well; 0.0 when it holds none.
double field_real(std::string_view field);
// As field_real, and a plus sign after the digits of the mantissa starts
// the exponent as a minus sign does ("2.5+2" is 2.5E+2): the form of
// writers that leave out the exponent letter for either sign.
double field_real_signed_exponent(std::string_view field);

// Fixed-column fields of one line in place: the line's fields read as
// field_int and field_real read them from column_field, cursor moves
// included, once read_line has handed out the same line (at most 255 bytes
// with its line end, no NUL byte); for parsers that work on lines in the
// buffer.
class Line_Fields {
  public:
    Line_Fields(const char *line, const char *line_end);
    int cursor() const { return cursor_; }
    void set_cursor(int position);
    int read_field_int(int width);
    double read_field_real(int width);

  private:
    std::string_view take_field(int width);

    const char *line_;
    int length_;
    int text_length_; // up to the first line feed or carriage return
    int cursor_ = 0;
};

// ---- comma tokens and words ----

// take_comma_token skips white space, takes the text up to the next comma
// or line end without its trailing blanks, passes the comma and moves p
// past it; peek_comma_token_at takes the text from p up to the next comma
// or line end as it stands.
std::string_view take_comma_token(const char *&p, const char *end);
std::string_view peek_comma_token_at(const char *p, const char *end);
// The next blank-separated word at or after p: white space is skipped, the
// word runs to the next white space; p moves to the white space after it.
std::string_view take_word(const char *&p, const char *end);
// A token or word read as a number: its leading integer, or its real with
// 'D' as an exponent letter as well; 0 when it holds none.
int comma_token_int(std::string_view token);
double comma_token_real(std::string_view token);

// ---- comparisons ----

// 1 when the text is empty or holds white space only.
int is_blank(std::string_view text);
// 0 when equal ignoring letter case; else the difference of the characters
// as stored at the first position where they differ ignoring case.
int compare_nocase(std::string_view a, std::string_view b);
int compare_nocase_n(std::string_view a, std::string_view b, std::size_t n);

} // namespace gridport
