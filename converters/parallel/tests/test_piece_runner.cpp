// The piece runner: the bounds of the pieces, every item run once on any
// number of threads, failures thrown on the calling thread, and the ordered
// passes taken in order with no more pieces begun ahead than allowed.
#include "converters/parallel/piece_runner.h"
#include "converters/parallel/thread_count.h"
#include "converters/parallel/touched_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Threads_For_Test {
    explicit Threads_For_Test(int n) { parallel::set_formatting_threads_for_tests(n); }
    ~Threads_For_Test() { parallel::set_formatting_threads_for_tests(0); }
};

TEST(Piece_Runner, PiecesCoverTheItemsInOrder) {
    struct Case {
        std::size_t count, grain, pieces, last_begin, last_end;
    };
    const Case cases[] = {
        {0, 5, 0, 0, 0},
        {1, 5, 1, 0, 1},
        {5, 5, 1, 0, 5},
        {6, 5, 2, 5, 6},
        {10, 5, 2, 5, 10},
        {10, 0, 10, 9, 10},
        {7, 100, 1, 0, 7},
        {SIZE_MAX, SIZE_MAX, 1, 0, SIZE_MAX},
        {SIZE_MAX - 1, SIZE_MAX / 2, 2, SIZE_MAX / 2, SIZE_MAX - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " in " + std::to_string(c.grain));
        const parallel::Pieces pieces(c.count, c.grain);
        ASSERT_EQ(pieces.size(), c.pieces);
        if (c.pieces == 0) continue;
        std::size_t next = 0;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            const parallel::Range r = pieces[p];
            EXPECT_EQ(r.begin, next);
            EXPECT_LT(r.begin, r.end);
            EXPECT_EQ(r.piece, p);
            EXPECT_EQ(pieces.piece_of(r.begin), p);
            EXPECT_EQ(pieces.piece_of(r.end - 1), p);
            next = r.end;
        }
        const parallel::Range last = pieces[pieces.size() - 1];
        EXPECT_EQ(last.begin, c.last_begin);
        EXPECT_EQ(last.end, c.last_end);
    }
}

TEST(Piece_Runner, GrainForPartsKeepsTheSmallestPiece) {
    struct Case {
        std::size_t count, parts, min_grain, grain;
    };
    const Case cases[] = {
        {100, 4, 1, 25},
        {101, 4, 1, 26},
        {100, 4, 30, 34},
        {3, 8, 1, 1},
        {0, 4, 1, 1},
        {10, 0, 1, 10},
        {10, 1, 0, 10},
        {9999, 4, 5000, 9999},
        {10000, 4, 5000, 5000},
        {15001, 4, 5000, 5001},
        {1 << 20, 32, 65536, 65536},
    };
    for (const Case &c : cases) {
        const std::size_t grain = parallel::grain_for_parts(c.count, c.parts, c.min_grain);
        EXPECT_EQ(grain, c.grain) << c.count << " " << c.parts << " " << c.min_grain;
        EXPECT_LE(parallel::Pieces(c.count, grain).size(), std::max<std::size_t>(c.parts, 1));
    }
}

// One thread takes a pass whole; more take several parts each, so that
// one of them kept off its core holds up a small part only.
TEST(Piece_Runner, PassesForThreadsHaveSeveralPartsPerThread) {
    const std::size_t cases[][2] = {{0, 1}, {1, 1}, {2, 8}, {4, 16}, {8, 32}};
    for (const auto &c : cases)
        EXPECT_EQ(parallel::parts_for_threads(c[0]), c[1]) << c[0] << " threads";
}

TEST(Piece_Runner, EveryItemRunsOnceOnAnyNumberOfThreads) {
    for (int threads : {1, 2, 3, 8, 16}) {
        const Threads_For_Test use(threads);
        for (std::size_t count : {0u, 1u, 7u, 1000u, 100003u}) {
            std::vector<std::atomic<int>> runs(count);
            parallel::for_each_range(count, 97,
                                     [&](std::size_t begin, std::size_t end, std::size_t piece) {
                                         EXPECT_EQ(begin, piece * 97);
                                         for (std::size_t i = begin; i < end; ++i)
                                             runs[i].fetch_add(1);
                                     });
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(runs[i].load(), 1) << threads << " threads, item " << i;
        }
    }
}

TEST(Piece_Runner, ResultsComeInPieceOrder) {
    for (int threads : {1, 4}) {
        const Threads_For_Test use(threads);
        const std::vector<std::size_t> sums = parallel::ranges_in_order<std::size_t>(
            1000, 300, [](std::size_t begin, std::size_t end) {
                std::size_t sum = 0;
                for (std::size_t i = begin; i < end; ++i)
                    sum += i;
                return sum;
            });
        const std::vector<std::size_t> expected = {44850, 134850, 224850, 94950};
        EXPECT_EQ(sums, expected);
    }
}

TEST(Piece_Runner, TheLowestFailingPieceIsThrownAndNothingBeginsAfterIt) {
    for (int threads : {1, 2, 8}) {
        const Threads_For_Test use(threads);
        std::atomic<std::size_t> highest_begun{0};
        try {
            parallel::for_each_piece(10000, [&](std::size_t piece) {
                std::size_t seen = highest_begun.load();
                while (piece > seen && !highest_begun.compare_exchange_weak(seen, piece)) {
                }
                if (piece == 40 || piece == 41)
                    throw std::runtime_error("piece " + std::to_string(piece));
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            });
            FAIL() << "no exception";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "piece 40");
        }
        // Pieces are begun in order, and none once the failure is caught:
        // only those begun while piece 40 ran are past it.
        EXPECT_LT(highest_begun.load(), 40u + 4 * static_cast<std::size_t>(threads));
    }
}

