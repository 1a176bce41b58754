// Lines in pieces or whole, their counter and cursor, and the field
// helpers over the current line.
#include "gridport/readers/line_reader.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace gridport {

Line_Reader::Line_Reader(Byte_Source &source)
    : source_(source), text_(static_cast<char *>(std::malloc(LINE_SIZE))), room_(LINE_SIZE),
      line_start_(source.position()) {
    if (!text_) throw std::bad_alloc();
    text_.get()[0] = '\0';
}

// The room of the line changed to room bytes; false when memory is short
// (the room is then as it was).
bool Line_Reader::resize_text(std::size_t room) {
    char *moved = static_cast<char *>(std::realloc(text_.get(), room));
    if (!moved) return false;
    static_cast<void>(text_.release());
    text_.reset(moved);
    room_ = room;
    return true;
}

void Line_Reader::clear_line() {
    text_.get()[0] = '\0';
    length_ = 0;
    cursor_ = 0;
}

void Line_Reader::restart_lines() {
    clear_line();
    line_number_ = 0;
    stopped_ = false;
    line_start_ = source_.position();
}

const char *Line_Reader::read_line() {
    ++line_number_;
    bool complete = false;
    std::size_t n = 0;
    const std::uint64_t start = source_.position();
    if (!stopped_) n = rule_ == LINES_WHOLE ? take_whole(complete) : take_piece(complete);
    char *text = text_.get();
    text[n] = '\0';
    const void *nul = std::memchr(text, '\0', n);
    // The bytes past the new end of a mapped file that shrank read as zero
    // bytes: a line with a NUL byte is asked about, and one the file no
    // longer holds whole is not handed out.
    if (nul && source_.mapped() && source_.mapped_cut_at(start, start + n)) {
        n = 0;
        text[0] = '\0';
        nul = nullptr;
        complete = false;
    }
    length_ = static_cast<int>(nul ? static_cast<const char *>(nul) - text : n);
    cursor_ = 0;
    line_start_ = complete ? source_.position() : NO_LINE_START;
    if (n == 0) {
        source_.release_windows();
        if (room_ > LINE_SIZE) resize_text(LINE_SIZE);
        return nullptr;
    }
    return text;
}

// Up to 255 bytes of the line into text_; complete when they end with its
// line feed.
std::size_t Line_Reader::take_piece(bool &complete) {
    std::size_t n = 0;
    while (n < LINE_SIZE - 1 && !complete) {
        const std::string_view bytes = source_.buffered();
        if (bytes.empty()) break;
        std::size_t count = bytes.size() < LINE_SIZE - 1 - n ? bytes.size() : LINE_SIZE - 1 - n;
        const void *nl = std::memchr(bytes.data(), '\n', count);
        if (nl) {
            count = static_cast<std::size_t>(static_cast<const char *>(nl) - bytes.data()) + 1;
            complete = true;
        }
        std::memcpy(text_.get() + n, bytes.data(), count);
        n += count;
        source_.advance(count);
    }
    return n;
}

// The whole line into text_, growing it; 0 when it cannot be held (the
// reader then stops).
std::size_t Line_Reader::take_whole(bool &complete) {
    std::size_t n = 0;
    for (;;) {
        const std::string_view bytes = source_.buffered();
        if (bytes.empty()) return n;
        const void *nl = std::memchr(bytes.data(), '\n', bytes.size());
        const std::size_t count =
            nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - bytes.data()) + 1
               : bytes.size();
        // No line end up to the end of a mapped file: before the rest is
        // held as a line, whether the file still has it (zero bytes past a
        // cut would make one line of them).
        const std::uint64_t start = source_.position() - n;
        if (!nl && source_.mapped() && source_.mapped_cut_at(start, start + n + count)) return 0;
        if (!make_room(n, count)) return 0;
        std::memcpy(text_.get() + n, bytes.data(), count);
        n += count;
        source_.advance(count);
        if (nl) {
            complete = true;
            return n;
        }
    }
}

