// The record layer: buffered lines for the formatted form, length-framed
// records for the unformatted form.
#include "kv42vux4/record_layer.h"

#include "converters/binio/binio.h"
#include "converters/fileio/file_services.h"
#include "converters/fileio/input_stream.h"
#include "converters/progress/progress_line.h"
#include "kv42vux4/messages.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace kv42vux4 {

namespace {

// Characters of a line kept for the layouts; the rest of a longer line is
// read and dropped (no layout reaches that far).
constexpr std::size_t line_limit = 1 << 16;

constexpr std::size_t buffer_size = 1 << 20;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Integer field: blanks ignored, optional sign, decimal digits; all blank is 0.
bool parse_integer(const char *p, std::size_t n, std::int32_t &out) {
    std::int64_t value = 0;
    bool negative = false, sign_seen = false, digit_seen = false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = p[i];
        if (is_blank(c)) continue;
        if ((c == '-' || c == '+') && !sign_seen && !digit_seen) {
            sign_seen = true;
            negative = c == '-';
            continue;
        }
        if (c < '0' || c > '9') return false;
        digit_seen = true;
        value = value * 10 + (c - '0');
        if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1)
            return false;
    }
    if (sign_seen && !digit_seen) return false;
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min())
        return false;
    out = static_cast<std::int32_t>(value);
    return true;
}

// The exponent part of a real field, from its first character to the end
// of the field: E or D (either case) and an optionally signed number, or the
// sign alone and the number ("-03"); blanks ignored. Exponents beyond 99999
// stay large without overflowing.
bool parse_exponent(const char *p, std::size_t n, long &exponent) {
    std::size_t i = 0;
    const char c = p[0];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D')
        ++i;
    else if (c != '+' && c != '-')
        return false;
    bool exponent_negative = false, exponent_sign = false, exponent_digits = false;
    exponent = 0;
    for (; i < n; ++i) {
        char e = p[i];
        if (is_blank(e)) continue;
        if ((e == '-' || e == '+') && !exponent_sign && !exponent_digits) {
            exponent_sign = true;
            exponent_negative = e == '-';
            continue;
        }
        if (e < '0' || e > '9') return false;
        exponent_digits = true;
        if (exponent < 100000) exponent = exponent * 10 + (e - '0');
    }
    if (!exponent_digits) return false;
    if (exponent_negative) exponent = -exponent;
    return true;
}

// Real field: blanks ignored; digits with an optional point, and an optional
// exponent written with E, D (either case) or with its sign alone ("1.5-03").
// All blank is 0.
bool parse_real(const char *p, std::size_t n, float &out) {
    char mantissa[80];
    std::size_t m = 0;
    bool negative = false, sign_seen = false, digits = false, point = false;
    std::size_t i = 0;
    for (; i < n; ++i) {
        char c = p[i];
        if (is_blank(c)) continue;
        if ((c == '-' || c == '+') && !sign_seen && !digits && !point) {
            sign_seen = true;
            negative = c == '-';
            continue;
        }
        if (c >= '0' && c <= '9') {
            digits = true;
            if (m + 1 >= sizeof mantissa) return false;
            mantissa[m++] = c;
            continue;
        }
        if (c == '.' && !point) {
            point = true;
            if (m + 1 >= sizeof mantissa) return false;
            mantissa[m++] = c;
            continue;
        }
        break;
    }
    if (!digits) {
        // Nothing but blanks (and no sign or point) reads as zero.
        for (std::size_t k = i; k < n; ++k)
            if (!is_blank(p[k])) return false;
        if (sign_seen || point) return false;
        out = 0.0f;
        return true;
    }
    long exponent = 0;
    if (i < n && !parse_exponent(p + i, n - i, exponent)) return false;
    char text[128];
    std::size_t t = 0;
    if (negative) text[t++] = '-';
    std::memcpy(text + t, mantissa, m);
    t += m;
    if (exponent != 0) {
        int written = std::snprintf(text + t, sizeof text - t, "e%ld", exponent);
        if (written < 0) return false;
        t += static_cast<std::size_t>(written);
    }
    float value = 0.0f;
    auto result = std::from_chars(text, text + t, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // Underflow reads as zero; overflow is not a value of the field.
        if (exponent < 0) {
            out = negative ? -0.0f : 0.0f;
            return true;
        }
        return false;
    }
    if (result.ec != std::errc() || result.ptr != text + t) return false;
    out = value;
    return true;
}

