// A converter's input: plain bytes as they are, gzip-compressed ones
// expanded on a thread of their own.
#include "converters/fileio/input_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "converters/fileio/file_services.h"
#include "converters/fileio/inflater.h"

namespace fileio {

namespace {

// Serves an input as one run of bytes, either straight from its descriptor or through an Inflater
// once the first bytes match the gzip magic. Opening settles the form of a regular file at once,
// while a stream stays undecided until its first read, peek or check_rest. Bytes fetched early
// collect in head_, which read empties before it asks the source again, so the order is kept.
ssize_t read_retrying(int fd, void *dest, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(fd, dest, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Up to count bytes of a regular file from offset on.
std::size_t pread_all(int fd, char *dest, std::size_t count, std::int64_t offset) {
    std::size_t got = 0;
    while (got < count) {
        const long long n = read_at(fd, dest + got, count - got, offset + std::int64_t(got));
        // An interrupted read leaves got as it was, so the same range is asked for again. The end
        // of the file and any other error both show as a short count.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

} // namespace

bool reads_compressed_input() {
#ifdef KV_HAVE_ZLIB
    return true;
#else
    return false;
#endif
}

std::int64_t plain_input_size(const char *path) {
    // Only a regular file is opened: opening a named pipe would wait for its
    // writer, and take its bytes away from the reader that comes after.
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    const int fd = open_read_only(path);
    if (fd < 0) return -1;
    const std::int64_t size = plain_input_size(fd);
    ::close(fd);
    return size;
}

std::int64_t plain_input_size(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    if (reads_compressed_input()) {
        unsigned char first[GZIP_MAGIC_BYTES];
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        // When the position cannot be told, got is 0 and first stays unset, so the count has to go
        // along to starts_gzip_member.
        const std::size_t got =
            here < 0 ? 0 : pread_all(fd, reinterpret_cast<char *>(first), sizeof first, here);
        if (here >= 0) ::lseek(fd, here, SEEK_SET);
        if (starts_gzip_member(first, got)) return -1;
    }
    // The size is that of the whole file, whatever the offset: a descriptor at byte 100 of a
    // 500-byte file still gives 500.
    return static_cast<std::int64_t>(info.st_size);
}

Input_Stream::Input_Stream() = default;

Input_Stream::~Input_Stream() {
    close();
}

void Input_Stream::close() {
    inflater_.reset(); // its thread stops before the descriptor goes
    if (own_ && fd_ >= 0) ::close(fd_);
    fd_ = -1;
    own_ = regular_ = form_unknown_ = false;
    start_ = 0;
    head_.clear();
    head_taken_ = 0;
    head_errno_ = 0;
    damage_.clear();
}

void Input_Stream::open(int fd, bool own) {
    close();
    fd_ = fd;
    own_ = own;
    struct stat info;
    regular_ = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular_) {
        const off_t here = ::lseek(fd, 0, SEEK_CUR);
        // A regular file whose position cannot be found is handled as a stream: plain_file gives
        // -1 and rewind fails.
        regular_ = here >= 0;
        start_ = here >= 0 ? here : 0;
    }
    // A stream is looked at when it is first read, so that opening it does
    // not wait for its writer.
    form_unknown_ = reads_compressed_input();
    if (regular_) tell_form();
}

void Input_Stream::tell_form() {
    // Cleared before the peek below, because peek on a stream calls back here while the flag is
    // set and would recurse without end.
    form_unknown_ = false;
    unsigned char first[GZIP_MAGIC_BYTES];
    if (peek(first, sizeof first) != sizeof first || !starts_gzip_member(first, sizeof first))
        return;
    // What a stream's look at its first bytes read is the start of the
    // compressed data.
    std::string compressed = head_.substr(head_taken_);
    // head_ must be empty from here on: later peeks fill it with expanded bytes, which must not
    // follow compressed ones.
    head_.clear();
    head_taken_ = 0;
    start_expanding(std::move(compressed));
}

void Input_Stream::start_expanding(std::string compressed_head) {
#ifdef KV_HAVE_ZLIB
    // A regular file is expanded from start_ by offset, so the descriptor's own position does not
    // matter.
    inflater_ = std::make_unique<Inflater>(fd_, regular_ ? start_ : -1, std::move(compressed_head));
#else
    (void)compressed_head;
#endif
}

int Input_Stream::plain_file() const {
    return regular_ && !inflater_ ? fd_ : -1;
}

ssize_t Input_Stream::read_source(void *dest, std::size_t count) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    if (!inflater_) return read_retrying(fd_, dest, count);
    const ssize_t n = inflater_->read(dest, count);
    if (n < 0) {
        // Copying the damage text may change errno, which the caller still needs.
        const int error = errno;
        damage_ = inflater_->damage();
        errno = error;
    }
    return n;
}

ssize_t Input_Stream::read(void *dest, std::size_t count) {
    if (form_unknown_) tell_form();
    if (head_taken_ < head_.size()) {
        // Only what head_ holds is returned: with 10 bytes left and a count of 100, read gives 10
        // and does not wait on the source for more.
        const std::size_t n = std::min(count, head_.size() - head_taken_);
        std::memcpy(dest, head_.data() + head_taken_, n);
        head_taken_ += n;
        if (head_taken_ == head_.size()) {
            head_.clear();
            head_taken_ = 0;
        }
        return static_cast<ssize_t>(n);
    }
    // A failure met while reading ahead is told after the bytes that came before it, and once: the
    // next call goes to the source again.
    if (head_errno_ != 0) {
        errno = head_errno_;
        head_errno_ = 0;
        return -1;
    }
    return read_source(dest, count);
}

std::size_t Input_Stream::look_ahead(std::size_t count) {
    // One read may bring less than count, as from a pipe, or more: with count 3 and 1 byte held, a
    // full chunk of 4096 leaves 4097 in head_.
    while (head_.size() - head_taken_ < count && head_errno_ == 0) {
        char chunk[4096];
        const ssize_t n = read_source(chunk, sizeof chunk);
        if (n < 0) head_errno_ = errno;
        if (n <= 0) break;
        head_.append(chunk, static_cast<std::size_t>(n));
    }
    return head_.size() - head_taken_;
}

std::size_t Input_Stream::peek(void *dest, std::size_t count) {
    if (form_unknown_ && !regular_) tell_form();
    if (plain_file() >= 0) {
        const off_t here = ::lseek(fd_, 0, SEEK_CUR);
        if (here < 0) return 0;
        const std::size_t got = pread_all(fd_, static_cast<char *>(dest), count, here);
        // Reading at an offset moves the position on some systems.
        ::lseek(fd_, here, SEEK_SET);
        return got;
    }
    // head_taken_ stays where it is, so the next read hands out the same bytes again.
    const std::size_t got = std::min(count, look_ahead(count));
    std::memcpy(dest, head_.data() + head_taken_, got);
    return got;
}

bool Input_Stream::check_rest() {
    if (form_unknown_) tell_form();
    if (!inflater_) return true;
    if (inflater_->skip_rest()) return true;
    const int error = errno;
    damage_ = inflater_->damage();
    errno = error;
    return false;
}

bool Input_Stream::rewind() {
    if (!regular_) return false;
    head_.clear();
    head_taken_ = 0;
    head_errno_ = 0;
    damage_.clear();
    if (inflater_) {
        inflater_.reset();
        start_expanding(std::string());
        return true;
    }
    return ::lseek(fd_, static_cast<off_t>(start_), SEEK_SET) == static_cast<off_t>(start_);
}

std::int64_t Input_Stream::expanded_size() {
#ifdef KV_HAVE_ZLIB
    // Passing start_ and not the current position makes the total cover the whole input, even
    // after part of it was read.
    if (inflater_ && regular_) return Inflater::expanded_size(fd_, start_);
#endif
    return -1;
}

} // namespace fileio
