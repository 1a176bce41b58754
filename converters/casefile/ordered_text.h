// Formatting the big sections of a case file on several threads: the text
// of consecutive pieces is made in per-piece buffers and written in order,
// so the file is the same for any number of threads.
#pragma once

#include "converters/casefile/number_text.h"
#include "converters/fileio/output_file.h"
#include "converters/parallel/piece_runner.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace casefile {

// Text made in memory, with the number formatting of Output_File. Each
// buffer has cache lines of its own: the buffers of neighbouring pieces are
// filled by different threads at once.
class alignas(64) Text_Buffer {
  public:
    void clear() { used_ = 0; }
    std::string_view view() const { return {text_.get(), used_}; }
    // Room for bytes of text in all, taken now (on this thread) and touched
    // only as it is written.
    void reserve(std::size_t bytes) {
        if (bytes > capacity_) grow(bytes);
    }

    void put(char c) {
        *room(1) = c;
        ++used_;
    }
    void put(std::string_view text) {
        std::copy(text.begin(), text.end(), room(text.size()));
        used_ += text.size();
    }
    void put_e(double value, int width, int precision);
    void put_hex(std::uint64_t value) { used_ = end_offset(format_hex(room(16), value)); }
    void put_dec(std::int64_t value) { used_ = end_offset(format_dec(room(20), value)); }
    // Text written in place: line(p) writes at most n bytes at p and returns
    // their end.
    template <class Line> void put_line(std::size_t n, const Line &line) {
        used_ = end_offset(line(room(n)));
    }

  private:
    // Room for n more bytes after the text.
    char *room(std::size_t n) {
        if (capacity_ - used_ < n) grow(std::max(2 * capacity_, used_ + n + 4096));
        return text_.get() + used_;
    }
    void grow(std::size_t capacity);
    std::size_t end_offset(const char *end) const {
        return static_cast<std::size_t>(end - text_.get());
    }
    std::unique_ptr<char[]> text_; // capacity_ bytes, used_ of them text
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// Writes the text of pieces 0 .. piece_count-1 to out, in that order;
// format(piece, text) appends the text of one piece to an empty buffer. The
// pieces are formatted by parallel::formatting_threads() threads at once (on the
// calling thread when that is one), so format must only read shared data.
// An exception thrown by format is thrown again here once the threads are
// done; nothing after the piece that threw is written.
void put_pieces_in_order(fileio::Output_File &out, std::size_t piece_count,
                         const std::function<void(std::size_t, Text_Buffer &)> &format);

// Writes the text of items [0, count) in pieces of grain items, as
// put_pieces_in_order does; put(begin, end, text) appends the text of items
// [begin, end).
template <class Put>
void put_ranges_in_order(fileio::Output_File &out, std::size_t count, std::size_t grain,
                         const Put &put) {
    const parallel::Pieces pieces(count, grain);
    put_pieces_in_order(out, pieces.size(), [&](std::size_t piece, Text_Buffer &text) {
        const parallel::Range r = pieces[piece];
        put(r.begin, r.end, text);
    });
}

// Writes the text of items 0 .. count-1 to out, in that order, formatted in
// pieces of consecutive items by put_pieces_in_order: each item takes about
// item_bytes of text (which sets the items of a piece), and put(item, text)
// appends the text of one item and must only read shared data.
template <class Put>
void put_items_in_order(fileio::Output_File &out, std::size_t count, std::size_t item_bytes,
                        const Put &put) {
    put_ranges_in_order(out, count, parallel::items_per_piece(item_bytes),
                        [&](std::size_t begin, std::size_t end, Text_Buffer &text) {
                            for (std::size_t item = begin; item < end; ++item)
                                put(item, text);
                        });
}

} // namespace casefile
