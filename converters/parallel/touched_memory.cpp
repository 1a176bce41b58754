// Pre-faulting the pages of a large reserve, a piece of pages per task.
#include "converters/parallel/touched_memory.h"

#include "converters/parallel/piece_runner.h"

#include <cstdint>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace parallel {

namespace {

constexpr std::size_t PAGE = 4096;                      // the smallest page size in use
constexpr std::size_t HUGE_PAGE = std::size_t{1} << 21; // a huge page, and a piece

// A zero byte in every page of [storage, storage + bytes).
void write_pages(unsigned char *storage, std::size_t bytes) {
    for_each_range(bytes, HUGE_PAGE, [&](std::size_t begin, std::size_t end, std::size_t) {
        for (std::size_t at = begin; at < end; at += PAGE)
            storage[at] = 0;
    });
}

#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
// The whole huge pages of [first, first + bytes), first aligned to one, in
// huge pages mapped by the system (or written where it declines).
void map_huge_pages(unsigned char *first, std::size_t bytes) {
    ::madvise(first, bytes, MADV_HUGEPAGE); // only advice
    for_each_range(bytes, HUGE_PAGE, [&](std::size_t begin, std::size_t end, std::size_t) {
        if (::madvise(first + begin, end - begin, MADV_POPULATE_WRITE) != 0)
            for (std::size_t at = begin; at < end; at += PAGE)
                first[at] = 0;
    });
}
#endif

} // namespace

void Touch_Memory(void *storage, std::size_t bytes) {
    unsigned char *const start = static_cast<unsigned char *>(storage);
#if defined(__linux__) && defined(MADV_HUGEPAGE) && defined(MADV_POPULATE_WRITE)
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(start);
    const std::uintptr_t first = (at + HUGE_PAGE - 1) & ~std::uintptr_t{HUGE_PAGE - 1};
    const std::uintptr_t end = (at + bytes) & ~std::uintptr_t{HUGE_PAGE - 1};
    if (end > first) {
        write_pages(start, first - at);
        map_huge_pages(start + (first - at), end - first);
        write_pages(start + (end - at), at + bytes - end);
        return;
    }
#endif
    write_pages(start, bytes);
}

} // namespace parallel
