// The pool of parsing threads and the line walk of the parsers.
#include "gridport/readers/parallel_lines.h"

#include <atomic>
#include <system_error>

#include "converters/parallel/thread_count.h"

namespace gridport {

namespace parallel_lines {

namespace {

// The calling thread hands every result to the model one at a time: more
// parsing threads than it can keep busy would only take cores from others.
constexpr int MAX_PARSING_THREADS = 8;

constexpr std::size_t PIECE_BYTES = 64 * 1024;
constexpr std::size_t FIRST_WINDOW_BYTES = 1024;
constexpr std::size_t LARGEST_WINDOW_BYTES = 4 * 1024 * 1024;

std::atomic<int> threads_for_tests{0};
std::atomic<std::size_t> piece_bytes_for_tests{0};

} // namespace

int parsing_threads() {
    const int n = threads_for_tests.load();
    return n > 0 ? n : std::min(parallel::cores_of_this_process(), MAX_PARSING_THREADS);
}

void set_parsing_for_tests(int threads, std::size_t piece_bytes) {
    threads_for_tests.store(threads);
    piece_bytes_for_tests.store(piece_bytes);
}

Window_Sizes window_sizes() {
    const std::size_t piece = piece_bytes_for_tests.load();
    if (piece == 0) return {FIRST_WINDOW_BYTES, LARGEST_WINDOW_BYTES, PIECE_BYTES};
    return {piece, 64 * piece, piece};
}

bool Line_Walk::next(const char *&line, const char *&line_end) {
    if (p_ >= end_ || declined_) return false;
    const void *nl = std::memchr(p_, '\n', static_cast<std::size_t>(end_ - p_));
    const char *stop = nl ? static_cast<const char *>(nl) + 1 : end_;
    if (stop - p_ > Reader_Input::LINE_SIZE - 1) {
        declined_ = true;
        return false;
    }
    // NUL bytes are looked for a few kilobytes ahead at a time, so that a
    // walk started again after a declined line looks only near it.
    if (stop > clean_to_) {
        const char *to = std::min(end_, stop + 4096);
        const void *nul = std::memchr(clean_to_, '\0', static_cast<std::size_t>(to - clean_to_));
        clean_to_ = nul ? static_cast<const char *>(nul) : to;
        if (clean_to_ < stop) {
            declined_ = true;
            return false;
        }
    }
    line = p_;
    line_end = stop;
    p_ = stop;
    return true;
}

std::size_t bytes_of_lines(const char *text, const char *end, int lines) {
    const char *p = text;
    for (int k = 0; k < lines && p < end; ++k) {
        const void *nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        p = nl ? static_cast<const char *>(nl) + 1 : end;
    }
    return static_cast<std::size_t>(p - text);
}

Piece_Pool::Piece_Pool(int threads, std::function<void(std::size_t)> job) : job_(std::move(job)) {
    for (int t = 0; t < threads; ++t) {
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            break; // the threads there are (or the caller alone) do the work
        }
    }
}

Piece_Pool::~Piece_Pool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    work_ready_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

void Piece_Pool::start(std::size_t count) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.assign(count, 0);
        count_ = limit_ = count;
        next_ = 0;
    }
    work_ready_.notify_all();
}

bool Piece_Pool::claim_or_wait(std::size_t i) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (next_ <= i) {
        // Done as far as the threads are concerned: the caller runs it now.
        next_ = i + 1;
        if (i < done_.size()) done_[i] = 1;
        return true;
    }
    // While a thread runs job i, the caller runs the next jobs nobody began.
    while (done_[i] == 0) {
        if (next_ < limit_) {
            run_job(lock, next_++);
            continue;
        }
        job_done_.wait(lock, [&] { return done_[i] != 0; });
    }
    return false;
}

void Piece_Pool::run_job(std::unique_lock<std::mutex> &lock, std::size_t i) {
    ++running_;
    lock.unlock();
    job_(i);
    lock.lock();
    done_[i] = 1;
    --running_;
    job_done_.notify_all();
}

void Piece_Pool::pause() {
    std::unique_lock<std::mutex> lock(mutex_);
    limit_ = next_;
    job_done_.wait(lock, [&] { return running_ == 0; });
}

void Piece_Pool::resume() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        limit_ = count_;
    }
    work_ready_.notify_all();
}

void Piece_Pool::work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        work_ready_.wait(lock, [&] { return quit_ || next_ < limit_; });
        if (quit_) return;
        run_job(lock, next_++);
    }
}

} // namespace parallel_lines

} // namespace gridport
