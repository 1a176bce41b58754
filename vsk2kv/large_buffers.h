// Room for the large arrays of a big session. Where the system has huge
// pages (Linux), the memory of a large buffer is asked to come in them:
// touching it for the first time then takes one fault per 2 MB instead of
// one per 4 KB, which makes filling it several times faster.
#pragma once

#include <cstddef>

namespace vsk2kv {

// Asks for huge pages for the whole 2 MB pages inside [data, data + bytes).
void advise_huge_pages(const void *data, std::size_t bytes);

// Reserves room for n items in a vector or string, in huge pages where the
// system has them.
template <typename Buffer> void reserve_large(Buffer &buffer, std::size_t n) {
    buffer.reserve(n);
    advise_huge_pages(buffer.data(), buffer.capacity() * sizeof *buffer.data());
}

} // namespace vsk2kv