// Logical field: blanks ignored, an optional point, then T or F (either
// case); the rest of the field is not looked at. All blank is false.
bool parse_logical(const char *p, std::size_t n, std::int32_t &out) {
    std::size_t i = 0;
    while (i < n && is_blank(p[i]))
        ++i;
    if (i == n) {
        out = 0;
        return true;
    }
    if (p[i] == '.') ++i;
    if (i == n) return false;
    char c = p[i];
    if (c == 'T' || c == 't')
        out = 1;
    else if (c == 'F' || c == 'f')
        out = 0;
    else
        return false;
    return true;
}

std::int64_t stored_index(const Value_Target &t, std::int64_t v) {
    if (t.row_length <= 0) return v;
    std::int64_t row = v / t.row_length;
    std::int64_t in_row = v % t.row_length;
    if (t.plane_rows <= 0) return in_row + row * t.row_stride;
    return in_row + (row % t.plane_rows) * t.row_stride + (row / t.plane_rows) * t.plane_stride;
}

void store_integer(const Value_Target &t, std::int64_t v, std::int32_t value) {
    if (v < t.keep) static_cast<std::int32_t *>(t.data)[stored_index(t, v)] = value;
}
void store_real(const Value_Target &t, std::int64_t v, float value) {
    if (v < t.keep) static_cast<float *>(t.data)[stored_index(t, v)] = value;
}
void store_text(const Value_Target &t, std::int64_t v, const char *p, std::size_t n) {
    if (v >= t.keep) return;
    std::string &s = static_cast<std::string *>(t.data)[stored_index(t, v)];
    std::size_t length = t.length > 0 ? static_cast<std::size_t>(t.length) : 0;
    s.assign(p, n < length ? n : length);
    s.resize(length, ' ');
}

// Parses one field of the target's type and stores it as value v; false when
// the field is not a value of that type. Text is stored as it stands.
bool store_field(const Value_Target &t, std::int64_t v, const char *p, std::size_t n) {
    switch (t.type) {
    case Value_Type::integer: {
        std::int32_t value = 0;
        if (!parse_integer(p, n, value)) return false;
        store_integer(t, v, value);
        return true;
    }
    case Value_Type::real: {
        float value = 0;
        if (!parse_real(p, n, value)) return false;
        store_real(t, v, value);
        return true;
    }
    case Value_Type::logical: {
        std::int32_t value = 0;
        if (!parse_logical(p, n, value)) return false;
        store_integer(t, v, value);
        return true;
    }
    case Value_Type::text:
        store_text(t, v, p, n);
        return true;
    }
    return true;
}

// Stores the 4-byte little-endian word of an unformatted value as value v.
void store_word(const Value_Target &t, std::int64_t v, const unsigned char *bytes) {
    const std::uint32_t word = binio::le_u32(bytes);
    if (t.type == Value_Type::real) {
        store_real(t, v, binio::le_f32(bytes));
    } else if (t.type == Value_Type::logical) {
        store_integer(t, v, word != 0 ? 1 : 0);
    } else {
        store_integer(t, v, static_cast<std::int32_t>(word));
    }
}

// Whether the values of the targets fit in a record payload of `length` bytes.
bool fits_record(const std::vector<Value_Target> &targets, std::int32_t length) {
    std::uint64_t needed = 0;
    for (const Value_Target &t : targets) {
        std::uint64_t size = t.type == Value_Type::text ? static_cast<std::uint64_t>(t.length) : 4;
        needed += static_cast<std::uint64_t>(t.count) * size;
        if (needed > static_cast<std::uint64_t>(length)) return false;
    }
    return true;
}

Value_Target make(Value_Type type, void *data, std::int64_t count, std::int64_t keep, int length) {
    Value_Target t;
    t.type = type;
    t.data = data;
    t.count = count < 0 ? 0 : count;
    t.keep = data == nullptr ? 0 : (keep < 0 ? 0 : (keep > t.count ? t.count : keep));
    t.length = length < 0 ? 0 : length;
    return t;
}

} // namespace

