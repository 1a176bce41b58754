// The output file's system calls on POSIX systems.
#include "converters/fileio/input_open.h"
#include "converters/fileio/output_file.h"
#include "converters/fileio/output_paths.h"
#include "converters/fileio/output_system.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fileio::system {

static_assert(READER_WAIT_MS == WRITER_WAIT_MS,
              "an output pipe waits for a reader as long as an input pipe for a writer");

namespace {

// Far more links than any real chain; the system's own limit for one path.
constexpr int most_links = 40;

bool read_link(const std::string &path, std::string &text) {
    std::vector<char> buffer(256);
    for (;;) {
        ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void sleep_ms(int ms) {
    ::poll(nullptr, 0, ms);
}

// A named pipe opened for writing without waiting fails with ENXIO until a
// program opens it for reading: ask again, less often as time goes by,
// until the wait is over.
int open_pipe_for_writing(const std::string &path, int &error) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(READER_WAIT_MS);
    int pause_ms = 1;
    for (;;) {
        int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            int flags = ::fcntl(fd, F_GETFL);
            if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
            return fd;
        }
        if (errno == EINTR) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (errno != ENXIO || left.count() <= 0) {
            error = errno;
            return -1;
        }
        sleep_ms(std::min<int>(pause_ms, static_cast<int>(left.count())));
        pause_ms = std::min(pause_ms * 2, 50);
    }
}

} // namespace

bool follow_links(const std::string &path, std::string &resolved, int &error) {
    std::string at = path;
    for (int links = 0; links <= most_links; ++links) {
        struct stat info;
        if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            resolved = at;
            return true;
        }
        if (links == 0) {
            // A link to an existing file: the file's real name.
            if (char *real = ::realpath(at.c_str(), nullptr)) {
                resolved = real;
                std::free(real);
                return true;
            }
        }
        // A dangling link: the output is made where it points.
        std::string text;
        if (!read_link(at, text)) {
            resolved = at;
            return true;
        }
        at = link_destination(at, text);
    }
    error = ELOOP;
    return false;
}

Target examine_target(const std::string &path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return {};
    if (!S_ISREG(info.st_mode)) return {Target_Kind::other, 0};
    return {Target_Kind::regular_file, static_cast<unsigned>(info.st_mode & 07777)};
}

int open_directly(const std::string &path, int &error) {
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
        return open_pipe_for_writing(path, error);
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) error = errno;
    return fd;
}

int create_temporary(const std::string &target, const Target &state, std::string &name,
                     int &error) {
    std::string pattern = temporary_pattern(target, Path_Style::posix);
    int fd = ::mkstemp(pattern.data());
    if (fd < 0) {
        error = errno;
        return -1;
    }
    name = pattern;
    // mkstemp makes the file private; give it the mode the target has, or
    // the mode a newly created file would get.
    mode_t mode;
    if (state.kind == Target_Kind::regular_file) {
        mode = static_cast<mode_t>(state.mode);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    return fd;
}

bool write_all(int fd, const char *data, std::size_t size, int &error) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void start_writeback(int fd, std::uint64_t offset, std::uint64_t length) {
#ifdef SYNC_FILE_RANGE_WRITE
    // Advice only: any failure of the writes it starts is reported by the
    // final fsync.
    ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length),
                      SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)offset, (void)length;
#endif
}

bool sync_file(int fd, int &error) {
    if (::fsync(fd) == 0 || errno == EINVAL) return true;
    error = errno;
    return false;
}

bool close_file(int fd, int &error) {
    if (::close(fd) == 0) return true;
    error = errno;
    return false;
}

bool replace_target(const std::string &temporary, const std::string &target, int &error) {
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    error = errno;
    return false;
}

void remove_file(const char *path) {
    ::unlink(path);
}

bool sync_folders_of(const std::vector<std::string> &paths, int &error, std::size_t &failed) {
    std::vector<std::pair<dev_t, ino_t>> synced;
    for (failed = 0; failed < paths.size(); ++failed) {
        // A folder that cannot be opened for reading (write and search
        // permission only) cannot be synced: the rename stands as it is.
        int fd = ::open(folder_of(paths[failed]).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info;
        const bool known = ::fstat(fd, &info) == 0;
        const bool seen = known && std::find(synced.begin(), synced.end(),
                                             std::pair(info.st_dev, info.st_ino)) != synced.end();
        if (known && !seen) synced.emplace_back(info.st_dev, info.st_ino);
        // File systems that cannot sync a folder say EINVAL (or EROFS).
        const bool ok = seen || ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
        if (!ok) error = errno;
        ::close(fd);
        if (!ok) return false;
    }
    return true;
}

} // namespace fileio::system
