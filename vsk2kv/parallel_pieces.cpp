// Consecutive pieces of a range worked on by a few threads.
#include "parallel_pieces.h"

#include "ordered_text.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

namespace vsk2kv {

namespace {

// The threads that work at once.
std::size_t working_threads() {
    return static_cast<std::size_t>(std::max(1, casefile::formatting_threads()));
}

} // namespace

std::vector<Piece> split_into_pieces(std::size_t count, std::size_t min_items) {
    const std::size_t threads = working_threads();
    const std::size_t pieces =
        std::max<std::size_t>(1, std::min(threads, count / std::max<std::size_t>(1, min_items)));
    std::vector<Piece> result;
    result.reserve(pieces);
    for (std::size_t i = 0; i < pieces; ++i)
        result.push_back({count * i / pieces, count * (i + 1) / pieces});
    return result;
}

void run_tasks(std::size_t tasks, const std::function<void(std::size_t)> &work) {
    std::vector<std::exception_ptr> errors(tasks);
    std::atomic<std::size_t> next{0};
    // Each thread takes the next task not yet taken until none is left.
    auto take_tasks = [&] {
        for (std::size_t i = next++; i < tasks; i = next++) {
            try {
                work(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    const std::size_t threads = std::min(tasks, working_threads());
    std::vector<std::thread> helpers;
    helpers.reserve(threads > 0 ? threads - 1 : 0);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(take_tasks);
        } catch (const std::system_error &) {
            break; // the threads there are do the work
        }
    }
    take_tasks();
    for (std::thread &h : helpers)
        h.join();
    for (const std::exception_ptr &e : errors)
        if (e) std::rethrow_exception(e);
}

} // namespace vsk2kv
