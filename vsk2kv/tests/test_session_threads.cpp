// The session read, split into cards, decoded and numbered on one thread and
// on several: the same cards, the same session, the same case file and the
// same messages, with the first error in file order.
#include "converters/parallel/thread_count.h"
#include "vsk2kv/tests/test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>

using namespace vsk2kv_test;

namespace {

const int thread_counts[] = {1, 2, 3, 4};

// Runs the test body with n threads, and with as many as there are cores
// once it is done.
struct Thread_Count {
    explicit Thread_Count(int n) { parallel::set_formatting_threads_for_tests(n); }
    ~Thread_Count() { parallel::set_formatting_threads_for_tests(0); }
};

// A session large enough to be decoded in several pieces: 12000 squares with
// corners moved by about the matching tolerance, curved sides, conditions
// with continuation cards, and both fields.
Session_Builder large_session() {
    Session_Builder b = box(2, 120, 100, 1);
    b.heat = true;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> shift(-2e-4, 2e-4);
    for (Element &e : b.elements)
        for (int c = 1; c < 4; ++c)
            if (rng() % 3 == 0) e.corner[static_cast<std::size_t>(c)][0] += shift(rng);
    for (int e = 1; e <= 12000; e += 97)
        b.add_curve(1 + e % 4, e, 0.5 + e * 1e-3, 'C');
    for (std::size_t e = 0; e < b.fluid.size(); e += 13) {
        b.fluid[e][0] = {"vl", {2, 0, 0, 0, 0}, "", {"  1.0  2.0", "  3.0"}};
        b.thermal[e][1] = {"ms", {}, "", {}};
    }
    return b;
}

struct Outcome {
    bool ok;
    std::string messages;
    std::string case_file;
};

Outcome convert_on(int threads, const std::string &text) {
    Thread_Count count(threads);
    vsk2kv::Session s;
    testing::internal::CaptureStderr();
    bool ok = convert(text, s);
    std::string messages = testing::internal::GetCapturedStderr();
    return {ok, messages, ok ? case_text(s) : std::string()};
}

void expect_same_on_any_threads(const std::string &text, const Outcome &expected,
                                const std::string &what) {
    for (int threads : thread_counts) {
        Outcome o = convert_on(threads, text);
        EXPECT_EQ(o.ok, expected.ok) << what << ", " << threads << " threads";
        EXPECT_EQ(o.messages, expected.messages) << what << ", " << threads << " threads";
        EXPECT_EQ(o.case_file, expected.case_file) << what << ", " << threads << " threads";
    }
}

TEST(Session_Threads, SameCaseFileForAnyNumberOfThreads) {
    const std::string text = large_session().text();
    Outcome one = convert_on(1, text);
    ASSERT_TRUE(one.ok) << one.messages;
    EXPECT_NE(one.messages.find("no matching face"), std::string::npos)
        << "the moved corners must leave some faces unmatched";
    expect_same_on_any_threads(text, one, "large session");
}

struct Bad_Elements_Case {
    const char *what;
    std::vector<int> bad; // elements (1-based) with a coordinate that is not finite
    int reported;
};

TEST(Session_Threads, FirstBadElementInFileOrderIsReported) {
    const Bad_Elements_Case cases[] = {
        {"one early, one late", {9000, 100}, 100},
        {"only a late one", {9000}, 9000},
        {"the last element", {12000}, 12000},
        {"two neighbours in two pieces", {6001, 6000}, 6000},
    };
    for (const Bad_Elements_Case &c : cases) {
        Session_Builder b = large_session();
        for (int e : c.bad)
            b.elements[static_cast<std::size_t>(e - 1)].corner[2][1] = INFINITY;
        Outcome expected{false,
                         format("Session file test.rea: element %d has a corner coordinate that "
                                "is not a finite number\n",
                                c.reported),
                         ""};
        expect_same_on_any_threads(b.text(), expected, c.what);
    }
}

TEST(Session_Threads, TruncatedConditionsGiveTheSameMessage) {
    const std::string text = large_session().text();
    const std::size_t fluid = text.find("FLUID   BOUNDARY");
    ASSERT_NE(fluid, std::string::npos);
    for (double at : {0.1, 0.5, 0.93, 0.999}) {
        std::string cut = text.substr(
            0, fluid + static_cast<std::size_t>(at * static_cast<double>(text.size() - fluid)));
        expect_same_on_any_threads(cut, convert_on(1, cut), format("cut at %.3f", at));
    }
}

// The cards of a text by the rules of the deck, line by line.
std::vector<std::string> plain_cards(const std::string &text) {
    std::vector<std::string> cards;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        do {
            cards.push_back(line.substr(0, 399));
            line.erase(0, std::min<std::size_t>(line.size(), 399));
        } while (!line.empty());
    }
    return cards;
}

TEST(Session_Threads, CardsOfManyPiecesOfText) {
    // Lines of every kind, so that the pieces of the text begin and end
    // in all of them: long ones, empty ones, carriage returns, no last line end.
    std::mt19937 rng(5);
    std::string text;
    while (text.size() < 5'000'000) {
        switch (rng() % 5) {
        case 0:
            text += std::string(rng() % 1200, 'a' + static_cast<char>(rng() % 26)) + "\n";
            break;
        case 1:
            text += "\n";
            break;
        case 2:
            text += "  1.000000e+00  2.000000e+00\r\n";
            break;
        case 3:
            text += std::string(399 * (1 + rng() % 3), 'x') + "\n";
            break;
        default:
            text += "\r\n\n";
            break;
        }
    }
    text += "no line end";
    const std::vector<std::string> expected = plain_cards(text);
    for (int threads : thread_counts) {
        Thread_Count count(threads);
        vsk2kv::Card_Deck deck;
        deck.text = text;
        vsk2kv::split_cards(deck);
        ASSERT_EQ(deck.cards.size(), expected.size() + 1) << threads << " threads";
        bool same = true;
        for (std::size_t i = 0; i < expected.size() && same; ++i)
            same = deck.cards[i + 1] == expected[i];
        EXPECT_TRUE(same) << threads << " threads";
    }
}

TEST(Session_Threads, RegularFileReadInPiecesFromWhereItStands) {
    Temp_Dir dir;
    std::string content;
    for (int i = 0; content.size() < 3'500'000; ++i)
        content += format("line %d\n", i);
    write_file(dir / "big.rea", content);
    for (int threads : thread_counts) {
        Thread_Count count(threads);
        int fd = ::open((dir / "big.rea").c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
        std::string text = "kept";
        EXPECT_TRUE(vsk2kv::read_file(fd, "big.rea", "session", text));
        ::close(fd);
        EXPECT_TRUE(text == "kept" + content.substr(1000)) << threads << " threads";
    }
}

} // namespace