Value_Target integers(std::int32_t *data, std::int64_t count) {
    return make(Value_Type::integer, data, count, count, 0);
}
Value_Target integers_kept(std::int32_t *data, std::int64_t count, std::int64_t keep) {
    return make(Value_Type::integer, data, count, keep, 0);
}
Value_Target integers_dropped(std::int64_t count) {
    return make(Value_Type::integer, nullptr, count, 0, 0);
}
Value_Target reals(float *data, std::int64_t count) {
    return make(Value_Type::real, data, count, count, 0);
}
Value_Target reals_dropped(std::int64_t count) {
    return make(Value_Type::real, nullptr, count, 0, 0);
}
Value_Target logicals(std::int32_t *data, std::int64_t count) {
    return make(Value_Type::logical, data, count, count, 0);
}
Value_Target logicals_dropped(std::int64_t count) {
    return make(Value_Type::logical, nullptr, count, 0, 0);
}
Value_Target texts(std::string *data, std::int64_t count, int length) {
    return make(Value_Type::text, data, count, count, length);
}
Value_Target texts_dropped(std::int64_t count, int length) {
    return make(Value_Type::text, nullptr, count, 0, length);
}

// The bytes of one input: a file or stream (a compressed one expanded), or a
// string, read through one buffer.
struct Record_Reader::Source {
    std::unique_ptr<fileio::Input_Stream> stream;
    std::string memory;
    bool from_memory = false;
    std::vector<char> buffer;
    std::size_t position = 0, end = 0;
    bool at_end = false;
    int error = 0;
    // Bytes left after the buffer, when the input is a regular file or a
    // string (-1 when unknown).
    std::int64_t left_after_buffer = -1;

    const char *data() const { return from_memory ? memory.data() : buffer.data(); }

    // Makes at least one more byte available; false at the end or on error.
    bool fill() {
        if (position < end) return true;
        if (from_memory || at_end || error != 0) return false;
        for (;;) {
            ssize_t got = stream->read(buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = errno;
                return false;
            }
            if (got == 0) {
                at_end = true;
                return false;
            }
            position = 0;
            end = static_cast<std::size_t>(got);
            progress::input_read(static_cast<std::uint64_t>(got));
            if (left_after_buffer >= 0) {
                left_after_buffer -= got;
                if (left_after_buffer < 0) left_after_buffer = 0;
            }
            return true;
        }
    }

    // Bytes still to come, or -1 when not known.
    std::int64_t remaining() const {
        if (left_after_buffer < 0) return -1;
        return static_cast<std::int64_t>(end - position) + left_after_buffer;
    }

    int failure_status() const { return error != 0 ? status_system_error : status_end_of_file; }
    // A record cut short: the system's failure, if there was one.
    int broken_status() const { return error != 0 ? status_system_error : status_broken_record; }

    // The statements of the two forms (see read_statement), defined below.
    int read_record_length(std::int32_t &length);
    int read_record(const std::vector<Value_Target> &targets);
    int read_record_run(const Value_Target &t, std::uint64_t &consumed);
    int read_record_texts(const Value_Target &t, std::uint64_t &consumed);
    int read_fixed_fields(Layout layout, std::string line,
                          const std::vector<Value_Target> &targets);
    int read_free_list(std::string line, const std::vector<Value_Target> &targets);

