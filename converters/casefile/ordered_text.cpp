// Pieces of text formatted by a few threads and written in order.
#include "converters/casefile/ordered_text.h"

#include "converters/parallel/thread_count.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace casefile {

namespace {

// The buffers of the pieces being formatted or waiting to be written: piece
// i uses slot i % slots, and is started only after piece i - slots is
// written, so memory stays at a few pieces per thread.
class Piece_Pipeline {
  public:
    Piece_Pipeline(std::size_t piece_count, std::size_t slot_count,
                   const std::function<void(std::size_t, Text_Buffer &)> &format)
        : format_(format), piece_count_(piece_count), slots_(slot_count), done_(slot_count, false) {
    }

    // A thread's loop: the next unclaimed piece, as soon as its slot is free.
    void work() {
        for (;;) {
            std::size_t piece;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                slot_free_.wait(lock, [&] {
                    return failed_ || next_ >= piece_count_ || next_ < written_ + slots_.size();
                });
                if (failed_ || next_ >= piece_count_) return;
                piece = next_++;
            }
            Text_Buffer &text = slots_[piece % slots_.size()];
            text.clear();
            bool ok = true;
            try {
                format_(piece, text);
            } catch (...) {
                ok = false;
                std::lock_guard<std::mutex> lock(mutex_);
                if (!failed_ || piece < first_failed_) {
                    error_ = std::current_exception();
                    first_failed_ = piece;
                }
                failed_ = true;
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (ok) done_[piece % slots_.size()] = true;
            }
            piece_done_.notify_all();
            if (!ok) {
                slot_free_.notify_all();
                return;
            }
        }
    }

    // The writer's loop, on the calling thread: each piece in order once done.
    void write(fileio::Output_File &out) {
        for (std::size_t piece = 0; piece < piece_count_; ++piece) {
            const std::size_t slot = piece % slots_.size();
            {
                std::unique_lock<std::mutex> lock(mutex_);
                // Every piece before a failed one was claimed before it and
                // is finished by its thread.
                piece_done_.wait(
                    lock, [&] { return done_[slot] || (failed_ && piece >= first_failed_); });
                if (!done_[slot]) break;
            }
            out.put(slots_[slot].view());
            {
                std::lock_guard<std::mutex> lock(mutex_);
                done_[slot] = false;
                written_ = piece + 1;
            }
            slot_free_.notify_all();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (written_ < piece_count_ && !failed_) first_failed_ = written_;
            failed_ = failed_ || written_ < piece_count_;
        }
        slot_free_.notify_all();
    }

    std::exception_ptr error() const { return error_; }

  private:
    const std::function<void(std::size_t, Text_Buffer &)> &format_;
    const std::size_t piece_count_;
    std::vector<Text_Buffer> slots_;
    std::vector<bool> done_; // by slot: formatted and not yet written
    std::mutex mutex_;
    std::condition_variable slot_free_, piece_done_;
    std::size_t next_ = 0;    // the first piece no thread has claimed
    std::size_t written_ = 0; // pieces written
    bool failed_ = false;
    std::size_t first_failed_ = 0; // the first piece that threw, once failed_
    std::exception_ptr error_;
};

void put_on_this_thread(fileio::Output_File &out, std::size_t piece_count,
                        const std::function<void(std::size_t, Text_Buffer &)> &format) {
    Text_Buffer text;
    for (std::size_t piece = 0; piece < piece_count; ++piece) {
        text.clear();
        format(piece, text);
        out.put(text.view());
    }
}

} // namespace

void Text_Buffer::put_e(double value, int width, int precision) {
    const std::size_t need = static_cast<std::size_t>(std::max(width, precision + 32)) + 8;
    used_ = end_offset(format_e(room(need), value, width, precision));
}

void put_pieces_in_order(fileio::Output_File &out, std::size_t piece_count,
                         const std::function<void(std::size_t, Text_Buffer &)> &format) {
    const std::size_t threads =
        std::min(static_cast<std::size_t>(parallel::formatting_threads()), piece_count);
    if (threads <= 1) return put_on_this_thread(out, piece_count, format);
    Piece_Pipeline pipeline(piece_count, 2 * threads, format);
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            workers.emplace_back([&pipeline] { pipeline.work(); });
        } catch (const std::exception &) {
            break; // as in for_each_piece
        }
    }
    if (workers.empty()) return put_on_this_thread(out, piece_count, format);
    pipeline.write(out);
    for (std::thread &w : workers)
        w.join();
    if (pipeline.error()) std::rethrow_exception(pipeline.error());
}

} // namespace casefile
