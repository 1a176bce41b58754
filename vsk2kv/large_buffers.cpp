// Huge pages for large buffers, where the system has them.
#include "large_buffers.h"

#include <cstdint>
#ifdef __linux__
#include <sys/mman.h>
#endif

namespace vsk2kv {

void advise_huge_pages(const void *data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge_page = std::uintptr_t{1} << 21;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t end = (start + bytes) & ~(huge_page - 1);
    // Only advice: where it is refused the pages are ordinary ones.
    if (end > first) ::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace vsk2kv
