// A regular file mapped into memory, so that its bytes are parsed where the
// system holds them rather than copied into a buffer first. The mapping is
// guarded against the file shrinking while it is mapped: a page past the
// file's new end, which the system would answer with a bus error, reads as
// zero bytes instead, and shrunk() tells that it happened, so that the run
// ends with a read failure rather than a crash. Where the system cannot map
// files, map() always declines and the file is read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gridport {

class Mapped_File {
  public:
    Mapped_File() = default;
    ~Mapped_File() { unmap(); }
    Mapped_File(const Mapped_File &) = delete;
    Mapped_File &operator=(const Mapped_File &) = delete;

    // Maps bytes bytes of the open regular file fd from offset on; false
    // when it cannot be mapped (nothing is then mapped).
    bool map(int fd, std::uint64_t offset, std::size_t bytes);
    void unmap();
    bool mapped() const { return data_ != nullptr; }
    const char *data() const { return data_; }
    std::size_t size() const { return size_; }
    // True once a page of the mapping lay past the end of the file.
    bool shrunk() const;
    // True when the first bytes bytes of the data are no longer all the
    // file's: its size (of the open file fd, the one mapped) now ends
    // before them, or some of them lie in the zero pages that replaced
    // pages past its end (which stay when the file grows again). Asked
    // after the bytes were read, it tells whether some of them were zero
    // bytes the file does not hold (a cut inside a page raises no bus error
    // there: only the size tells).
    bool lost(int fd, std::size_t bytes) const;
    // The pages wholly before byte offset of the data are given back to
    // the system (they count in the process's memory once read; the file's
    // bytes stay where the system keeps them, and a later read of them maps
    // them again). Cheap when called often: it acts every few megabytes,
    // or at once when now is true.
    void release_before(std::size_t offset, bool now = false);
    // The data is read again from its start: the pages are given back
    // again as the reading passes them.
    void read_again() { released_ = 0; }

    // Files of at least this many bytes are mapped by the input; smaller
    // ones are read. Test hooks: another size (0: every file, SIZE_MAX:
    // none), and the normal size again.
    static std::size_t least_size();
    static void set_least_size_for_tests(std::size_t bytes);
    static void reset_least_size_for_tests();

  private:
    char *base_ = nullptr;   // the mapping, from a page boundary
    std::size_t length_ = 0; // its bytes
    const char *data_ = nullptr;
    std::size_t size_ = 0;
    int slot_ = -1;            // its entry among the guarded mappings
    std::size_t released_ = 0; // the bytes of the mapping given back
    std::uint64_t offset_ = 0; // the file offset of the data
};

} // namespace gridport
