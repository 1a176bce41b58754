// The pool of threads that runs the pieces of every pass, and the passes
// over it.
#include "converters/parallel/piece_runner.h"

#include "converters/parallel/thread_count.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace parallel {

// The threads that help the callers of passes, made as the passes ask for
// them and kept for the life of the process. One lock guards the pool and
// the state of every pass: the pieces are large, so it is taken a few
// times per piece only.
class Pool {
  public:
    static Pool &instance() {
        // Never destroyed: its threads wait on it until the process ends.
        static Pool *const pool = new Pool;
        return *pool;
    }

    std::mutex &mutex() { return mutex_; }

    // At least n helper threads, as far as they can be made; how many
    // there are.
    std::size_t make_helpers(std::size_t n, std::unique_lock<std::mutex> &) {
        while (threads_.size() < n) {
            try {
                threads_.emplace_back([this] { help_passes(); });
            } catch (const std::system_error &) {
                break; // the threads there are, and the callers, do the work
            }
        }
        return threads_.size();
    }

    void add(Ordered_Pieces *pass, std::unique_lock<std::mutex> &) { passes_.push_back(pass); }
    void remove(Ordered_Pieces *pass, std::unique_lock<std::mutex> &) {
        passes_.erase(std::find(passes_.begin(), passes_.end(), pass));
    }
    // There are pieces to begin.
    void wake() { work_ready_.notify_all(); }

  private:
    Pool() = default;

    void help_passes() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            Ordered_Pieces *pass = nullptr;
            work_ready_.wait(lock, [&] { return (pass = pass_wanting_help()) != nullptr; });
            pass->help(lock);
        }
    }

    Ordered_Pieces *pass_wanting_help() const {
        for (Ordered_Pieces *pass : passes_)
            if (pass->wants_helper()) return pass;
        return nullptr;
    }

    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::vector<Ordered_Pieces *> passes_;
    std::vector<std::thread> threads_;
};

std::size_t grain_for_parts(std::size_t count, std::size_t parts, std::size_t min_grain) {
    min_grain = std::max<std::size_t>(min_grain, 1);
    parts = std::clamp<std::size_t>(count / min_grain, 1, std::max<std::size_t>(parts, 1));
    return std::max<std::size_t>(count / parts + (count % parts != 0 ? 1 : 0), 1);
}

std::size_t parts_for_threads(std::size_t threads) {
    constexpr std::size_t PARTS_PER_THREAD = 4;
    return threads <= 1 ? 1 : PARTS_PER_THREAD * threads;
}

std::size_t items_per_piece(std::size_t item_bytes) {
    return std::max<std::size_t>(1, TEXT_PIECE_BYTES / std::max<std::size_t>(1, item_bytes));
}

Ordered_Pieces::Ordered_Pieces(std::size_t helpers, std::function<void(std::size_t)> work,
                               std::size_t ahead, bool caller_helps)
    : work_(std::move(work)), ahead_(std::max<std::size_t>(ahead, 1)), caller_helps_(caller_helps) {
    Pool &pool = Pool::instance();
    std::unique_lock<std::mutex> lock(pool.mutex());
    max_helpers_ = helpers == 0 ? 0 : std::min(helpers, pool.make_helpers(helpers, lock));
    pool.add(this, lock);
}

Ordered_Pieces::~Ordered_Pieces() {
    Pool &pool = Pool::instance();
    std::unique_lock<std::mutex> lock(pool.mutex());
    ending_ = true;
    limit_ = next_;
    room_.notify_all();
    wait_for_helpers(lock);
    pool.remove(this, lock);
}

std::size_t Ordered_Pieces::limit_for(std::size_t asked) const {
    if (paused_ || failed_piece_ != SIZE_MAX) return next_;
    const std::size_t room = count_ - std::min(asked, count_);
    return std::max(next_, asked + std::min(ahead_, room));
}