TEST(Piece_Runner, PassesInsidePiecesDoNotWaitForEachOther) {
    const Threads_For_Test use(4);
    std::atomic<int> inner{0};
    parallel::for_each_piece(16, [&](std::size_t) {
        parallel::for_each_piece(16, [&](std::size_t) { inner.fetch_add(1); });
    });
    EXPECT_EQ(inner.load(), 256);
}

// An ordered pass as its callers use it: piece i writes buffer i % slots,
// the caller reads the buffers in order; no piece may begin before the
// piece that used its buffer last was taken.
TEST(Piece_Runner, OrderedPiecesAreTakenInOrderWithinTheirBuffers) {
    for (std::size_t helpers : {0u, 1u, 3u, 7u}) {
        constexpr std::size_t slots = 3, count = 500;
        std::vector<std::size_t> buffer(slots, SIZE_MAX);
        std::atomic<std::size_t> taken{0};
        std::atomic<bool> overtaken{false};
        parallel::Ordered_Pieces pass(
            helpers,
            [&](std::size_t i) {
                if (i >= taken.load() + slots) overtaken.store(true);
                buffer[i % slots] = i;
            },
            slots);
        pass.start(count);
        std::vector<std::size_t> seen;
        for (std::size_t i = 0; i < count; ++i) {
            if (pass.claim_or_wait(i)) buffer[i % slots] = i;
            seen.push_back(buffer[i % slots]);
            taken.store(i + 1);
        }
        EXPECT_FALSE(overtaken.load()) << helpers;
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(seen[i], i) << helpers;
    }
}

TEST(Piece_Runner, PausedPassesBeginNothingAndSkippedPiecesAreDropped) {
    std::vector<std::atomic<int>> runs(64);
    parallel::Ordered_Pieces pass(3, [&](std::size_t i) { runs[i].fetch_add(1); });
    pass.start(64);
    pass.pause();
    int begun = 0;
    for (auto &r : runs)
        begun += r.load();
    // Nothing begins while paused; the caller runs what it claims.
    std::size_t claimed = 0;
    if (pass.claim_or_wait(40)) {
        ++claimed;
        runs[40].fetch_add(1);
    }
    int after = 0;
    for (auto &r : runs)
        after += r.load();
    EXPECT_EQ(after, begun + static_cast<int>(claimed));
    pass.resume();
    for (std::size_t i = 41; i < 64; ++i)
        if (pass.claim_or_wait(i)) runs[i].fetch_add(1);
    for (std::size_t i = 40; i < 64; ++i)
        EXPECT_EQ(runs[i].load(), 1) << i;
    for (std::size_t i = 0; i < 40; ++i)
        EXPECT_LE(runs[i].load(), 1) << i;
}

// Passes one after another with the thread count changed between them (the
// pool made large, then passes that take fewer of its threads, then more):
// the results never change, and a pass never runs on more threads than it
// asked for, however many of the pool's threads are idle.
TEST(Piece_Runner, PassesKeepTheirResultsWhileThePoolShrinksAndGrows) {
    constexpr std::size_t count = 3000;
    for (int threads : {16, 1, 2, 8, 3, 16, 1}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const Threads_For_Test use(threads);
        std::mutex lock;
        std::set<std::thread::id> ran_on;
        const std::vector<std::size_t> sums = parallel::ranges_in_order<std::size_t>(
            count, 7, [&](std::size_t begin, std::size_t end) {
                {
                    const std::lock_guard<std::mutex> hold(lock);
                    ran_on.insert(std::this_thread::get_id());
                }
                if (begin % 70 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
                return begin * 1000 + end;
            });
        ASSERT_EQ(sums.size(), (count + 6) / 7);
        for (std::size_t p = 0; p < sums.size(); ++p)
            ASSERT_EQ(sums[p], 7 * p * 1000 + std::min(count, 7 * p + 7)) << p;
        EXPECT_LE(ran_on.size(), static_cast<std::size_t>(threads));
        // An ordered pass of as many helpers, its pieces taken in order.
        std::vector<std::size_t> made(count, 0);
        parallel::Ordered_Pieces pass(static_cast<std::size_t>(threads - 1),
                                      [&](std::size_t i) { made[i] = i * i + 1; });
        pass.start(count);
        for (std::size_t i = 0; i < count; ++i) {
            if (pass.claim_or_wait(i)) made[i] = i * i + 1;
            ASSERT_EQ(made[i], i * i + 1) << i;
        }
    }
}

TEST(Piece_Runner, TouchedMemoryKeepsItsSizeAndTakesItsRoom) {
    for (std::size_t n : {0u, 10u, 5000u, 3000000u}) {
        std::vector<int> items = {1, 2, 3};
        parallel::Reserve_Memory_Touched(items, n);
        EXPECT_GE(items.capacity(), n);
        EXPECT_EQ(items, (std::vector<int>{1, 2, 3}));
        std::string text = "abc";
        parallel::Reserve_Memory_Touched(text, n);
        EXPECT_GE(text.capacity(), n);
        EXPECT_EQ(text, "abc");
        EXPECT_EQ(std::strlen(text.c_str()), 3u);
    }
}

} // namespace
