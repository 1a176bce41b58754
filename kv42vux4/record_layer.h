// The record layer: one input file read statement by statement, in one of
// two forms.
//
// Formatted: a text file of lines. Every statement starts at the beginning of
// the next line and takes its values with a fixed layout; when the layout is
// used up and values remain, reading goes on at the next line with the layout
// from its start. A statement always consumes at least one line. Numeric
// fields ignore blanks; an all-blank numeric field reads as 0, and a line
// shorter than its layout reads as if padded with blanks.
//
// Unformatted: a file of length-framed records (4-byte little-endian length,
// payload, the same length again). Every statement consumes one whole record;
// values are taken from the start of the payload back to back; bytes left
// over are ignored; asking for more bytes than the payload holds fails.
//
// Every statement ends with a status: 0 done, -1 end of file, a positive
// number for a failure (the constants below).
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace fileio {
class Input_Stream;
}

namespace kv42vux4 {

constexpr int status_done = 0;
constexpr int status_end_of_file = -1;
// Failures of the record layer (positive, distinct from the reader's own
// statuses 1-7).
constexpr int status_bad_field = 10;     // a formatted field that is not a value of its type
constexpr int status_short_record = 11;  // a statement asks for more bytes than the record holds
constexpr int status_broken_record = 12; // a record cut by the end of the file or a bad length
constexpr int status_system_error = 13;  // the operating system failed the read
constexpr int status_not_open = 14;      // nothing is open on the channel

enum Form : int { unformatted = 0, formatted = 1 };

// Channels of the converter's files (printed in the open-error lines).
constexpr int standard_input_channel = 5;
constexpr int case_file_channel = 10;
constexpr int data_file_channel = 11;

// Formatted layouts.
enum class Layout {
    section_header,  // integer in columns 1-6, column 7 ignored, 70-character text from column 8
    integer_lines,   // 10 integers of 8 columns per line
    real_lines,      // 5 reals of 15 columns per line ("%15.8e")
    cell_lines,      // 20 integers of 4 columns per line
    logical_lines,   // 20 logicals of 4 columns per line (T or F, optional leading point)
    text_line,       // the whole line as one character value
    first_character, // the first character of the line only
    free_list,       // blank- or comma-separated values, possibly over several lines
};

enum class Value_Type { integer, real, logical, text };

// One run of values of a statement. `count` values are read; the first
// `keep` of them are stored, the rest are read and dropped (data may be null
// when keep is 0). Storage is contiguous unless row_length is set: then value
// v goes to data[(v % row_length) + (v / row_length % plane_rows) * row_stride
// + (v / (row_length * plane_rows)) * plane_stride].
struct Value_Target {
    Value_Type type = Value_Type::integer;
    void *data = nullptr; // int32_t (integer, logical 0/1), float (real) or std::string (text)
    std::int64_t count = 0;
    std::int64_t keep = 0;
    int length = 0; // characters per text value
    std::int64_t row_length = 0;
    std::int64_t row_stride = 0;
    std::int64_t plane_rows = 0;
    std::int64_t plane_stride = 0;
};

// Target builders.
Value_Target integers(std::int32_t *data, std::int64_t count);
Value_Target integers_kept(std::int32_t *data, std::int64_t count, std::int64_t keep);
Value_Target integers_dropped(std::int64_t count);
Value_Target reals(float *data, std::int64_t count);
Value_Target reals_dropped(std::int64_t count);
Value_Target logicals(std::int32_t *data, std::int64_t count);
Value_Target logicals_dropped(std::int64_t count);
// Text values of `length` characters each, blank padded (formatted) or raw
// bytes (unformatted).
Value_Target texts(std::string *data, std::int64_t count, int length);
Value_Target texts_dropped(std::int64_t count, int length);

class Record_Reader {
  public:
    Record_Reader();
    ~Record_Reader();
    Record_Reader(const Record_Reader &) = delete;
    Record_Reader &operator=(const Record_Reader &) = delete;

    // Opens a file for reading in the given form; returns 0 or the errno of
    // the failed open. A gzip-compressed file (or standard input) is read as
    // the bytes it expands to.
    int open(const std::string &path, Form form, int channel);
    // Reads standard input (always formatted).
    void open_standard_input();
    // Reads an input already opened (and looked at) in the given form.
    void open_stream(std::unique_ptr<fileio::Input_Stream> stream, Form form, int channel);
    // Reads the given bytes (used by the tests).
    void open_memory(std::string bytes, Form form, int channel);
    void close();
    bool is_open() const;

    // Why a compressed input is damaged, once a statement failed on it (a
    // system error) or check_rest found it; empty otherwise.
    std::string damage() const;
    // Expands what the statements left of a compressed input, so that
    // damage after the last of them (a cut-off end, a wrong check sum) is
    // found as well. A plain input is not read.
    void check_rest();

    Form form() const { return form_; }
    int channel() const { return channel_; }

    // One statement: the layout applies to the formatted form only.
    int read_statement(Layout layout, const std::vector<Value_Target> &targets);
    int read_statement(Layout layout, std::initializer_list<Value_Target> targets) {
        return read_statement(layout, std::vector<Value_Target>(targets));
    }

    // The first character of the next line or record, consumed whole; for
    // an empty line or record c is set to '\0'. Returns a status.
    int read_first_character(char &c);

  private:
    struct Source;
    std::unique_ptr<Source> source_;
    Form form_ = formatted;
    int channel_ = 0;
};

// Section framing shared by the case file and the data file.
//
// The file marker: formatted, a first line "#!korvel.1" followed only by
// blanks; unformatted, a first record whose first 10 bytes are "#!korvel.1".
// Sets `found` and returns the status of the read.
int read_file_marker(Record_Reader &reader, bool &found);
// A section header: identifier and 70-character label.
int read_section_header(Record_Reader &reader, std::int32_t &identifier, std::string &label);
// The count record that starts every unformatted section body (formatted:
// nothing is read and count is set to -1).
int read_count_record(Record_Reader &reader, std::int32_t &count);
// Reads one line or record; its first character must be '#', else 2.
int read_end_marker(Record_Reader &reader);
// Skips a section body up to and including its end marker.
int skip_section(Record_Reader &reader);
// A message section (2) of the case or data file: formatted, text lines up
// to a line that is "#" followed only by blanks; unformatted, the counted
// records of 80 characters and then the end marker. Every line is printed.
int read_messages(Record_Reader &reader);

} // namespace kv42vux4