    // One line without its line end (and a carriage return before it), at
    // most line_limit characters kept. Returns a status.
    int read_line(std::string &line) {
        line.clear();
        if (!fill()) return failure_status();
        for (;;) {
            const char *begin = data() + position;
            const char *stop = static_cast<const char *>(std::memchr(begin, '\n', end - position));
            std::size_t n =
                stop != nullptr ? static_cast<std::size_t>(stop - begin) : end - position;
            if (line.size() < line_limit) line.append(begin, std::min(n, line_limit - line.size()));
            position += n;
            if (stop != nullptr) {
                ++position;
                break;
            }
            if (!fill()) {
                if (error != 0) return status_system_error;
                break; // the last line had no line end
            }
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return status_done;
    }

    // Copies up to n bytes; returns the number copied.
    std::size_t read_bytes(char *out, std::size_t n) {
        std::size_t done = 0;
        while (done < n && fill()) {
            std::size_t take = std::min(n - done, end - position);
            std::memcpy(out + done, data() + position, take);
            position += take;
            done += take;
        }
        return done;
    }

    std::uint64_t skip_bytes(std::uint64_t n) {
        std::uint64_t done = 0;
        while (done < n && fill()) {
            std::uint64_t take = std::min<std::uint64_t>(n - done, end - position);
            position += static_cast<std::size_t>(take);
            done += take;
        }
        return done;
    }
};

Record_Reader::Record_Reader() = default;
Record_Reader::~Record_Reader() = default;

int Record_Reader::open(const std::string &path, Form form, int channel) {
    close();
    int fd = fileio::open_read_only(path.c_str());
    if (fd < 0) return errno != 0 ? errno : EIO;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        return EISDIR;
    }
    auto stream = std::make_unique<fileio::Input_Stream>();
    stream->open(fd, true);
    open_stream(std::move(stream), form, channel);
    return 0;
}

void Record_Reader::open_standard_input() {
    auto stream = std::make_unique<fileio::Input_Stream>();
    stream->open(0, false);
    open_stream(std::move(stream), formatted, standard_input_channel);
}

void Record_Reader::open_stream(std::unique_ptr<fileio::Input_Stream> stream, Form form,
                                int channel) {
    close();
    auto source = std::make_unique<Source>();
    // What is left of a plain regular file is known; of a compressed file,
    // only what it expands to.
    struct stat info;
    const int fd = stream->plain_file();
    if (fd >= 0 && ::fstat(fd, &info) == 0) {
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        source->left_after_buffer = info.st_size - (here > 0 ? here : 0);
    }
    source->stream = std::move(stream);
    source->buffer.resize(buffer_size);
    source_ = std::move(source);
    form_ = form;
    channel_ = channel;
}

std::string Record_Reader::damage() const {
    return source_ && source_->stream ? source_->stream->damage() : std::string();
}

void Record_Reader::check_rest() {
    if (source_ && source_->stream && source_->error == 0) source_->stream->check_rest();
}

void Record_Reader::open_memory(std::string bytes, Form form, int channel) {
    close();
    auto source = std::make_unique<Source>();
    source->memory = std::move(bytes);
    source->from_memory = true;
    source->end = source->memory.size();
    source->left_after_buffer = 0;
    source_ = std::move(source);
    form_ = form;
    channel_ = channel;
}

void Record_Reader::close() {
    source_.reset();
}

bool Record_Reader::is_open() const {
    return source_ != nullptr;
}

namespace {

struct Field {
    std::size_t offset, width;
};

// Fields per line and the place of field f of a fixed layout (text_line takes
// its width from the value).
std::size_t fields_per_line(Layout layout) {
    switch (layout) {
    case Layout::section_header:
        return 2;
    case Layout::integer_lines:
        return 10;
    case Layout::real_lines:
        return 5;
    case Layout::cell_lines:
    case Layout::logical_lines:
        return 20;
    case Layout::text_line:
    case Layout::first_character:
    case Layout::free_list:
        return 1;
    }
    return 1;
}

Field field_of(Layout layout, std::size_t f, const Value_Target &t) {
    switch (layout) {
    case Layout::section_header:
        return f == 0 ? Field{0, 6} : Field{7, 70};
    case Layout::integer_lines:
        return {f * 8, 8};
    case Layout::real_lines:
        return {f * 15, 15};
    case Layout::cell_lines:
    case Layout::logical_lines:
        return {f * 4, 4};
    case Layout::text_line:
        return {0, t.type == Value_Type::text ? static_cast<std::size_t>(t.length) : line_limit};
    case Layout::first_character:
        return {0, 1};
    case Layout::free_list:
        return {0, line_limit};
    }
    return {0, 0};
}

// Splits free-list text into values: blanks and commas separate, a quoted
// text may hold either.
struct Free_List_Cursor {
    std::string line;
    std::size_t at = 0;
    bool loaded = false;

