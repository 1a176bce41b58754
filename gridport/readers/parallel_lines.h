// Runs of lines parsed in place on several threads: the buffered input is
// taken a window at a time, the window is split at line ends into pieces,
// the pieces are parsed by a pool of threads into per-piece results, and
// the results are handed to the caller in file order, so that what the
// caller does with them is the same for any number of threads.
//
// A parser takes the lines it knows from the start of its piece and stops
// before the first line it declines (one it leaves to the reader's
// line-by-line code). Parallel_Lines::take returns there; the reader reads
// that line with read_line and calls take again, which goes on with the
// pieces already parsed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "converters/parallel/piece_runner.h"
#include "gridport/readers/input.h"

namespace gridport {

namespace parallel_lines {

// The threads that parse (the calling thread among them): the cores this
// process may use (its affinity mask and CPU quota), at most eight.
int parsing_threads();
// Test hook: from now on threads parse (0: the cores again), in pieces of
// about piece_bytes (0: the normal size), so that small inputs have many.
void set_parsing_for_tests(int threads, std::size_t piece_bytes);

// What a parse of a piece took: the bytes and the lines from its start, and
// whether it stopped before a line it declines.
struct Lines_Taken {
    std::size_t bytes = 0;
    int lines = 0;
    bool declined = false;
};

// The lines of a piece one at a time, as read_line hands them out: a line
// of more than 255 bytes or with a NUL byte is no whole line there, so the
// walk stops before it (and declined() is true).
class Line_Walk {
  public:
    Line_Walk(const char *begin, const char *end) : p_(begin), end_(end), clean_to_(begin) {}
    // The next line, its line feed included; false at the end of the piece
    // or before a line read_line would not hand out whole.
    bool next(const char *&line, const char *&line_end);
    bool declined() const { return declined_; }

