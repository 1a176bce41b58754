// Buffered output that replaces a named regular file only when the whole
// run succeeded, and that checks every write.
#include "converters/fileio/output_file.h"

#include "converters/casefile/number_text.h"
#include "converters/fileio/output_system.h"
#include "converters/fileio/temporary_files.h"
#include "converters/progress/progress_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace fileio {

namespace {

// Collects output in a buffer and passes it on through write_out, which does the writing and
// counts the bytes. A regular target gets a temporary file, which open creates, finish flushes,
// syncs and closes, and commit_together renames. For a device, a pipe or standard output
// temporary_ is empty, and the steps that sync, rename or remove pass over it. The first write
// error stays in error_ and makes later writes do nothing until the next open. The list of
// temporaries is changed with the cleanup signals blocked, so that it agrees with the files on
// disk.
constexpr int standard_output = 1;

void (*between_renames_hook)() = nullptr;

} // namespace

void set_between_renames_hook(void (*hook)()) {
    between_renames_hook = hook;
}

Output_File::Output_File() : buffer_(new char[capacity_]) {}

// Output not committed is dropped: buffered bytes are lost and a pending temporary file is
// removed. After a commit temporary_ is empty, so the new file stays.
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
    temporary_.clear();
    if (!system::follow_links(path, target_, error_)) {
        // Lets path() give the name asked for when the failure is reported.
        target_ = path;
        return false;
    }
    const system::Target state = system::examine_target(target_);
    if (state.kind == system::Target_Kind::other) {
        // A device, pipe or terminal is written directly.
        fd_ = system::open_directly(target_, error_);
        own_fd_ = fd_ >= 0;
        return fd_ >= 0;
    }
    // The file and its entry in the list of temporaries for the cleanup
    // are made together, so that no signal leaves a file behind.
    Cleanup_Signals_Blocked blocked;
    const int fd = system::create_temporary(target_, state, temporary_, error_);
    if (fd < 0) return false;
    remember_temporary(temporary_.c_str());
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
    fd_ = standard_output;
    own_fd_ = false;
}

void Output_File::drain() {
    if (used_ == 0) return;
    write_out(buffer_, used_);
    // Emptied even when the write failed, so that later output still finds room in the buffer.
    used_ = 0;
}

void Output_File::write_out(const char *data, std::size_t size) {
    if (error_ == 0 && fd_ >= 0) {
        if (system::write_all(fd_, data, size, error_)) {
            total_ += size;
            progress::output_written(size);
            start_writeback();
        }
    } else if (fd_ < 0 && error_ == 0) {
        // Writing with no file open counts as a failure, so ok() shows it.
        error_ = EBADF;
    }
}

void Output_File::start_writeback() {
    // Only a temporary file is synced at the end.
    if (temporary_.empty() || total_ - written_back_ < writeback_step_) return;
    system::start_writeback(fd_, written_back_, total_ - written_back_);
    written_back_ = total_;
}

char *Output_File::room(std::size_t n) {
    // n must not exceed capacity_, the most a drained buffer can hold. used_ is not advanced here;
    // the caller sets it from the end its formatter returns.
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
    // A text may straddle the end of the buffer: with 6 bytes free, one of 10 has 6 copied, then a
    // drain, then the other 4.
    while (!text.empty()) {
        if (used_ == capacity_) drain();
        std::size_t n = std::min(text.size(), capacity_ - used_);
        std::memcpy(buffer_ + used_, text.data(), n);
        used_ += n;
        text.remove_prefix(n);
    }
}

void Output_File::put_e(double value, int width, int precision) {
    // Beyond the precision, the sign, first digit, point and exponent (as in e-308) take at most 8
    // characters, so this leaves some to spare. Width 14 and precision 6 give 22 + 8 = 30.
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
    // 64 bits make at most 16 hexadecimal digits.
    char *p = room(16);
    used_ = static_cast<std::size_t>(casefile::format_hex(p, value) - buffer_);
}

void Output_File::put_dec(std::int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters with its sign.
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
    // n leaves out the closing null, so a text of 1023 characters fits and one of 1024 was cut
    // short and is formatted again.
    if (static_cast<std::size_t>(n) < sizeof text) {
        put(std::string_view(text, static_cast<std::size_t>(n)));
        return;
    }
    std::vector<char> long_text(static_cast<std::size_t>(n) + 1);
    // The first pass used up the argument list, so it has to be started anew.
    va_start(args, format);
    std::vsnprintf(long_text.data(), long_text.size(), format, args);
    va_end(args);
    put(std::string_view(long_text.data(), static_cast<std::size_t>(n)));
}

void Output_File::close_fd() {
    if (fd_ >= 0 && own_fd_) {
        int error = 0;
        if (!system::close_file(fd_, error) && error_ == 0) error_ = error;
    }
    fd_ = -1;
    own_fd_ = false;
}

bool Output_File::finish() {
    // Already finished or never opened: the kept error decides, which lets commit follow an
    // earlier finish.
    if (fd_ < 0) return error_ == 0;
    drain();
    if (!own_fd_) {
        // Standard output stays open for the rest of the program; a pipe or
        // terminal that fails is reported through the write errors above.
        fd_ = -1;
        return error_ == 0;
    }
    // The sync needs the descriptor, so it comes before the close; a failed sync or close then
    // removes the temporary file.
    if (!temporary_.empty() && error_ == 0) system::sync_file(fd_, error_);
    close_fd();
    if (error_ != 0) remove_temporary();
    return error_ == 0;
}

bool Output_File::rename_over_target() {
    if (temporary_.empty()) return error_ == 0;
    int error = 0;
    const bool renamed = system::replace_target(temporary_, target_, error);
    if (!renamed) {
        error_ = error;
        system::remove_file(temporary_.c_str());
    }
    forget_temporary(temporary_.c_str());
    // With the name cleared, a later abandon or destructor has nothing to remove.
    temporary_.clear();
    return renamed;
}

bool Output_File::commit() {
    return commit_together({this});
}

bool commit_together(std::initializer_list<Output_File *> outputs) {
    // When one output fails here, those finished before it keep their temporary files until they
    // are abandoned or destroyed.
    for (Output_File *out : outputs)
        if (!out->finish()) return false;
    std::vector<Output_File *> renamed;
    {
        Cleanup_Signals_Blocked blocked;
        for (Output_File *out : outputs) {
            if (out->temporary_.empty()) continue;
            if (!renamed.empty() && between_renames_hook != nullptr) between_renames_hook();
            if (!out->rename_over_target()) return false;
            renamed.push_back(out);
        }
    }
    // The renames reach the disk with the folders' entries.
    std::vector<std::string> paths;
    for (const Output_File *out : renamed)
        paths.push_back(out->target_);
    int error = 0;
    std::size_t failed = 0;
    if (system::sync_folders_of(paths, error, failed)) return true;
    // paths was filled in the order of renamed, so the failed index finds the output to blame. Its
    // target has been replaced by then all the same.
    renamed[failed]->error_ = error;
    return false;
}

void Output_File::abandon() {
    // Clears the buffer without a drain, so the bytes waiting in it never reach a direct target.
    // error_ is left for the caller to read.
    used_ = 0;
    if (fd_ >= 0 && own_fd_) {
        int ignored = 0;
        system::close_file(fd_, ignored);
    }
    fd_ = -1;
    own_fd_ = false;
    remove_temporary();
}

void Output_File::remove_temporary() {
    if (temporary_.empty()) return;
    Cleanup_Signals_Blocked blocked;
    system::remove_file(temporary_.c_str());
    forget_temporary(temporary_.c_str());
    temporary_.clear();
}

} // namespace fileio
