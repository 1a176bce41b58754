// Expanding gzip-compressed input on a thread of its own (through zlib,
// when the build has it; Input_Stream is what the readers use).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace fileio {

// The first bytes of a gzip member: its magic number and the deflate method.
constexpr std::size_t GZIP_MAGIC_BYTES = 3;
bool starts_gzip_member(const unsigned char *bytes, std::size_t count);

// Expands the members of a gzip stream, one after the other, into a ring of
// blocks that read hands out in order. The thread works at most the ring's
// size ahead of the reader, so the memory taken is the same for any input:
// a compressed input that expands without bound is read a ring at a time.
class Inflater {
  public:
    static constexpr std::size_t BLOCK_BYTES = 1 << 20;
    static constexpr std::size_t BLOCKS = 8;

    // Expands what fd holds from offset on (a regular file, read with
    // pread), or, when offset is negative, from the stream's current
    // position (read with read) after the bytes of head already read from
    // it. fd stays open and owned by the caller, who keeps it open while
    // the Inflater lives.
    Inflater(int fd, std::int64_t offset, std::string head);
    ~Inflater(); // stops the thread
    Inflater(const Inflater &) = delete;
    Inflater &operator=(const Inflater &) = delete;

    // Up to count expanded bytes; 0 at the end of a sound input; -1 with
    // errno set when the compressed input could not be read (its read's
    // errno, or ENOMEM) or is damaged (EIO, and damage() says how).
    ssize_t read(void *dest, std::size_t count);
    // Expands the rest without handing it out; false when the input fails
    // on the way (as read fails).
    bool skip_rest();
    // Why the compressed input is damaged once read or skip_rest failed on
    // it; empty otherwise.
    std::string damage() const;

    // The number of bytes a compressed regular file expands to from offset
    // on, by expanding it on the calling thread; -1 when it cannot be read
    // or is damaged.
    static std::int64_t expanded_size(int fd, std::int64_t offset);

  private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    // How the expansion ended.
    struct Outcome {
        bool ended = false;
        int read_errno = 0; // a failed read of the input, or ENOMEM
        std::string damage; // a damaged input
    };

    void run(); // the thread
    void expand_all();
    Block *free_block();        // the next block to fill; nullptr once stopped
    void publish(Block &block); // hands a filled block to the reader
    void finish(const Outcome &outcome);
    bool wait_for_input(); // a stream: false when stopped meanwhile
    ssize_t read_input(unsigned char *dest, std::size_t count);
    ssize_t failure(); // read's result once the expansion ended
    bool stopping();

    const int fd_;
    std::int64_t offset_;
    const bool stream_;
    std::string head_;
    Block blocks_[BLOCKS];
    std::uint64_t produced_ = 0, consumed_ = 0; // blocks, counted from the start
    std::size_t taken_ = 0;                     // bytes of the current block handed out
    Outcome outcome_;
    bool stop_ = false;
    int wake_[2] = {-1, -1}; // wakes a thread that waits for a stream's bytes
    mutable std::mutex mutex_;
    std::condition_variable block_ready_, block_free_;
    std::thread thread_;
};

} // namespace fileio
