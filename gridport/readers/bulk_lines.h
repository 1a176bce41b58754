// Runs of parsed pieces handed to the model in bulk (core/bulk_add.h): the
// pieces are linked in file order on the calling thread (each one's state
// at its start, from the one before, and the records it adds), the model
// grows once for them all, and the pieces write their records into their
// slots on the parsing threads. From the first piece with a record that
// needs a message on (and for every piece of a verbose run), the records
// are added one at a time by the reader's line-by-line delivery, from the
// state that piece starts in, so that the messages, their order and the
// first failure are those of a run without bulk.
//
// A reader describes its records by a Bulk type:
//   using Record = ...;          the record of a parsed line
//   struct State {...};          what a piece hands on to the next one
//   State state;                 at the start of the next run
//   Bulk_Counts link(Piece<Record> &piece, const char *text, State &state);
//       the records the piece adds from state (which it moves on to the
//       piece's end); it may shorten the piece (end_piece_before), which
//       then ends the run
//   bool fill(const Piece<Record> &piece, const State &start, Node *nodes,
//             Element *elements) const;
//       writes the piece's records into its slots (Put_Plain_Node,
//       Put_Plain_Element), on any thread; false when one needs a message
//   bool deliver(Piece<Record> &piece, const char *text);
//       the line-by-line delivery of a piece from state, one record at a
//       time (false after its message)
// and, when the elements go into groups as well (optional):
//   void room_made(std::size_t first_element, std::size_t elements);
//       before fill: the run's elements take the slots from first_element
//   bool zone(std::size_t elements);
//       after fill: the first elements of the run filled, put into their
//       groups in file order (false after the model's message)
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "converters/parallel/piece_runner.h"
#include "gridport/core/bulk_add.h"
#include "gridport/readers/parallel_lines.h"

namespace gridport {

namespace parallel_lines {

// Test hook: true makes every run go one record at a time, the way the
// bulk runs are compared with.
void set_one_by_one_for_tests(bool one_by_one);
bool one_by_one_for_tests();

// How many records the rest of the input is likely to hold, from those of
// a run of run_bytes: reserved ahead when the model grows.
Bulk_Counts expected_after(const Reader_Input &in, std::size_t run_bytes, Bulk_Counts run);

// For records of several lines, walked through a piece from a state by
// walk(on): on(record, k) for each record read whole (its last line k),
// the walk stopping where on returns false or at a line no record takes;
// walk returns where it stopped. These give what link, fill and deliver do
// with such a walk.

// The records of the walk; the piece ends where it stopped (link).
template <class Record, class Walk>
std::size_t count_walked(Piece<Record> &piece, const char *text, const Walk &walk) {
    std::size_t count = 0;
    const std::size_t stop = walk([&](const auto &, std::size_t) {
        ++count;
        return true;
    });
    if (stop < piece.records.size()) end_piece_before(piece, text, stop);
    return count;
}

// put(record) for the records of the walk while it puts them (fill).
template <class Walk, class Put> bool put_walked(const Walk &walk, const Put &put) {
    bool all = true;
    walk([&](const auto &record, std::size_t) { return all = put(record); });
    return all;
}

// add(record) for the records of the walk, one at a time: after a failure
// (reported by add) the lines through the failed record's are taken; the
// piece ends where the walk stopped (deliver).
template <class Record, class Walk, class Add>
bool add_walked(Reader_Input &in, Piece<Record> &piece, const char *text, const Walk &walk,
                const Add &add) {
    bool added = true;
    const std::size_t stop = walk([&](const auto &record, std::size_t k) {
        added = add(record);
        if (!added) take_through(in, piece, text, k);
        return added;
    });
    if (added && stop < piece.records.size()) end_piece_before(piece, text, stop);
    return added;
}

template <class Bulk> class Bulk_Run {
  public:
    using Record = typename Bulk::Record;
    using State = typename Bulk::State;

    Bulk_Run(Reader_Input &in, Mesh_Model &model, Bulk &bulk, bool one_by_one)
        : in_(in), model_(model), bulk_(bulk), one_by_one_(one_by_one) {}

    Run_Taken operator()(std::span<Parsed_Piece<Record>> run) {
        const std::size_t n = link(run);
        const std::size_t from = one_by_one_ || one_by_one_for_tests() ? 0 : fill(run, n);
        if (zone_failed_) return {Run_Taken::FAILED, from};
        // The line-by-line delivery moves the state on itself.
        bulk_.state = starts_[from];
        for (std::size_t k = from; k < n; ++k) {
            Piece<Record> &piece = *run[k].piece;
            if (!bulk_.deliver(piece, run[k].text)) return {Run_Taken::FAILED, k + 1};
            in_.take_lines(piece.taken.bytes, piece.taken.lines);
        }
        const bool declined = run[n - 1].piece->taken.declined;
        return {declined ? Run_Taken::DECLINED : Run_Taken::WHOLE, n};
    }

  private:
    // The states and counts of the pieces up to the first one that stops;
    // the number of pieces linked.
    std::size_t link(std::span<Parsed_Piece<Record>> run) {
        starts_.clear();
        counts_.clear();
        State state = bulk_.state;
        std::size_t n = 0;
        while (n < run.size()) {
            starts_.push_back(state);
            counts_.push_back(bulk_.link(*run[n].piece, run[n].text, state));
            if (run[n++].piece->taken.declined) break;
        }
        starts_.push_back(state);
        return n;
    }

    // The pieces written into their slots; the lines of those before the
    // first piece that could not be are taken. That piece's number (n when
    // all could).
    std::size_t fill(std::span<Parsed_Piece<Record>> run, std::size_t n) {
        std::size_t bytes = 0;
        Bulk_Counts total;
        for (std::size_t k = 0; k < n; ++k) {
            bytes += run[k].piece->taken.bytes;
            total.nodes += counts_[k].nodes;
            total.elements += counts_[k].elements;
        }
        Bulk_Room room(model_);
        if (!room.make(std::span<const Bulk_Counts>(counts_.data(), n),
                       expected_after(in_, bytes, total)))
            return 0;
        const std::size_t first_element = model_.elements.size() - total.elements;
        if constexpr (requires { bulk_.room_made(first_element, total.elements); })
            bulk_.room_made(first_element, total.elements);
        clean_.assign(n, 0);
        parallel::for_each_piece(
            n, static_cast<std::size_t>(parsing_threads()), [&](std::size_t k) {
                clean_[k] = bulk_.fill(*run[k].piece, starts_[k], room.nodes(k), room.elements(k));
            });
        std::size_t from = 0;
        while (from < n && clean_[from]) {
            in_.take_lines(run[from].piece->taken.bytes, run[from].piece->taken.lines);
            ++from;
        }
        room.keep_before(from);
        if constexpr (requires { bulk_.zone(total.elements); }) {
            if (!bulk_.zone(model_.elements.size() - first_element)) zone_failed_ = true;
        }
        return from;
    }

    Reader_Input &in_;
    Mesh_Model &model_;
    Bulk &bulk_;
    const bool one_by_one_;
    std::vector<State> starts_;
    std::vector<Bulk_Counts> counts_;
    std::vector<char> clean_;
    bool zone_failed_ = false;
};

} // namespace parallel_lines

} // namespace gridport
