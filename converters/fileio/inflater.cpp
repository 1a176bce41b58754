// Expanding gzip-compressed input through zlib, on a thread of its own.
#include "converters/fileio/inflater.h"

#include "converters/fileio/file_services.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <system_error>
#include <unistd.h>
#include <vector>
#ifdef KV_HAVE_ZLIB
#include <zlib.h>
#endif
#ifndef _WIN32
#include <poll.h>
#include <pthread.h>
#endif

namespace fileio {

namespace {

// Compressed bytes read at a time.
constexpr std::size_t INPUT_BYTES = 256 * 1024;

// Why the input is damaged when it ends inside a member, and when what
// follows a member is not another one.
constexpr const char *CUT_SHORT = "unexpected end of the compressed data";
constexpr const char *TRAILING_BYTES = "unexpected bytes after the compressed data";

#ifdef KV_HAVE_ZLIB

// The members of one gzip stream expanded a piece at a time: the input is
// given as it is read, the output taken into the room offered.
class Gzip_Members {
  public:
    Gzip_Members() { ready_ = inflateInit2(&z_, 16 + MAX_WBITS) == Z_OK; }
    ~Gzip_Members() {
        if (ready_) inflateEnd(&z_);
    }
    Gzip_Members(const Gzip_Members &) = delete;
    Gzip_Members &operator=(const Gzip_Members &) = delete;

    // False when zlib could not set up (no memory for its state).
    bool ready() const { return ready_; }
    bool needs_input() const { return z_.avail_in == 0; }
    void give(const unsigned char *bytes, std::size_t count) {
        z_.next_in = const_cast<unsigned char *>(bytes);
        z_.avail_in = static_cast<uInt>(count);
    }

    // Expands into out, at most room bytes; the number written. damage()
    // tells when the input is damaged, no_memory() when zlib ran out.
    std::size_t expand(unsigned char *out, std::size_t room) {
        if (member_ended_) start_next_member();
        if (failure_ != nullptr || needs_input()) return 0;
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(room);
        const int result = inflate(&z_, Z_NO_FLUSH);
        const std::size_t written = room - z_.avail_out;
        if (result == Z_STREAM_END) {
            member_ended_ = true;
            ++members_;
        } else if (result == Z_MEM_ERROR) {
            no_memory_ = true;
            failure_ = "out of memory";
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            failure_ = reason_of(result);
        }
        return written;
    }

    const char *damage() const { return no_memory_ ? nullptr : failure_; }
    bool no_memory() const { return no_memory_; }
    // At the end of the input: nullptr when it ended after a whole member,
    // else why it is damaged.
    const char *damage_at_end() const {
        if (member_ended_) return nullptr;
        // One byte after a member cannot begin another.
        return members_ > 0 && z_.total_in < 2 ? TRAILING_BYTES : CUT_SHORT;
    }

  private:
    // Bytes after a member's end begin the next member.
    void start_next_member() {
        if (needs_input()) return;
        member_ended_ = false;
        inflateReset(&z_);
    }

    const char *reason_of(int result) const {
        if (result == Z_NEED_DICT) return "a preset dictionary is needed";
        if (z_.msg == nullptr) return "invalid compressed data";
        // Bytes after a member that do not begin another one follow the
        // compressed data.
        if (members_ > 0 && std::strcmp(z_.msg, "incorrect header check") == 0)
            return TRAILING_BYTES;
        return z_.msg;
    }

