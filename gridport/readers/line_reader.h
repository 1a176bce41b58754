// Counted lines of text over the bytes of the input, with a cursor and the
// field helpers of the current line (fixed columns, comma tokens, words).
//
// A line longer than 255 characters is taken by one of two rules, which a
// reader chooses for its format:
// - in pieces (LINES_IN_PIECES, the rule unless a reader chooses the
//   other): 255 characters at a time, each piece counted as a line. The
//   readers of fixed-column records, which never reach that length, keep
//   it.
// - whole (LINES_WHOLE): the line with all its characters, counted as one
//   line, so that no word or number is ever cut in two. The readers of
//   words and numbers take this rule. A line is held whole up to the size
//   of its file (at most WHOLE_LINE_LIMIT characters), and up to
//   STREAM_LINE_LIMIT characters from a pipe or other stream whose size is
//   not known; a longer line, or one that memory cannot hold, is an error
//   (its message at its line, the input marked failed, no more lines).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "gridport/readers/byte_source.h"
#include "gridport/readers/fields.h"

namespace gridport {

enum Line_Rule { LINES_IN_PIECES, LINES_WHOLE };

class Line_Reader {
  public:
    static constexpr int LINE_SIZE = 256;                       // a piece is at most 255 characters
    static constexpr std::size_t WHOLE_LINE_LIMIT = 0x7FFFFFFE; // lengths are ints
    static constexpr std::size_t STREAM_LINE_LIMIT = std::size_t{64} << 20;

    explicit Line_Reader(Byte_Source &source);
    Line_Reader(const Line_Reader &) = delete;
    Line_Reader &operator=(const Line_Reader &) = delete;

    void set_line_rule(Line_Rule rule) { rule_ = rule; }
    Line_Rule line_rule() const { return rule_; }

    // The next line (with its line end, NUL-terminated), or nullptr at the
    // end of input, on a read error and after a line that cannot be held.
    // Counts lines.
    const char *read_line();
    // "Error at line %d: " + message + ".\n" on the error stream.
    void line_error(const char *format, ...) __attribute__((format(printf, 2, 3)));

    const char *line() const { return text_.get(); }
    // The characters of the line up to its first NUL byte.
    int line_length() const { return length_; }
    int line_number() const { return line_number_; }
    int cursor() const { return cursor_; }
    void set_cursor(int position);

    // Fixed-column fields (column_field, field_int, field_real).
    void read_field(int width, std::string &dest);
    void copy_field(int width, std::string &dest) const;
    int read_field_int(int width);
    double read_field_real(int width);
    double read_field_real_signed_exponent(int width);

    // Comma-separated tokens (take_comma_token, comma_token_int/real).
    void read_comma_token(std::string &dest);
    void peek_comma_token(std::string &dest) const;
    int read_comma_int();
    double read_comma_real();

    // Blank-separated words (take_word); numbers as comma tokens are read.
    void read_word(std::string &dest);
    void peek_word(std::string &dest) const;
    int read_word_int();
    double read_word_real();

    // ---- whole lines in place ----
    // For readers that parse a run of lines straight from the buffer (on
    // several threads): the lines are looked at where they are buffered,
    // then taken at once, with the same line count as read_line gives.

    // True when the next byte starts a line: nothing has been read yet, or
    // the last read_line took its line feed and nothing was read after it.
    bool at_line_start() const { return source_.position() == line_start_; }
    // The buffered input from the current position up to the end of its
    // last whole line within about bytes bytes (or up to the end of input),
    // reading more first when less than bytes is buffered. Empty at the end
    // of input and when no line ends within the bytes.
    std::string_view line_window(std::size_t bytes);
    // Takes the first bytes of the window as lines lines read: the next read
    // starts after them, line_number() counts them, the line is empty.
    void take_lines(std::size_t bytes, int lines);

    // The line state and counter back to their start, for a new start of
    // the input; the rule stays.
    void restart_lines();

  private:
    std::string_view text() const { return {text_.get(), static_cast<std::size_t>(length_)}; }
    std::size_t take_piece(bool &complete);
    std::size_t take_whole(bool &complete);
    bool make_room(std::size_t held, std::size_t more);
    bool resize_text(std::size_t room);
    void refuse_line(std::size_t held, int error);
    void clear_line();
    std::string_view take_field(int width);
    // The text take (take_comma_token, take_word) takes from the cursor on;
    // the cursor moves past it.
    using Text_Taker = std::string_view (*)(const char *&, const char *);
    std::string_view take_from_cursor(Text_Taker take);

    struct Free {
        void operator()(char *p) const { std::free(p); }
    };

    Byte_Source &source_;
    Line_Rule rule_ = LINES_IN_PIECES;
    // The line and a NUL after it, in room_ bytes (at least LINE_SIZE). The
    // room grows by realloc, which moves a large block without copying it:
    // a long line takes about its own length in memory.
    std::unique_ptr<char, Free> text_;
    std::size_t room_ = 0;
    int length_ = 0; // characters of the line text (up to a NUL byte)
    int cursor_ = 0;
    int line_number_ = 0;
    bool stopped_ = false;         // a line could not be held: no more lines
    std::uint64_t line_start_ = 0; // position after the last complete line, or NO_LINE_START
    static constexpr std::uint64_t NO_LINE_START = UINT64_MAX;
};

// The text of the current line without its line end (the line feed and a
// carriage return before it).
std::string_view line_without_end(const Line_Reader &in);

} // namespace gridport
