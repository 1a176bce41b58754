// Gzip-compressed copies of test inputs (made with zlib, in builds that have
// it), and a named pipe fed from a thread of the test.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#ifdef KV_HAVE_ZLIB
#include <zlib.h>
#endif

#include "converters/fileio/input_stream.h"

// The tests of compressed input are skipped in a build without zlib.
#define SKIP_WITHOUT_ZLIB()                                                                        \
    do {                                                                                           \
        if (!::fileio::reads_compressed_input()) GTEST_SKIP() << "built without zlib";             \
    } while (0)

namespace fileio::test {

// The bytes as one gzip member; level 0 stores them without compressing.
inline std::string gzip_member(std::string_view plain, int level = 6) {
#ifdef KV_HAVE_ZLIB
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&z, static_cast<uLong>(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.data()));
    z.avail_in = static_cast<uInt>(plain.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, Z_FINISH);
    out.resize(result == Z_STREAM_END ? z.total_out : 0);
    deflateEnd(&z);
    return out;
#else
    (void)level;
    return std::string(plain);
#endif
}

// The bytes cut into `members` pieces of about the same size, each a gzip
// member of its own, one after the other (a concatenated gzip file).
inline std::string gzip_members(std::string_view plain, int members) {
    std::string out;
    const std::size_t piece = plain.size() / static_cast<std::size_t>(members) + 1;
    for (std::size_t at = 0; at < plain.size() || out.empty(); at += piece)
        out += gzip_member(plain.substr(at, piece));
    return out;
}

// A gzip member's last eight bytes: the check sum of the plain bytes and
// their count.
constexpr std::size_t GZIP_TRAILER_BYTES = 8;

// Damaged compressed bytes: cut to their first half, or with a wrong check
// sum.
inline std::string cut_in_half(std::string packed) {
    packed.resize(packed.size() / 2);
    return packed;
}
inline std::string with_wrong_check_sum(std::string packed) {
    if (packed.size() >= GZIP_TRAILER_BYTES) packed[packed.size() - GZIP_TRAILER_BYTES] ^= 1;
    return packed;
}

// A named pipe at path whose writer, a thread of the test, writes the bytes
// once a reader has opened it and then closes it. A reader that goes away
// early ends the writing (no SIGPIPE reaches the test).
class Fed_Fifo {
  public:
    Fed_Fifo(const std::string &path, std::string bytes) : path_(path), bytes_(std::move(bytes)) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
        writer_ = std::thread([this] { feed(); });
    }
    ~Fed_Fifo() {
        // A reader that never came: the pipe opened and closed once lets the
        // writer's open return, and its first write fail.
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
        writer_.join();
    }
    Fed_Fifo(const Fed_Fifo &) = delete;
    Fed_Fifo &operator=(const Fed_Fifo &) = delete;

  private:
    void feed() {
        sigset_t pipe_signal;
        sigemptyset(&pipe_signal);
        sigaddset(&pipe_signal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
        const int fd = ::open(path_.c_str(), O_WRONLY);
        if (fd < 0) return;
        std::size_t done = 0;
        while (done < bytes_.size()) {
            const ssize_t n = ::write(fd, bytes_.data() + done, bytes_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    }

    std::string path_;
    std::string bytes_;
    std::thread writer_;
};

} // namespace fileio::test
