// The buffered bytes of the input: reads over a file descriptor into one
// buffer, which keeps the first megabyte of a pipe for a rewind and grows
// for the windows of the parallel line parsers.
#include "gridport/readers/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "converters/fileio/input_open.h"
#include "converters/progress/progress_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gridport {

namespace {

constexpr std::size_t BUFFER_SIZE = 1 << 20;

// The size of a regular file, SIZE_UNKNOWN for anything else.
std::int64_t regular_size(const struct stat &st) {
    return S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : Byte_Source::SIZE_UNKNOWN;
}

} // namespace

Byte_Source::~Byte_Source() {
    close();
}

void Byte_Source::close() {
    mapped_.unmap();
    next_release_ = SIZE_MAX;
    cut_ = false;
    stream_.close();
}

int Byte_Source::read_errno() const {
    if (read_errno_ == 0 && mapped_.shrunk()) return EIO;
    return read_errno_;
}

void Byte_Source::start_buffer(std::size_t capacity) {
    buffer_.resize(capacity);
    data_ = buffer_.data();
    pos_ = end_ = 0;
    buffer_offset_ = 0;
    at_end_ = false;
    ++buffer_stamp_;
}

bool Byte_Source::open(const std::string &path) {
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
    stream_.open(fd, true);
    // A compressed file's size is that of its compressed bytes.
    size_ = stream_.compressed() ? SIZE_UNKNOWN : regular_size(st);
    if (!map_file(fd)) start_buffer(BUFFER_SIZE);
    return true;
}

void Byte_Source::open_stdin() {
    close();
    stream_.open(0, false);
    struct stat st;
    size_ = fstat(0, &st) == 0 && !stream_.compressed() ? regular_size(st) : SIZE_UNKNOWN;
    if (!map_file(0)) start_buffer(BUFFER_SIZE);
}

bool Byte_Source::map_file(int fd) {
    if (stream_.plain_file() != fd || size_ == SIZE_UNKNOWN) return false;
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (start < 0 || start >= size_) return false;
    const std::uint64_t bytes = static_cast<std::uint64_t>(size_ - start);
    if (bytes < Mapped_File::least_size() || bytes > SIZE_MAX) return false;
    if (!mapped_.map(fd, static_cast<std::uint64_t>(start), static_cast<std::size_t>(bytes)))
        return false;
    std::vector<char>().swap(buffer_);
    data_ = mapped_.data();
    pos_ = 0;
    end_ = mapped_.size();
    buffer_offset_ = 0;
    at_end_ = true; // every byte is there
    ++buffer_stamp_;
    next_release_ = 0;
    return true;
}

// How far binary records go between two looks at the pages to give back.
constexpr std::size_t MAPPED_PROGRESS_STEP = std::size_t{1} << 20;

void Byte_Source::note_mapped_progress() {
    progress::input_at(buffer_offset_ + pos_);
    mapped_.release_before(pos_);
    next_release_ = mapped_.mapped() ? pos_ + MAPPED_PROGRESS_STEP : SIZE_MAX;
}

bool Byte_Source::mapped_cut_at(std::uint64_t at, std::uint64_t through) {
    if (cut_) return true; // the first cut stays
    if (!mapped_.mapped() || through <= buffer_offset_) return false;
    const std::uint64_t bytes = through - buffer_offset_;
    if (!mapped_.lost(stream_.plain_file(), static_cast<std::size_t>(bytes))) return false;
    const std::uint64_t from = at > buffer_offset_ ? at - buffer_offset_ : 0;
    end_ = from < end_ ? static_cast<std::size_t>(from) : end_;
    pos_ = std::min(pos_, end_);
    cut_ = true;
    ++buffer_stamp_;
    fail(EIO);
    return true;
}

void Byte_Source::open_text(std::string_view bytes) {
    open_bytes(std::vector<char>(bytes.begin(), bytes.end()));
}

void Byte_Source::open_bytes(std::vector<char> &&bytes) {
    close();
    buffer_ = std::move(bytes);
    data_ = buffer_.data();
    pos_ = 0;
    end_ = buffer_.size();
    buffer_offset_ = 0;
    at_end_ = true;
    size_ = static_cast<std::int64_t>(buffer_.size());
    ++buffer_stamp_;
}

