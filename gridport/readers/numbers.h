// Numbers in text with the rules of the "%d" and "%lg" conversions: leading
// white space is skipped, an optional sign, and the conversion stops at the
// first character that does not fit. Fast forms of both, for the blocks of
// numbers that make up most of a mesh file.
#pragma once

namespace gridport {

// The classic white space: space, tab, line feed, vertical tab, form feed,
// carriage return.
bool is_white(char c);
// The first byte at or after p that is not white space (end when none).
const char *skip_white(const char *p, const char *end);

// Each returns the position after the number, or nullptr when no number
// starts at p (then value is left alone). Integers beyond the int range are
// clamped to it.
const char *scan_int(const char *p, const char *end, int &value);
const char *scan_double(const char *p, const char *end, double &value);

} // namespace gridport
