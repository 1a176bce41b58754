// The readers' input: buffered reading over a file descriptor, lines and
// fields, length-framed binary records.
#include "gridport/readers/input.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "converters/binio/binio.h"
#include "converters/fileio/input_open.h"
#include "converters/progress/progress_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gridport {

namespace {

constexpr std::size_t BUFFER_SIZE = 1 << 20;

constexpr std::uint64_t EACH_BYTE = 0x0101010101010101u;

// Eight bytes of text as one word, the first byte in the lowest bits.
std::uint64_t load_word(const char *p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word; // the build targets little-endian machines only
}

// Fixed-layout blocks pad their numbers with runs of blanks: eight bytes
// are looked at a time, up to the first one that is not a blank.
const char *skip_white(const char *p, const char *end) {
    while (end - p >= 8) {
        const std::uint64_t other = load_word(p) ^ (' ' * EACH_BYTE);
        if (other != 0) {
            p += __builtin_ctzll(other) / 8;
            break;
        }
        p += 8;
    }
    while (p < end && is_white(*p))
        ++p;
    return p;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The number of decimal digits that begin the eight bytes of word (0..8).
// A byte is a digit when its high half is 3 both as it is and with 6 added;
// a carry of that addition comes only from a byte of 0xFA or more, which
// is not a digit, and reaches only the bytes after it.
int leading_digits(std::uint64_t word) {
    constexpr std::uint64_t high = 0xF0 * EACH_BYTE, three = 0x30 * EACH_BYTE;
    const std::uint64_t other = ((word & high) ^ three) | (((word + 6 * EACH_BYTE) & high) ^ three);
    return other == 0 ? 8 : __builtin_ctzll(other) / 8;
}

// The value of the first count (1..8) digits of word: they are moved to the
// top, the bytes below them read as leading zeros, and pairs, fours and the
// eight are combined by multiplication.
std::uint32_t digits_value(std::uint64_t word, int count) {
    std::uint64_t v = (word << (8 * (8 - count))) & (0x0F * EACH_BYTE);
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFu) * 6553601) >> 16;
    return static_cast<std::uint32_t>(((v & 0x0000FFFF0000FFFFu) * 42949672960001u) >> 32);
}

// "%lg" for the rare forms that the fast parser does not take (hexadecimal
// reals, values beyond the double range): the library conversion on a
// bounded, terminated copy.
const char *scan_double_slow(const char *p, const char *end, double &value) {
    char copy[512];
    std::size_t n = static_cast<std::size_t>(end - p);
    if (n > sizeof copy - 1) n = sizeof copy - 1;
    std::memcpy(copy, p, n);
    copy[n] = '\0';
    char *stop = nullptr;
    double v = std::strtod(copy, &stop);
    if (stop == copy) return nullptr;
    value = v;
    return p + (stop - copy);
}

int to_lower(int c) {
    return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
}

} // namespace

bool is_white(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

const char *scan_int(const char *p, const char *end, int &value) {
    p = skip_white(p, end);
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p >= end || !is_digit(*p)) return nullptr;
    std::int64_t v = 0;
    // The digits of a number in a fixed-width field, eight at a time: fewer
    // than nine digits never reach the bound below.
    if (end - p >= 8) {
        const std::uint64_t word = load_word(p);
        const int count = leading_digits(word);
        v = digits_value(word, count);
        p += count;
    }
    while (p < end && is_digit(*p)) {
        if (v <= static_cast<std::int64_t>(INT_MAX) + 1) v = v * 10 + (*p - '0');
        ++p;
    }
    if (negative) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    value = static_cast<int>(v);
    return p;
}

