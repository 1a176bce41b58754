// Reading decimal reals exactly as std::from_chars reads them, faster for
// the short forms sessions and field files are made of.
#pragma once

#include <charconv>

namespace vsk2kv {

// The same value, end and error as std::from_chars(first, last, value) in
// the general format. Numbers of a few significant digits and a small power
// of ten are read directly: their value is one correctly rounded product or
// quotient of two exactly held numbers, so it is the nearest real, as
// from_chars gives it. Every other form goes to from_chars itself.
std::from_chars_result read_decimal(const char *first, const char *last, float &value);
std::from_chars_result read_decimal(const char *first, const char *last, double &value);

} // namespace vsk2kv
