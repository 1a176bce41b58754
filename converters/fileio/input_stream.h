// The bytes of a converter's input as its reader sees them: a plain file or
// stream as it is, a gzip-compressed one expanded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

namespace fileio {

class Inflater;

// True when this build expands gzip-compressed input (it was built with
// zlib); without, every input is read as it is.
bool reads_compressed_input();

// The bytes a reader of this input counts as it reads it (for the progress
// line): the size of a plain regular file; -1 (unknown) for a compressed
// one, whose reader counts the bytes it expands to, and for any other
// input. By name, or from an open descriptor (whose offset stays).
std::int64_t plain_input_size(const char *path);
std::int64_t plain_input_size(int fd);

// An input read from start to end. Its first bytes tell a gzip-compressed
// input (file or stream), which is expanded on a thread of its own a few
// megabytes ahead of the reader: the reader sees the bytes it expands to
// (concatenated members as one stream), while expanding and parsing
// overlap, within the same memory whatever the input expands to. A plain
// stream's first bytes, read to look at them, are handed out first.
class Input_Stream {
  public:
    Input_Stream();
    ~Input_Stream();
    Input_Stream(const Input_Stream &) = delete;
    Input_Stream &operator=(const Input_Stream &) = delete;

    // Reads from fd from its current position on (closing it with the
    // stream when own). A regular file is looked at here, without moving
    // its offset; a stream when it is first read or peeked at, so that
    // opening it never waits for its writer. A read error while looking
    // shows at the first read.
    void open(int fd, bool own);
    void close();
    bool is_open() const { return fd_ >= 0; }
    // True once the input is known to be compressed: a regular file from
    // its opening, a stream from its first read or peek.
    bool compressed() const { return inflater_ != nullptr; }
    // The descriptor of a plain regular file, for fstat, pread and lseek
    // (which then read it as read does); -1 for any other input.
    int plain_file() const;

    // Up to count bytes; 0 at the end of the input; -1 with errno set when
    // a read failed, EIO when the compressed input is damaged (damage()
    // then says how).
    ssize_t read(void *dest, std::size_t count);
    // Up to count of the next bytes without taking them; the number copied,
    // less than count only at the end of the input or on a failure (which
    // the next read reports).
    std::size_t peek(void *dest, std::size_t count);

    // Why the compressed input is damaged, once a read failed on it (or
    // check_rest found it); empty otherwise.
    const std::string &damage() const { return damage_; }
    // Expands the rest of a compressed input without handing it out, so
    // that damage after where its reader stopped (an end cut off, a wrong
    // check sum) is found: false when it is damaged or cannot be read. A
    // plain input is not read: true. errno tells a failure as read does.
    bool check_rest();

    // Back to the first byte: a plain regular file by seeking, a compressed
    // one by expanding it again; false on a stream.
    bool rewind();
    // The bytes a compressed regular file expands to, found by expanding it
    // once more on this thread (the reader's place is kept); -1 for any
    // other input and for a damaged file.
    std::int64_t expanded_size();

  private:
    void tell_form();                          // plain or compressed, from the first bytes
    std::size_t look_ahead(std::size_t count); // at least count bytes in head_, if there are
    ssize_t read_source(void *dest, std::size_t count);
    void start_expanding(std::string compressed_head);

    int fd_ = -1;
    bool own_ = false;
    bool regular_ = false;
    bool form_unknown_ = false; // a stream not yet looked at
    std::int64_t start_ = 0;    // the regular file's offset at open
    std::string head_;          // bytes read ahead, handed out before any other
    std::size_t head_taken_ = 0;
    int head_errno_ = 0; // a failed read while reading ahead, for the next read
    std::unique_ptr<Inflater> inflater_;
    std::string damage_;
};

} // namespace fileio
