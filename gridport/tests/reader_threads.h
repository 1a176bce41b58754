// Runs of a reader with one parsing thread and with several, as given
// bytes and from a file read through the buffer, and their comparison: the
// model, the messages and the result must be the same for any count of
// threads and any piece size.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "gridport/readers/bulk_lines.h"
#include "gridport/readers/mapped_file.h"
#include "gridport/readers/parallel_lines.h"
#include "gridport/tests/gridport_test_support.h"
#include "gridport/tests/reader_harness.h"

namespace gridport {

namespace gp_threads {

// Deterministic numbers for the inputs.
class Numbers {
  public:
    explicit Numbers(unsigned seed) : state_(seed * 2654435761u + 1) {}
    unsigned next(unsigned bound) {
        state_ = state_ * 1103515245u + 12345u;
        return (state_ >> 8) % bound;
    }

  private:
    unsigned state_;
};

struct Threads {
    int threads;
    std::size_t piece_bytes; // 0: the normal sizes
};

struct Outcome {
    int result = 0;
    std::string messages;
    std::vector<gp_reader::Node_Row> nodes;
    std::vector<gp_reader::Element_Row> elements;
    std::vector<gp_reader::Group_Row> groups;
};

inline Outcome outcome_of(int result, const std::string &messages, const Mesh_Model &model) {
    return {result, messages, gp_reader::node_rows(model), gp_reader::element_rows(model),
            gp_reader::group_rows(model)};
}

inline Outcome read_bytes(const char *format, const std::string &text, Threads threads,
                          const Run_Options &options) {
    parallel_lines::set_parsing_for_tests(threads.threads, threads.piece_bytes);
    gp_reader::Reader_Run run(format, text, options);
    parallel_lines::set_parsing_for_tests(0, 0);
    return outcome_of(run.result, run.messages, run.model);
}

// The same through a file, so that the buffer is read, moved and refilled
// in windows.
inline Outcome read_file(const char *format, const std::string &text, Threads threads,
                         const Run_Options &options) {
    gp_test::Scratch scratch;
    const std::string path = scratch.file("input");
    gp_test::write_file(path, text);
    parallel_lines::set_parsing_for_tests(threads.threads, threads.piece_bytes);
    Run_Options run_options = options;
    run_options.reader_index = gp_reader::reader_row(format);
    Mesh_Model model(run_options);
    Reader_Input in;
    EXPECT_TRUE(in.open(path));
    testing::internal::CaptureStderr();
    const int result = run_reader(in, model, run_options);
    const std::string messages = testing::internal::GetCapturedStderr();
    parallel_lines::set_parsing_for_tests(0, 0);
    return outcome_of(result, messages, model);
}

inline void expect_same(const Outcome &expected, const Outcome &got, const std::string &how) {
    EXPECT_EQ(got.result, expected.result) << how;
    EXPECT_EQ(got.messages, expected.messages) << how;
    EXPECT_EQ(got.nodes, expected.nodes) << how;
    EXPECT_EQ(got.elements, expected.elements) << how;
    EXPECT_EQ(got.groups, expected.groups) << how;
}

// Counts of threads and piece sizes that cut the inputs at many places.
inline const Threads thread_counts[] = {{1, 200},  {2, 0},  {2, 301}, {4, 200},
                                        {7, 1000}, {3, 64}, {5, 97}};

// The same with every record added one at a time (no bulk hand-off).
inline Outcome read_one_by_one(const char *format, const std::string &text, Threads threads,
                               const Run_Options &options) {
    parallel_lines::set_one_by_one_for_tests(true);
    Outcome outcome = read_bytes(format, text, threads, options);
    parallel_lines::set_one_by_one_for_tests(false);
    return outcome;
}

// Reads text on one thread with the normal sizes, one record at a time,
// then in bulk with every count of threads and piece size, as bytes and
// from a file; each must match.
inline Outcome expect_same_for_any_threads(const char *format, const std::string &text,
                                           const Run_Options &options = {}) {
    const Outcome expected = read_one_by_one(format, text, {1, 0}, options);
    expect_same(expected, read_bytes(format, text, {1, 0}, options), "1 thread, in bulk");
    expect_same(expected, read_one_by_one(format, text, {3, 97}, options),
                "3 threads, pieces of 97 bytes, one record at a time");
    for (const Threads &t : thread_counts) {
        const std::string how = std::to_string(t.threads) + " threads, pieces of " +
                                std::to_string(t.piece_bytes) + " bytes";
        expect_same(expected, read_bytes(format, text, t, options), how);
        expect_same(expected, read_file(format, text, t, options), how + ", from a file");
    }
    Mapped_File::set_least_size_for_tests(0);
    expect_same(expected, read_file(format, text, {4, 200}, options), "a mapped file");
    Mapped_File::reset_least_size_for_tests();
    return expected;
}

// A text given as it is, or made by a function when the test asks for it.
// The large inputs of the cases (and the messages that quote their line
// numbers) are made inside the test that reads them, not when the test
// program lists its cases, so that every test program starts at once.
class Text_Recipe {
  public:
    Text_Recipe(const char *text) : make_([fixed = std::string(text)] { return fixed; }) {}
    template <class Make>
    requires std::is_invocable_r_v<std::string, Make> Text_Recipe(Make make)
        : make_(std::move(make)) {}
    std::string operator()() const { return make_(); }

  private:
    std::function<std::string()> make_;
};

struct Input_Case {
    const char *name;
    Text_Recipe text;
    int result;
    Text_Recipe first_message; // the start of the messages (all of them for a success)
};

inline void PrintTo(const Input_Case &c, std::ostream *os) {
    *os << c.name;
}

// Reads the case's text in format for any threads; its result and the start
// of its messages must be the case's.
inline void expect_case_outcome(const char *format, const Input_Case &c) {
    const Outcome outcome = expect_same_for_any_threads(format, c.text());
    const std::string first_message = c.first_message();
    EXPECT_EQ(outcome.result, c.result) << outcome.messages;
    EXPECT_EQ(outcome.messages.substr(0, first_message.size()), first_message);
}

// A line of the text replaced by another (more lines, or none): line is
// counted from 1.
inline std::string with_line(const std::string &text, int line, const std::string &replacement) {
    std::size_t begin = 0;
    for (int k = 1; k < line; ++k)
        begin = text.find('\n', begin) + 1;
    const std::size_t end = text.find('\n', begin) + 1;
    return text.substr(0, begin) + replacement + text.substr(end);
}

// text with every line end written as a carriage return and a line feed.
inline std::string with_carriage_returns(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace gp_threads

} // namespace gridport
