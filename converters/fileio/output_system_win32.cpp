// The output file's system calls on Windows. Files are Win32 files handed
// to the C runtime as descriptors in binary mode, so that no line end is
// ever translated; renaming replaces the target and is written through to
// disk before it returns.
#include "converters/fileio/file_services.h"
#include "converters/fileio/output_paths.h"
#include "converters/fileio/output_system.h"

#include <windows.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>

namespace fileio::system {

namespace {

int errno_of(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
        return EPIPE;
    default:
        return EIO;
    }
}

// A handle as a C runtime descriptor for writing in binary mode; -1 (the
// handle closed) when the runtime has no descriptor left.
int descriptor_of(HANDLE handle, int &error) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        error = EMFILE;
    }
    return fd;
}

// Six letters or digits for a temporary name, different on every call.
void fill_unique(char *at) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static LONG calls = 0;
    ULONGLONG x = GetTickCount64() * 0x9E3779B97F4A7C15ull ^
                  (static_cast<ULONGLONG>(GetCurrentProcessId()) << 20) ^
                  static_cast<ULONGLONG>(InterlockedIncrement(&calls)) * 0xBF58476D1CE4E5B9ull;
    for (int i = 0; i < 6; ++i) {
        x ^= x >> 29;
        x *= 0x94D049BB133111EBull;
        at[i] = letters[(x >> 32) % 36];
    }
}

HANDLE handle_of(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

} // namespace

bool follow_links(const std::string &path, std::string &resolved, int &) {
    // The system resolves links and junctions itself when the file is
    // opened; the name is used as given.
    resolved = path;
    return true;
}

Target examine_target(const std::string &path) {
    if (is_special_file(path)) return {Target_Kind::other, 0};
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return {};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {Target_Kind::other, 0};
    return {Target_Kind::regular_file, 0};
}

int open_directly(const std::string &path, int &error) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        error = errno_of(GetLastError());
        return -1;
    }
    return descriptor_of(handle, error);
}

int create_temporary(const std::string &target, const Target &, std::string &name, int &error) {
    std::string candidate = temporary_pattern(target, Path_Style::windows);
    // Others may read it, and it may be removed while it is open (by the
    // console handler, when the program is ended).
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fill_unique(&candidate[candidate.size() - 6]);
        HANDLE handle = CreateFileA(candidate.c_str(), GENERIC_WRITE, share, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            int fd = descriptor_of(handle, error);
            if (fd < 0)
                DeleteFileA(candidate.c_str());
            else
                name = candidate;
            return fd;
        }
        const DWORD failure = GetLastError();
        if (failure != ERROR_FILE_EXISTS && failure != ERROR_ALREADY_EXISTS) {
            error = errno_of(failure);
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

bool write_all(int fd, const char *data, std::size_t size, int &error) {
    HANDLE handle = handle_of(fd);
    while (size > 0) {
        const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
        DWORD wrote = 0;
        if (!WriteFile(handle, data, want, &wrote, nullptr)) {
            error = errno_of(GetLastError());
            return false;
        }
        if (wrote == 0) {
            error = ENOSPC;
            return false;
        }
        data += wrote;
        size -= wrote;
    }
    return true;
}

void start_writeback(int, std::uint64_t, std::uint64_t) {
    // The system writes a file out on its own; the final flush waits for it.
}

bool sync_file(int fd, int &error) {
    if (FlushFileBuffers(handle_of(fd))) return true;
    const DWORD failure = GetLastError();
    // A console or a pipe has nothing to flush.
    if (failure == ERROR_INVALID_HANDLE || failure == ERROR_INVALID_FUNCTION) return true;
    error = errno_of(failure);
    return false;
}

bool close_file(int fd, int &error) {
    if (_close(fd) == 0) return true;
    error = errno;
    return false;
}

bool replace_target(const std::string &temporary, const std::string &target, int &error) {
    if (MoveFileExA(temporary.c_str(), target.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = errno_of(GetLastError());
    return false;
}

void remove_file(const char *path) {
    DeleteFileA(path);
}

bool sync_folders_of(const std::vector<std::string> &, int &, std::size_t &) {
    // The renames were written through to disk by MoveFileEx.
    return true;
}

} // namespace fileio::system
