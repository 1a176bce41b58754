// Storage whose pages the system provides at once, on several threads.
#pragma once

#include <cstddef>
#include <vector>

namespace parallel {

// Writes a zero byte into every page of a stretch of storage that holds no
// objects yet, on several threads, so that the system provides its memory
// at once: a big array filled on one thread otherwise takes its tens of
// thousands of page faults one after another.
void Touch_Memory(unsigned char *storage, std::size_t bytes);

// Makes room for n items in a vector that is then filled to about that
// size, with the room touched by Touch_Memory.
template <class T> void Reserve_Memory_Touched(std::vector<T> &items, std::size_t n) {
    if (n <= items.capacity()) return;
    items.reserve(n);
    Touch_Memory(reinterpret_cast<unsigned char *>(items.data() + items.size()),
                 (items.capacity() - items.size()) * sizeof(T));
}

} // namespace parallel
