// The message channel of the converter: every diagnostic and progress line
// goes to the error stream, one line at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv42vux4 {

// Longest message line; longer text is cut.
constexpr std::size_t max_message_length = 131;

// Writes the text without trailing blanks, cut to 131 characters, and a line
// end on the error stream (or into the capture, see below).
void print_line(std::string_view text);

// Writes raw text (no trimming, no line end added) on the error stream.
void print_text(std::string_view text);

// While set, print_line and print_text append to *capture instead of writing
// the error stream (used by the tests). Pass nullptr to restore.
void set_message_capture(std::string *capture);

// Number pieces of the messages: decimal right-aligned in `width` columns
// (wider numbers take the room they need), and a text padded with blanks.
std::string right_aligned(std::int64_t value, int width);
std::string padded(std::string_view text, std::size_t width);
// The text without trailing blanks.
std::string_view trim_right(std::string_view text);

} // namespace kv42vux4