const char *scan_double(const char *p, const char *end, double &value) {
    p = skip_white(p, end);
    const char *start = p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (p + 1 < end && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        return scan_double_slow(start, end, value);
    if (p < end && (*p == '+' || *p == '-')) return nullptr;
    double v = 0;
    auto [stop, ec] = std::from_chars(p, end, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) return scan_double_slow(start, end, value);
    if (ec != std::errc()) return nullptr;
    value = negative ? -v : v;
    return stop;
}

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

// ---- the byte source ----

Reader_Input::Reader_Input() = default;

Reader_Input::~Reader_Input() {
    close();
}

void Reader_Input::close() {
    if (own_fd_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
    own_fd_ = false;
}

namespace {

// The size of a regular file, SIZE_UNKNOWN for anything else.
std::int64_t regular_size(const struct stat &st) {
    return S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : Reader_Input::SIZE_UNKNOWN;
}

} // namespace

void Reader_Input::start_buffer(std::size_t capacity) {
    buffer_.resize(capacity);
    pos_ = end_ = 0;
    buffer_offset_ = 0;
    at_end_ = false;
    reset_counters();
}

void Reader_Input::reset_counters() {
    ++buffer_stamp_;
    line_start_ = position();
    line_[0] = '\0';
    length_ = 0;
    cursor_ = 0;
    line_number_ = 0;
    record_number_ = 0;
    record_length_ = 0;
    bytes_left_ = 0;
}

bool Reader_Input::open(const std::string &path) {
    // A named pipe that no program writes to reads as empty instead of
    // blocking the run for good.
    int fd = fileio::open_for_reading(path.c_str());
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    close();
    fd_ = fd;
    own_fd_ = true;
    size_ = regular_size(st);
    start_buffer(BUFFER_SIZE);
    return true;
}

void Reader_Input::open_stdin() {
    close();
    fd_ = 0;
    own_fd_ = false;
    struct stat st;
    size_ = fstat(0, &st) == 0 ? regular_size(st) : SIZE_UNKNOWN;
    start_buffer(BUFFER_SIZE);
}

void Reader_Input::open_text(std::string_view bytes) {
    close();
    buffer_.assign(bytes.begin(), bytes.end());
    pos_ = 0;
    end_ = buffer_.size();
    buffer_offset_ = 0;
    at_end_ = true;
    size_ = static_cast<std::int64_t>(bytes.size());
    reset_counters();
}

// Reads once into the free end of the buffer; false at the end of input or
// on a read error.
bool Reader_Input::fill() {
    if (pos_ < end_) return true;
    if (at_end_ || fd_ < 0) return false;
    // Bytes are appended while the buffer has room, so that the first
    // megabyte of a pipe stays for rewind; a full buffer starts over.
    if (end_ == buffer_.size()) {
        buffer_offset_ += end_;
        pos_ = end_ = 0;
        ++buffer_stamp_;
    }
    for (;;) {
        ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            progress::input_at(buffer_offset_ + end_);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_errno_ = errno;
        at_end_ = true;
        return false;
    }
}

bool Reader_Input::ensure(std::size_t count) {
    if (end_ - pos_ >= count) return true;
    if (at_end_ || fd_ < 0) return false;
    if (pos_ + count > buffer_.size()) {
        // Move the unread bytes to the front to make room.
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        buffer_offset_ += pos_;
        end_ -= pos_;
        pos_ = 0;
        ++buffer_stamp_;
    }
    return read_to(pos_ + count);
}

bool Reader_Input::read_to(std::size_t end) {
    while (end_ < end) {
        ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            progress::input_at(buffer_offset_ + end_);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_errno_ = errno;
        at_end_ = true;
        return false;
    }
    return true;
}

std::size_t Reader_Input::take(char *dest, std::size_t count) {
    std::size_t done = 0;
    while (done < count && fill()) {
        std::size_t n = end_ - pos_;
        if (n > count - done) n = count - done;
        if (dest) std::memcpy(dest + done, buffer_.data() + pos_, n);
        pos_ += n;
        done += n;
    }
    return done;
}

// ---- bytes ----

std::size_t Reader_Input::read_bytes(void *dest, std::size_t count) {
    return take(static_cast<char *>(dest), count);
}

std::size_t Reader_Input::skip_bytes(std::size_t count) {
    return take(nullptr, count);
}

int Reader_Input::peek_byte() {
    if (!fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
}

std::size_t Reader_Input::peek_bytes(void *dest, std::size_t count) {
    if (count > PEEK_LIMIT) count = PEEK_LIMIT;
    ensure(count);
    std::size_t n = end_ - pos_;
    if (n > count) n = count;
    if (n > 0) std::memcpy(dest, buffer_.data() + pos_, n);
    return n;
}

bool Reader_Input::rewind() {
    if (buffer_offset_ == 0) {
        pos_ = 0;
    } else {
        if (fd_ < 0 || ::lseek(fd_, 0, SEEK_SET) != 0) return false;
        pos_ = end_ = 0;
        buffer_offset_ = 0;
        at_end_ = false;
    }
    reset_counters();
    return true;
}

// ---- lines ----

const char *Reader_Input::read_line() {
    ++line_number_;
    int n = 0;
    bool complete = false;
    while (n < LINE_SIZE - 1 && !complete && fill()) {
        std::size_t room = static_cast<std::size_t>(LINE_SIZE - 1 - n);
        std::size_t avail = end_ - pos_;
        if (avail > room) avail = room;
        const char *from = buffer_.data() + pos_;
        const void *nl = std::memchr(from, '\n', avail);
        if (nl) {
            avail = static_cast<std::size_t>(static_cast<const char *>(nl) - from) + 1;
            complete = true;
        }
        std::memcpy(line_ + n, from, avail);
        n += static_cast<int>(avail);
        pos_ += avail;
    }
    line_[n] = '\0';
    length_ = static_cast<int>(std::strlen(line_));
    cursor_ = 0;
    line_start_ = complete ? position() : NO_LINE_START;
    if (n == 0) {
        release_windows();
        return nullptr;
    }
    return line_;
}

bool Reader_Input::read_window(std::size_t bytes) {
    if (end_ - pos_ >= bytes) return true;
    if (at_end_ || fd_ < 0) return false;
    // Room for two windows, so that the unread bytes are moved to the front
    // at most once per window of lines taken.
    const std::size_t capacity = 2 * bytes;
    if (buffer_.size() < capacity) {
        std::vector<char> larger;
        try {
            larger.resize(capacity);
        } catch (const std::bad_alloc &) {
            return false; // the window stays within the buffer there is
        }
        std::memcpy(larger.data(), buffer_.data() + pos_, end_ - pos_);
        buffer_.swap(larger);
    } else {
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    }
    buffer_offset_ += pos_;
    end_ -= pos_;
    pos_ = 0;
    ++buffer_stamp_;
    read_to(buffer_.size());
    return end_ - pos_ >= bytes;
}

void Reader_Input::release_windows() {
    // At the end of input the room of large windows is of no more use; the
    // buffered bytes are kept while a rewind needs them.
    if (buffer_.size() <= BUFFER_SIZE || !at_end_ || pos_ < end_ || buffer_offset_ == 0) return;
    buffer_offset_ += end_;
    pos_ = end_ = 0;
    std::vector<char>(BUFFER_SIZE).swap(buffer_);
    ++buffer_stamp_;
}

std::string_view Reader_Input::line_window(std::size_t bytes) {
    read_window(bytes);
    const char *from = buffer_.data() + pos_;
    const std::size_t unread = end_ - pos_;
    if (unread <= bytes && at_end_) return std::string_view(from, unread);
    std::size_t n = unread < bytes ? unread : bytes;
    while (n > 0 && from[n - 1] != '\n')
        --n;
    return std::string_view(from, n);
}

void Reader_Input::take_lines(std::size_t bytes, int lines) {
    if (bytes > end_ - pos_) bytes = end_ - pos_;
    pos_ += bytes;
    line_number_ += lines;
    line_[0] = '\0';
    length_ = 0;
    cursor_ = 0;
    line_start_ = position();
}

void Reader_Input::line_error(const char *format, ...) {
    std::fprintf(stderr, "Error at line %d: ", line_number_);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs(".\n", stderr);
}

void Reader_Input::set_cursor(int position) {
    if (position < 0) position = 0;
    if (position > length_) position = length_;
    cursor_ = position;
}

void Reader_Input::read_field(int width, std::string &dest) {
    copy_field(width, dest);
    std::size_t cut = dest.find('\n');
    if (cut != std::string::npos) dest.resize(cut);
    cut = dest.find('\r');
    if (cut != std::string::npos) dest.resize(cut);
    if (width > 0) set_cursor(width > length_ ? length_ : cursor_ + width);
}

void Reader_Input::copy_field(int width, std::string &dest) const {
    dest.clear();
    if (width <= 0 || cursor_ >= length_) return;
    int n = length_ - cursor_;
    if (n > width) n = width;
    dest.assign(line_ + cursor_, static_cast<std::size_t>(n));
}

namespace {

// The text of a real field as "%lg" reads it, into out (room for twice the
// field's length): a minus sign after the digits of the mantissa starts the
// exponent ("1.5-3" is 1.5E-3), and 'D' is an exponent letter as well. With
// plus_exponent a plus sign there starts the exponent too ("1.5+3").
std::string_view repair_real(std::string_view field, char *out, bool plus_exponent = false) {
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

// The strict reading of one number in text: the number must fill the text
// apart from white space around it, within the range of its type.
Number_Status strict_int(std::string_view text, int &value) {
    const char *p = skip_white(text.data(), text.data() + text.size());
    const char *end = text.data() + text.size();
    if (p == end) return NUMBER_MISSING;
    int v = 0;
    const char *stop = scan_int(p, end, v);
    if (!stop || skip_white(stop, end) != end) return NUMBER_MALFORMED;
    // scan_int clamps to the int range: check a bound against the text.
    if (v == INT_MAX || v == INT_MIN) {
        long long wide = 0;
        auto [q, ec] = std::from_chars(*p == '+' ? p + 1 : p, stop, wide);
        if (ec != std::errc() || q != stop || wide != v) return NUMBER_MALFORMED;
    }
    value = v;
    return NUMBER_PRESENT;
}

Number_Status strict_real(std::string_view text, double &value) {
    const char *p = text.data();
    const char *end = p + text.size();
    if (skip_white(p, end) == end) return NUMBER_MISSING;
    double v = 0.0;
    const char *stop = scan_double(p, end, v);
    if (!stop || skip_white(stop, end) != end || !std::isfinite(v)) return NUMBER_MALFORMED;
    value = v;
    return NUMBER_PRESENT;
}

} // namespace

int Reader_Input::read_field_int(int width) {
    std::string field;
    read_field(width, field);
    int value = 0;
    if (!scan_int(field.data(), field.data() + field.size(), value)) return 0;
    return value;
}

namespace {

// The value of a real field after the repair; 0.0 when it holds none.
double field_real(std::string_view field, bool plus_exponent) {
    char room[2 * Reader_Input::LINE_SIZE];
    const std::string_view repaired = repair_real(field, room, plus_exponent);
    double value = 0.0;
    if (!scan_double(repaired.data(), repaired.data() + repaired.size(), value)) return 0.0;
    return value;
}

} // namespace

double Reader_Input::read_field_real(int width) {
    std::string field;
    read_field(width, field);
    return field_real(field, false);
}

Number_Status Reader_Input::read_field_int_strict(int width, int &value) {
    std::string field;
    read_field(width, field);
    return strict_int(field, value);
}

Number_Status Reader_Input::read_field_real_strict(int width, double &value) {
    std::string field;
    read_field(width, field);
    char room[2 * LINE_SIZE];
    return strict_real(repair_real(field, room), value);
}

namespace {

const char *comma_token_end(const char *p, const char *end) {
    while (p < end && *p != ',' && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

} // namespace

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

int comma_token_int(std::string_view token) {
    int value = 0;
    if (!scan_int(token.data(), token.data() + token.size(), value)) return 0;
    return value;
}

double comma_token_real(std::string_view token) {
    // A token that holds a 'D' is read from a copy with 'E' in its place.
    char copy[Reader_Input::LINE_SIZE];
    if (token.find('D') != std::string_view::npos && token.size() <= sizeof copy) {
        for (std::size_t i = 0; i < token.size(); ++i)
            copy[i] = token[i] == 'D' ? 'E' : token[i];
        token = std::string_view(copy, token.size());
    }
    double value = 0.0;
    if (!scan_double(token.data(), token.data() + token.size(), value)) return 0.0;
    return value;
}

void Reader_Input::read_comma_token(std::string &dest) {
    const char *p = line_ + cursor_;
    dest.assign(take_comma_token(p, line_ + length_));
    cursor_ = static_cast<int>(p - line_);
}

void Reader_Input::peek_comma_token(std::string &dest) const {
    dest.assign(peek_comma_token_at(line_ + cursor_, line_ + length_));
}

namespace {

// 'D' is an exponent letter as well in tokens and words.
void repair_exponent(std::string &token) {
    for (char &c : token)
        if (c == 'D') c = 'E';
}

Number_Status token_real_strict(std::string &token, double &value) {
    repair_exponent(token);
    return strict_real(token, value);
}

} // namespace

int Reader_Input::read_comma_int() {
    const char *p = line_ + cursor_;
    const std::string_view token = take_comma_token(p, line_ + length_);
    cursor_ = static_cast<int>(p - line_);
    return comma_token_int(token);
}

double Reader_Input::read_comma_real() {
    const char *p = line_ + cursor_;
    const std::string_view token = take_comma_token(p, line_ + length_);
    cursor_ = static_cast<int>(p - line_);
    return comma_token_real(token);
}

Number_Status Reader_Input::read_comma_int_strict(int &value) {
    std::string token;
    read_comma_token(token);
    return strict_int(token, value);
}

Number_Status Reader_Input::read_comma_real_strict(double &value) {
    std::string token;
    read_comma_token(token);
    return token_real_strict(token, value);
}

namespace {

// Copies the next blank-separated word at or after from into dest and
// returns the position just past it.
const char *scan_word(const char *from, const char *end, std::string &dest) {
    const char *start = skip_white(from, end);
    const char *p = start;
    while (p < end && !is_white(*p))
        ++p;
    dest.assign(start, static_cast<std::size_t>(p - start));
    return p;
}

} // namespace

void Reader_Input::read_word(std::string &dest) {
    const char *p = scan_word(line_ + cursor_, line_ + length_, dest);
    cursor_ = static_cast<int>(p - line_);
}

void Reader_Input::peek_word(std::string &dest) const {
    scan_word(line_ + cursor_, line_ + length_, dest);
}

int Reader_Input::read_word_int() {
    std::string word;
    read_word(word);
    return comma_token_int(word);
}

double Reader_Input::read_word_real() {
    std::string word;
    read_word(word);
    return comma_token_real(word);
}

Number_Status Reader_Input::read_word_int_strict(int &value) {
    std::string word;
    read_word(word);
    return strict_int(word, value);
}

Number_Status Reader_Input::read_word_real_strict(double &value) {
    std::string word;
    read_word(word);
    return token_real_strict(word, value);
}

// ---- records ----

int Reader_Input::FU_Error(const char *message) const {
    long long offset = static_cast<long long>(record_length_) - bytes_left_;
    std::fprintf(stderr, "read error (record %d, offset %lld): %s.\n", record_number_, offset,
                 message);
    return 0;
}

int Reader_Input::FU_Next_Record() {
    if (record_number_ > 0 && !flush_record()) return 0;
    ++record_number_;
    unsigned char b[4];
    if (take(reinterpret_cast<char *>(b), 4) != 4)
        return FU_Error("FU_Next_Record: couldn't read record length");
    record_length_ = binio::marker_length(b);
    bytes_left_ = record_length_;
    return record_length_;
}

int Reader_Input::flush_record() {
    while (bytes_left_ > 0) {
        if (!fill()) return FU_Error("flush_record failed");
        std::size_t n = end_ - pos_;
        if (n > static_cast<std::size_t>(bytes_left_)) n = static_cast<std::size_t>(bytes_left_);
        pos_ += n;
        bytes_left_ -= static_cast<int>(n);
    }
    unsigned char b[4];
    if (take(reinterpret_cast<char *>(b), 4) != 4)
        return FU_Error("flush_record: couldn't read end of record marker");
    if (!binio::marker_closes(b, record_length_))
        return FU_Error("flush_record: end of record size mismatch");
    return 1;
}

int Reader_Input::FU_Read_Int() {
    if (bytes_left_ < 4) return FU_Error("FU_Read_Int: not enough data left in record");
    unsigned char b[4];
    if (take(reinterpret_cast<char *>(b), 4) != 4) return FU_Error("FU_Read_Int failed");
    bytes_left_ -= 4;
    return binio::le_i32(b);
}

double Reader_Input::FU_Read_Float() {
    if (bytes_left_ < 4) return FU_Error("FU_Read_Float: not enough data left in record");
    unsigned char b[4];
    if (take(reinterpret_cast<char *>(b), 4) != 4) return FU_Error("FU_Read_Float failed");
    bytes_left_ -= 4;
    return static_cast<double>(binio::le_f32(b));
}

int Reader_Input::FU_Read_String(int count, char *dest) {
    if (count < 0 || bytes_left_ < count)
        return FU_Error("FU_Read_String: not enough data left in record");
    if (count == 0) return 0;
    if (take(dest, static_cast<std::size_t>(count)) != static_cast<std::size_t>(count))
        return FU_Error("FU_Read_String failed");
    bytes_left_ -= count;
    return count;
}

std::string_view line_without_end(const Reader_Input &in) {
    std::string_view text(in.line(), static_cast<std::size_t>(in.line_length()));
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

double Reader_Input::read_field_real_signed_exponent(int width) {
    std::string field;
    read_field(width, field);
    return field_real(field, true);
}

bool read_record_int(Reader_Input &in, int &value) {
    const int before = in.bytes_left();
    value = in.FU_Read_Int();
    return in.bytes_left() != before;
}

bool read_record_float(Reader_Input &in, double &value) {
    const int before = in.bytes_left();
    value = in.FU_Read_Float();
    return in.bytes_left() != before;
}

int begin_record(Reader_Input &in) {
    const int number = in.record_number();
    const int length = in.FU_Next_Record();
    // A failed begin that got as far as the new length found 0 (the helper
    // has reported every other failure).
    if (length == 0 && in.record_number() == number + 1 && in.record_length() == 0 &&
        in.bytes_left() == 0 && !in.read_failed())
        in.FU_Error("empty record");
    return length;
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
    const std::string_view field = take_field(width);
    int value = 0;
    if (!scan_int(field.data(), field.data() + field.size(), value)) return 0;
    return value;
}

double Line_Fields::read_field_real(int width) {
    return field_real(take_field(width), false);
}

} // namespace gridport
