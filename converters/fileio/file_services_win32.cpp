// The converters' small file services on Windows.
#include "converters/fileio/file_services.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace fileio {

namespace {

// The identity of an existing regular file: its volume and file index.
struct File_Identity {
    // The file index comes in two 32-bit halves, and the defaulted comparison needs both of them
    // and the volume to match.
    DWORD volume = 0, high = 0, low = 0;
    bool operator==(const File_Identity &) const = default;
};

// Leaves identity as it was when it returns false.
bool identity_of_regular_file(const std::string &path, File_Identity &identity) {
    // An access of 0 asks for the file's attributes only, and sharing everything lets the open
    // succeed beside other users of the file.
    HANDLE handle =
        CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information;
    const bool known = GetFileInformationByHandle(handle, &information) != 0 &&
                       GetFileType(handle) == FILE_TYPE_DISK &&
                       (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    // Closed before the result is looked at, so that neither return leaks the handle.
    CloseHandle(handle);
    if (!known) return false;
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                information.nFileIndexLow};
    return true;
}

} // namespace

void set_binary_standard_streams() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

long long read_at(int fd, void *buffer, std::size_t size, long long offset) {
    HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // The offset travels with the call in two halves: 0x100000010 gives OffsetHigh 1 and Offset
    // 0x10.
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset));
    at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
    // ReadFile takes a 32-bit count, and a size of 4 GiB would be cut to 0 and look like the end
    // of the file. A larger request is therefore read only up to 1 GiB, and the caller asks again
    // for the rest.
    const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD got = 0;
    if (ReadFile(handle, buffer, want, &got, &at)) return got;
    // With an offset given, a read that starts at or past the end fails with this code instead of
    // succeeding with 0 bytes.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    errno = EIO;
    return -1;
}

std::string name_of_open_file(int) {
    return {};
}

int open_read_only(const char *path) {
    return ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int make_file(const char *path, bool must_be_new, bool writable) {
    const int flags = _O_CREAT | _O_BINARY | _O_NOINHERIT | (writable ? _O_RDWR : _O_RDONLY) |
                      (must_be_new ? _O_EXCL : 0);
    // The permissions count only when the file is made; without _S_IWRITE the new file would be
    // read-only.
    const int fd = ::_open(path, flags, _S_IREAD | _S_IWRITE);
    if (fd < 0) return errno;
    ::_close(fd);
    return 0;
}

bool is_special_file(const std::string &path) {
    // A reserved device name (NUL, CON, COM1, ...) or a name in the device
    // namespace (\\.\pipe\...): the system gives its full name as \\.\NAME.
    char full[MAX_PATH];
    // Returns 0 on failure and the size it needs when the buffer is too small, so both bounds on n
    // are checked before full is read. NUL, for example, becomes \\.\NUL.
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return n >= 4 && n < sizeof full && full[0] == '\\' && full[1] == '\\' && full[2] == '.' &&
           full[3] == '\\';
}

bool same_regular_file(const std::string &a, const std::string &b) {
    File_Identity ia, ib;
    // The comparison is reached only when both identities were filled in, so two missing files,
    // both still all zero, do not count as the same.
    return identity_of_regular_file(a, ia) && identity_of_regular_file(b, ib) && ia == ib;
}

} // namespace fileio
