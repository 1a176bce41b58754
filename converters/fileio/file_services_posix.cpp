// The converters' small file services on POSIX systems.
#include "converters/fileio/file_services.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fileio {

void set_binary_standard_streams() {}

// May return fewer bytes than asked. An interrupted read comes back as -1 with EINTR and is not
// repeated here; pread_retrying in inflater.cpp does that.
long long read_at(int fd, void *buffer, std::size_t size, long long offset) {
    return ::pread(fd, buffer, size, static_cast<off_t>(offset));
}

std::string name_of_open_file(int fd) {
    return "/dev/fd/" + std::to_string(fd);
}

int open_read_only(const char *path) {
    return ::open(path, O_RDONLY | O_CLOEXEC);
}

int make_file(const char *path, bool must_be_new, bool writable) {
    // Without O_TRUNC an existing file keeps its content. O_EXCL makes the check and the creation
    // one step, so two callers cannot both make the same file.
    const int flags =
        O_CREAT | O_CLOEXEC | (writable ? O_RDWR : O_RDONLY) | (must_be_new ? O_EXCL : 0);
    const int fd = ::open(path, flags, 0666);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

bool is_special_file(const std::string &path) {
    struct stat info;
    // stat follows links, so a link to a device counts as one; a name that cannot be examined
    // gives false.
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

bool same_regular_file(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    // Inode numbers are unique only within one device, so both must match. Testing one mode is
    // then enough.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
}

} // namespace fileio
