// Pieces of a pass claimed one by one by a few threads.
#include "converters/parallel/piece_runner.h"

#include "converters/parallel/thread_count.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace parallel {

namespace {

// The shared state of for_each_piece: the next unclaimed piece, and the
// first failure.
class Piece_Claims {
  public:
    Piece_Claims(std::size_t piece_count, const std::function<void(std::size_t)> &work)
        : work_(work), piece_count_(piece_count) {}

    void work() {
        for (;;) {
            const std::size_t piece = next_.fetch_add(1);
            if (piece >= piece_count_ || stop_.load()) return;
            try {
                work_(piece);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                if (!error_ || piece < failed_piece_) {
                    error_ = std::current_exception();
                    failed_piece_ = piece;
                }
                stop_.store(true);
                return;
            }
        }
    }

    std::exception_ptr error() const { return error_; }

  private:
    const std::function<void(std::size_t)> &work_;
    const std::size_t piece_count_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::exception_ptr error_;
    std::size_t failed_piece_ = 0;
};

} // namespace

void for_each_piece(std::size_t piece_count, const std::function<void(std::size_t)> &work) {
    const std::size_t threads = std::min(static_cast<std::size_t>(compute_threads()), piece_count);
    if (threads <= 1) {
        for (std::size_t piece = 0; piece < piece_count; ++piece)
            work(piece);
        return;
    }
    Piece_Claims claims(piece_count, work);
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back([&claims] { claims.work(); });
        } catch (const std::exception &) {
            // No thread (a system limit) or no memory for its state: the
            // threads there are do the work.
            break;
        }
    }
    claims.work();
    for (std::thread &h : helpers)
        h.join();
    if (claims.error()) std::rethrow_exception(claims.error());
}

std::size_t items_per_piece(std::size_t item_bytes) {
    constexpr std::size_t piece_bytes = 256 * 1024;
    return std::max<std::size_t>(1, piece_bytes / std::max<std::size_t>(1, item_bytes));
}

} // namespace parallel