void Ordered_Pieces::start(std::size_t count) {
    Pool &pool = Pool::instance();
    {
        std::unique_lock<std::mutex> lock(pool.mutex());
        done_.assign(count, 0);
        count_ = count;
        next_ = asked_ = 0;
        paused_ = false;
        failed_piece_ = SIZE_MAX;
        error_ = nullptr;
        limit_ = limit_for(0);
    }
    pool.wake();
}

bool Ordered_Pieces::claim_or_wait(std::size_t i) {
    Pool &pool = Pool::instance();
    std::unique_lock<std::mutex> lock(pool.mutex());
    asked_ = i;
    const std::size_t limit = limit_for(i);
    if (limit > limit_) {
        // Room for more pieces: the helpers waiting for it go on, and more
        // join while there are fewer than allowed.
        limit_ = limit;
        room_.notify_all();
        if (helpers_ < max_helpers_) pool.wake();
    }
    if (next_ <= i) {
        // Nobody began it: the caller runs it now.
        next_ = i + 1;
        if (i < done_.size()) done_[i] = 1;
        limit_ = std::max(limit_, next_);
        return true;
    }
    // While a helper runs piece i, the caller runs the next pieces nobody
    // began.
    while (done_[i] == 0) {
        if (caller_helps_ && next_ < limit_) {
            run_piece(lock, next_++);
            continue;
        }
        progress_.wait(lock, [&] { return done_[i] != 0; });
    }
    if (i == failed_piece_) std::rethrow_exception(error_);
    return false;
}

void Ordered_Pieces::pause() {
    std::unique_lock<std::mutex> lock(Pool::instance().mutex());
    paused_ = true;
    limit_ = next_;
    room_.notify_all(); // the helpers waiting for room leave
    progress_.wait(lock, [&] { return running_ == 0; });
}

void Ordered_Pieces::resume() {
    Pool &pool = Pool::instance();
    {
        std::unique_lock<std::mutex> lock(pool.mutex());
        paused_ = false;
        limit_ = limit_for(asked_);
    }
    pool.wake();
}

bool Ordered_Pieces::wants_helper() const {
    return next_ < limit_ && helpers_ < max_helpers_;
}

void Ordered_Pieces::help(std::unique_lock<std::mutex> &lock) {
    ++helpers_;
    for (;;) {
        if (next_ < limit_) {
            run_piece(lock, next_++);
            continue;
        }
        // A pass held back by its limit goes on as the caller takes its
        // pieces: the helper waits for room rather than leave and be woken
        // again with every other idle thread.
        if (paused_ || ending_ || failed_piece_ != SIZE_MAX || next_ >= count_) break;
        room_.wait(lock);
    }
    --helpers_;
    progress_.notify_all();
}

void Ordered_Pieces::run_piece(std::unique_lock<std::mutex> &lock, std::size_t i) {
    ++running_;
    lock.unlock();
    std::exception_ptr error;
    try {
        work_(i);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    if (error && i < failed_piece_) {
        failed_piece_ = i;
        error_ = error;
        limit_ = next_; // no piece begins after a failure
    }
    done_[i] = 1;
    --running_;
    progress_.notify_all();
}

void Ordered_Pieces::wait_for_helpers(std::unique_lock<std::mutex> &lock) {
    progress_.wait(lock, [&] { return running_ == 0 && helpers_ == 0; });
}

void for_each_piece(std::size_t piece_count, std::size_t threads,
                    const std::function<void(std::size_t)> &work) {
    threads = std::min(threads, piece_count);
    if (threads <= 1) {
        for (std::size_t piece = 0; piece < piece_count; ++piece)
            work(piece);
        return;
    }
    Ordered_Pieces pass(threads - 1, [&work](std::size_t piece) { work(piece); });
    pass.start(piece_count);
    for (std::size_t piece = 0; piece < piece_count; ++piece) {
        if (!pass.claim_or_wait(piece)) continue;
        try {
            work(piece);
        } catch (...) {
            pass.pause(); // nothing more begins
            throw;
        }
    }
}

void for_each_piece(std::size_t piece_count, const std::function<void(std::size_t)> &work) {
    for_each_piece(piece_count, static_cast<std::size_t>(compute_threads()), work);
}

} // namespace parallel
