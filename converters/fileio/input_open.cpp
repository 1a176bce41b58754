// Opening a converter's input file without waiting for a writer for good.
#include "converters/fileio/input_open.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <poll.h>
#endif

namespace fileio {

namespace {

// A named pipe opened for reading without waiting has no writer yet when a
// program that writes it was started at the same time and has not opened
// it: give such a writer a moment to appear before reading.
void wait_for_a_writer(int fd) {
#ifndef _WIN32
    pollfd p = {fd, POLLIN, 0};
    while (::poll(&p, 1, WRITER_WAIT_MS) < 0 && errno == EINTR) {
    }
#else
    (void)fd; // Windows has no named pipes in the file system's sense.
#endif
}

} // namespace

int open_for_reading(const char *path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fd;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) wait_for_a_writer(fd);
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace fileio
