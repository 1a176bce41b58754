// Room for the large arrays of a big session. Where the system has huge
// pages (Linux), the memory of a large buffer is asked to come in them, and
// is mapped (and cleared by the system) by several threads at once before
// it is first written: filling it then takes no page faults at all.
#pragma once

#include <cstddef>

namespace vsk2kv {

// Asks for huge pages for [data, data + bytes) and has its pages mapped by
// a few threads, each a piece of them. Only advice: where the system does
// not take it, the pages are mapped as they are first touched.
void prepare_large_room(const void *data, std::size_t bytes);

// Reserves room for n items in a vector or string, prepared as above.
template <typename Buffer> void reserve_large(Buffer &buffer, std::size_t n) {
    buffer.reserve(n);
    prepare_large_room(buffer.data(), buffer.capacity() * sizeof *buffer.data());
}

} // namespace vsk2kv
