// Storage whose pages the system provides at once, on several threads.
#pragma once

#include <cstddef>

namespace parallel {

// Has the system provide every page of [storage, storage + bytes), a
// stretch that holds no objects yet, at once and on several threads: a big
// array filled on one thread otherwise takes its tens of thousands of page
// faults one after another. Where the system has huge pages (Linux), the
// whole 2 MB pages of the stretch are asked to come in them and are mapped
// by the system; the rest, and every page where the system declines, gets
// a zero byte written.
void Touch_Memory(void *storage, std::size_t bytes);

// Makes room for n items in a vector or string that is then filled to about
// that size, with the new room touched by Touch_Memory.
template <class Buffer> void Reserve_Memory_Touched(Buffer &items, std::size_t n) {
    if (n <= items.capacity()) return;
    items.reserve(n);
    Touch_Memory(items.data() + items.size(),
                 (items.capacity() - items.size()) * sizeof *items.data());
}

} // namespace parallel