// Reads once into the free end of the buffer; false at the end of input or
// on a read error.
bool Byte_Source::fill() {
    if (pos_ < end_) return true;
    if (at_end_ || !stream_.is_open()) return false;
    // Bytes are appended while the buffer has room, so that the first
    // megabyte of a pipe stays for rewind; a full buffer starts over.
    if (end_ == buffer_.size()) {
        buffer_offset_ += end_;
        pos_ = end_ = 0;
        ++buffer_stamp_;
    }
    for (;;) {
        ssize_t n = stream_.read(buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            progress::input_at(buffer_offset_ + end_);
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) note_read_failure();
        at_end_ = true;
        return false;
    }
}

void Byte_Source::note_read_failure() {
    read_errno_ = errno;
    damage_ = stream_.damage();
}

bool Byte_Source::ensure(std::size_t count) {
    if (end_ - pos_ >= count) return true;
    if (at_end_ || !stream_.is_open()) return false;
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

bool Byte_Source::read_to(std::size_t end) {
    while (end_ < end) {
        ssize_t n = stream_.read(buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            progress::input_at(buffer_offset_ + end_);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) note_read_failure();
        at_end_ = true;
        return false;
    }
    return true;
}

std::size_t Byte_Source::take(char *dest, std::size_t count) {
    std::size_t done = 0;
    while (done < count && fill()) {
        std::size_t n = end_ - pos_;
        if (n > count - done) n = count - done;
        if (dest) std::memcpy(dest + done, data_ + pos_, n);
        pos_ += n;
        done += n;
    }
    return done;
}

std::size_t Byte_Source::skip_bytes(std::size_t count) {
    return take(nullptr, count);
}

int Byte_Source::peek_byte() {
    if (!fill()) return -1;
    return static_cast<unsigned char>(data_[pos_]);
}

std::size_t Byte_Source::peek_bytes(void *dest, std::size_t count) {
    if (count > PEEK_LIMIT) count = PEEK_LIMIT;
    ensure(count);
    std::size_t n = end_ - pos_;
    if (n > count) n = count;
    if (n > 0) std::memcpy(dest, data_ + pos_, n);
    return n;
}

bool Byte_Source::rewind() {
    if (buffer_offset_ == 0) {
        pos_ = 0;
        mapped_.read_again(); // its pages come back as they are read
        if (mapped_.mapped()) next_release_ = 0;
    } else {
        // A compressed file is expanded again from its start.
        if (!stream_.is_open() || !stream_.rewind()) return false;
        pos_ = end_ = 0;
        buffer_offset_ = 0;
        at_end_ = false;
    }
    ++buffer_stamp_;
    return true;
}

bool Byte_Source::learn_size() {
    if (size_ != SIZE_UNKNOWN) return true;
    const std::int64_t size = stream_.expanded_size();
    if (size < 0) return false;
    size_ = size;
    return true;
}

void Byte_Source::check_compressed_rest() {
    if (!read_failed() && !stream_.check_rest()) note_read_failure();
    // A mapped file cut inside its last page reads as zero bytes there with
    // no bus error: its size tells.
    struct stat st;
    if (mapped_.mapped() && !read_failed() && fstat(stream_.plain_file(), &st) == 0 &&
        st.st_size < size_)
        fail(EIO);
}

bool Byte_Source::read_window(std::size_t bytes) {
    if (end_ - pos_ >= bytes) return true;
    if (at_end_ || !stream_.is_open()) return false;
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
        data_ = buffer_.data();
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

std::string_view Byte_Source::window(std::size_t bytes) {
    read_window(bytes);
    if (mapped_.mapped()) {
        // The parsers take about the window's bytes from here.
        mapped_.release_before(pos_);
        progress::input_at(buffer_offset_ + std::min(end_, pos_ + bytes));
    }
    return std::string_view(data_ + pos_, end_ - pos_);
}

void Byte_Source::release_windows() {
    // At the end of input the room of large windows is of no more use; the
    // buffered bytes are kept while a rewind needs them. The pages of a
    // mapped file are all given back (a rewind maps them again).
    if (mapped_.mapped() && pos_ == end_) mapped_.release_before(end_, true);
    if (buffer_.size() <= BUFFER_SIZE || !at_end_ || pos_ < end_ || buffer_offset_ == 0) return;
    buffer_offset_ += end_;
    pos_ = end_ = 0;
    std::vector<char>(BUFFER_SIZE).swap(buffer_);
    data_ = buffer_.data();
    ++buffer_stamp_;
}

} // namespace gridport
