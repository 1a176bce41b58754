// Input of the readers: one buffered reader over a file descriptor with raw
// byte reads, peeking and a rewind to the start; the counted line reader
// with its field helpers; and the reader of length-framed binary records.
//
// All three read from one stream of bytes: each read takes its bytes at the
// position where the previous read (of any kind) stopped. read_line takes
// the bytes up to and including the line end, or 255 bytes when the line is
// longer; a byte read after it starts with the byte that follows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converters/fileio/input_stream.h"

namespace gridport {

// Number scanning with the rules of the "%d" and "%lg" conversions: leading
// white space is skipped, the conversion stops at the first character that
// does not fit. Each returns the position after the number, or nullptr when
// no number starts at p (then value is left alone). Integers beyond the int
// range are clamped to it.
const char *scan_int(const char *p, const char *end, int &value);
const char *scan_double(const char *p, const char *end, double &value);

// The comma tokens of read_comma_token, on text in place. take_comma_token
// skips white space, takes the text up to the next comma or line end
// without its trailing blanks, passes the comma and moves p past it;
// peek_comma_token_at takes the text from p up to the next comma or line
// end as it stands. comma_token_int and comma_token_real read a token as
// read_comma_int and read_comma_real do (0 when it holds no number; 'D' is
// an exponent letter as well).
std::string_view take_comma_token(const char *&p, const char *end);
std::string_view peek_comma_token_at(const char *p, const char *end);
int comma_token_int(std::string_view token);
double comma_token_real(std::string_view token);

bool is_white(char c);
// 1 when the text is empty or holds white space only.
int is_blank(std::string_view text);
// 0 when equal ignoring letter case; else the difference of the characters
// as stored at the first position where they differ ignoring case.
int compare_nocase(std::string_view a, std::string_view b);
int compare_nocase_n(std::string_view a, std::string_view b, std::size_t n);

// What a strict field helper found: a well-formed number (value set), a
// blank or empty field (value left alone), or text that is not one number
// (value left alone). A field is well-formed when, apart from leading and
// trailing white space, it is one number in the form the lenient helper
// reads, within the range of the type (int, finite double).
enum Number_Status { NUMBER_PRESENT = 0, NUMBER_MISSING = 1, NUMBER_MALFORMED = 2 };

class Reader_Input {
  public:
    static constexpr int LINE_SIZE = 256; // a line is taken 255 characters at a time

    Reader_Input();
    ~Reader_Input();
    Reader_Input(const Reader_Input &) = delete;
    Reader_Input &operator=(const Reader_Input &) = delete;

    // Opens a file for reading; false when it cannot be opened or is a
    // directory. A gzip-compressed file or standard input is read as the
    // bytes it expands to.
    bool open(const std::string &path);
    void open_stdin();
    // Reads from the given bytes instead of a file (used by the tests).
    void open_text(std::string_view bytes);

    // The size of the input in bytes when it is a regular file (or given
    // bytes); SIZE_UNKNOWN for a pipe, terminal or other stream, and for a
    // compressed file until learn_size.
    static constexpr std::int64_t SIZE_UNKNOWN = -1;
    std::int64_t size() const { return size_; }
    // Makes the size known where it can be: a compressed regular file is
    // expanded once more to count its bytes (the position stays). false
    // when the size stays unknown.
    bool learn_size();
    // The offset of the next byte to be read from the start of the input.
    std::uint64_t position() const { return buffer_offset_ + pos_; }

    // True once a read from the file failed (not at a plain end of input).
    bool read_failed() const { return read_errno_ != 0; }
    int read_errno() const { return read_errno_; }
    // Why a compressed input is damaged, once reading it failed for that
    // reason (read_failed() is then true as well); empty otherwise.
    const std::string &damage() const { return damage_; }
    // Expands what the reader left of a compressed input, so that damage
    // after where it stopped (a cut-off end, a wrong check sum) shows in
    // read_failed() and damage() as well. A plain input is not read.
    void check_compressed_rest();

    // ---- bytes ----

    // Up to count bytes into dest; the number read, less than count only at
    // the end of input or on a read error.
    std::size_t read_bytes(void *dest, std::size_t count);
    // Passes over up to count bytes; the number passed over.
    std::size_t skip_bytes(std::size_t count);
    // The next byte (0..255) without taking it; -1 at the end of input.
    int peek_byte();
    // Up to count bytes (at most PEEK_LIMIT) into dest without taking them;
    // the number copied, less than count only near the end of input.
    static constexpr std::size_t PEEK_LIMIT = 4096;
    std::size_t peek_bytes(void *dest, std::size_t count);
    // Starts the input again at its first byte, with the line and record
    // counters at zero. Works on a seekable file and on given bytes; on a
    // pipe it works while the first byte is still buffered (the first
    // megabyte read). false when the start cannot be reached again (the
    // position is then unchanged).
    bool rewind();

    // ---- text input ----

