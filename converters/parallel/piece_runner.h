// Running the pieces of a pass over many items on several threads.
#pragma once

#include <cstddef>
#include <functional>

namespace parallel {

// Runs work(piece) for pieces 0 .. piece_count-1 on compute_threads()
// threads at once (on the calling thread when that is one), each piece once,
// in no fixed order: work must only read shared data and write what belongs
// to its piece. An exception thrown by work is thrown again here once the
// threads are done (the one of the lowest piece that threw).
void for_each_piece(std::size_t piece_count, const std::function<void(std::size_t)> &work);

// The number of items of a piece of a section whose items take about
// item_bytes of text each: pieces of a few hundred kilobytes.
std::size_t items_per_piece(std::size_t item_bytes);

} // namespace parallel