    // The next token of the current line, or false when the line is used up.
    bool next(std::string &token) {
        while (at < line.size() && (is_blank(line[at]) || line[at] == ','))
            ++at;
        if (at >= line.size()) return false;
        token.clear();
        if (line[at] == '\'' || line[at] == '"') {
            char quote = line[at++];
            while (at < line.size() && line[at] != quote)
                token += line[at++];
            if (at < line.size()) ++at;
            return true;
        }
        while (at < line.size() && !is_blank(line[at]) && line[at] != ',')
            token += line[at++];
        return true;
    }
};

} // namespace

// The leading length of the next record. Returns a status.
int Record_Reader::Source::read_record_length(std::int32_t &length) {
    unsigned char head[4];
    std::size_t got = read_bytes(reinterpret_cast<char *>(head), 4);
    if (got == 0) return failure_status();
    if (got < 4) return broken_status();
    length = binio::marker_length(head);
    if (length < 0) return status_broken_record;
    return status_done;
}

// One unformatted statement: a whole record, its values taken from the start
// of the payload, the bytes left over skipped.
int Record_Reader::Source::read_record(const std::vector<Value_Target> &targets) {
    std::int32_t length = 0;
    int status = read_record_length(length);
    if (status != status_done) return status;
    std::int64_t left = remaining();
    if (left >= 0 && static_cast<std::int64_t>(length) + 4 > left) {
        skip_bytes(static_cast<std::uint64_t>(left));
        return status_broken_record;
    }
    std::uint64_t consumed = 0;
    if (!fits_record(targets, length)) {
        status = status_short_record;
    } else {
        for (const Value_Target &t : targets) {
            status = read_record_run(t, consumed);
            if (status != status_done) break;
        }
    }
    if (status == status_broken_record) return broken_status();
    std::uint64_t rest = static_cast<std::uint64_t>(length) - consumed;
    if (skip_bytes(rest) != rest) return broken_status();
    if (skip_bytes(4) != 4) return broken_status();
    return status;
}

// The values of one target from the record payload; adds the bytes taken to
// `consumed`. Returns status_done or status_broken_record.
int Record_Reader::Source::read_record_run(const Value_Target &t, std::uint64_t &consumed) {
    if (t.type == Value_Type::text) return read_record_texts(t, consumed);
    for (std::int64_t v = 0; v < t.count; ++v) {
        if (v >= t.keep) {
            // Dropped values: skip the rest of this run at once.
            std::uint64_t n = static_cast<std::uint64_t>(t.count - v) * 4;
            consumed += n;
            return skip_bytes(n) == n ? status_done : status_broken_record;
        }
        char bytes[4];
        if (read_bytes(bytes, 4) != 4) return status_broken_record;
        consumed += 4;
        store_word(t, v, reinterpret_cast<const unsigned char *>(bytes));
    }
    return status_done;
}

int Record_Reader::Source::read_record_texts(const Value_Target &t, std::uint64_t &consumed) {
    const std::size_t n = static_cast<std::size_t>(t.length);
    std::string text;
    for (std::int64_t v = 0; v < t.count; ++v) {
        consumed += n;
        if (v < t.keep) {
            text.resize(n);
            if (read_bytes(text.data(), n) != n) return status_broken_record;
            store_text(t, v, text.data(), n);
        } else if (skip_bytes(n) != n) {
            return status_broken_record;
        }
    }
    return status_done;
}

// One formatted statement of a fixed layout, starting with its first line;
// further lines are read as the layout repeats.
int Record_Reader::Source::read_fixed_fields(Layout layout, std::string line,
                                             const std::vector<Value_Target> &targets) {
    const std::size_t per_line = fields_per_line(layout);
    std::size_t f = 0;
    for (const Value_Target &t : targets) {
        for (std::int64_t v = 0; v < t.count; ++v) {
            if (f == per_line) {
                int status = read_line(line);
                if (status != status_done) return status;
                f = 0;
            }
            Field field = field_of(layout, f, t);
            ++f;
            const char *p = line.data() + std::min(field.offset, line.size());
            std::size_t n =
                field.offset < line.size() ? std::min(field.width, line.size() - field.offset) : 0;
            if (!store_field(t, v, p, n)) return status_bad_field;
        }
    }
    return status_done;
}

