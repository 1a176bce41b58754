// Opening a converter's input file without waiting for a writer for good.
#include "converters/fileio/input_open.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#endif

namespace fileio {

namespace {

#ifdef _WIN32

// In binary mode, so that no line end is translated and a 0x1A byte is
// read like any other; not inherited by programs the converter starts.
int open_without_waiting(const char *path) {
    return ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// Windows has no named pipes in the file system's sense.
void wait_for_a_writer(int) {}

#else

int open_without_waiting(const char *path) {
    return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

// A named pipe opened for reading without waiting has no writer yet when a
// program that writes it was started at the same time and has not opened
// it: give such a writer a moment to appear before reading. The descriptor
// then blocks again, as a file opened the usual way.
void wait_for_a_writer(int fd) {
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISFIFO(info.st_mode)) {
        pollfd p = {fd, POLLIN, 0};
        while (::poll(&p, 1, WRITER_WAIT_MS) < 0 && errno == EINTR) {
        }
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

#endif

} // namespace

int open_for_reading(const char *path) {
    int fd = open_without_waiting(path);
    if (fd < 0) return fd;
    wait_for_a_writer(fd);
    return fd;
}

} // namespace fileio