    // The next line (at most 255 characters, with its line end), or nullptr
    // at the end of input or on a read error. Counts lines.
    const char *read_line();
    // "Error at line %d: " + message + ".\n" on the error stream.
    void line_error(const char *format, ...) __attribute__((format(printf, 2, 3)));

    const char *line() const { return line_; }
    int line_length() const { return length_; }
    int line_number() const { return line_number_; }
    int cursor() const { return cursor_; }
    void set_cursor(int position);

    // Fixed-column fields.
    void read_field(int width, std::string &dest);
    void copy_field(int width, std::string &dest) const;
    // The lenient helpers read a blank or malformed field as 0; the strict
    // ones say what they found (Number_Status). Both take the field.
    int read_field_int(int width);
    double read_field_real(int width);
    Number_Status read_field_int_strict(int width, int &value);
    Number_Status read_field_real_strict(int width, double &value);
    // As read_field_real, and a '+' after the digits of the mantissa starts
    // the exponent as a '-' does ("2.5+2" is 2.5E+2): the fixed-field form
    // of writers that leave out the exponent letter for either sign.
    double read_field_real_signed_exponent(int width);

    // Comma-separated tokens.
    void read_comma_token(std::string &dest);
    void peek_comma_token(std::string &dest) const;
    int read_comma_int();
    double read_comma_real();
    Number_Status read_comma_int_strict(int &value);
    Number_Status read_comma_real_strict(double &value);

    // Blank-separated words.
    void read_word(std::string &dest);
    void peek_word(std::string &dest) const;
    int read_word_int();
    double read_word_real();
    Number_Status read_word_int_strict(int &value);
    Number_Status read_word_real_strict(double &value);

    // ---- whole lines in place ----
    // For readers that parse a run of lines straight from the buffer (on
    // several threads): the lines are looked at where they are buffered,
    // then taken at once, with the same line count as read_line gives.

    // True when the next byte starts a line: nothing has been read yet, or
    // the last read_line took its line feed and nothing was read after it.
    bool at_line_start() const { return position() == line_start_; }
    // The buffered input from the current position up to the end of its
    // last whole line within about bytes bytes (or up to the end of input),
    // reading more first when less than bytes is buffered. Empty at the end
    // of input and when no line ends within the bytes.
    std::string_view line_window(std::size_t bytes);
    // Takes the first bytes of the window as lines lines read: the next read
    // starts after them, line_number() counts them, the line is empty.
    void take_lines(std::size_t bytes, int lines);
    // Changes whenever buffered bytes are moved or replaced: a window stays
    // valid while the stamp it was taken with is the current one.
    std::uint64_t buffer_stamp() const { return buffer_stamp_; }

    // ---- length-framed binary records ----

    int FU_Next_Record();
    int flush_record();
    int FU_Read_Int();
    double FU_Read_Float();
    int FU_Read_String(int count, char *dest);
    int FU_Error(const char *message) const;

    int record_number() const { return record_number_; }
    int record_length() const { return record_length_; }
    int bytes_left() const { return bytes_left_; }

  private:
    bool fill();                                     // more bytes into the buffer; false at end
    bool ensure(std::size_t count);                  // count bytes buffered from pos_
    bool read_to(std::size_t end);                   // reads until end_ is end; false at end
    std::size_t take(char *dest, std::size_t count); // up to count bytes
    void start_buffer(std::size_t capacity);
    void note_read_failure(); // after a failed read of the stream
    void reset_counters();
    void close();
    bool read_window(std::size_t bytes); // at least bytes buffered from pos_, unless at end
    void release_windows();              // the buffer back to its normal size at the end

    fileio::Input_Stream stream_;
    bool at_end_ = false;
    int read_errno_ = 0;
    std::string damage_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t buffer_offset_ = 0; // input offset of buffer_[0]
    std::int64_t size_ = SIZE_UNKNOWN;
    std::uint64_t buffer_stamp_ = 0;
    std::uint64_t line_start_ = 0; // position after the last complete line, or NO_LINE_START
    static constexpr std::uint64_t NO_LINE_START = UINT64_MAX;

    char line_[LINE_SIZE] = {};
    int length_ = 0; // characters of the line text (up to a NUL byte)
    int cursor_ = 0;
    int line_number_ = 0;

    int record_number_ = 0;
    int record_length_ = 0;
    int bytes_left_ = 0;
};

// The text of the current line without its line end (the line feed and a
// carriage return before it).
std::string_view line_without_end(const Reader_Input &in);
// FU_Read_Int and FU_Read_Float that tell a failed read (its message
// printed, the record state unchanged) from a value of 0: false on failure.
bool read_record_int(Reader_Input &in, int &value);
bool read_record_float(Reader_Input &in, double &value);
// FU_Next_Record that also reports a record of length 0, which counts as
// not begun: "empty record" through FU_Error. The length, 0 on failure.
int begin_record(Reader_Input &in);

// Fixed-column fields of one line in place: the line's fields read as
// read_field_int and read_field_real read them once read_line has handed
// out the same line (at most 255 bytes with its line end, no NUL byte),
// cursor moves included; for parsers that work on lines in the buffer.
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

} // namespace gridport
