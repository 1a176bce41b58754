// The parsing threads, the window sizes and the line walk of the parsers.
#include "gridport/readers/parallel_lines.h"
#include "gridport/readers/bulk_lines.h"

#include <atomic>

#include "converters/parallel/thread_count.h"

namespace gridport {

namespace parallel_lines {

namespace {

constexpr std::size_t PIECE_BYTES = 64 * 1024;
constexpr std::size_t FIRST_WINDOW_BYTES = 1024;
constexpr std::size_t LARGEST_WINDOW_BYTES = 4 * 1024 * 1024;
// A mapped file costs no buffer: larger windows, fewer rounds of the threads.
constexpr std::size_t LARGEST_MAPPED_WINDOW_BYTES = 8 * 1024 * 1024;

// Zero in either of these means no override: the thread count then comes from reading_threads()
// and the sizes from the constants above.
std::atomic<int> threads_for_tests{0};
std::atomic<std::size_t> piece_bytes_for_tests{0};
std::atomic<bool> one_by_one{false};

} // namespace

int parsing_threads() {
    const int n = threads_for_tests.load();
    return n > 0 ? n : parallel::reading_threads();
}

// Calling this with 0, 0 brings the normal settings back. The values are process-wide and stay in
// force until the next call.
void set_parsing_for_tests(int threads, std::size_t piece_bytes) {
    threads_for_tests.store(threads);
    piece_bytes_for_tests.store(piece_bytes);
}

Window_Sizes window_sizes() {
    const std::size_t piece = piece_bytes_for_tests.load();
    if (piece == 0)
        return {FIRST_WINDOW_BYTES, LARGEST_WINDOW_BYTES, PIECE_BYTES, LARGEST_MAPPED_WINDOW_BYTES};
    // The override scales every size together: a piece of 16 bytes gives windows from 16 up to
    // 1024 bytes, so a short text already spans several pieces.
    return {piece, 64 * piece, piece, 64 * piece};
}

// Hands out [line, line_end) with its line feed, if it has one. On a declined line p_ stays at
// that line's start, and further calls keep returning false.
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
        // A NUL at or past stop belongs to a later line, so this one is still given out; clean_to_
        // rests on that NUL and the search resumes there.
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

void set_one_by_one_for_tests(bool on) {
    one_by_one.store(on);
}

bool one_by_one_for_tests() {
    return one_by_one.load();
}

// Scales the run's counts by the bytes left after it: with size 1000, position 100 and a 100-byte
// run of 10 nodes, rest is 8 and 80 nodes are expected.
Bulk_Counts expected_after(const Reader_Input &in, std::size_t run_bytes, Bulk_Counts run) {
    if (in.size() == Byte_Source::SIZE_UNKNOWN || run_bytes == 0) return {};
    const std::uint64_t size = static_cast<std::uint64_t>(in.size());
    const std::uint64_t end = in.position() + run_bytes;
    const double rest = size > end ? static_cast<double>(size - end) / run_bytes : 0.0;
    return {static_cast<std::size_t>(rest * static_cast<double>(run.nodes)),
            static_cast<std::size_t>(rest * static_cast<double>(run.elements))};
}

// A last line without a line feed counts up to end, and a text with fewer lines gives its whole
// length.
std::size_t bytes_of_lines(const char *text, const char *end, int lines) {
    const char *p = text;
    for (int k = 0; k < lines && p < end; ++k) {
        const void *nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        p = nl ? static_cast<const char *>(nl) + 1 : end;
    }
    return static_cast<std::size_t>(p - text);
}

} // namespace parallel_lines

} // namespace gridport
