// Mapping a file for reading, with the guard against a file that shrinks
// while mapped: a handler of the bus error signal that replaces the pages
// from the one touched to the end of the mapping by zero pages.
#include "gridport/readers/mapped_file.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#if __has_include(<sys/mman.h>)
#include <csignal>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#define GRIDPORT_MAPS_FILES 1
#endif

namespace gridport {

namespace {

constexpr std::size_t NORMAL_LEAST_SIZE = std::size_t{8} << 20;
std::atomic<std::size_t> least_size_for_tests{0};

} // namespace

std::size_t Mapped_File::least_size() {
    const std::size_t set = least_size_for_tests.load();
    return set == 0 ? NORMAL_LEAST_SIZE : set - 1;
}

// Held as one more than the size, 0 being the normal size.
void Mapped_File::set_least_size_for_tests(std::size_t bytes) {
    least_size_for_tests.store(bytes == SIZE_MAX ? SIZE_MAX : bytes + 1);
}

void Mapped_File::reset_least_size_for_tests() {
    least_size_for_tests.store(0);
}

#ifdef GRIDPORT_MAPS_FILES

namespace {

// The mappings the handler looks after, set and cleared without a lock (the
// handler may run at any time on any thread).
struct Guarded {
    std::atomic<char *> base{nullptr};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> shrunk{false};
    std::atomic<std::size_t> zeros_from{SIZE_MAX}; // the first zero page's offset
};
constexpr int GUARDED_SLOTS = 64;
Guarded guarded[GUARDED_SLOTS];

struct sigaction action_before; // the bus error's action before the guard
std::once_flag guard_set;
bool guard_ok = false;

constexpr std::size_t RELEASE_STEP = std::size_t{8} << 20;

std::size_t page_size() {
    static const std::size_t size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

// A page past the end of a guarded mapping's file: the rest of the mapping
// becomes zero pages and the access is made again. Any other bus error is
// left to the action there was before, which the repeated access meets.
void on_bus_error(int, siginfo_t *info, void *) {
    char *const at = static_cast<char *>(info->si_addr);
    for (Guarded &g : guarded) {
        char *const base = g.base.load(std::memory_order_acquire);
        const std::size_t length = g.length.load(std::memory_order_acquire);
        if (!base || at < base || at >= base + length) continue;
        const std::size_t from = static_cast<std::size_t>(at - base) & ~(page_size() - 1);
        // Marked before the zero pages appear: a thread that reads them
        // finds the mark set when it checks it afterwards.
        std::size_t seen = g.zeros_from.load();
        while (from < seen && !g.zeros_from.compare_exchange_weak(seen, from)) {
        }
        g.shrunk.store(true, std::memory_order_seq_cst);
        void *zeros = ::mmap(base + from, length - from, PROT_READ,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
        if (zeros == MAP_FAILED) break;
        return;
    }
    ::sigaction(SIGBUS, &action_before, nullptr);
}

void set_guard() {
    struct sigaction action = {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    guard_ok = ::sigaction(SIGBUS, &action, &action_before) == 0;
}

// A free entry for the mapping, -1 when all are taken.
int guard_mapping(char *base, std::size_t length) {
    for (int k = 0; k < GUARDED_SLOTS; ++k) {
        char *expected = nullptr;
        Guarded &g = guarded[k];
        // The entry is claimed with a base no access can fall in, then set.
        char *const claim = reinterpret_cast<char *>(alignof(std::max_align_t));
        if (!g.base.compare_exchange_strong(expected, claim)) continue;
        g.length.store(0);
        g.shrunk.store(false);
        g.zeros_from.store(SIZE_MAX);
        g.length.store(length, std::memory_order_release);
        g.base.store(base, std::memory_order_release);
        return k;
    }
    return -1;
}

} // namespace

bool Mapped_File::map(int fd, std::uint64_t offset, std::size_t bytes) {
    unmap();
    std::call_once(guard_set, set_guard);
    if (!guard_ok || bytes == 0) return false;
    const std::uint64_t start = offset & ~static_cast<std::uint64_t>(page_size() - 1);
    const std::size_t lead = static_cast<std::size_t>(offset - start);
    const std::size_t length = lead + bytes;
    void *base = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (base == MAP_FAILED) return false;
    const int slot = guard_mapping(static_cast<char *>(base), length);
    if (slot < 0) {
        ::munmap(base, length);
        return false;
    }
    base_ = static_cast<char *>(base);
    length_ = length;
    data_ = base_ + lead;
    size_ = bytes;
    slot_ = slot;
    released_ = 0;
    offset_ = offset;
    return true;
}

void Mapped_File::unmap() {
    if (!base_) return;
    guarded[slot_].length.store(0, std::memory_order_release);
    guarded[slot_].base.store(nullptr, std::memory_order_release);
    ::munmap(base_, length_);
    base_ = nullptr;
    data_ = nullptr;
    length_ = size_ = 0;
    slot_ = -1;
    offset_ = 0;
}

bool Mapped_File::shrunk() const {
    return slot_ >= 0 && guarded[slot_].shrunk.load(std::memory_order_acquire);
}

bool Mapped_File::lost(int fd, std::size_t bytes) const {
    if (!base_) return false;
    // Zero pages stay in the mapping when the file grows again after a cut.
    const std::size_t lead = static_cast<std::size_t>(data_ - base_);
    if (shrunk() && lead + bytes > guarded[slot_].zeros_from.load(std::memory_order_acquire))
        return true;
    struct stat st;
    return ::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) < offset_ + bytes;
}

void Mapped_File::release_before(std::size_t offset, bool now) {
    if (!base_) return;
    std::size_t end = static_cast<std::size_t>(data_ - base_) + offset;
    end = now ? std::min(length_, (end + page_size() - 1) & ~(page_size() - 1))
              : end & ~(page_size() - 1);
    if (end <= released_ || (!now && end < released_ + RELEASE_STEP)) return;
    ::madvise(base_ + released_, end - released_, MADV_DONTNEED);
    released_ = end;
}

#else

bool Mapped_File::map(int, std::uint64_t, std::size_t) {
    return false;
}

void Mapped_File::unmap() {}

bool Mapped_File::shrunk() const {
    return false;
}

bool Mapped_File::lost(int, std::size_t) const {
    return false;
}

void Mapped_File::release_before(std::size_t, bool) {}

#endif

} // namespace gridport
