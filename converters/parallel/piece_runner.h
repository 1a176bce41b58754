// The one way the converters split work into pieces and run them on several
// threads: the items of a count in consecutive pieces of a grain, run on a
// pool of threads that lives as long as the process, with the results taken
// in piece order where the order matters.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace parallel {

// Items [begin, end) of piece number `piece`.
struct Range {
    std::size_t begin, end, piece;
};

// Items [0, count) in consecutive pieces of `grain` items each, the last one
// shorter (no piece at all for no items).
class Pieces {
  public:
    Pieces(std::size_t count, std::size_t grain) : count_(count), grain_(grain < 1 ? 1 : grain) {}
    // The number of pieces.
    std::size_t size() const { return count_ / grain_ + (count_ % grain_ != 0 ? 1 : 0); }
    std::size_t items() const { return count_; }
    std::size_t grain() const { return grain_; }
    Range operator[](std::size_t piece) const {
        const std::size_t begin = piece * grain_;
        return {begin, count_ - begin < grain_ ? count_ : begin + grain_, piece};
    }
    // The piece that holds item `item` (below items()).
    std::size_t piece_of(std::size_t item) const { return item / grain_; }

  private:
    std::size_t count_;
    std::size_t grain_;
};

// The grain that splits count items into at most `parts` pieces of about
// equal size and of about min_grain items or more: as many pieces as
// min_grain goes into count whole times, at most parts, at least one.
std::size_t grain_for_parts(std::size_t count, std::size_t parts, std::size_t min_grain = 1);

// The parts a pass for `threads` threads is cut into: one for one thread,
// several per thread otherwise, so that a thread kept waiting by another
// process holds up a small part of the pass while the others go on.
std::size_t parts_for_threads(std::size_t threads);

// The text a piece of a large section is cut to hold.
constexpr std::size_t TEXT_PIECE_BYTES = 256 * 1024;

// The number of items of a piece of a section whose items take about
// item_bytes of text each: pieces of about TEXT_PIECE_BYTES.
std::size_t items_per_piece(std::size_t item_bytes);

// Runs work(piece) for pieces 0 .. piece_count-1 on up to threads threads at
// once, the calling thread among them (on the calling thread alone when
// that is one), each piece once, in no fixed order: work must only read
// shared data and write what belongs to its piece. An exception thrown by
// work is thrown again here once the pieces begun are done (the one of the
// lowest piece that threw); no piece begins once it is caught.
void for_each_piece(std::size_t piece_count, std::size_t threads,
                    const std::function<void(std::size_t)> &work);
// The same on compute_threads() threads.
void for_each_piece(std::size_t piece_count, const std::function<void(std::size_t)> &work);

// Runs work(begin, end, piece) for the pieces of items [0, count) of grain
// items each, as for_each_piece does.
template <class Work> void for_each_range(std::size_t count, std::size_t grain, const Work &work) {
    const Pieces pieces(count, grain);
    for_each_piece(pieces.size(), [&](std::size_t piece) {
        const Range r = pieces[piece];
        work(r.begin, r.end, r.piece);
    });
}

// The ordered form: result(begin, end) of every piece of items [0, count)
// of grain items each, made as for_each_range makes them and returned in
// piece order (Result is default-constructible).
template <class Result, class Work>
std::vector<Result> ranges_in_order(std::size_t count, std::size_t grain, const Work &work) {
    const Pieces pieces(count, grain);
    std::vector<Result> results(pieces.size());
    for_each_piece(pieces.size(), [&](std::size_t piece) {
        const Range r = pieces[piece];
        results[piece] = work(r.begin, r.end);
    });
    return results;
}

// Pieces 0 .. count-1 of a pass begun by the pool's threads in the order of
// their numbers while the calling thread takes their results in that order:
// for each piece i in turn the caller calls claim_or_wait(i) and, when it
// returns true, runs the piece itself. At most `ahead` pieces past the one
// the caller asked for last may have begun (so that the pieces can share a
// few buffers), and no piece begins while the pass is paused.
class Ordered_Pieces {
  public:
    static constexpr std::size_t UNLIMITED = SIZE_MAX;

    // helpers: the most pool threads that run pieces at once, besides the
    // caller; work(piece) runs a piece on any thread, reading shared data
    // only and writing what belongs to its piece. With caller_helps false
    // the caller only runs a piece nobody began when its turn comes, never
    // the later ones while it waits (a caller that writes what the pieces
    // made is kept ready to write).
    Ordered_Pieces(std::size_t helpers, std::function<void(std::size_t)> work,
                   std::size_t ahead = UNLIMITED, bool caller_helps = true);
    // Pauses the pass: returns once the pieces begun are done.
    ~Ordered_Pieces();
    Ordered_Pieces(const Ordered_Pieces &) = delete;
    Ordered_Pieces &operator=(const Ordered_Pieces &) = delete;

    // New pieces 0 .. count-1, begun from now on; none may be running
    // (after pause, or before the first start).
    void start(std::size_t count);
    // For the caller's next piece i: true when no thread has begun it (the
    // caller runs it, it counts as done from then on, and the pieces before
    // it that nobody began are dropped); false when a thread began it (or
    // the caller claimed it before), which is then done. While it waits, the
    // caller runs the pieces after it that nobody began (unless told not
    // to). The exception that
    // a thread's run of piece i threw is thrown here.
    bool claim_or_wait(std::size_t i);
    // No piece begins until resume; returns once the pieces begun are done.
    void pause();
    void resume();

  private:
    friend class Pool;
    // The pool's part (piece_runner.cpp), with the pool's lock held:
    // whether a helper may join, and a helper's run of pieces until there
    // are none to begin.
    bool wants_helper() const;
    void help(std::unique_lock<std::mutex> &lock);
    void run_piece(std::unique_lock<std::mutex> &lock, std::size_t i);
    // The first piece that may not begin while the caller asks for piece asked.
    std::size_t limit_for(std::size_t asked) const;
    void wait_for_helpers(std::unique_lock<std::mutex> &lock);

    std::function<void(std::size_t)> work_;
    const std::size_t ahead_;
    const bool caller_helps_;
    std::size_t max_helpers_ = 0;
    std::vector<char> done_; // by piece
    std::size_t count_ = 0;
    std::size_t next_ = 0;  // the first piece nobody began
    std::size_t limit_ = 0; // pieces below it may begin
    std::size_t asked_ = 0; // the piece the caller asked for last
    bool paused_ = false;
    bool ending_ = false;                 // being destroyed
    std::size_t running_ = 0;             // pieces being run by helpers
    std::size_t helpers_ = 0;             // helpers inside help()
    std::size_t failed_piece_ = SIZE_MAX; // the lowest piece a helper's run of which threw
    std::exception_ptr error_;
    std::condition_variable progress_; // a piece done, a helper gone
    std::condition_variable room_;     // the limit raised, or the pass paused or ending
};

} // namespace parallel
