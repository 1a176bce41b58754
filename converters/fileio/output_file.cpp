// Buffered output that replaces a named regular file only when the whole
// run succeeded, and that checks every write.
#include "converters/fileio/output_file.h"

#include "converters/casefile/number_text.h"
#include "converters/fileio/temporary_files.h"
#include "converters/progress/progress_line.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fileio {

namespace {

// The file a path finally names: symbolic links are followed so that the
// temporary file is made beside the real file and the link stays a link.
std::string resolve_links(const std::string &path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    char *real = realpath(path.c_str(), nullptr);
    if (real == nullptr) return path; // dangling link: written through the link
    std::string resolved = real;
    std::free(real);
    return resolved;
}

std::string directory_of(const std::string &path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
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

} // namespace

Output_File::Output_File() : buffer_(new char[capacity_]) {}

Output_File::~Output_File() {
    abandon();
    delete[] buffer_;
}

bool Output_File::open(const std::string &path) {
    abandon();
    error_ = 0;
    total_ = 0;
    written_back_ = 0;
    used_ = 0;
    target_ = resolve_links(path);
    temporary_.clear();

    struct stat info;
    bool exists = stat(target_.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        // A device, pipe or terminal is written directly.
        fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) {
            error_ = errno;
            return false;
        }
        own_fd_ = true;
        return true;
    }

    std::string pattern = directory_of(target_) + "/.";
    std::size_t slash = target_.find_last_of('/');
    pattern += target_.substr(slash == std::string::npos ? 0 : slash + 1);
    pattern += ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The file and its entry in the list of temporaries for the signal
    // handler are made together, so that no signal leaves a file behind.
    Cleanup_Signals_Blocked blocked;
    int fd = mkstemp(name.data());
    if (fd < 0) {
        error_ = errno;
        return false;
    }
    temporary_ = name.data();
    remember_temporary(temporary_.c_str());
    // mkstemp makes the file private; give it the mode the target has, or
    // the mode a newly created file would get.
    mode_t mode;
    if (exists) {
        mode = info.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    fd_ = fd;
    own_fd_ = true;
    return true;
}

void Output_File::open_stdout() {
    abandon();
    error_ = 0;
    total_ = 0;
    written_back_ = 0;
    used_ = 0;
    target_.assign(1, '-'); // (assigning a literal trips a false -Wrestrict in g++ 12)
    temporary_.clear();
    fd_ = STDOUT_FILENO;
    own_fd_ = false;
}

void Output_File::drain() {
    if (used_ == 0) return;
    write_out(buffer_, used_);
    used_ = 0;
}

void Output_File::write_out(const char *data, std::size_t size) {
    if (error_ == 0 && fd_ >= 0) {
        if (write_all(fd_, data, size, error_)) {
            total_ += size;
            progress::output_written(size);
            start_writeback();
        }
    } else if (fd_ < 0 && error_ == 0) {
        error_ = EBADF;
    }
}

void Output_File::start_writeback() {
#ifdef SYNC_FILE_RANGE_WRITE
    // Only a temporary file is synced at the end; the request is advice, and
    // any failure of the writes it starts is reported by that fsync.
    if (temporary_.empty() || total_ - written_back_ < writeback_step_) return;
    sync_file_range(fd_, static_cast<off_t>(written_back_),
                    static_cast<off_t>(total_ - written_back_), SYNC_FILE_RANGE_WRITE);
    written_back_ = total_;
#endif
}

char *Output_File::room(std::size_t n) {
    if (capacity_ - used_ < n) drain();
    return buffer_ + used_;
}

void Output_File::put(std::string_view text) {
    if (text.size() >= capacity_ / 8) {
        // A large text (a piece of a section) goes to the file without a copy.
        drain();
        write_out(text.data(), text.size());
        return;
    }
    while (!text.empty()) {
        if (used_ == capacity_) drain();
        std::size_t n = std::min(text.size(), capacity_ - used_);
        std::memcpy(buffer_ + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void Output_File::put_e(double value, int width, int precision) {
    std::size_t need = static_cast<std::size_t>(std::max(width, precision + 16)) + 8;
    if (need > capacity_) {
        char text[512];
        std::snprintf(text, sizeof text, "%*.*e", width, precision, value);
        put(text);
        return;
    }
    char *p = room(need);
    used_ = static_cast<std::size_t>(casefile::format_e(p, value, width, precision) - buffer_);
}

void Output_File::put_hex(std::uint64_t value) {
    char *p = room(16);
    used_ = static_cast<std::size_t>(casefile::format_hex(p, value) - buffer_);
}

void Output_File::put_dec(std::int64_t value) {
    char *p = room(20);
    used_ = static_cast<std::size_t>(casefile::format_dec(p, value) - buffer_);
}

void Output_File::printf(const char *format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<std::size_t>(n) < sizeof text) {
        put(std::string_view(text, static_cast<std::size_t>(n)));
        return;
    }
    std::vector<char> long_text(static_cast<std::size_t>(n) + 1);
    va_start(args, format);
    std::vsnprintf(long_text.data(), long_text.size(), format, args);
    va_end(args);
    put(std::string_view(long_text.data(), static_cast<std::size_t>(n)));
}

void Output_File::close_fd() {
    if (fd_ >= 0 && own_fd_) {
        if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    }
    fd_ = -1;
    own_fd_ = false;
}

bool Output_File::finish() {
    if (fd_ < 0) return error_ == 0;
    drain();
    if (!own_fd_) {
        // Standard output stays open for the rest of the program; a pipe or
        // terminal that fails is reported through the write errors above.
        fd_ = -1;
        return error_ == 0;
    }
    if (!temporary_.empty() && error_ == 0 && fsync(fd_) != 0 && errno != EINVAL) error_ = errno;
    close_fd();
    if (error_ != 0) remove_temporary();
    return error_ == 0;
}

bool Output_File::commit() {
    if (!finish()) return false;
    if (!temporary_.empty()) {
        Cleanup_Signals_Blocked blocked;
        if (std::rename(temporary_.c_str(), target_.c_str()) != 0) {
            error_ = errno;
            ::unlink(temporary_.c_str());
        }
        forget_temporary(temporary_.c_str());
        temporary_.clear();
    }
    return error_ == 0;
}

void Output_File::abandon() {
    used_ = 0;
    if (fd_ >= 0 && own_fd_) ::close(fd_);
    fd_ = -1;
    own_fd_ = false;
    remove_temporary();
}

void Output_File::remove_temporary() {
    if (temporary_.empty()) return;
    Cleanup_Signals_Blocked blocked;
    ::unlink(temporary_.c_str());
    forget_temporary(temporary_.c_str());
    temporary_.clear();
}

} // namespace fileio