// Room in text_ for more bytes after the held ones, and the NUL: the room
// doubles, but never beyond what the rest of a file of known size can add
// to the line. false after the message when the line cannot be held.
bool Line_Reader::make_room(std::size_t held, std::size_t more) {
    const bool sized = source_.size() != Byte_Source::SIZE_UNKNOWN;
    const std::size_t limit = sized ? WHOLE_LINE_LIMIT : STREAM_LINE_LIMIT;
    if (more > limit - held) {
        refuse_line(held + more, EFBIG);
        return false;
    }
    const std::size_t needed = held + more + 1;
    if (needed <= room_) return true;
    std::size_t room = 2 * room_ > needed ? 2 * room_ : needed;
    if (sized) {
        const std::uint64_t size = static_cast<std::uint64_t>(source_.size());
        const std::uint64_t rest = size > source_.position() ? size - source_.position() : 0;
        const std::uint64_t most = held + rest + 1;
        if (room > most) room = most > needed ? static_cast<std::size_t>(most) : needed;
    }
    if (room > limit + 1) room = limit + 1;
    if (resize_text(room)) return true;
    refuse_line(held + more, ENOMEM);
    return false;
}

void Line_Reader::refuse_line(std::size_t held, int error) {
    stopped_ = true;
    resize_text(LINE_SIZE);
    if (error == ENOMEM)
        line_error("Couldn't allocate line of %zu characters", held);
    else if (source_.size() == Byte_Source::SIZE_UNKNOWN)
        line_error("line of more than %zu characters from a stream (a file given by name can "
                   "hold longer ones)",
                   STREAM_LINE_LIMIT);
    else
        line_error("line of more than %zu characters", WHOLE_LINE_LIMIT);
    source_.fail(error);
}

void Line_Reader::line_error(const char *format, ...) {
    std::fprintf(stderr, "Error at line %d: ", line_number_);
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputs(".\n", stderr);
}

void Line_Reader::set_cursor(int position) {
    if (position < 0) position = 0;
    if (position > length_) position = length_;
    cursor_ = position;
}

std::string_view Line_Reader::line_window(std::size_t bytes) {
    const std::string_view buffered = source_.window(bytes);
    if (buffered.size() <= bytes && source_.at_end()) return buffered;
    std::size_t n = buffered.size() < bytes ? buffered.size() : bytes;
    while (n > 0 && buffered[n - 1] != '\n')
        --n;
    return buffered.substr(0, n);
}

void Line_Reader::take_lines(std::size_t bytes, int lines) {
    source_.advance(bytes);
    line_number_ += lines;
    clear_line();
    line_start_ = source_.position();
}

// ---- fields of the current line ----

std::string_view Line_Reader::take_field(int width) {
    const std::string_view field = column_field(text(), cursor_, width);
    cursor_ = column_after(cursor_, width, length_);
    return field;
}

void Line_Reader::read_field(int width, std::string &dest) {
    dest.assign(take_field(width));
}

void Line_Reader::copy_field(int width, std::string &dest) const {
    dest.clear();
    if (width <= 0 || cursor_ >= length_) return;
    dest.assign(text().substr(static_cast<std::size_t>(cursor_), static_cast<std::size_t>(width)));
}

int Line_Reader::read_field_int(int width) {
    return field_int(take_field(width));
}

double Line_Reader::read_field_real(int width) {
    return field_real(take_field(width));
}

double Line_Reader::read_field_real_signed_exponent(int width) {
    return field_real_signed_exponent(take_field(width));
}

std::string_view Line_Reader::take_from_cursor(Text_Taker take) {
    const char *p = text_.get() + cursor_;
    const std::string_view taken = take(p, text_.get() + length_);
    cursor_ = static_cast<int>(p - text_.get());
    return taken;
}

void Line_Reader::read_comma_token(std::string &dest) {
    dest.assign(take_from_cursor(take_comma_token));
}

void Line_Reader::peek_comma_token(std::string &dest) const {
    dest.assign(peek_comma_token_at(text_.get() + cursor_, text_.get() + length_));
}

int Line_Reader::read_comma_int() {
    return comma_token_int(take_from_cursor(take_comma_token));
}

double Line_Reader::read_comma_real() {
    return comma_token_real(take_from_cursor(take_comma_token));
}

void Line_Reader::read_word(std::string &dest) {
    dest.assign(take_from_cursor(take_word));
}

void Line_Reader::peek_word(std::string &dest) const {
    const char *p = text_.get() + cursor_;
    dest.assign(take_word(p, text_.get() + length_));
}

int Line_Reader::read_word_int() {
    return comma_token_int(take_from_cursor(take_word));
}

double Line_Reader::read_word_real() {
    return comma_token_real(take_from_cursor(take_word));
}

std::string_view line_without_end(const Line_Reader &in) {
    std::string_view text(in.line(), static_cast<std::size_t>(in.line_length()));
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    return text;
}

} // namespace gridport