  private:
    const char *p_;
    const char *end_;
    const char *clean_to_; // no NUL byte before this
    bool declined_ = false;
};

// The results of one piece: what its parse took, and the records of the
// lines it took that give one.
template <class Record> struct Piece {
    Lines_Taken taken;
    std::vector<Record> records;
    void clear() {
        taken = {};
        records.clear();
    }
};

// Parses the lines of [begin, end) into piece while take_line(line,
// line_end, piece) takes them (it returns false for a line it declines),
// counting what was taken in piece.taken. A piece that cannot grow stops
// there as well: the reader's own code reads the line and reports the
// failure as it always has.
template <class Record, class Take_Line>
void parse_lines(const char *begin, const char *end, Piece<Record> &piece,
                 const Take_Line &take_line) {
    Line_Walk walk(begin, end);
    const char *line = nullptr, *line_end = nullptr;
    while (walk.next(line, line_end)) {
        bool taken = false;
        try {
            taken = take_line(line, line_end, piece);
        } catch (const std::bad_alloc &) {
            taken = false;
        }
        if (!taken) {
            piece.taken.declined = true;
            return;
        }
        piece.taken.bytes += static_cast<std::size_t>(line_end - line);
        ++piece.taken.lines;
    }
    piece.taken.declined = walk.declined();
}

// The bytes of the first lines lines of [text, end).
std::size_t bytes_of_lines(const char *text, const char *end, int lines);

// Makes a piece end before its line number line (counted from 0; text is
// its first line), so that the line-by-line code reads that line next.
template <class Record>
void end_piece_before(Piece<Record> &piece, const char *text, std::size_t line) {
    const int lines = static_cast<int>(line);
    piece.taken.bytes = bytes_of_lines(text, text + piece.taken.bytes, lines);
    piece.taken.lines = lines;
    piece.taken.declined = true;
}

// After the model failed (and said why) at line number line of a piece:
// the lines up to that one are taken, as the line-by-line code would have
// read them.
template <class Record>
void take_through(Reader_Input &in, const Piece<Record> &piece, const char *text,
                  std::size_t line) {
    const int lines = static_cast<int>(line) + 1;
    in.take_lines(bytes_of_lines(text, text + piece.taken.bytes, lines), lines);
}

// The window sizes: a window is as long as the one before it once that one
// was taken whole (from a small one on, so that a block of a few lines
// costs a few lines), and small again after a declined line.
struct Window_Sizes {
    std::size_t first, largest, piece;
    std::size_t largest_mapped; // of a mapped input, which needs no buffer for them
};
Window_Sizes window_sizes();

// A parsed piece of a run and its first line.
template <class Record> struct Parsed_Piece {
    Piece<Record> *piece;
    const char *text;
};

// How a run of pieces was handed over: failed after a message; taken up to
// a piece that declined its last line (or was shortened), the next line
// being for read_line; or taken whole. pieces: how many of the run were
// taken (the declined one among them).
struct Run_Taken {
    enum Result { FAILED, DECLINED, WHOLE } result = WHOLE;
    std::size_t pieces = 0;
};

// parse(begin, end, piece) parses whole lines into a cleared piece (with
// parse_lines); it runs on any thread, so it only reads shared data.
// deliver(piece, text) hands a piece to the model on the calling thread
// (text: its first line); false after a failure it has reported.
// deliver may shorten what the piece took (piece.taken, declined then
// set): the lines after it are left to read_line.
//
// Given deliver_run instead, the pieces of a window are handed over
// together, as one run: the pieces of the window up to the first that
// declines a line, all parsed; deliver_run takes their lines itself
// (Reader_Input::take_lines) as it hands them to the model, and says how
// far it went (Run_Taken).
template <class Record> class Parallel_Lines {
  public:
    using Parse = std::function<void(const char *, const char *, Piece<Record> &)>;
    using Deliver = std::function<bool(Piece<Record> &, const char *)>;
    using Deliver_Run = std::function<Run_Taken(std::span<Parsed_Piece<Record>>)>;

    Parallel_Lines(Parse parse, Deliver deliver)
        : parse_(std::move(parse)), deliver_(std::move(deliver)), sizes_(window_sizes()),
          window_bytes_(sizes_.first) {}
    Parallel_Lines(Parse parse, Deliver_Run deliver_run)
        : parse_(std::move(parse)), deliver_run_(std::move(deliver_run)), sizes_(window_sizes()),
          window_bytes_(sizes_.first) {}
    Parallel_Lines(const Parallel_Lines &) = delete;
    Parallel_Lines &operator=(const Parallel_Lines &) = delete;

    // Takes the lines from the input's position on while the parser takes
    // them, delivering them in order. true when the next line is for
    // read_line (a declined line, or the end of input); false when deliver
    // failed.
    bool take(Reader_Input &in);

  private:
    // Each slot has cache lines of its own: neighbouring slots are parsed
    // by different threads at once, each counting what it takes line by line.
    struct alignas(64) Slot {
        std::size_t begin = 0, end = 0; // the piece in the window
        std::size_t from = 0;           // where its result was parsed from; NOT_PARSED
        Piece<Record> piece;
    };
    static constexpr std::size_t NOT_PARSED = SIZE_MAX;

    bool take_runs(Reader_Input &in);
    std::size_t largest_window(const Reader_Input &in) const {
        return in.mapped() ? sizes_.largest_mapped : sizes_.largest;
    }
    bool window_current(const Reader_Input &in) const;
    bool open_window(Reader_Input &in);
    void split_window(std::size_t size);
    void reserve_records(std::size_t size);
    void parse_slot(Slot &slot, std::size_t from) {
        slot.piece.clear();
        parse_(text_ + from, text_ + slot.end, slot.piece);
        slot.from = from;
    }
    void stop_threads() {
        if (pool_) pool_->pause();
    }
    // After a parse of the bytes from the position on, before its records
    // are handed over: a mapped file that no longer holds those bytes (some
    // may have been parsed as the zero bytes its pages past a cut read as)
    // ends the input at the position, with a read error, and the records
    // are dropped.
    bool input_cut(Reader_Input &in, std::size_t bytes) {
        if (!in.mapped() || !in.mapped_cut_at(in.position(), in.position() + bytes)) return false;
        stop_threads();
        open_ = false;
        return true;
    }

    Parse parse_;
    Deliver deliver_;
    Deliver_Run deliver_run_;
    std::vector<Parsed_Piece<Record>> run_;
    Window_Sizes sizes_;
    std::size_t window_bytes_;
    const char *text_ = nullptr;
    std::size_t text_size_ = 0;
    std::uint64_t window_offset_ = 0;
    std::uint64_t stamp_ = 0;
    bool open_ = false;
    std::vector<Slot> slots_;
    std::size_t current_ = 0;
    std::unique_ptr<parallel::Ordered_Pieces> pool_;
};

template <class Record> bool Parallel_Lines<Record>::take(Reader_Input &in) {
    if (deliver_run_) return take_runs(in);
    for (;;) {
        if (!window_current(in) && !open_window(in)) return true;
        if (pool_) pool_->resume();
        std::size_t at = static_cast<std::size_t>(in.position() - window_offset_);
        for (; current_ < slots_.size(); ++current_) {
            Slot &slot = slots_[current_];
            if (at >= slot.end) continue;
            const bool mine = !pool_ || pool_->claim_or_wait(current_);
            if (mine || slot.from != at) parse_slot(slot, at);
            slot.from = NOT_PARSED; // taken from here on, parsed again if needed
            if (input_cut(in, slot.piece.taken.bytes)) return true;
            if (!deliver_(slot.piece, text_ + at)) {
                stop_threads();
                return false;
            }
            in.take_lines(slot.piece.taken.bytes, slot.piece.taken.lines);
            at += slot.piece.taken.bytes;
            if (slot.piece.taken.declined) {
                stop_threads();
                window_bytes_ = sizes_.first;
                return true;
            }
        }
        open_ = false;
        window_bytes_ = std::min(2 * window_bytes_, largest_window(in));
    }
}

template <class Record> bool Parallel_Lines<Record>::take_runs(Reader_Input &in) {
    for (;;) {
        if (!window_current(in) && !open_window(in)) return true;
        if (pool_) pool_->resume();
        std::size_t at = static_cast<std::size_t>(in.position() - window_offset_);
        const std::size_t first = current_;
        run_.clear();
        for (std::size_t k = first; k < slots_.size(); ++k) {
            Slot &slot = slots_[k];
            if (at >= slot.end) continue;
            const bool mine = !pool_ || pool_->claim_or_wait(k);
            if (mine || slot.from != at) parse_slot(slot, at);
            slot.from = NOT_PARSED; // taken from here on, parsed again if needed
            run_.push_back({&slot.piece, text_ + at});
            current_ = k;
            at += slot.piece.taken.bytes;
            if (slot.piece.taken.declined) break;
        }
        if (!run_.empty() && input_cut(in, at - (in.position() - window_offset_))) return true;
        const Run_Taken taken = run_.empty() ? Run_Taken{} : deliver_run_(run_);
        if (taken.result == Run_Taken::FAILED) {
            stop_threads();
            return false;
        }
        if (taken.result == Run_Taken::DECLINED) {
            // The pieces after the one that stopped are parsed again from
            // where the line-by-line code leaves off.
            current_ = first;
            while (current_ < slots_.size() &&
                   run_[taken.pieces - 1].piece != &slots_[current_].piece)
                ++current_;
            stop_threads();
            window_bytes_ = sizes_.first;
            return true;
        }
        current_ = slots_.size();
        open_ = false;
        window_bytes_ = std::min(2 * window_bytes_, largest_window(in));
    }
}

template <class Record> bool Parallel_Lines<Record>::window_current(const Reader_Input &in) const {
    return open_ && in.buffer_stamp() == stamp_ && in.position() >= window_offset_ &&
           in.position() < window_offset_ + text_size_;
}

template <class Record> bool Parallel_Lines<Record>::open_window(Reader_Input &in) {
    stop_threads();
    open_ = false;
    const std::string_view text = in.line_window(window_bytes_);
    if (text.empty()) return false;
    text_ = text.data();
    text_size_ = text.size();
    window_offset_ = in.position();
    stamp_ = in.buffer_stamp();
    split_window(text.size());
    current_ = 0;
    open_ = true;
    const int threads = parsing_threads();
    if (slots_.size() > 1 && threads > 1) {
        if (!pool_) {
            pool_ = std::make_unique<parallel::Ordered_Pieces>(
                static_cast<std::size_t>(threads - 1),
                [this](std::size_t i) { parse_slot(slots_[i], slots_[i].begin); });
        }
        pool_->start(slots_.size());
    } else if (pool_) {
        pool_->start(0);
    }
    return true;
}

template <class Record> void Parallel_Lines<Record>::split_window(std::size_t size) {
    // Shares of at least a piece's bytes, a few per thread.
    const parallel::Pieces shares(
        size, parallel::grain_for_parts(size, 4 * static_cast<std::size_t>(parsing_threads()),
                                        sizes_.piece));
    slots_.resize(shares.size());
    std::size_t begin = 0;
    for (std::size_t k = 0; k < shares.size(); ++k) {
        // A piece ends after the first line end at or past its share's end.
        std::size_t end = std::max(begin, shares[k].end);
        const void *nl = end < size ? std::memchr(text_ + end, '\n', size - end) : nullptr;
        end = nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - text_) + 1 : size;
        slots_[k].begin = begin;
        slots_[k].end = end;
        slots_[k].from = NOT_PARSED;
        begin = end;
    }
    reserve_records(size);
}

template <class Record> void Parallel_Lines<Record>::reserve_records(std::size_t size) {
    // The records of the pieces are made room for here, from the length of
    // the first lines, so that the parsing threads seldom allocate (memory
    // they free stays with them).
    const std::size_t sample = std::min<std::size_t>(size, 16 * 1024);
    std::size_t lines = 1;
    for (std::size_t i = 0; i < sample; ++i)
        lines += text_[i] == '\n';
    try {
        for (Slot &slot : slots_) {
            const std::size_t estimate = (slot.end - slot.begin) * lines / sample;
            slot.piece.records.reserve(estimate + estimate / 4 + 16);
        }
    } catch (const std::bad_alloc &) {
        // The pieces grow as they parse, or stop where they cannot.
    }
}

} // namespace parallel_lines

} // namespace gridport
