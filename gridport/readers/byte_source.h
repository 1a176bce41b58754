// The bytes of the input: one buffered reader over a file descriptor (or
// over given bytes) with raw reads, peeking and a rewind to the start. The
// line reader and the record reader take their bytes from it, each at the
// position where the previous read of any kind stopped; the parallel line
// parsers look at large windows of it in place. A large plain regular file
// is mapped rather than read (mapped_file.h): its bytes are then all
// "buffered" where the system holds them, and nothing is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "converters/fileio/input_stream.h"
#include "gridport/readers/mapped_file.h"

namespace gridport {

class Byte_Source {
  public:
    Byte_Source() = default;
    ~Byte_Source();
    Byte_Source(const Byte_Source &) = delete;
    Byte_Source &operator=(const Byte_Source &) = delete;

    // Opens a file for reading; false when it cannot be opened or is a
    // directory. A gzip-compressed file or standard input is read as the
    // bytes it expands to.
    bool open(const std::string &path);
    void open_stdin();
    // Reads from the given bytes instead of a file (used by the tests).
    void open_text(std::string_view bytes);
    // The same, taking the bytes over without a copy.
    void open_bytes(std::vector<char> &&bytes);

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

    // True once a read from the file failed (not at a plain end of input),
    // or a reader of the bytes found them impossible to take (fail).
    // A mapped file that shrank while it was read fails as a read error.
    bool read_failed() const { return read_errno_ != 0 || mapped_.shrunk(); }
    int read_errno() const;
    // Records such a failure with its error number (ENOMEM, ...); the first
    // one recorded stays.
    void fail(int error) {
        if (read_errno_ == 0) read_errno_ = error;
    }
    // Why a compressed input is damaged, once reading it failed for that
    // reason (read_failed() is then true as well); empty otherwise.
    const std::string &damage() const { return damage_; }
    // Expands what the reader left of a compressed input, so that damage
    // after where it stopped (a cut-off end, a wrong check sum) shows in
    // read_failed() and damage() as well. A plain input is not read; a
    // mapped one that is shorter now than when it was mapped fails (EIO).
    void check_compressed_rest();

    // Up to count bytes into dest; the number read, less than count only at
    // the end of input or on a read error. Inline while they are buffered:
    // binary records take their values a few bytes at a time.
    std::size_t read_bytes(void *dest, std::size_t count) {
        if (end_ - pos_ < count) return take(static_cast<char *>(dest), count);
        std::memcpy(dest, data_ + pos_, count);
        pos_ += count;
        // The pages of a mapped file that binary records passed are given
        // back as those of lines are, or the whole file would count in the
        // peak memory.
        if (pos_ >= next_release_) note_mapped_progress();
        return count;
    }
    // Passes over up to count bytes; the number passed over.
    std::size_t skip_bytes(std::size_t count);
    // The next byte (0..255) without taking it; -1 at the end of input.
    int peek_byte();
    // Up to count bytes (at most PEEK_LIMIT) into dest without taking them;
    // the number copied, less than count only near the end of input.
    static constexpr std::size_t PEEK_LIMIT = 4096;
    std::size_t peek_bytes(void *dest, std::size_t count);
    // Starts the input again at its first byte. Works on a seekable file
    // and on given bytes; on a pipe it works while the first byte is still
    // buffered (the first megabyte read). false when the start cannot be
    // reached again (the position is then unchanged).
    bool rewind();

    // ---- the buffer in place ----

    // The buffered bytes from the position on, reading more first when none
    // are buffered; empty at the end of input. Valid until the next read.
    std::string_view buffered() {
        if (mapped_.mapped()) note_mapped_progress();
        if (pos_ == end_ && !fill()) return {};
        return std::string_view(data_ + pos_, end_ - pos_);
    }
    // Takes count of the buffered bytes (at most as many as there are).
    void advance(std::size_t count) { pos_ += count < end_ - pos_ ? count : end_ - pos_; }
    // The buffered bytes from the position on, at least bytes of them
    // unless the input ends first: the buffer grows to room for two such
    // windows (or stays as it is when memory is short).
    std::string_view window(std::size_t bytes);
    // True when the input is a mapped file (all of it in place).
    bool mapped() const { return mapped_.mapped(); }
    // Asked after the mapped bytes up to input offset through were looked
    // at, before what was made of them is used: true when the mapped file
    // no longer holds them all (it shrank, and its bytes past the new end
    // read as zero bytes). The input then ends at offset at, as a read that
    // failed there (EIO) ends it: nothing from there on is handed out. false
    // otherwise, and for an input that is not mapped. Costs a size query of
    // the file.
    bool mapped_cut_at(std::uint64_t at, std::uint64_t through);
    // True once no more bytes will come into the buffer.
    bool at_end() const { return at_end_; }
    // At the end of input, the buffer back to its normal size.
    void release_windows();
    // Changes whenever buffered bytes are moved or replaced: a view of the
    // buffer stays valid while the stamp it was taken with is the current
    // one.
    std::uint64_t buffer_stamp() const { return buffer_stamp_; }

  private:
    bool fill();                                     // more bytes into the buffer; false at end
    bool ensure(std::size_t count);                  // count bytes buffered from pos_
    bool read_to(std::size_t end);                   // reads until end_ is end; false at end
    std::size_t take(char *dest, std::size_t count); // up to count bytes
    bool read_window(std::size_t bytes); // at least bytes buffered from pos_, unless at end
    void start_buffer(std::size_t capacity);
    bool map_file(int fd); // the whole of a large plain file mapped
    void note_mapped_progress();
    void note_read_failure(); // after a failed read of the stream
    void close();

    fileio::Input_Stream stream_;
    bool at_end_ = false;
    int read_errno_ = 0;
    bool cut_ = false; // a mapped file that shrank ends at end_
    std::string damage_;
    std::vector<char> buffer_;
    Mapped_File mapped_;
    std::size_t next_release_ = SIZE_MAX; // where read_bytes next gives pages back
    const char *data_ = nullptr;          // the bytes buffered: buffer_'s, or those mapped
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::uint64_t buffer_offset_ = 0; // input offset of buffer_[0]
    std::int64_t size_ = SIZE_UNKNOWN;
    std::uint64_t buffer_stamp_ = 0;
};

} // namespace gridport