// One free-list statement, starting with its first line; values may go on
// over further lines.
int Record_Reader::Source::read_free_list(std::string line,
                                          const std::vector<Value_Target> &targets) {
    Free_List_Cursor cursor;
    cursor.line = std::move(line);
    std::string token;
    for (const Value_Target &t : targets) {
        for (std::int64_t v = 0; v < t.count; ++v) {
            while (!cursor.next(token)) {
                int status = read_line(cursor.line);
                if (status != status_done) return status;
                cursor.at = 0;
            }
            if (!store_field(t, v, token.data(), token.size())) return status_bad_field;
        }
    }
    return status_done;
}

int Record_Reader::read_statement(Layout layout, const std::vector<Value_Target> &targets) {
    if (!source_) return status_not_open;
    Source &in = *source_;
    if (form_ == unformatted) return in.read_record(targets);

    std::string line;
    int status = in.read_line(line);
    if (status != status_done) return status;
    if (layout == Layout::free_list) return in.read_free_list(std::move(line), targets);
    return in.read_fixed_fields(layout, std::move(line), targets);
}

int Record_Reader::read_first_character(char &c) {
    c = '\0';
    if (!source_) return status_not_open;
    Source &in = *source_;
    if (form_ == formatted) {
        std::string line;
        int status = in.read_line(line);
        if (status == status_done && !line.empty()) c = line[0];
        return status;
    }
    std::int32_t length = 0;
    int status = in.read_record_length(length);
    if (status != status_done) return status;
    std::uint64_t rest = static_cast<std::uint64_t>(length);
    if (length > 0) {
        if (in.read_bytes(&c, 1) != 1) return in.broken_status();
        --rest;
    }
    if (in.skip_bytes(rest + 4) != rest + 4) return in.broken_status();
    return status_done;
}

int read_file_marker(Record_Reader &reader, bool &found) {
    found = false;
    std::string text;
    static constexpr std::string_view marker = "#!korvel.1";
    if (reader.form() == formatted) {
        int status = reader.read_statement(Layout::text_line, {texts(&text, 1, 1 << 16)});
        if (status != status_done) return status;
        if (text.compare(0, marker.size(), marker) != 0) return status_done;
        for (std::size_t i = marker.size(); i < text.size(); ++i)
            if (text[i] != ' ') return status_done;
        found = true;
        return status_done;
    }
    int status = reader.read_statement(Layout::text_line, {texts(&text, 1, 10)});
    if (status != status_done) return status;
    found = text == marker;
    return status_done;
}

int read_section_header(Record_Reader &reader, std::int32_t &identifier, std::string &label) {
    std::int32_t id = 0;
    std::string text;
    int status =
        reader.read_statement(Layout::section_header, {integers(&id, 1), texts(&text, 1, 70)});
    if (status == status_done) {
        identifier = id;
        label = text;
    }
    return status;
}

int read_count_record(Record_Reader &reader, std::int32_t &count) {
    count = -1;
    if (reader.form() == formatted) return status_done;
    return reader.read_statement(Layout::integer_lines, {integers(&count, 1)});
}

int read_end_marker(Record_Reader &reader) {
    char c = '\0';
    int status = reader.read_first_character(c);
    if (status != status_done) return status;
    return c == '#' ? status_done : 2;
}

int skip_section(Record_Reader &reader) {
    if (reader.form() == unformatted) {
        // The count only says how many body records come; a '#' record ends
        // the skip wherever it is met, so the count need not be trusted.
        char c = '\0';
        int status = reader.read_first_character(c);
        if (status != status_done) return status;
    }
    for (;;) {
        char c = '\0';
        int status = reader.read_first_character(c);
        if (status != status_done) return status;
        if (c == '#') return status_done;
    }
}

int read_messages(Record_Reader &reader) {
    std::string line;
    if (reader.form() == formatted) {
        for (;;) {
            int status = reader.read_statement(Layout::text_line, {texts(&line, 1, 80)});
            if (status != status_done) return status;
            if (trim_right(line) == "#") return status_done;
            print_line(line);
        }
    }
    std::int32_t count = 0;
    int status = read_count_record(reader, count);
    if (status != status_done) return status;
    for (std::int32_t n = 0; n < count; ++n) {
        status = reader.read_statement(Layout::text_line, {texts(&line, 1, 80)});
        if (status != status_done) return status;
        print_line(line);
    }
    return read_end_marker(reader);
}

} // namespace kv42vux4
