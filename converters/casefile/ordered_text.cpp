// Pieces of text formatted by a few threads and written in order.
#include "converters/casefile/ordered_text.h"

#include "converters/parallel/piece_runner.h"
#include "converters/parallel/thread_count.h"

#include <algorithm>
#include <vector>

namespace casefile {

namespace {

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

void Text_Buffer::grow(std::size_t capacity) {
    std::unique_ptr<char[]> text(new char[capacity]);
    std::copy(text_.get(), text_.get() + used_, text.get());
    text_ = std::move(text);
    capacity_ = capacity;
}

void Text_Buffer::put_e(double value, int width, int precision) {
    const std::size_t need = static_cast<std::size_t>(std::max(width, precision + 32)) + 8;
    used_ = end_offset(format_e(room(need), value, width, precision));
}

void put_pieces_in_order(fileio::Output_File &out, std::size_t piece_count,
                         const std::function<void(std::size_t, Text_Buffer &)> &format) {
    const std::size_t threads =
        std::min(static_cast<std::size_t>(parallel::formatting_threads()), piece_count);
    if (threads <= 1) return put_on_this_thread(out, piece_count, format);
    // Piece i is formatted in buffer i % buffers, and begun only once the
    // piece that used it before is written: memory stays at a few pieces per
    // thread. The calling thread writes, at the speed of its write calls;
    // it formats a piece only when no thread has begun it by its turn.
    std::vector<Text_Buffer> buffers(2 * threads);
    // The buffers are taken here, so that their memory comes from this
    // thread's heap whichever thread fills them: pieces of text formatted
    // by many threads in turn would otherwise leave freed buffers in the
    // heaps of all of them.
    for (Text_Buffer &text : buffers)
        text.reserve(2 * parallel::TEXT_PIECE_BYTES);
    auto make = [&](std::size_t piece) {
        Text_Buffer &text = buffers[piece % buffers.size()];
        text.clear();
        format(piece, text);
    };
    parallel::Ordered_Pieces pieces(threads, make, buffers.size(), false);
    pieces.start(piece_count);
    for (std::size_t piece = 0; piece < piece_count; ++piece) {
        if (pieces.claim_or_wait(piece)) make(piece);
        out.put(buffers[piece % buffers.size()].view());
    }
}

} // namespace casefile
