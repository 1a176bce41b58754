// The buffered output file of the converters, which replaces its target only
// on success.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace fileio {

// How long a named pipe given as an output is given for a program to open
// it for reading: as long as an input pipe waits for a writer.
constexpr int READER_WAIT_MS = 2000;

// A buffered output file.
//
// open(path) replaces a regular file (or creates a new one) through a
// temporary file in the target's own folder, renamed over the target by
// commit(); a run that fails calls abandon() (or lets the destructor do it)
// and the old file stays as it was. Any other target (a device, a pipe, a
// terminal) is opened and written directly; a named pipe is given
// READER_WAIT_MS for a reader to open it. A symbolic link is followed to
// the file it names; a dangling one to the name it points at, where the
// new file is made. Paths are the system's own: on Windows both separators,
// drive letters and UNC names. open_stdout() writes standard output.
//
// A program ended by SIGHUP, SIGINT, SIGPIPE or SIGTERM (on Windows from
// its console) while a temporary file is pending removes it and then dies
// of the signal: the handler takes the place of the default action when a
// temporary file is made (a signal that is ignored, or that the program
// handles itself, is left alone).
//
// Every write is checked; the first failure is kept (error()) and later
// writes are dropped, so a writer may test ok() once at the end.
//
// A temporary file is synced to disk before it is renamed. While a large one
// is written, each finished step of it is handed to the system's writeback
// at once (sync_file_range where there is one), so that the disk writes
// overlap the rest of the run and the final fsync has little left.
class Output_File {
  public:
    Output_File();
    ~Output_File();
    Output_File(const Output_File &) = delete;
    Output_File &operator=(const Output_File &) = delete;

    // Returns false and keeps errno in error() when the file cannot be created.
    bool open(const std::string &path);
    void open_stdout();
    bool is_open() const { return fd_ >= 0; }

    void put(std::string_view text);
    void put(char c) {
        if (used_ == capacity_) drain();
        buffer_[used_++] = c;
    }
    void put_e(double value, int width, int precision);
    void put_hex(std::uint64_t value);
    void put_dec(std::int64_t value);
    // printf-style line for rare, irregular text (titles, headers).
    void printf(const char *format, ...) __attribute__((format(printf, 2, 3)));

    // Flushes and closes the file, keeping the temporary file unrenamed, so
    // that several outputs can all be completed before any replaces its
    // target. Returns false (error() set, temporary removed) on failure.
    bool finish();
    // Finishes the file if needed, renames the temporary file over the
    // target and syncs the target's folder. Returns false (error() set) when
    // anything failed since open().
    bool commit();
    friend bool commit_together(std::initializer_list<Output_File *> outputs);
    // Closes and removes the temporary file; a direct target is just closed.
    void abandon();

    bool ok() const { return error_ == 0; }
    int error() const { return error_; }
    // The path written: the target, not the temporary file.
    const std::string &path() const { return target_; }
    std::uint64_t bytes_written() const { return total_; }

  private:
    void drain();
    // Writes the bytes to the file unless a write failed before.
    void write_out(const char *data, std::size_t size);
    // Asks the system to start writing the finished part of a temporary file
    // to disk once a step of it is complete, so that the final fsync has
    // little left to wait for.
    void start_writeback();
    char *room(std::size_t n); // contiguous space for n bytes
    void close_fd();
    void remove_temporary();
    // Renames the finished temporary file over the target; false (error()
    // set, the temporary removed) when the rename fails.
    bool rename_over_target();

    static constexpr std::size_t capacity_ = 1 << 20;
    char *buffer_;
    std::size_t used_ = 0;
    int fd_ = -1;
    bool own_fd_ = false;
    int error_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t written_back_ = 0; // start of the part not yet handed to writeback
    static constexpr std::uint64_t writeback_step_ = 8u << 20;
    std::string target_;
    std::string temporary_; // empty when written directly
};

// Commits several outputs as one step: each is finished first (nothing is
// renamed when one cannot be); then the temporary files are renamed over
// their targets in the order given with the cleanup signals blocked from
// before the first rename to after the last, so that a signal meanwhile
// takes effect only when every target is replaced; then the targets'
// folders are synced (each once). Outputs written directly, or not open,
// take part with nothing to rename. Returns false when any step failed:
// the first output that is not ok() names the failure, and the outputs
// after it are not renamed.
bool commit_together(std::initializer_list<Output_File *> outputs);

// For tests: a function called between two renames of commit_together,
// while the signals are blocked (nullptr: none).
void set_between_renames_hook(void (*hook)());

} // namespace fileio
