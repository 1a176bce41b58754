// Work on consecutive pieces of a range, on a few threads at once: each
// piece writes only what belongs to its own items, so the result is the same
// for any number of threads.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

namespace vsk2kv {

struct Piece {
    std::size_t begin, end; // items [begin, end)
};

// Splits items [0, count) into consecutive pieces of at least min_items each
// (one piece when count is smaller), one per working thread.
std::vector<Piece> split_into_pieces(std::size_t count, std::size_t min_items);

// Runs work(i) for i in [0, tasks), on up to casefile::formatting_threads()
// threads (on the calling thread alone when that is one). An exception
// thrown by a task is thrown again here once every task is done: the one of
// the first task that threw.
void run_tasks(std::size_t tasks, const std::function<void(std::size_t)> &work);

} // namespace vsk2kv
