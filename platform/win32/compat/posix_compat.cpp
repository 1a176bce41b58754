// The Windows meaning of the POSIX names of posix_compat.h and sys/mman.h.
#include "posix_compat.h"
#include "sys/mman.h"

#include <windows.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

extern "C" {

int kv_compat_fcntl(int fd, int command, ...) {
    // Descriptors have no status flags to read or change on Windows.
    if (_get_osfhandle(fd) == -1) {
        errno = EBADF;
        return -1;
    }
    return command == F_GETFL || command == F_SETFL ? 0 : -1;
}

char *kv_compat_realpath(const char *path, char *resolved) {
    return _fullpath(resolved, path, resolved ? MAX_PATH : 0);
}

long long kv_compat_pread(int fd, void *buffer, size_t size, long long offset) {
    // The converters read the first bytes of a file they read from the
    // start afterwards: the position is put back.
    const long long here = _lseeki64(fd, 0, SEEK_CUR);
    if (here < 0 || _lseeki64(fd, offset, SEEK_SET) < 0) return -1;
    const unsigned count = size > 0x7fffffffu ? 0x7fffffffu : static_cast<unsigned>(size);
    const int n = _read(fd, buffer, count);
    const int saved = errno;
    _lseeki64(fd, here, SEEK_SET);
    errno = saved;
    return n;
}

int kv_compat_fsync(int fd) {
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == -1) {
        errno = EBADF;
        return -1;
    }
    if (!FlushFileBuffers(reinterpret_cast<HANDLE>(handle))) {
        errno = EINVAL; // a console or a pipe: nothing to flush
        return -1;
    }
    return 0;
}

int kv_compat_fchmod(int, int) {
    // Windows files carry no POSIX modes; the new file's rights come from
    // its folder, as for any file the user creates there.
    return 0;
}

int sigemptyset(sigset_t *set) {
    *set = 0;
    return 0;
}

int sigaddset(sigset_t *set, int signal) {
    if (signal > 0 && signal < 32) *set |= 1 << signal;
    return 0;
}

int sigprocmask(int, const sigset_t *, sigset_t *old) {
    // Windows delivers SIGINT and SIGTERM on a thread of their own; there
    // is no mask to change.
    if (old) *old = 0;
    return 0;
}

int sigaction(int signal, const struct sigaction *action, struct sigaction *old) {
    // signal() both sets and reports the handler; asking only is setting
    // the old one back.
    typedef void (*handler_t)(int);
    handler_t previous = ::signal(signal, action ? action->sa_handler : SIG_DFL);
    if (previous == SIG_ERR) {
        errno = EINVAL;
        return -1;
    }
    if (!action) ::signal(signal, previous);
    if (old) {
        old->sa_handler = previous;
        old->sa_mask = 0;
        old->sa_flags = 0;
    }
    return 0;
}

long sysconf(int name) {
    if (name == _SC_PAGESIZE) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<long>(info.dwPageSize);
    }
    if (name == _SC_PHYS_PAGES) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        MEMORYSTATUSEX status;
        status.dwLength = sizeof status;
        if (!GlobalMemoryStatusEx(&status) || info.dwPageSize == 0) return -1;
        const unsigned long long pages = status.ullTotalPhys / info.dwPageSize;
        return pages > 0x7fffffffULL ? 0x7fffffffL : static_cast<long>(pages);
    }
    errno = EINVAL;
    return -1;
}

int getrlimit(int, struct rlimit *limit) {
    limit->rlim_cur = RLIM_INFINITY;
    limit->rlim_max = RLIM_INFINITY;
    return 0;
}

void *kv_compat_mmap(void *, size_t length, int, int flags, int fd, long long) {
    if (!(flags & MAP_ANONYMOUS) || fd != -1) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    void *p = VirtualAlloc(nullptr, length, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return p;
}

int kv_compat_munmap(void *address, size_t) {
    return VirtualFree(address, 0, MEM_RELEASE) ? 0 : -1;
}

// rename of the C runtime fails when the new name exists; POSIX replaces
// it.  The Windows build links with --wrap=rename, so every rename of the
// programs comes here.
int __wrap_rename(const char *from, const char *to) {
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
    const DWORD error = GetLastError();
    errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
            : error == ERROR_ACCESS_DENIED                                 ? EACCES
                                                                           : EIO;
    return -1;
}

// Windows has no /dev/fd: such a path would reach a descriptor of the
// process that runs the program (under Wine, one of Wine's own).  Opening it
// fails as a missing file, so the converters open the file by its name.
// The Windows build links with --wrap=open.
int __real_open(const char *path, int flags, ...);
int __wrap_open(const char *path, int flags, ...) {
    if (std::strncmp(path, "/dev/fd/", 8) == 0) {
        errno = ENOENT;
        return -1;
    }
    va_list arguments;
    va_start(arguments, flags);
    const int mode = (flags & O_CREAT) ? va_arg(arguments, int) : 0;
    va_end(arguments);
    return __real_open(path, flags, mode);
}

} // extern "C"
