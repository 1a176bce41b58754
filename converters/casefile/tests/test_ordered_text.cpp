// Pieces formatted on several threads are written exactly as one thread
// writes them, in order, and a failing piece stops the writing after the
// pieces before it.
#include "converters/casefile/ordered_text.h"

#include "converters/casefile/tests/written_text.h"
#include "converters/parallel/thread_count.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Piece i: i lines of numbers (piece 0 is empty), every 97th piece large
// enough to outgrow any buffer made for the others.
void format_piece(std::size_t piece, casefile::Text_Buffer &text) {
    // Pieces 96, 193, 290 and so on get 20000 lines, the others 0 to 6. Every multiple of 7
    // outside the large ones is empty, so empty pieces also occur in the middle.
    const std::size_t lines = piece % 97 == 96 ? 20000 : piece % 7;
    for (std::size_t k = 0; k < lines; ++k) {
        text.put_e(static_cast<double>(piece) / 3.0 + static_cast<double>(k), 16, 9);
        text.put(' ');
        text.put_hex(piece);
        text.put(' ');
        text.put_dec(-static_cast<std::int64_t>(k));
        text.put("\n");
    }
}

class Ordered_Text : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override { parallel::set_formatting_threads_for_tests(GetParam()); }
    void TearDown() override { parallel::set_formatting_threads_for_tests(0); }

    std::string written(std::size_t pieces,
                        const std::function<void(std::size_t, casefile::Text_Buffer &)> &format) {
        return casefile::test::written_text([&](fileio::Output_File &out) {
            try {
                casefile::put_pieces_in_order(out, pieces, format);
            } catch (const std::runtime_error &e) {
                failure = e.what();
            }
        });
    }

    // The reference: one thread formats the pieces in turn into a single buffer. It uses the same
    // number formatting as the output, so a difference points to order or loss, not to the digits.
    static std::string expected(std::size_t pieces) {
        std::string all;
        casefile::Text_Buffer text;
        for (std::size_t piece = 0; piece < pieces; ++piece) {
            text.clear();
            format_piece(piece, text);
            all += text.view();
        }
        return all;
    }

    std::string failure;
};

TEST_P(Ordered_Text, pieces_are_written_in_order) {
    // Zero pieces must still give an empty file, and 1000 pieces include ten large ones. Each
    // round replaces the file of the round before.
    for (std::size_t pieces : {0u, 1u, 2u, 5u, 1000u}) {
        EXPECT_EQ(written(pieces, format_piece), expected(pieces)) << pieces << " pieces";
    }
    EXPECT_EQ(failure, "");
}

TEST_P(Ordered_Text, failing_piece_ends_the_text_after_the_pieces_before_it) {
    // Three large pieces (96, 193 and 290) come before the failing one, so later small pieces may
    // be ready first. The file must hold exactly pieces 0 to 299.
    const std::size_t failing = 300;
    const std::string text = written(1000, [](std::size_t piece, casefile::Text_Buffer &t) {
        if (piece == failing) throw std::runtime_error("piece failed");
        format_piece(piece, t);
    });
    EXPECT_EQ(failure, "piece failed");
    EXPECT_EQ(text, expected(failing));
}

TEST_P(Ordered_Text, items_are_written_in_item_order_across_pieces) {
    // Items of 100 kB make pieces of two items, so that the last piece of an
    // odd count is short; items of 1 byte all fit one piece.
    for (std::size_t item_bytes : {std::size_t{100000}, std::size_t{1}}) {
        for (std::size_t count : {0u, 1u, 2u, 7u}) {
            std::string expected_text;
            for (std::size_t item = 0; item < count; ++item)
                expected_text += std::to_string(item) + "\n";
            const std::string text = casefile::test::written_text([&](fileio::Output_File &out) {
                casefile::put_items_in_order(out, count, item_bytes,
                                             [](std::size_t item, casefile::Text_Buffer &line) {
                                                 line.put_dec(static_cast<std::int64_t>(item));
                                                 line.put('\n');
                                             });
            });
            EXPECT_EQ(text, expected_text) << count << " items of " << item_bytes << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(threads, Ordered_Text, ::testing::Values(1, 2, 3, 8),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return std::to_string(info.param) + "_threads";
                         });

} // namespace
