// Opening a converter's input file without waiting for a writer.
#include "input_open.h"

#include <fcntl.h>

namespace casefile {

int open_for_reading(const char *path) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fd;
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

} // namespace casefile