    z_stream z_{};
    bool ready_ = false;
    bool member_ended_ = false;
    bool no_memory_ = false;
    int members_ = 0;
    const char *failure_ = nullptr;
};

#else

// A build without zlib expands nothing (Input_Stream then never starts an
// Inflater): the members read as an input that cannot be set up.
class Gzip_Members {
  public:
    bool ready() const { return false; }
    bool needs_input() const { return true; }
    void give(const unsigned char *, std::size_t) {}
    std::size_t expand(unsigned char *, std::size_t) { return 0; }
    const char *damage() const { return nullptr; }
    bool no_memory() const { return true; }
    const char *damage_at_end() const { return CUT_SHORT; }
};

#endif

ssize_t read_retrying(int fd, void *dest, std::size_t count) {
    for (;;) {
        const ssize_t n = ::read(fd, dest, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

ssize_t pread_retrying(int fd, void *dest, std::size_t count, std::int64_t offset) {
    for (;;) {
        const long long n = read_at(fd, dest, count, offset);
        if (n >= 0 || errno != EINTR) return static_cast<ssize_t>(n);
    }
}

void make_wake_pipe(int (&wake)[2]) {
#ifndef _WIN32
    if (::pipe(wake) != 0) {
        wake[0] = wake[1] = -1;
        return;
    }
    for (int fd : wake)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
#else
    (void)wake;
#endif
}

} // namespace

bool starts_gzip_member(const unsigned char *bytes, std::size_t count) {
    return count >= GZIP_MAGIC_BYTES && bytes[0] == 0x1f && bytes[1] == 0x8b && bytes[2] == 8;
}

Inflater::Inflater(int fd, std::int64_t offset, std::string head)
    : fd_(fd), offset_(offset), stream_(offset < 0), head_(std::move(head)) {
    if (stream_) make_wake_pipe(wake_);
#ifndef _WIN32
    // The signals of the process are for its main thread (the one that
    // removes temporary files on them), not for this one.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
#endif
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error &) {
        outcome_.ended = true;
        outcome_.read_errno = EAGAIN;
    }
#ifndef _WIN32
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
#endif
}

Inflater::~Inflater() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    block_free_.notify_all();
    if (wake_[1] >= 0) {
        const char byte = 0;
        if (::write(wake_[1], &byte, 1) < 0) {
        } // the thread then finds the stop at its next block
    }
    if (thread_.joinable()) thread_.join();
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

void Inflater::run() {
    try {
        expand_all();
    } catch (const std::bad_alloc &) {
        Outcome outcome;
        outcome.read_errno = ENOMEM;
        finish(outcome);
    }
}

// Fills block after block until the input ends, fails or the reader stops
// the thread. From a stream, a block is handed on before each read that may
// wait, so the reader is never kept waiting for bytes already expanded.
void Inflater::expand_all() {
    Gzip_Members members;
    std::vector<unsigned char> input(INPUT_BYTES);
    Outcome outcome;
    if (!members.ready()) outcome.read_errno = ENOMEM;
    if (!head_.empty())
        members.give(reinterpret_cast<const unsigned char *>(head_.data()), head_.size());
    while (members.ready() && !outcome.ended && outcome.read_errno == 0) {
        Block *block = free_block();
        if (block == nullptr) return;
        block->size = 0;
        while (block->size < BLOCK_BYTES) {
            if (members.needs_input()) {
                if (stream_ && block->size > 0) break;
                const ssize_t n = read_input(input.data(), input.size());
                if (n < 0) {
                    outcome.read_errno = errno;
                    break;
                }
                if (n == 0) {
                    outcome.ended = true;
                    if (const char *damage = members.damage_at_end()) outcome.damage = damage;
                    break;
                }
                members.give(input.data(), static_cast<std::size_t>(n));
            }
            unsigned char *out = reinterpret_cast<unsigned char *>(block->bytes.get());
            block->size += members.expand(out + block->size, BLOCK_BYTES - block->size);
            if (members.no_memory()) outcome.read_errno = ENOMEM;
            if (const char *damage = members.damage()) {
                outcome.ended = true;
                outcome.damage = damage;
            }
            if (outcome.ended || outcome.read_errno != 0) break;
        }
        publish(*block);
    }
    finish(outcome);
}

Inflater::Block *Inflater::free_block() {
    std::unique_lock<std::mutex> lock(mutex_);
    block_free_.wait(lock, [&] { return stop_ || produced_ - consumed_ < BLOCKS; });
    if (stop_) return nullptr;
    Block &block = blocks_[produced_ % BLOCKS];
    lock.unlock();
    if (!block.bytes) block.bytes.reset(new char[BLOCK_BYTES]);
    return &block;
}

void Inflater::publish(Block &block) {
    if (block.size == 0) return; // an empty block would read as the end
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++produced_;
    }
    block_ready_.notify_one();
}

void Inflater::finish(const Outcome &outcome) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        outcome_ = outcome;
        outcome_.ended = true;
    }
    block_ready_.notify_all();
}

bool Inflater::stopping() {
    std::lock_guard<std::mutex> lock(mutex_);
    return stop_;
}

bool Inflater::wait_for_input() {
#ifndef _WIN32
    if (wake_[0] < 0) return !stopping();
    pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (::poll(waits, 2, -1) < 0 && errno == EINTR) {
    }
    return waits[1].revents == 0;
#else
    return !stopping();
#endif
}

ssize_t Inflater::read_input(unsigned char *dest, std::size_t count) {
    if (!stream_) {
        const ssize_t n = pread_retrying(fd_, dest, count, offset_);
        if (n > 0) offset_ += n;
        return n;
    }
    if (!wait_for_input()) {
        errno = ECANCELED; // the reader stopped the thread
        return -1;
    }
    return read_retrying(fd_, dest, count);
}

ssize_t Inflater::failure() {
    if (outcome_.read_errno != 0) {
        errno = outcome_.read_errno;
        return -1;
    }
    if (!outcome_.damage.empty()) {
        errno = EIO;
        return -1;
    }
    return 0;
}

ssize_t Inflater::read(void *dest, std::size_t count) {
    if (count == 0) return 0;
    std::unique_lock<std::mutex> lock(mutex_);
    block_ready_.wait(lock, [&] { return consumed_ < produced_ || outcome_.ended; });
    if (consumed_ == produced_) return failure();
    const Block &block = blocks_[consumed_ % BLOCKS];
    lock.unlock();
    const std::size_t n = std::min(count, block.size - taken_);
    std::memcpy(dest, block.bytes.get() + taken_, n);
    taken_ += n;
    if (taken_ == block.size) {
        taken_ = 0;
        lock.lock();
        ++consumed_;
        lock.unlock();
        block_free_.notify_one();
    }
    return static_cast<ssize_t>(n);
}

bool Inflater::skip_rest() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        block_ready_.wait(lock, [&] { return consumed_ < produced_ || outcome_.ended; });
        if (consumed_ == produced_) return failure() == 0;
        ++consumed_;
        taken_ = 0;
        block_free_.notify_one();
    }
}

std::string Inflater::damage() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outcome_.damage;
}

std::int64_t Inflater::expanded_size(int fd, std::int64_t offset) {
    Gzip_Members members;
    if (!members.ready()) return -1;
    std::vector<unsigned char> input(INPUT_BYTES), output(BLOCK_BYTES);
    std::int64_t size = 0;
    for (;;) {
        if (members.needs_input()) {
            const ssize_t n = pread_retrying(fd, input.data(), input.size(), offset);
            if (n < 0) return -1;
            if (n == 0) return members.damage_at_end() == nullptr ? size : -1;
            offset += n;
            members.give(input.data(), static_cast<std::size_t>(n));
        }
        size += static_cast<std::int64_t>(members.expand(output.data(), output.size()));
        if (members.damage() != nullptr || members.no_memory()) return -1;
    }
}

} // namespace fileio
